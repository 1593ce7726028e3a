// The profiles the manager makes itself: the generic Lab and XYZ profiles and
// linear display profiles.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "colour/ProfileManager.h"
#include "colour/RawLutProfile.h"
#include "colour/detail/Lcms.h"
#include "colour/detail/ProfileRecord.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"

namespace orvane {

using namespace detail;

namespace {

constexpr const char* kGenericCopyright = "Copyright (c) Orvane. Generic connection-space profile.";
constexpr const char* kLinearCopyright = "Copyright (c) Orvane. Linear display profile.";

// The file a held handle was opened from, as it was then: a file replaced
// since is opened again.
struct FileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
};

// Describes the file as it is on disk now. A missing or unreadable file gives size 0 and the
// default time, so it compares unlike a stamp taken from a file with content.
FileStamp stampOf(const std::string& path)
{
    std::error_code error;
    FileStamp stamp{path, std::filesystem::file_size(path, error), {}};
    if (error) return {path, 0, {}};
    stamp.written = std::filesystem::last_write_time(path, error);
    return stamp;
}

struct GenericHandle {
    std::shared_ptr<void> profile;
    FileStamp stamp;
};

// Every thread builds its transforms from the same two handles. They are
// opened once, never changed after (lcms2 locks a profile's own tag reads),
// and closed when the manager and every builder holding one have let go.
struct Generic {
    std::mutex lock;
    GenericHandle lab, xyz;
};
// The state is created on first use and never deleted, so code that runs while the process exits
// can still take the lock.
Generic& generic()
{
    static auto* g = new Generic;
    return *g;
}

// The X, Y and Z of each primary. In the native and sRGB sets the three X add up to 0.964, the
// three Y to 1.0 and the three Z to 0.825, which is the D50 white of the profile connection space.
struct Colorants {
    float red[3], green[3], blue[3];
};
constexpr Colorants kNative = {{0.61f, 0.311f, 0.019f}, {0.205f, 0.626f, 0.061f}, {0.149f, 0.063f, 0.745f}};
constexpr Colorants kSrgb = {{0.436f, 0.222f, 0.014f}, {0.385f, 0.717f, 0.097f}, {0.143f, 0.061f, 0.714f}};
constexpr Colorants kDciP3 = {{0.515f, 0.241f, 0.0f}, {0.292f, 0.692f, 0.042f}, {0.157f, 0.067f, 0.784f}};
constexpr Colorants kEizo = {{0.515f, 0.241f, -0.001f}, {0.205f, 0.626f, 0.061f}, {0.149f, 0.063f, 0.745f}};

void copyColorants(const Colorants& c, float red[3], float green[3], float blue[3])
{
    for (int i = 0; i < 3; ++i) {
        red[i] = c.red[i];
        green[i] = c.green[i];
        blue[i] = c.blue[i];
    }
}

// Chromaticity and luminance to XYZ: x 0.3457, y 0.3585 and Y 1 give X 0.9643 and Z 0.8251. A y of
// 0 would divide by zero, so it gives black.
cmsCIEXYZ xyYToXYZ(double x, double y, double Y)
{
    if (y == 0) return {0, 0, 0};
    return {x * Y / y, Y, (1 - x - y) * Y / y};
}

// Bradford adaptation from `src` to `dst`.
void bradford(const cmsCIEXYZ& src, const cmsCIEXYZ& dst, double out[9])
{
    const double m[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    // The inverse of m, rounded, so equal source and target whites give the identity only to
    // within rounding.
    const double inv[9] = {0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                           0.0492912, -0.0085287, 0.0400428, 0.9684867};
    auto cone = [&](const cmsCIEXYZ& v, double c[3]) {
        for (int r = 0; r < 3; ++r) c[r] = m[3 * r] * v.X + m[3 * r + 1] * v.Y + m[3 * r + 2] * v.Z;
    };
    double cs[3], cd[3];
    cone(src, cs);
    cone(dst, cd);
    double scaled[9];
    // Each cone row is scaled by target over source. A source response of 0 takes the ratio 1, so
    // a black source white ends near the identity matrix instead of dividing by zero.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) scaled[3 * r + c] = (cs[r] != 0 ? cd[r] / cs[r] : 1.0) * m[3 * r + c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += inv[3 * r + k] * scaled[3 * k + c];
            out[3 * r + c] = s;
        }
}

// Earlier versions wrote the generic XYZ profile with 32768 (1.0) at the high
// grid node, which halves every value; such a file is made again, once.
bool halvingXyzProfile(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // The exact size and the two space fields at bytes 16 to 23 limit the test to files of this
    // one layout. The size is compared first, which keeps the later indexing inside the buffer.
    if (!readWholeFile(path, bytes) || bytes.size() != 99264 || std::memcmp(&bytes[16], "XYZ XYZ ", 8) != 0)
        return false;
    const std::size_t highNode = 760 + 24628 + 42;  // A2B0's last grid entry
    for (int ch = 0; ch < 3; ++ch)
        if (getBE16(&bytes[highNode + 2 * ch]) != 32768) return false;
    return true;
}

} // namespace

