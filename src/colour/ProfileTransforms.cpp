// Transform slots and the general transform builder of the profile manager.
//
// Pixel formats by profile colour space (interleaved):
//   'GRAY' 'RGB ' 'Lab ' 'XYZ '    3 channels + 1 extra, 16 bits (Lab in the ICC v2 encoding)
//   'CMYK' '4CLR'                  4 channels, 16 bits
//   '5CLR'-'8CLR', 'MCH5'-'MCH8'   5 to 8 channels, 8 bits, no space type
//   anything else                  its channel count (at least 3) + 1 extra, 16 bits, no space type

#include <algorithm>

#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"

namespace orvane {

using namespace detail;

namespace {

struct Slots {
    cmsHTRANSFORM deviceToLab = nullptr;
    cmsHTRANSFORM labToDevice = nullptr;
    cmsHTRANSFORM profileToProfile = nullptr;
    cmsHTRANSFORM proofing = nullptr;
    cmsHTRANSFORM labToDisplay = nullptr;
    cmsHTRANSFORM openProfile = nullptr;
    cmsHTRANSFORM xyzToDisplay = nullptr;
};

Slots& slots()
{
    static auto* s = new Slots;  // like the other manager state, alive until the process ends
    return *s;
}

void freeSlot(cmsHTRANSFORM& slot)
{
    if (slot) cmsDeleteTransform(slot);
    slot = nullptr;
}

int applySlot(cmsHTRANSFORM slot, const void* in, void* out, std::uint32_t count)
{
    if (!slot) return 1;
    cmsDoTransform(slot, in, out, count);
    return 0;
}

// Flag bits 0x10000 and 0x20000 are the lowest of the half ICC leaves to the
// engine; the program has always set the one and cleared the other before a
// transform. Returns the intent actually used (-1: the profile's own).
int prepare(cmsHPROFILE profile, int intent)
{
    const int own = int(cmsGetHeaderRenderingIntent(profile));
    cmsSetHeaderFlags(profile, (cmsGetHeaderFlags(profile) | 0x20000) & ~0x10000u);
    const int used = intent == -1 ? own : intent;
    cmsSetHeaderRenderingIntent(profile, cmsUInt32Number(used));
    return used;
}

cmsHTRANSFORM buildPair(cmsHPROFILE first, cmsHPROFILE second, int intent)
{
    cmsHPROFILE list[2] = {first, second};
    return cmsCreateMultiprofileTransformTHR(threadContext(), list, 2, profilePixelFormat(cmsGetColorSpace(first)),
                                             profilePixelFormat(cmsGetColorSpace(second)),
                                             cmsUInt32Number(intent), 0);
}

// [generic connection-space profile, system profile of display 0] into `slot`.
int buildToDisplay(ProfileManager& pm, int (ProfileManager::*makeGeneric)(),
                   cmsHPROFILE (ProfileManager::*generic)() const, cmsHTRANSFORM& slot)
{
    std::string path;
    if (!displayProfileServices().systemProfilePath) return 1;
    if (const int r = displayProfileServices().systemProfilePath(0, path); r != 0) return r;
    cmsHPROFILE display = pm.openProfileFile(path.c_str());
    // An unreadable display profile is a failure, not an empty success.
    if (!display) return 1;
    if (const int made = (pm.*makeGeneric)(); made != 0) {
        pm.closeProfile(display);
        return made;
    }
    freeSlot(slot);
    const int used = prepare((pm.*generic)(), -1);
    slot = buildPair((pm.*generic)(), display, used);
    pm.closeProfile(display);
    return slot ? 0 : 1;
}

} // namespace

cmsUInt32Number profilePixelFormat(std::uint32_t space)
{
    auto fmt = [](int type, int channels, int extra, int bytes) {
        return cmsUInt32Number(COLORSPACE_SH(type) | CHANNELS_SH(channels) | EXTRA_SH(extra) | BYTES_SH(bytes));
    };
    if (space == fourCharCode("GRAY")) return fmt(PT_GRAY, 3, 1, 2);
    if (space == fourCharCode("RGB ")) return fmt(PT_RGB, 3, 1, 2);
    // lcms2's PT_Lab is the v4 encoding; the program's Lab numbers are v2 (L 0xFF00 = 100).
    if (space == fourCharCode("Lab ")) return fmt(PT_LabV2, 3, 1, 2);
    if (space == fourCharCode("XYZ ")) return fmt(PT_XYZ, 3, 1, 2);
    if (space == fourCharCode("CMYK") || space == fourCharCode("4CLR")) return fmt(PT_CMYK, 4, 0, 2);
    for (int n = 5; n <= 8; ++n) {
        const std::uint32_t clr = fourCharCode("0CLR") + (std::uint32_t(n) << 24);
        const std::uint32_t mch = fourCharCode("MCH0") + std::uint32_t(n);
        if (space == clr || space == mch) return fmt(PT_ANY, n, 0, 1);
    }
    // lcms2 refuses an RGB format on a non-RGB profile, so other spaces carry no type.
    return fmt(PT_ANY, std::max(3, channelsOfSpace(space)), 1, 2);
}

int ProfileManager::createDeviceToLab(const char* path, std::uint32_t* colorSpace, std::uint32_t, int intent)
{
    freeSlot(slots().deviceToLab);
    if (makeGenericLabProfile() != 0) return 1;
    cmsHPROFILE device = openProfileFile(path);
    if (!device) return 1;
    if (colorSpace) *colorSpace = cmsGetColorSpace(device);
    const int used = prepare(device, intent);
    slots().deviceToLab = buildPair(device, genericLabProfile(), used);
    closeProfile(device);
    return slots().deviceToLab ? 0 : 1;
}

int ProfileManager::createLabToDevice(const char* path, std::uint32_t* colorSpace, std::uint32_t, int intent)
{
    freeSlot(slots().labToDevice);
    if (makeGenericLabProfile() != 0) return 1;
    cmsHPROFILE device = openProfileFile(path);
    if (!device) return 1;
    if (colorSpace) *colorSpace = cmsGetColorSpace(device);
    const int used = prepare(genericLabProfile(), intent);
    slots().labToDevice = buildPair(genericLabProfile(), device, used);
    closeProfile(device);
    return slots().labToDevice ? 0 : 1;
}

int ProfileManager::createProfileToProfile(const char* first, const char* second, std::uint32_t* colorSpace,
                                           int intent)
{
    freeSlot(slots().profileToProfile);
    cmsHPROFILE a = openProfileFile(first);
    cmsHPROFILE b = openProfileFile(second);
    if (a && b) {
        if (colorSpace) *colorSpace = cmsGetColorSpace(a);
        const int used = prepare(a, intent);
        slots().profileToProfile = buildPair(a, b, used);
    }
    closeProfile(a);
    closeProfile(b);
    return slots().profileToProfile ? 0 : 1;
}

int ProfileManager::createProfileToProfile2(const char* first, const char* second, std::uint32_t* colorSpace,
                                            std::uint32_t, int firstIntent, int secondIntent)
{
    freeSlot(slots().proofing);
    if (const int made = makeGenericLabProfile(); made != 0) return made;
    cmsHPROFILE a = openProfileFile(first);
    cmsHPROFILE b = openProfileFile(second);
    if (a && b) {
        const int intentA = prepare(a, firstIntent);
        const int intentB = prepare(b, secondIntent);
        if (colorSpace) *colorSpace = cmsGetColorSpace(b);
        cmsHPROFILE lab = genericLabProfile();
        slots().proofing = cmsCreateProofingTransformTHR(
            threadContext(), a, profilePixelFormat(cmsGetColorSpace(a)), lab,
            profilePixelFormat(cmsGetColorSpace(lab)), b, cmsUInt32Number(intentA), cmsUInt32Number(intentB),
            cmsFLAGS_SOFTPROOFING);
    }
    closeProfile(a);
    closeProfile(b);
    return slots().proofing ? 0 : 1;
}

int ProfileManager::createLabToDisplay()
{
    return buildToDisplay(*this, &ProfileManager::makeGenericLabProfile, &ProfileManager::genericLabProfile,
                          slots().labToDisplay);
}

int ProfileManager::makeGenericXYZProfile()
{
    return buildToDisplay(*this, &ProfileManager::ensureGenericXYZProfile, &ProfileManager::genericXYZProfile,
                          slots().xyzToDisplay);
}

int ProfileManager::createOpenProfileTransform(cmsHPROFILE profile)
{
    if (!profile) return 1;
    if (!genericLabProfile())
        if (const int made = makeGenericLabProfile(); made != 0) return made;
    // The old transform would otherwise be lost with nobody to free it.
    freeSlot(slots().openProfile);
    prepare(genericLabProfile(), -1);
    slots().openProfile = buildPair(profile, genericLabProfile(), int(cmsGetHeaderRenderingIntent(profile)));
    return slots().openProfile ? 0 : 1;
}

int ProfileManager::applyDeviceToLab(const void* in, void* out, std::uint32_t n) { return applySlot(slots().deviceToLab, in, out, n); }
int ProfileManager::applyLabToDevice(const void* in, void* out, std::uint32_t n) { return applySlot(slots().labToDevice, in, out, n); }
int ProfileManager::applyProfileToProfile(const void* in, void* out, std::uint32_t n) { return applySlot(slots().profileToProfile, in, out, n); }
int ProfileManager::applyProfileToProfile2(const void* in, void* out, std::uint32_t n) { return applySlot(slots().proofing, in, out, n); }
int ProfileManager::applyLabToDisplay(const void* in, void* out, std::uint32_t n) { return applySlot(slots().labToDisplay, in, out, n); }
int ProfileManager::applyOpenProfileTransform(const void* in, void* out, std::uint32_t n) { return applySlot(slots().openProfile, in, out, n); }
void ProfileManager::freeDeviceToLab() { freeSlot(slots().deviceToLab); }
void ProfileManager::freeProfileToProfile() { freeSlot(slots().profileToProfile); }
void ProfileManager::freeLabToDisplay() { freeSlot(slots().labToDisplay); }
void ProfileManager::freeXYZToDisplay() { freeSlot(slots().xyzToDisplay); }
void ProfileManager::freeOpenProfileTransform() { freeSlot(slots().openProfile); }
cmsHTRANSFORM ProfileManager::openProfileTransform() const { return slots().openProfile; }

int ProfileManager::createTransform(cmsHPROFILE* profiles, int count, cmsHTRANSFORM* transform, int intent)
{
    if (!transform) return 1;
    *transform = nullptr;
    if (!profiles || count < 1) return 1;
    for (int i = 0; i < count; ++i)
        if (!profiles[i]) return 1;
    const cmsUInt32Number inFmt = profilePixelFormat(cmsGetColorSpace(profiles[0]));
    const cmsUInt32Number outFmt = profilePixelFormat(cmsGetColorSpace(profiles[count - 1]));
    if (count == 3) {
        *transform = cmsCreateProofingTransformTHR(threadContext(), profiles[0], inFmt, profiles[2], outFmt,
                                                   profiles[1], cmsGetHeaderRenderingIntent(profiles[0]),
                                                   cmsGetHeaderRenderingIntent(profiles[1]), cmsFLAGS_SOFTPROOFING);
    } else {
        const int used = intent == -1 ? int(cmsGetHeaderRenderingIntent(profiles[0])) : intent;
        *transform = cmsCreateMultiprofileTransformTHR(threadContext(), profiles, cmsUInt32Number(count), inFmt,
                                                       outFmt, cmsUInt32Number(used), 0);
    }
    return *transform ? 0 : 1;
}

int ProfileManager::applyTransform(const void* in, void* out, std::uint32_t count, cmsHTRANSFORM transform)
{
    if (!transform) return 1;
    cmsDoTransform(transform, in, out, count);
    return 0;
}

void ProfileManager::deleteTransform(cmsHTRANSFORM transform)
{
    if (transform) cmsDeleteTransform(transform);
}

// ---- TransformChain -----------------------------------------------------------

void TransformChain::clear()
{
    intent = 0;
    transform = nullptr;
    profiles.clear();
    ownedFlags.clear();
}

int TransformChain::addProfile(const char* path, int profileIntent)
{
    cmsHPROFILE p = profileManager().openProfileFile(path);
    if (!p) return -1;
    if (profileIntent >= 0) profileManager().setRenderingIntent(p, std::uint32_t(profileIntent));
    profiles.push_back(p);
    ownedFlags.push_back(true);
    return 0;
}

int TransformChain::build()
{
    if (profiles.empty()) return -1;
    std::vector<cmsHPROFILE> list = profiles;
    if (transform) profileManager().deleteTransform(transform);
    transform = nullptr;
    profileManager().createTransform(list.data(), int(list.size()), &transform, -1);
    return transform ? 0 : -1;
}

int TransformChain::apply(void* pixels, std::uint32_t count)
{
    if (!transform) return -1;
    cmsDoTransform(transform, pixels, pixels, count);
    return 0;
}

void TransformChain::closeOwnedProfiles()
{
    for (std::size_t i = 0; i < profiles.size(); ++i)
        if (i < ownedFlags.size() && ownedFlags[i]) profileManager().closeProfile(profiles[i]);
    profiles.clear();
    ownedFlags.clear();
    if (transform) profileManager().deleteTransform(transform);
    transform = nullptr;
}

void TransformChain::reset(int newIntent)
{
    closeOwnedProfiles();
    intent = newIntent;
}

void TransformChain::destroy()
{
    closeOwnedProfiles();
    profiles.shrink_to_fit();
    ownedFlags.shrink_to_fit();
}

// ---- plain entry points ---------------------------------------------------------

int cmCreateDeviceToLab(const char* p, std::uint32_t* cs, std::uint32_t w, int i) { return profileManager().createDeviceToLab(p, cs, w, i); }
int cmCreateLabToDevice(const char* p, std::uint32_t* cs, std::uint32_t w, int i) { return profileManager().createLabToDevice(p, cs, w, i); }
int cmCreateProfileToProfile(const char* a, const char* b, std::uint32_t* cs, int i) { return profileManager().createProfileToProfile(a, b, cs, i); }
int cmCreateProfileToProfile2(const char* a, const char* b, std::uint32_t* cs, std::uint32_t w, int i1, int i2)
{
    return profileManager().createProfileToProfile2(a, b, cs, w, i1, i2);
}
int cmCreateLabToDisplay() { return profileManager().createLabToDisplay(); }
int cmCreateXYZToDisplay() { return profileManager().makeGenericXYZProfile(); }
int cmCreateOpenProfileTransform(cmsHPROFILE p) { return profileManager().createOpenProfileTransform(p); }
int cmApplyDeviceToLab(const void* in, void* out, std::uint32_t n) { return profileManager().applyDeviceToLab(in, out, n); }
int cmApplyLabToDevice(const void* in, void* out, std::uint32_t n) { return profileManager().applyLabToDevice(in, out, n); }
int cmApplyProfileToProfile(const void* in, void* out, std::uint32_t n) { return profileManager().applyProfileToProfile(in, out, n); }
int cmApplyProfileToProfile2(const void* in, void* out, std::uint32_t n) { return profileManager().applyProfileToProfile2(in, out, n); }
int cmApplyLabToDisplay(const void* in, void* out, std::uint32_t n) { return profileManager().applyLabToDisplay(in, out, n); }
int cmApplyOpenProfileTransform(const void* in, void* out, std::uint32_t n) { return profileManager().applyOpenProfileTransform(in, out, n); }
int cmFreeDeviceToLab() { profileManager().freeDeviceToLab(); return 0; }
int cmFreeProfileToProfile() { profileManager().freeProfileToProfile(); return 0; }
int cmFreeLabToDisplay() { profileManager().freeLabToDisplay(); return 0; }
int cmFreeXYZToDisplay() { profileManager().freeXYZToDisplay(); return 0; }
int freeOpenProfileTransform() { profileManager().freeOpenProfileTransform(); return 0; }

} // namespace orvane
