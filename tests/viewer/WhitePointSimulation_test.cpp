// Simulating the proof's other white point: the other calibration's profile,
// the gains from the two calibrations' whites, the missing-profile dialog,
// and the white-point correction of a display's video lookup table.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "platform/FakeDisplays.h"
#include "support/DebugCapture.h"
#include "support/TempRoot.h"
#include "viewer/ViewerConfig.h"
#include "viewer/WhitePointSimulation.h"

using namespace orvane;
using platform::FakeDisplayBackend;
namespace fs = std::filesystem;

namespace {

/// A display profile as the calibrator writes it, its private record
/// holding the calibration's LUT end points ("r g b"; none when empty).
fs::path displayProfile(const fs::path& path, const std::string& endPoints)
{
    fs::create_directories(path.parent_path());
    // The text starts after eight zero bytes. Only a pointer goes to createLinearProfile, so a
    // plain string length taken from its start would be 0.
    std::string record(8, '\0');
    if (!endPoints.empty()) {
        // For "1.0 0.932 0.788" the first space gives R = "1.0" and leaves "0.932 0.788", which
        // splits the same way into G and B. The three values need exactly one space between them.
        record += "lutEndPointR = " + endPoints.substr(0, endPoints.find(' ')) + "\n";
        const std::string rest = endPoints.substr(endPoints.find(' ') + 1);
        record += "lutEndPointG = " + rest.substr(0, rest.find(' ')) + "\n";
        record += "lutEndPointB = " + rest.substr(rest.find(' ') + 1) + "\n";
    }
    // An empty endPoints passes a null record, not eight bare zero bytes. The check is an EXPECT
    // because gtest's fatal ASSERT macros only compile in functions that return void.
    EXPECT_EQ(createLinearProfile(0.3457, 0.3585, 1.0, "sRGB", 160.0f, 2.2f, 0, path.c_str(), "",
                                  endPoints.empty() ? nullptr : record.c_str()),
              0);
    return path;
}

/// A display profile without a record or a video table.
fs::path bareProfile(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    // The built-in sRGB profile of lcms carries neither a calibrator's record nor a vcgt tag, so
    // both sources of a white are absent.
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    return path;
}

// A tolerance of 0 demands exact equality, which the factor 0 case relies on.
void expectGains(const CalibrationWhite& got, const CalibrationWhite& expected, double tolerance = 1e-4)
{
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], tolerance) << "channel " << c;
}

// Stands in for the viewer. Calls go into one log in the order they arrive, so a test can check
// that the menu closes before the dialog opens. whitePointName() leaves no entry, which is why the
// expected logs don't mention it.
class RecordingHost : public OtherWhitePointHost {
public:
    std::string desiredDisplayProfile() override
    {
        log.push_back("desiredDisplayProfile");
        return profile;
    }
    std::string whitePointName() override { return white; }
    void closeContextMenu() override { log.push_back("closeContextMenu"); }
    void showMissingProfileDialog(const AlertDialogRequest& request) override
    {
        log.push_back("dialog " + request.id);
        // Keeps a copy, as the request is a reference that may not outlive the call.
        dialog = request;
    }
    std::string profile, white = "D50";
    std::vector<std::string> log;
    std::optional<AlertDialogRequest> dialog;
};

} // namespace

TEST(WhitePointSimulation, gainsMoveByTheFactorFromTheSourceWhite)
{
    const CalibrationWhite s{1.0f, 0.932f, 0.788f}, d{0.994f, 0.98f, 0.945f};
    // Each gain is 1 + factor x (d / s - 1). Green: 0.98 / 0.932 = 1.0515, and half of the way
    // from 1 is 1.0258. Blue: 0.945 / 0.788 = 1.1992, giving 1.0996.
    expectGains(simulationGains(s, d, 0.5f), {0.997f, 1.0258f, 1.0996f});
    // Factor 0 must give exactly 1, not nearly 1, so the tolerance is 0.
    expectGains(simulationGains(s, d, 0.0f), {1, 1, 1}, 0);
    // Factor 1 goes the whole way, so the gains are the plain ratios d / s.
    expectGains(simulationGains(s, d, 1.0f), {0.994f, 0.98f / 0.932f, 0.945f / 0.788f}, 1e-6);
    EXPECT_FLOAT_EQ(whitePointSimulationFactor(), 0.5f) << "the start value";
}