// Makes the file when it is missing, then hands out the held handle if the file still has the
// stamp it was opened with, else opens it anew. Returns 0 with a profile in `holder`, which may be
// null; otherwise the writer's error code, with `holder` left as it was, or 1 when the file does
// not open.
int ProfileManager::makeGenericProfile(bool xyz, std::shared_ptr<void>* holder)
{
    const char* name = xyz ? "Generic XYZ Profile.icc" : "Generic Lab Profile.icc";
    const std::string path = profileFolder() + name;
    if (!fileExists(path) || (xyz && halvingXyzProfile(path))) {
        if (!xyz) lcmsLog().print("Making Null Profile:%s\n", path.c_str());
        // Made in memory and replaced whole, so a failed write never leaves a
        // truncated profile for the next start to open.
        char* made = nullptr;
        std::size_t size = 0;
        if (std::FILE* file = open_memstream(&made, &size)) {
            // The writer closes the stream itself.
            const std::int16_t r = xyz ? writeRawLutProfileXYZ(file, name, 96.42f, 100.0f, 82.49f, kGenericCopyright)
                                       : writeRawLutProfile(file, name, 96.42f, 100.0f, 82.49f, kGenericCopyright);
            // The buffer of open_memstream is complete only once the stream is closed, which the
            // writer has done by now. It is copied and freed before the error return, so neither
            // way out leaks it.
            const std::string bytes = r == 0 && made ? std::string(made, size) : std::string();
            std::free(made);
            if (r != 0) return r;
            if (replaceFileAtomically(path, bytes) && !xyz) lcmsLog().print("Made Null Profile:%s\n", path.c_str());
        }
    }
    // Taken before the file is opened. If the file is replaced in between, the handle carries the
    // older stamp and the next call opens the file again.
    const FileStamp stamp = stampOf(path);
    Generic& g = generic();
    {
        const std::lock_guard hold(g.lock);
        const GenericHandle& held = xyz ? g.xyz : g.lab;
        if (held.profile && held.stamp == stamp) {
            if (holder) *holder = held.profile;
            return 0;
        }
    }
    // Opened without the lock, so a slow read does not hold up other threads. Two threads may both
    // get here: the one that stores last keeps the slot, and the other's handle lives on in its
    // own `holder`.
    cmsHPROFILE opened = openProfileFile(path.c_str());
    std::shared_ptr<void> made;
    if (opened) {
        // The flags are set before any other thread can see the handle.
        ProfileHeader header;
        getProfileHeader(opened, &header);
        // Sets bit 17 and clears bit 16, and keeps the other flag bits as the file has them.
        header.flags = (header.flags | 0x20000) & ~0x10000u;
        setProfileHeader(opened, &header);
        made = std::shared_ptr<void>(opened, [](void* p) { profileManager().closeProfile(p); });
    }
    // The replaced handle closes with its last user.
    std::shared_ptr<void> replaced;
    {
        const std::lock_guard hold(g.lock);
        GenericHandle& held = xyz ? g.xyz : g.lab;
        replaced = std::move(held.profile);
        held.profile = made;
        // A failed open clears the slot and its stamp, so the next call tries again.
        held.stamp = made ? stamp : FileStamp{};
    }
    if (holder) *holder = made;
    return made ? 0 : 1;
}

// The returned pointer keeps the handle open even if another thread replaces it or
// closeGenericProfiles runs meanwhile. `status` is 0 exactly when the pointer is set.
std::shared_ptr<void> ProfileManager::holdGenericProfile(bool xyz, int& status)
{
    std::shared_ptr<void> held;
    status = makeGenericProfile(xyz, &held);
    return held;
}

int ProfileManager::makeGenericLabProfile() { return makeGenericProfile(false); }
int ProfileManager::ensureGenericXYZProfile() { return makeGenericProfile(true); }

void ProfileManager::closeGenericProfiles()
{
    // Declared before the lock guard and so destroyed after it: handles whose last reference is
    // here close with the lock already free.
    std::shared_ptr<void> lab, xyz;
    Generic& g = generic();
    const std::lock_guard hold(g.lock);
    lab = std::move(g.lab.profile);
    xyz = std::move(g.xyz.profile);
    // Resets the stamps as well, so the next request opens the files again.
    g.lab = {};
    g.xyz = {};
}

