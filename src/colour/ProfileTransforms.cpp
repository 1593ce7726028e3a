// Transform slots and the general transform builder of the profile manager.
//
// Pixel formats by profile colour space (interleaved):
//   'GRAY' 'RGB ' 'Lab ' 'XYZ '    3 channels + 1 extra, 16 bits (Lab in the ICC v2 encoding)
//   'CMYK' '4CLR'                  4 channels, 16 bits
//   '5CLR'-'8CLR', 'MCH5'-'MCH8'   5 to 8 channels, 8 bits, no space type
//   anything else                  its channel count (at least 3) + 1 extra, 16 bits, no space type

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "foundation/Folders.h"

namespace orvane {

using namespace detail;

namespace {

// A thread's own slots: each caller creates, applies and frees its slot on one
// thread, so a read-out on the main loop never applies the viewer's profile.
struct ThreadSlots {
    LcmsTransform deviceToLab;
    LcmsTransform labToDevice;
    LcmsTransform profileToProfile;
    LcmsTransform proofing;
    LcmsTransform openProfile;
};

ThreadSlots& threadSlots()
{
    thread_local ThreadSlots slots;
    return slots;
}

using SharedTransform = std::shared_ptr<void>;

// The display slots are one for the program: every colour context builds them
// from display 0's profile, and the last one released frees them. A rebuild
// swaps the transform under the lock; an apply keeps the one it took.
struct DisplaySlots {
    std::mutex lock;
    SharedTransform labToDisplay;
    SharedTransform xyzToDisplay;
};

DisplaySlots& displaySlots()
{
    static auto* s = new DisplaySlots;  // like the other manager state, alive until the process ends
    return *s;
}

SharedTransform shareTransform(cmsHTRANSFORM transform)
{
    if (!transform) return {};
    return SharedTransform(transform, cmsDeleteTransform);
}

void storeDisplaySlot(SharedTransform DisplaySlots::*slot, SharedTransform transform)
{
    SharedTransform replaced;  // deleted after the lock, and after its last apply
    const std::lock_guard hold(displaySlots().lock);
    replaced = std::exchange(displaySlots().*slot, std::move(transform));
}

SharedTransform displaySlot(SharedTransform DisplaySlots::*slot)
{
    const std::lock_guard hold(displaySlots().lock);
    return displaySlots().*slot;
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

// The generic profiles are shared by every thread and never written after
// they are opened (their flags are set then): the intent is only worked out.
int genericIntent(cmsHPROFILE generic, int intent)
{
    return intent == -1 ? int(cmsGetHeaderRenderingIntent(generic)) : intent;
}

cmsHTRANSFORM buildPair(cmsHPROFILE first, cmsHPROFILE second, int intent, cmsUInt32Number flags = 0)
{
    cmsHPROFILE list[2] = {first, second};
    return cmsCreateMultiprofileTransformTHR(threadContext(), list, 2, profilePixelFormat(cmsGetColorSpace(first)),
                                             profilePixelFormat(cmsGetColorSpace(second)),
                                             cmsUInt32Number(intent), flags);
}

// The held generic profile, made first when `make` says so or none is held.
// Made and taken in one step: another thread letting go of the generic
// profiles in between would leave this build without one.
std::shared_ptr<void> genericProfile(ProfileManager& pm, bool xyz, bool make, int& status)
{
    status = 0;
    if (!make)
        if (std::shared_ptr<void> held = pm.sharedGenericProfile(xyz)) return held;
    return pm.holdGenericProfile(xyz, status);
}

// [generic connection-space profile, system profile of display 0] into `slot`.
int buildToDisplay(ProfileManager& pm, bool xyz, SharedTransform DisplaySlots::*slot)
{
    std::string path;
    if (!displayProfileServices().systemProfilePath) return 1;
    if (const int r = displayProfileServices().systemProfilePath(0, path); r != 0) return r;
    cmsHPROFILE display = pm.openProfileFile(path.c_str());
    // An unreadable display profile is a failure, not an empty success.
    if (!display) return 1;
    int made = 0;
    const std::shared_ptr<void> generic = genericProfile(pm, xyz, true, made);
    if (made != 0) {
        pm.closeProfile(display);
        return made;
    }
    // Several threads apply these at once: lcms2's one-pixel cache is per transform.
    SharedTransform built = shareTransform(
        buildPair(generic.get(), display, genericIntent(generic.get(), -1), cmsFLAGS_NOCACHE));
    pm.closeProfile(display);
    const bool ok = built != nullptr;
    // The old transform serves until the new one takes its place; a failed
    // build leaves the slot empty.
    storeDisplaySlot(slot, std::move(built));
    return ok ? 0 : 1;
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
    LcmsTransform& slot = threadSlots().deviceToLab;
    slot.reset();
    int made = 0;
    const std::shared_ptr<void> lab = genericProfile(*this, false, true, made);
    if (made != 0) return 1;
    cmsHPROFILE device = openProfileFile(path);
    if (!device) return 1;
    if (colorSpace) *colorSpace = cmsGetColorSpace(device);
    const int used = prepare(device, intent);
    slot.reset(buildPair(device, lab.get(), used));
    closeProfile(device);
    return slot ? 0 : 1;
}

int ProfileManager::createLabToDevice(const char* path, std::uint32_t* colorSpace, std::uint32_t, int intent)
{
    LcmsTransform& slot = threadSlots().labToDevice;
    slot.reset();
    int made = 0;
    const std::shared_ptr<void> lab = genericProfile(*this, false, true, made);
    if (made != 0) return 1;
    cmsHPROFILE device = openProfileFile(path);
    if (!device) return 1;
    if (colorSpace) *colorSpace = cmsGetColorSpace(device);
    slot.reset(buildPair(lab.get(), device, genericIntent(lab.get(), intent)));
    closeProfile(device);
    return slot ? 0 : 1;
}

int ProfileManager::createProfileToProfile(const char* first, const char* second, std::uint32_t* colorSpace,
                                           int intent)
{
    LcmsTransform& slot = threadSlots().profileToProfile;
    slot.reset();
    cmsHPROFILE a = openProfileFile(first);
    cmsHPROFILE b = openProfileFile(second);
    if (a && b) {
        if (colorSpace) *colorSpace = cmsGetColorSpace(a);
        const int used = prepare(a, intent);
        slot.reset(buildPair(a, b, used));
    }
    closeProfile(a);
    closeProfile(b);
    return slot ? 0 : 1;
}

int ProfileManager::createProfileToProfile2(const char* first, const char* second, std::uint32_t* colorSpace,
                                            std::uint32_t, int firstIntent, int secondIntent)
{
    LcmsTransform& slot = threadSlots().proofing;
    slot.reset();
    int made = 0;
    const std::shared_ptr<void> generic = genericProfile(*this, false, true, made);
    if (made != 0) return made;
    cmsHPROFILE a = openProfileFile(first);
    cmsHPROFILE b = openProfileFile(second);
    if (a && b) {
        const int intentA = prepare(a, firstIntent);
        const int intentB = prepare(b, secondIntent);
        if (colorSpace) *colorSpace = cmsGetColorSpace(b);
        cmsHPROFILE lab = generic.get();
        slot.reset(cmsCreateProofingTransformTHR(threadContext(), a, profilePixelFormat(cmsGetColorSpace(a)), lab,
                                                 profilePixelFormat(cmsGetColorSpace(lab)), b,
                                                 cmsUInt32Number(intentA), cmsUInt32Number(intentB),
                                                 cmsFLAGS_SOFTPROOFING));
    }
    closeProfile(a);
    closeProfile(b);
    return slot ? 0 : 1;
}

int ProfileManager::createLabToDisplay()
{
    return buildToDisplay(*this, false, &DisplaySlots::labToDisplay);
}

int ProfileManager::makeGenericXYZProfile()
{
    return buildToDisplay(*this, true, &DisplaySlots::xyzToDisplay);
}

namespace {

// `status` is the generic profile's when that is what failed, else 0.
cmsHTRANSFORM buildOpenProfile(ProfileManager& pm, cmsHPROFILE profile, int& status)
{
    status = 1;
    if (!profile) return nullptr;
    const std::shared_ptr<void> lab = genericProfile(pm, false, false, status);
    if (status != 0) return nullptr;
    return buildPair(profile, lab.get(), int(cmsGetHeaderRenderingIntent(profile)));
}

} // namespace

int ProfileManager::createOpenProfileTransform(cmsHPROFILE profile)
{
    int made = 0;
    cmsHTRANSFORM built = buildOpenProfile(*this, profile, made);
    if (made != 0) return made;
    // The old transform would otherwise be lost with nobody to free it.
    LcmsTransform& slot = threadSlots().openProfile;
    slot.reset(built);
    return slot ? 0 : 1;
}

std::shared_ptr<void> ProfileManager::makeOpenProfileTransform(cmsHPROFILE profile)
{
    int made = 0;
    return shareTransform(buildOpenProfile(*this, profile, made));
}

std::shared_ptr<void> ProfileManager::sharedLabToDisplay() const { return displaySlot(&DisplaySlots::labToDisplay); }

int ProfileManager::applyDeviceToLab(const void* in, void* out, std::uint32_t n) { return applySlot(threadSlots().deviceToLab.get(), in, out, n); }
int ProfileManager::applyLabToDevice(const void* in, void* out, std::uint32_t n) { return applySlot(threadSlots().labToDevice.get(), in, out, n); }
int ProfileManager::applyProfileToProfile(const void* in, void* out, std::uint32_t n) { return applySlot(threadSlots().profileToProfile.get(), in, out, n); }
int ProfileManager::applyProfileToProfile2(const void* in, void* out, std::uint32_t n) { return applySlot(threadSlots().proofing.get(), in, out, n); }
int ProfileManager::applyLabToDisplay(const void* in, void* out, std::uint32_t n)
{
    const SharedTransform held = displaySlot(&DisplaySlots::labToDisplay);
    return applySlot(held.get(), in, out, n);
}
int ProfileManager::applyOpenProfileTransform(const void* in, void* out, std::uint32_t n) { return applySlot(threadSlots().openProfile.get(), in, out, n); }
void ProfileManager::freeDeviceToLab() { threadSlots().deviceToLab.reset(); }
void ProfileManager::freeProfileToProfile() { threadSlots().profileToProfile.reset(); }
void ProfileManager::freeLabToDisplay() { storeDisplaySlot(&DisplaySlots::labToDisplay, {}); }
void ProfileManager::freeXYZToDisplay() { storeDisplaySlot(&DisplaySlots::xyzToDisplay, {}); }
void ProfileManager::freeOpenProfileTransform() { threadSlots().openProfile.reset(); }
cmsHTRANSFORM ProfileManager::openProfileTransform() const { return threadSlots().openProfile.get(); }

int ProfileManager::createTransform(cmsHPROFILE* profiles, int count, cmsHTRANSFORM* transform, int intent,
                                    cmsUInt32Number extraFlags)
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
                                                   cmsGetHeaderRenderingIntent(profiles[1]),
                                                   cmsFLAGS_SOFTPROOFING | extraFlags);
    } else {
        const int used = intent == -1 ? int(cmsGetHeaderRenderingIntent(profiles[0])) : intent;
        *transform = cmsCreateMultiprofileTransformTHR(threadContext(), profiles, cmsUInt32Number(count), inFmt,
                                                       outFmt, cmsUInt32Number(used), extraFlags);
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