TEST(WhitePointSimulation, theOtherProfileSwapsTheWhiteOfTheFileNameOnly)
{
    // The white has to be a whole part of the file name, ended by an underscore or the extension's
    // dot: D500 does not count as D50. Folders are left alone even when they carry the same name,
    // and of two matching parts the last one is swapped. A suffix such as _LK survives the swap.
    // Whites other than the D50 and D65 kinds have no counterpart.
    struct Row {
        const char* path;
        const char* white;
        const char* expected; ///< null: no other profile
    } const rows[] = {
        {"/p/Mon_D50_L160_G22.icc", "D50", "/p/Mon_D65_L160_G22.icc"},
        {"/p/D50/Mon_D50_L160_G22.icc", "D50", "/p/D50/Mon_D65_L160_G22.icc"},
        {"/p/D65.x/Mon_D65.icc", "D65", "/p/D65.x/Mon_D50.icc"},
        {"/p/Mon_D50_D50_L160.icc", "D50", "/p/Mon_D50_D65_L160.icc"},
        {"/p/Mon_D50_LK_L160_G22.icc", "D50_LK", "/p/Mon_D65_LK_L160_G22.icc"},
        {"/p/Mon_D500_L160.icc", "D50", nullptr},
        {"/p/D50/Mon_L160_G22.icc", "D50", nullptr},
        {"/p/Mon_D65_L160.icc", "D50", nullptr},
        {"/p/Mon_5400K_L160_G22.icc", "5400K", nullptr},
        {"/p/Mon_GTI_L160.icc", "GTI", nullptr},
        {"", "D50", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto other = otherWhitePointProfile(row.path, row.white);
        if (!row.expected) {
            // The streamed message is evaluated only when the check fails, that is when other
            // holds a value, so the dereference never meets an empty result.
            EXPECT_FALSE(other) << other->otherProfilePath;
            continue;
        }
        ASSERT_TRUE(other);
        EXPECT_EQ(other->otherProfilePath, row.expected);
        // whitePoint is the white swapped out, cut to three characters, not the one swapped in:
        // "D50_LK" gives "D50".
        EXPECT_EQ(other->whitePoint, std::string(row.white).substr(0, 3));
    }
}

TEST(WhitePointSimulation, gainsFromTheTwoCalibrationsOfTheDisplay)
{
    // The folder itself is called D50, so a swap over the whole path would look in a D65 folder
    // that does not exist.
    const fs::path dir = test::freshDir("white-both") / "D50";
    const std::string own = displayProfile(dir / "Mon_D50_L160_G22.icc", "1.0 0.932 0.788").string();
    displayProfile(dir / "Mon_D65_L160_G22.icc", "0.994 0.98 0.945");

    // The capture has to exist before the simulation runs, since the checks below read what that
    // call prints.
    test::DebugCapture debug;
    const OtherWhitePointOutcome outcome = simulateOtherWhitePoint(own, "D50", 0.5f);
    ASSERT_TRUE(outcome.gains) << debug.text();
    expectGains(*outcome.gains, {0.997f, 1.0258f, 1.0996f});
    // The s values come from the displayed profile's own calibration and the d values from the
    // other one. Swapping them would invert the direction of the simulation.
    EXPECT_TRUE(debug.has("sx=1.000000, sy=0.932000, sz=0.788000\n")) << debug.text();
    EXPECT_TRUE(debug.has("dx=0.994000, dy=0.980000, dz=0.945000\n"));
    EXPECT_TRUE(debug.has("factor=0.500000\n"));
    EXPECT_TRUE(debug.has("x=0.997000, y=1.025751, z=1.099619\n")) << debug.text();
    EXPECT_TRUE(debug.has("secondary profilePath=" + (dir / "Mon_D65_L160_G22.icc").string()));

    // From the D65 side the source is the D65 calibration.
    const OtherWhitePointOutcome back = simulateOtherWhitePoint((dir / "Mon_D65_L160_G22.icc").string(), "D65", 0.5f);
    ASSERT_TRUE(back.gains);
    // The expected value is (s + 0.5 x (d - s)) / s with D65 as s. Green: 0.956 / 0.98 = 0.9755.
    // This is not the inverse of the forward gain, as 1 / 1.02575 = 0.9749, so the way back has to
    // be computed from its own source white.
    expectGains(*back.gains, {(0.994f + 0.003f) / 0.994f, (0.98f - 0.024f) / 0.98f, (0.945f - 0.0785f) / 0.945f});
}

TEST(WhitePointSimulation, unreadableCalibrationsKeepTheDefaultWhites)
{
    const fs::path dir = test::freshDir("white-defaults");
    // Only the path is fixed here. Each row below decides what, if anything, lies at it.
    const std::string own = (dir / "Mon_D50_L160.icc").string();
    displayProfile(dir / "Mon_D65_L160.icc", "0.9 0.9 0.9");
    const CalibrationWhite d50 = kDefaultWhiteD50;
    // The other side stays readable in all rows, so the expected gains differ from 1 and show that
    // just the source white was replaced by its default.
    const auto expected = simulationGains(d50, {0.9f, 0.9f, 0.9f}, 0.5f);

    // The own profile missing, without a record or a video table, or with
    // values that are not finite or absurd: the default D50 white, never a
    // division by 0 or an infinite gain.
    struct Row {
        const char* why;
        // Run inside the loop after the old file is removed, not when the table is built.
        // Otherwise the rows would overwrite each other before the first check.
        std::function<void()> make;
    } const rows[] = {
        {"missing", [] {}},
        {"no record, no table", [&] { bareProfile(own); }},
        {"infinite end points", [&] { displayProfile(own, "inf 1 1"); }},
        {"not a number", [&] { displayProfile(own, "nan 1 1"); }},
        {"far below any output", [&] { displayProfile(own, "1e-30 1 1"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Without this the previous row's profile would still be there. Removing a file that does
        // not exist is no error for fs::remove, so the first row passes through as well.
        fs::remove(own);
        row.make();
        const OtherWhitePointOutcome outcome = simulateOtherWhitePoint(own, "D50", 0.5f);
        ASSERT_TRUE(outcome.gains);
        expectGains(*outcome.gains, expected, 1e-6);
        for (float g : *outcome.gains) EXPECT_TRUE(std::isfinite(g));
    }

    // The other side's zero values leave the default D65 white.
    displayProfile(own, "1 0.9 0.8");
    // Replaces the readable D65 calibration from above at the same path. The source white still
    // comes from the own record, so the two sides fall back independently of each other.
    bareProfile(dir / "Mon_D65_L160.icc");
    const OtherWhitePointOutcome outcome = simulateOtherWhitePoint(own, "D50", 0.5f);
    ASSERT_TRUE(outcome.gains);
    const CalibrationWhite d65 = kDefaultWhiteD65;
    expectGains(*outcome.gains, simulationGains({1, 0.9f, 0.8f}, d65, 0.5f), 1e-6);
}

TEST(WhitePointSimulation, theFlagAppliedThroughTheViewer)
{
    const fs::path dir = test::freshDir("white-apply");
    RecordingHost host;
    host.profile = displayProfile(dir / "Mon_D50_L160.icc", "1.0 0.932 0.788").string();
    displayProfile(dir / "Mon_D65_L160.icc", "0.994 0.98 0.945");
    std::vector<CalibrationWhite> set;
    // Captures set by reference, so each call of the sink adds one entry and the size of set
    // counts how often gains were applied.
    const SimulationGainsSink sink = [&set](float r, float g, float b) { set.push_back({r, g, b}); };

    // The return value is the state the flag ends up in, not success: false here because it was
    // asked to be off, although gains were set.
    EXPECT_FALSE(applyOtherWhitePoint(false, host, sink));
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0], (CalibrationWhite{1, 1, 1})) << "off: exactly 1 whatever profiles exist";
    // Switching off does not ask the host for a profile, so it works without any calibration.
    EXPECT_TRUE(host.log.empty());

    EXPECT_TRUE(applyOtherWhitePoint(true, host, sink));
    ASSERT_EQ(set.size(), 2u);
    expectGains(set[1], {0.997f, 1.0258f, 1.0996f});
    EXPECT_FALSE(host.dialog);

    // No calibration for the other white: the menu closes, the dialog asks to
    // make one, the flag goes off and the gains stay.
    fs::remove(dir / "Mon_D65_L160.icc");
    EXPECT_FALSE(applyOtherWhitePoint(true, host, sink));
    EXPECT_EQ(set.size(), 2u);
    // The log runs on from the successful call above: the first entry is that call's lookup, the
    // other three belong to this one.
    EXPECT_EQ(host.log, (std::vector<std::string>{"desiredDisplayProfile", "desiredDisplayProfile", "closeContextMenu",
                                                  "dialog alertDialogMissingProfile"}));
    ASSERT_TRUE(host.dialog);
    const AlertDialogRequest& asked = *host.dialog;
    // The first key's line break stays out of the shown line.
    EXPECT_EQ(asked.lines, (std::vector<std::string>{"A D65 profile is needed for this operation.",
                                                     "Would you like to create this profile now ?"}));
    EXPECT_EQ(asked.okAction, "toggleSwitchProofWhitePointAndStartCalibration()");
    EXPECT_EQ(asked.title, "Orvane");
    EXPECT_EQ(asked.okLabel, "OK");
    EXPECT_EQ(std::make_tuple(asked.width, asked.height, asked.x, asked.y), std::make_tuple(300, 150, -1, -1));

    // A Kelvin white, or a profile that does not name the proof's white: the
    // dialog without lines and without action.
    for (const auto& [white, profile] : {std::pair<std::string, std::string>{"5400K", "/p/Mon_5400K_L160.icc"},
                                         {"D50", ""},
                                         {"D50", "/p/Mon_L160.icc"}}) {
        SCOPED_TRACE(white + " " + profile);
        host.white = white;
        host.profile = profile;
        // A dialog left from the previous row would satisfy the check below even if this row
        // opened none.
        host.dialog.reset();
        EXPECT_FALSE(applyOtherWhitePoint(true, host, sink));
        ASSERT_TRUE(host.dialog);
        EXPECT_TRUE(host.dialog->lines.empty());
        EXPECT_EQ(host.dialog->okAction, "");
        EXPECT_EQ(host.dialog->id, "alertDialogMissingProfile");
    }
    // None of the three rows reached the sink, so the count is still that of the two calls at the
    // top.
    EXPECT_EQ(set.size(), 2u);
}

// Runs the correction against one fake display. The backend, the display list and the profile
// manager are shared by the whole process, so what SetUp changes in them has to be undone in
// TearDown.
class VideoLutCorrection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Head 21 is the only display, hence index 0 in the calls below. ramp() must ask for the
        // same number.
        fake = std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
            FakeDisplayBackend::head(21, 0, 0, 1920, 1080, true, "DP-1")});
        platform::setDisplayBackend(fake);
        // The list has to be refreshed after the backend is set, or index 0 would not stand for
        // the fake head.
        getDisplayList().refresh(true);
        profileManager().useLocalProfileFolder = true;
        dir = test::freshDir("video-lut");
    }
    void TearDown() override
    {
        profileManager().useLocalProfileFolder = false;
        profileManager().displayProfilePaths[0].clear();
        // The backend goes first, so the refresh that follows cannot list the fake head again for
        // later tests.
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
    void useProfile(const fs::path& path) { profileManager().displayProfilePaths[0] = path.string(); }
    platform::GammaRamp ramp() { return fake->getGammaRamp(21).value(); }

    std::shared_ptr<FakeDisplayBackend> fake;
    fs::path dir;
};