// Only looks at what is held: it never makes or opens a profile, and gives null before the first
// successful make and after closeGenericProfiles.
std::shared_ptr<void> ProfileManager::sharedGenericProfile(bool xyz) const
{
    Generic& g = generic();
    const std::lock_guard hold(g.lock);
    return xyz ? g.xyz.profile : g.lab.profile;
}

// The temporary reference ends with this call, so the bare handle is valid only while the manager
// or another holder keeps it. A caller that needs it longer takes the shared pointer.
cmsHPROFILE ProfileManager::genericLabProfile() const { return sharedGenericProfile(false).get(); }
cmsHPROFILE ProfileManager::genericXYZProfile() const { return sharedGenericProfile(true).get(); }

// The display name plays no part: every display gets the same native set.
void ProfileManager::getNativeGamut(const char*, float red[3], float green[3], float blue[3])
{
    lcmsLog().print("getNativeGamut nativeGamut_AdobeRGB\n");
    copyColorants(kNative, red, green, blue);
}

// The white is written for every request, but the colorants are not: for an empty, null or "Panel
// Native" choice red, green and blue stay as the caller left them, and the result is still 0. A
// name that matches none of the sets gets the native colorants.
int lcms_calculateProperTargets(double whiteX, double whiteY, double whiteLum, const char* primaries,
                                float whiteXYZ[3], float red[3], float green[3], float blue[3], bool keepNative)
{
    const cmsCIEXYZ w = xyYToXYZ(whiteX, whiteY, whiteLum);
    whiteXYZ[0] = float(w.X);
    whiteXYZ[1] = float(w.Y);
    whiteXYZ[2] = float(w.Z);
    const std::string name = primaries ? primaries : "";
    lcmsLog().print("lcms_calculateProperTargets primaries=%s Wxy=%f,%f  WXYZ=%f,%f,%f\n", name.c_str(), whiteX,
                    whiteY, w.X, w.Y, w.Z);
    if (name.empty() || name == "Panel Native") {
        lcmsLog().print("lcms_calculateProperTargets Panel Native, lest dont have any targets for R,G,B\n");
        return 0;
    }
    copyColorants(kNative, red, green, blue);
    if (name == "Adobe RGB") {
        if (!keepNative) copyColorants(kNative, red, green, blue);
    } else if (name == "sRGB" || name == "Rec. 709") {
        copyColorants(kSrgb, red, green, blue);
    } else if (name == "DCI-P3") {
        copyColorants(kDciP3, red, green, blue);
    }
    return 0;
}

