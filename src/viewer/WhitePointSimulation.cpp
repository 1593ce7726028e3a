/*
 * Computes per-channel gains that show an image as under the other of D50 and D65, and hands them
 * to the image's view. The image's flag enters through applySimulateOtherWhitePoint, which wraps
 * the owning viewer as a host; applyOtherWhitePoint then asks that host for the profile path and
 * white point, derives the other profile's path, reads both whites and divides them. Without gains
 * the host shows a dialog and the flag falls back to off. The profile services are one
 * process-wide object, made on first use. The video table functions at the end stand apart: they
 * scale a display's gamma ramp, not one image.
 */
#include "viewer/WhitePointSimulation.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "colour/DisplayList.h"
#include "colour/LcmsDirect.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "session/ViewerParameters.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerConfig.h"

namespace orvane {

namespace {

// Guards only the pointer below. Callers get their own shared copy, so services replaced during a
// call live until that call ends.
std::mutex theProfilesMutex;
std::shared_ptr<ManagedDisplayProfiles> theProfiles;

constexpr int kRampEntries = 256;
// Offset of the first table entry; applyWhitePointToVideoLut checks the type, channel, count and
// entry size fields that lie before it.
constexpr std::uint32_t kVcgtHeader = 18;

// Only D50 and D65 have a calibration of their own; a booth's code names
// its white first ("D65_LK").
std::string whitePointOf(const std::string& name)
{
    // The fourth character must be an underscore or absent, so "D65_LK" gives "D65" while "D650"
    // gives an empty text, which callers take as no known white.
    for (const char* white : {"D50", "D65"})
        if (name.rfind(white, 0) == 0 && (name.size() == 3 || name[3] == '_')) return white;
    return {};
}

// A record without usable end points reads as 0, and a stored "inf", "nan"
// or a white far from full output would reach the renderer as an infinite
// or absurd gain: a calibration white is a fraction of the display's output.
bool usableWhite(const CalibrationWhite& white)
{
    // Written as a negated range test because comparisons with NaN are false: NaN fails the inner
    // test and is rejected with the rest.
    for (float v : white)
        if (!(v >= 1e-3f && v <= 10.0f)) return false;
    return true;
}

// The result tells whether the profile opened, not whether its white was usable. An unusable white
// leaves the caller's value, here the default, in place and still returns true, so it does not
// lead to the missing-profile dialog.
bool readCalibrationWhite(const std::string& path, CalibrationWhite& white)
{
    lcms_direct profile;
    if (!profile.open(path.c_str())) return false;
    CalibrationWhite read{};
    profile.readCalibrationValues(read[0], read[1], read[2]);
    if (usableWhite(read)) white = read;
    return true;
}

std::uint16_t scaledEntry(std::uint16_t entry, float factor)
{
    // Truncates, then clamps before the cast, since converting an out-of-range double to 16 bits
    // is undefined. For example 1001 times 0.5 gives 500, and 40000 times 2 gives 65535.
    const double v = std::trunc(double(entry) * double(factor));
    if (v <= 0) return 0;
    if (v >= 65535) return 65535;
    return std::uint16_t(v);
}

// The viewer as the simulation of one of its images asks it.
class ViewerWhitePointHost : public OtherWhitePointHost {
public:
    explicit ViewerWhitePointHost(qvlViewer& viewer) : myViewer(viewer) {}
    std::string desiredDisplayProfile() override
    {
        return myViewer.desiredProfileForDisplay(myViewer.config.lastSelectedDisplayIndex);
    }
    std::string whitePointName() override
    {
        // Without a proof the name is empty and matches neither white, so no gains are made,
        // although desiredProfileForDisplay falls back to D50 for its path.
        const ViewerParameters* proof = myViewer.proofParameters();
        return proof ? proof->getWhitePointName() : std::string();
    }
    void closeContextMenu() override { myViewer.closeContextMenu(); }
    void showMissingProfileDialog(const AlertDialogRequest& request) override
    {
        (void)myViewer.buildAlertDialog(request);
    }

private:
    // Not owned: applySimulateOtherWhitePoint holds a shared pointer to the viewer for as long as
    // this host exists.
    qvlViewer& myViewer;
};

} // namespace


CalibrationWhite simulationGains(const CalibrationWhite& source, const CalibrationWhite& destination, float factor)
{
    // The source must not be zero; usableWhite's lower bound and the defaults ensure that here.
    // With source 0.8, destination 1.0 and factor 0.5 the gain is 0.9 / 0.8 = 1.125; factor 0
    // gives 1.
    CalibrationWhite gains{};
    for (int c = 0; c < 3; ++c) {
        const double s = source[c], d = destination[c];
        gains[c] = float((s + double(factor) * (d - s)) * (1.0 / s));
    }
    return gains;
}

std::optional<OtherWhitePointProfile> otherWhitePointProfile(const std::string& profilePath,
                                                             const std::string& whitePointName)
{
    const std::string white = whitePointOf(whitePointName);
    if (white.empty()) return std::nullopt;
    const std::string other = white == "D50" ? "D65" : "D50";

    const std::size_t slash = profilePath.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot found before the file name belongs to a folder, so the name then runs to the end of
    // the path.
    std::size_t nameEnd = profilePath.rfind('.');
    if (nameEnd == std::string::npos || nameEnd < nameStart) nameEnd = profilePath.size();

    const std::string token = "_" + whitePointName;
    // Searches backwards and skips partial matches. For "D50" in "Mon_D50_2_D500.icc" the last hit
    // is followed by "0" and rejected, the earlier one is taken, giving "Mon_D65_2_D500.icc". The
    // test for 0 keeps at - 1 from wrapping round and restarting the search at the end.
    for (std::size_t at = profilePath.rfind(token, nameEnd); at != std::string::npos && at >= nameStart;
         at = at == 0 ? std::string::npos : profilePath.rfind(token, at - 1)) {
        const std::size_t end = at + token.size();
        if (end > nameEnd || (end < nameEnd && profilePath[end] != '_')) continue;
        std::string path = profilePath;
        // Both names have three characters, so only those after the underscore change and a
        // booth's suffix stays: "_D65_LK" becomes "_D50_LK".
        path.replace(at + 1, 3, other);
        return OtherWhitePointProfile{white, other, path};
    }
    return std::nullopt;
}

OtherWhitePointOutcome simulateOtherWhitePoint(const std::string& profilePath, const std::string& whitePointName,
                                               float factor)
{
    const myLogger log(myLoggerSettings{"applySimulateOtherWhitePoint", {}, true, {}, 0});
    log.print("illum=%s, profilePath=%s\n", whitePointName.c_str(), profilePath.c_str());
    OtherWhitePointOutcome outcome;
    const std::optional<OtherWhitePointProfile> other = otherWhitePointProfile(profilePath, whitePointName);
    if (!other) return outcome;

    // The defaults go in first because a failed or unusable read leaves its argument untouched.
    CalibrationWhite w50 = kDefaultWhiteD50, w65 = kDefaultWhiteD65;
    const bool ownIsD50 = other->whitePoint == "D50";
    (void)readCalibrationWhite(profilePath, ownIsD50 ? w50 : w65);
    log.print("illum=%s, secondary profilePath=%s\n", other->otherWhitePoint.c_str(), other->otherProfilePath.c_str());
    // Unlike the proof's own profile, whose read result is ignored, the other one has to open:
    // otherwise the outcome carries the dialog's text and no gains.
    if (!readCalibrationWhite(other->otherProfilePath, ownIsD50 ? w65 : w50)) {
        // The key is looked up with its line break, as it always was; each
        // line is its own text, where a break shows as an unknown glyph.
        std::string first = translateString("A " + other->otherWhitePoint + " profile is needed for this operation.\n");
        while (!first.empty() && (first.back() == '\n' || first.back() == '\r')) first.pop_back();
        outcome.messageLines = {first, translateString("Would you like to create this profile now ?")};
        outcome.buttonAction = "toggleSwitchProofWhitePointAndStartCalibration()";
        return outcome;
    }

    // The source is the white the display is calibrated to, the destination the simulated one.
    // With both defaults and factor 1, a D50 proof gets about 0.994, 1.052 and 1.199, which raises
    // blue most.
    const CalibrationWhite& s = ownIsD50 ? w50 : w65;
    const CalibrationWhite& d = ownIsD50 ? w65 : w50;
    const CalibrationWhite gains = simulationGains(s, d, factor);
    const myLogger simulate(myLoggerSettings{"SIMULATE", {}, true, {}, 0});
    simulate.print("sx=%f, sy=%f, sz=%f\n", s[0], s[1], s[2]);
    simulate.print("dx=%f, dy=%f, dz=%f\n", d[0], d[1], d[2]);
    simulate.print("factor=%f\n", factor);
    simulate.print("x=%f, y=%f, z=%f\n", gains[0], gains[1], gains[2]);
    outcome.gains = gains;
    return outcome;
}

AlertDialogRequest missingProfileDialog(const OtherWhitePointOutcome& outcome)
{
    AlertDialogRequest request;
    request.id = "alertDialogMissingProfile";
    request.lines = outcome.messageLines;
    request.okAction = outcome.buttonAction;
    request.cancelAction = "";
    request.title = "Orvane";
    request.width = 300;
    request.height = 150;
    request.x = -1;
    request.y = -1;
    request.okLabel = "OK";
    return request;
}

bool applyOtherWhitePoint(bool flag, OtherWhitePointHost& host, const SimulationGainsSink& setGains)
{
    if (!flag) {
        // Switching off reads no profile, so it cannot end in the dialog.
        setGains(1.0f, 1.0f, 1.0f);
        return false;
    }
    const OtherWhitePointOutcome outcome =
        simulateOtherWhitePoint(host.desiredDisplayProfile(), host.whitePointName(), whitePointSimulationFactor());
    if (outcome.gains) {
        setGains((*outcome.gains)[0], (*outcome.gains)[1], (*outcome.gains)[2]);
        return true;
    }
    host.closeContextMenu();
    host.showMissingProfileDialog(missingProfileDialog(outcome));
    return false;
}

// ---- the viewer's side --------------------------------------------------------

std::string ManagedDisplayProfiles::desiredProfileForDisplay(qvlViewer& viewer, int displayIndex)
{
    calls.push_back("desiredProfileForDisplay " + std::to_string(displayIndex));
    profileNameParts parts;
    parts.displayName = getDisplayNameFromID(getDisplayIDFromIndex(displayIndex));
    const ViewerParameters* proof = viewer.proofParameters();
    parts.whitePointName = proof ? proof->getWhitePointName() : std::string("D50");
    parts.luminance = proof ? proof->getLuminanceTarget() : 0;
    parts.gamma = 2.2f;
    parts.absoluteBlackPoint = true;
    // otherWhitePointProfile later looks for the white point in this file name as an underscore
    // plus the name; a naming scheme without it would end the simulation.
    const std::string path = profileManager().getProfileFolder(displayIndex) + "/" + MakeProfileString(parts) + ".icc";
    myLogger(myLoggerSettings{"qvlViewer", {}, true, {}, 0}).print("initial desired profile is:%s\n", path.c_str());
    return path;
}

void ManagedDisplayProfiles::loadManagedDisplayProfiles(qvlViewer& viewer, bool first, bool second)
{
    calls.push_back(std::string("loadManagedDisplayProfiles ") + (first ? "1" : "0") + (second ? "1" : "0"));
    // Writing back the same value is deliberate: the call is made for the setter's effect, not to
    // change the flag.
    for (const std::shared_ptr<qvlImg>& image : viewer.imagesSnapshot())
        if (image) image->setSimulateOtherWhitePoint(image->getSimulateOtherWhitePoint());
}

void setManagedDisplayProfiles(std::shared_ptr<ManagedDisplayProfiles> services)
{
    // Setting null is allowed: the next managedDisplayProfiles call then makes a new default
    // object.
    std::lock_guard lock(theProfilesMutex);
    theProfiles = std::move(services);
}

std::shared_ptr<ManagedDisplayProfiles> managedDisplayProfiles()
{
    std::lock_guard lock(theProfilesMutex);
    // Created under the lock, so two first callers share one object.
    if (!theProfiles) theProfiles = std::make_shared<ManagedDisplayProfiles>();
    return theProfiles;
}

void applySimulateOtherWhitePoint(qvlImg& image)
{
    // The owner is held weakly; an owner that is gone or is not a qvlViewer gives null, and the
    // flag stays as it was.
    const std::shared_ptr<qvlViewer> viewer = std::dynamic_pointer_cast<qvlViewer>(image.owner.lock());
    if (!viewer) return;
    ViewerWhitePointHost host(*viewer);
    // The returned flag replaces the image's own, so a simulation that could not be made leaves it
    // off. The lambda may capture the image by reference because it is called before this function
    // returns.
    image.simulateOtherWhitePoint =
        applyOtherWhitePoint(image.simulateOtherWhitePoint, host, [&image](float red, float green, float blue) {
            if (image.imageView) image.imageView->setSimulationGains(red, green, blue);
        });
}

void installWhitePointSimulation() { setOtherWhitePointApplier(applySimulateOtherWhitePoint); }

void qvlViewer::toggleSimulateOtherWhitePoint()
{
    const std::shared_ptr<qvlImg> image = getSelected();
    if (!image) return;
    image->setSimulateOtherWhitePoint(!image->getSimulateOtherWhitePoint());
    // The flag is read again rather than reused, since applying it can have turned it off; the
    // menu then shows the real state.
    setMenuEntrySelected("imageContextMenu", "menuD65", image->getSimulateOtherWhitePoint());
}

std::string qvlViewer::desiredProfileForDisplay(int displayIndex)
{
    return managedDisplayProfiles()->desiredProfileForDisplay(*this, displayIndex);
}

void qvlViewer::loadManagedDisplayProfiles(bool first, bool second)
{
    managedDisplayProfiles()->loadManagedDisplayProfiles(*this, first, second);
}

// ---- the video lookup table -------------------------------------------------

bool applyWhitePointToVideoLut(int displayIndex, float red, float green, float blue, bool apply)
{
    if (!apply) return false;
    // A NaN would pass both clamps in scaledEntry and reach the integer cast, so it is stopped
    // here.
    for (float factor : {red, green, blue})
        if (!std::isfinite(factor)) return false;
    char path[260] = {};
    lcms_GetSystemProfilePath(displayIndex, path);
    lcms_direct profile;
    std::uint8_t* table = nullptr;
    std::uint32_t size = 0;
    // The order of the tests matters: the table is read only once it was found and holds at least
    // 18 + 1536 = 1554 bytes, which covers the header checks and each entry the loop reads.
    const bool found = profile.open(path) && profile.getVcgt(&table, &size);
    // Only the 16-bit table of three 256-entry channels is scaled here.
    const bool usable = found && size >= 100 && size >= kVcgtHeader + 3 * kRampEntries * 2 &&
                        table[8] == 0 && table[9] == 0 && table[10] == 0 && table[11] == 0 && table[12] == 0 &&
                        table[13] == 3 && table[14] == 1 && table[15] == 0 && table[16] == 0 && table[17] == 2;
    if (!usable) {
        std::fprintf(stderr, "unsupported video lut, calibrate the display first\n");
        return false;
    }
    const float factors[3] = {red, green, blue};
    std::uint16_t values[3 * kRampEntries];
    auto* out = reinterpret_cast<std::uint8_t*>(values);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRampEntries; ++i) {
            // Channels follow one another, 512 bytes each, high byte first: entry 1 of the second
            // channel lies at 18 + 2 * 257 = 532.
            const std::uint8_t* at = table + kVcgtHeader + 2 * (c * kRampEntries + i);
            const std::uint16_t entry = scaledEntry(std::uint16_t(at[0] << 8 | at[1]), factors[c]);
            out[2 * (c * kRampEntries + i)] = std::uint8_t(entry >> 8);
            out[2 * (c * kRampEntries + i) + 1] = std::uint8_t(entry);
        }
    return setDisplayGammaRamp(getDisplayIDFromIndex(displayIndex), values) == 0;
}

bool applyDisplayWhitePointCorrection(const displayConfigEntry& entry, int displayIndex)
{
    float factors[3];
    // Equals the gain over 255: 255 gives 1, and 204 gives 1 - 51 / 255 = 0.8.
    for (int c = 0; c < 3; ++c) factors[c] = 1.0f - (255.0f - entry.whiteGains[c]) / 255.0f;
    return applyWhitePointToVideoLut(displayIndex, factors[0], factors[1], factors[2], true);
}

} // namespace orvane