TEST_F(VideoLutCorrection, gainsScaleEachChannelOfTheProfilesTable)
{
    // The calibrator's profile carries an identity table, entry i = i x 257.
    useProfile(displayProfile(dir / "Mon_D50.icc", "1 1 1"));
    // A default entry must be neutral: the ramp comes out as the profile's own table, up to 255 x
    // 257 = 65535.
    displayConfigEntry entry;
    ASSERT_TRUE(applyDisplayWhitePointCorrection(entry, 0));
    platform::GammaRamp r = ramp();
    ASSERT_EQ(r.red.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(r.red[std::size_t(i)], i * 257);
        EXPECT_EQ(r.blue[std::size_t(i)], i * 257);
    }

    // White gains are on a scale where 255 means unchanged: 127.5 halves red and 200 scales blue
    // by 200 / 255, about 0.784. Green keeps its default.
    entry.whiteGains[0] = 127.5f;
    entry.whiteGains[2] = 200.0f;
    ASSERT_TRUE(applyDisplayWhitePointCorrection(entry, 0));
    r = ramp();
    for (int i = 0; i < 256; ++i) {
        // Products are cut off, not rounded: entry 1 is 257 x 0.5 = 128.5 and is stored as 128.
        EXPECT_EQ(r.red[std::size_t(i)], i * 257 / 2) << i;
        EXPECT_EQ(r.green[std::size_t(i)], i * 257) << i;
        // The factor is spelt as 1 - 55 / 255 because 200 / 255 may differ in the last bit of a
        // float, and cutting off can turn that into a difference of one.
        EXPECT_EQ(r.blue[std::size_t(i)], std::uint16_t(float(i * 257) * (1.0f - 55.0f / 255.0f))) << i;
    }

    // Products beyond the table's range stop at its ends.
    ASSERT_TRUE(applyWhitePointToVideoLut(0, 2.0f, -1.0f, 1.0f, true));
    r = ramp();
    EXPECT_EQ(r.red[255], 65535);
    // Entry 100 doubles to 51400, still within range, so the limit acts on single entries and does
    // not rescale the whole curve.
    EXPECT_EQ(r.red[100], 200 * 257);
    EXPECT_EQ(r.green[255], 0);

    // Taken before the refused calls, so the comparison below shows that they never reached the
    // display at all.
    const int writes = fake->gammaWrites();
    EXPECT_FALSE(applyWhitePointToVideoLut(0, 0.5f, 1, 1, false)) << "the flag off does nothing";
    EXPECT_FALSE(applyWhitePointToVideoLut(0, NAN, 1, 1, true)) << "a factor that is not finite";
    EXPECT_EQ(fake->gammaWrites(), writes);

    // Here the input is good and the write itself fails, which has to come back as false too.
    fake->failGammaWrites(true);
    EXPECT_FALSE(applyWhitePointToVideoLut(0, 0.5f, 1, 1, true)) << "a display that refuses the table";
}