// Builds an RGB display profile in memory tag by tag, then saves it to `path`. Returns 0 when
// every tag went in and the save succeeded; an empty path, a failed tag or a failed tone curve
// gives 1, and then no file is written.
int createLinearProfile(double whiteX, double whiteY, double whiteLum, const char* primaries, float luminance,
                        float gamma, int versionSelector, const char* path, const char*, const char* privateRecord)
{
    ProfileManager& pm = profileManager();
    lcmsLog().print("Creating linear profile\n");
    if (!path || !*path) return 1;
    cmsContext ctx = threadContext();
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(ctx);
    if (!profile) return 1;
    addRecord(profile).fileName = path;

    std::string name = primaries ? primaries : "";
    // The renamed choice matches neither test below, so DCI-P3 ends with the native colorants
    // here, unlike in lcms_calculateProperTargets.
    if (name == "DCI-P3") name = "Adobe RGB";
    Colorants chosen = kNative;
    if (name == "sRGB" || name == "Rec. 709") chosen = kSrgb;
    if (name == "Eizo") chosen = kEizo;
    (void)whiteLum;

    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(profile, 0);
    cmsSetHeaderFlags(profile, 0);
    cmsSetHeaderAttributes(profile, 0);
    cmsSetEncodedICCversion(profile, versionSelector == 1 ? 0x04000000 : 0x02000000);

    bool ok = true;
    // The first failure sticks: later calls skip addTag, and the profile is closed unsaved at the
    // end.
    auto add = [&](std::uint32_t s, const void* data) { ok = ok && pm.addTag(profile, s, data); };
    add(cmsSigCopyrightTag, kLinearCopyright);
    add(cmsSigProfileDescriptionTag, myPath(path).baseName().c_str());
    // The media white is D50 whatever the display's own white is; the latter enters only through
    // the adaptation matrix below.
    const cmsCIEXYZ d50 = xyYToXYZ(0.3457, 0.3585, 1.0);
    add(cmsSigMediaWhitePointTag, &d50);
    const cmsCIEXYZ black = {0.00163, 0.00243, 0.00388};
    add(cmsSigMediaBlackPointTag, &black);
    const cmsCIEXYZ r = {chosen.red[0], chosen.red[1], chosen.red[2]};
    const cmsCIEXYZ g = {chosen.green[0], chosen.green[1], chosen.green[2]};
    const cmsCIEXYZ b = {chosen.blue[0], chosen.blue[1], chosen.blue[2]};
    add(cmsSigRedColorantTag, &r);
    add(cmsSigGreenColorantTag, &g);
    add(cmsSigBlueColorantTag, &b);
    // The luminance tag carries its value in Y; X and Z are unused.
    const cmsCIEXYZ lumi = {0, luminance, 0};
    add(cmsSigLuminanceTag, &lumi);

    // Tabulated, so the file holds the 1024 entries rather than one gamma value.
    std::vector<cmsUInt16Number> table(1024);
    // Entry i is (i / 1023) to the power of gamma, scaled to 16 bits: with gamma 2, entry 512 is
    // 0.2505 * 65535, rounded to 16416. The first and last entries are 0 and 65535 for any
    // positive gamma.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = cmsUInt16Number(std::lround(std::pow(double(i) / 1023.0, double(gamma)) * 65535.0));
    LcmsToneCurve curve{cmsBuildTabulatedToneCurve16(ctx, cmsUInt32Number(table.size()), table.data())};
    // Cleared before the three adds, so a null curve never reaches addTag.
    if (!curve) ok = false;
    add(cmsSigRedTRCTag, curve.get());
    add(cmsSigGreenTRCTag, curve.get());
    add(cmsSigBlueTRCTag, curve.get());

    double m[9];
    // Both whites are taken at luminance 1, so the matrix carries only the change of colour and
    // not of brightness.
    bradford(xyYToXYZ(whiteX, whiteY, 1.0), d50, m);
    // Eight bytes of type and reserved space, then nine 16.16 fixed-point numbers row by row: 8 +
    // 36 = 44. The numbers are stored in host byte order, as is the type word; 1.0 is 65536.
    std::uint8_t chad[44] = {};
    const std::uint32_t sf32 = 0x73663332;
    std::memcpy(chad, &sf32, 4);
    for (int i = 0; i < 9; ++i) {
        const std::int32_t v = toS15Fixed16(double(float(m[i])));
        std::memcpy(chad + 8 + 4 * i, &v, 4);
    }
    add(cmsSigChromaticAdaptationTag, chad);

    // An identity table of 3 channels, 256 entries each and 2 bytes an entry. The header takes 18
    // bytes and the entries 1536, which makes 1554, and two zero bytes pad that to 1556.
    std::vector<std::uint8_t> vcgt(1556, 0);
    const std::uint32_t vcgtType = 0x76636774;
    std::memcpy(vcgt.data(), &vcgtType, 4);
    const std::uint16_t counts[3] = {3, 256, 2};
    std::memcpy(vcgt.data() + 12, counts, 6);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i) {
            // 257 spreads 8 bits over 16 exactly: 0 stays 0, 128 becomes 32896 and 255 becomes
            // 65535.
            const std::uint16_t v = std::uint16_t(i * 257);
            std::memcpy(vcgt.data() + 18 + 2 * (ch * 256 + i), &v, 2);
        }
    add(0x76636774, vcgt.data());
    if (privateRecord) add(0x7051564C, privateRecord);

    // saveProfile reads every tag with LUTs parsed first and restores the flags.
    const int result = ok ? pm.saveProfile(profile, path) : 1;
    pm.closeProfile(profile);
    return result;
}

// Writes the profile, then makes it the display's system profile. Without `fullPath` the name is
// placed in the temporary folder. The result is 0 only when both steps succeed; with no setter
// installed it is 1, although the file has been written.
int writeLinearDisplayProfile(const LinearProfileRequest& request)
{
    ProfileManager& pm = profileManager();
    const std::string path = request.fullPath ? request.profileName : getTempFolder(request.profileName, true);
    const int made = createLinearProfile(request.whiteX, request.whiteY, 1.0, request.primaries.c_str(),
                                         request.luminance, request.gamma, 0, path.c_str(),
                                         request.secondName.c_str(), request.privateRecord);
    if (made != 0) {
        // An older file of that name would otherwise be installed in its place.
        lcmsLog().print("linear profile not written: %s\n", path.c_str());
        return made;
    }
    lcmsLog().print("WRITTEN %s\n", path.c_str());
    // The setter must run with the local folder switched off. The flag is shared through the
    // manager, so the caller's value is put back afterwards.
    const bool wasLocal = pm.useLocalProfileFolder;
    pm.useLocalProfileFolder = false;
    const auto& setter = displayProfileServices().setSystemProfile;
    const int installed = setter ? setter(request.displayNumber, path, true) : 1;
    pm.useLocalProfileFolder = wasLocal;
    lcmsLog().print("SET %s\n", path.c_str());
    return installed;
}

} // namespace orvane