TEST_F(VideoLutCorrection, aProfileWithoutAUsableTableLoadsNothing)
{
    struct Row {
        const char* why;
        std::vector<std::uint8_t> vcgt; ///< empty: no table at all
    };
    // Both tables start with the right signature, so they are turned down for their size and their
    // kind, not for being unrecognised.
    std::vector<std::uint8_t> small(60, 0), formula(1556, 0);
    std::memcpy(small.data(), "vcgt", 4);
    std::memcpy(formula.data(), "vcgt", 4);
    // Bytes 8 to 11 hold the table's kind as a big-endian number, so setting the last of them
    // makes it 1, the formula form. Left at 0 it would be a table of entries.
    formula[11] = 1;
    const Row rows[] = {{"no table", {}}, {"under 100 bytes", small}, {"the formula form", formula}};
    const int writes = fake->gammaWrites();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The rows share one path, so each save replaces the previous profile and a result
        // remembered by path would be the wrong one.
        const fs::path path = dir / "table.icc";
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        if (!row.vcgt.empty())
            cmsWriteRawTag(profile, cmsTagSignature(0x76636774), row.vcgt.data(), cmsUInt32Number(row.vcgt.size()));
        ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
        cmsCloseProfile(profile);
        useProfile(path);
        // Begins after the fatal check above, so an early return cannot leave stderr captured. The
        // check between here and the read is not fatal, which keeps start and end paired.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(applyWhitePointToVideoLut(0, 0.5f, 1, 1, true));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("unsupported video lut, calibrate the display first\n"),
                  std::string::npos);
    }
    EXPECT_EQ(fake->gammaWrites(), writes);
}
