#pragma once

#include <lcms2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Mutex.h"

namespace orvane {

struct Lut16;

/// The header record the manager hands out: lcms2's 128-byte header layout,
/// filled in host byte order.
using ProfileHeader = cmsICCHeader;

/// A header's signature field as stored. A profile may name a colour space or
/// class that lcms2's enumerations lack, a value those types cannot hold: it
/// is read as the word it is, never loaded as the enumeration.
template <class Signature>
std::uint32_t signatureWord(const Signature& field) noexcept
{
    static_assert(sizeof(Signature) == sizeof(std::uint32_t));
    std::uint32_t word;
    std::memcpy(&word, &field, sizeof word);
    return word;
}

/// What callers of cmOpenProfile pass: a word the manager ignores (callers
/// set 1) and the path.
struct ProfileReference {
    std::uint32_t kind = 1;
    char path[260] = {};
};

/// Services of the display layer the manager calls (display ids and the
/// system profile of a display): the system's (systemDisplayServices) until
/// a test installs others.
struct DisplayProfileServices {
    /// The display number of a display id, -1 when unknown.
    std::function<int(int displayId)> displayIndexFromId;
    /// The system profile path of a display number; 0 on success.
    std::function<int(int displayNumber, std::string& path)> systemProfilePath;
    /// Installs a profile file as a display's system profile; 0 on success.
    std::function<int(int displayNumber, const std::string& path, bool linear)> setSystemProfile;
    /// The display number whose screen rectangle is exactly this one, -1 for none.
    std::function<int(int top, int left, int bottom, int right)> displayAtRect;
};
void setDisplayProfileServices(DisplayProfileServices services);
const DisplayProfileServices& displayProfileServices();

/// Counts the times a display's system profile may have changed (an
/// installation, new display services, a pass of the managed displays'
/// profiles). What was built from a display profile looks at the file again
/// only when the count has moved. Any thread.
std::uint64_t displayProfilesGeneration();
/// Called once the new profile is in place.
void noteDisplayProfilesChanged();

/// A path that several threads read and write whole, under its own lock:
/// each display's entry of ProfileManager::displayProfilePaths. Any thread.
class SharedPath {
public:
    SharedPath() = default;
    SharedPath(const SharedPath&) = delete;
    SharedPath& operator=(const SharedPath&) = delete;

    std::string get() const;
    void set(std::string path);
    operator std::string() const { return get(); }
    SharedPath& operator=(std::string path)
    {
        set(std::move(path));
        return *this;
    }
    void clear() { set({}); }
    friend bool operator==(const SharedPath& shared, const std::string& path) { return shared.get() == path; }
    friend std::ostream& operator<<(std::ostream& out, const SharedPath& shared);

private:
    mutable std::mutex myLock;
    std::string myPath;
};

/// The one object through which the program opens, inspects, saves and closes
/// ICC profiles (lcms2). Handles are lcms2 profile handles; the manager keeps
/// a record of its own for each (file name, tag table read from the bytes,
/// tag cache). No operation takes `lock`.
///
/// Threads: the viewer thread (renderers, image set-up, read-outs), the main
/// loop (the white-point wheel, the colours widget, the displays widget) and
/// a calibration run's threads use it at once. Any thread may call any member;
/// a caller keeps each profile handle it opened, and each transform it built,
/// on one thread at a time. The record table, the profile folder and each
/// display profile path have their own locks. The generic Lab and XYZ
/// profiles are opened once and shared read-only: a handle is closed only when
/// its last user lets go. The transform slots of the device, profile-to-
/// profile, proofing and open-profile kinds are per thread (a thread creates,
/// applies and frees its own); the Lab- and XYZ-to-display slots are one for
/// the program under a lock, built without lcms2's pixel cache, and an apply
/// holds the transform it started with while another thread rebuilds the slot.
class ProfileManager {
public:
    ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    /// Settings read by every thread's tag reads; a save overrides both for
    /// its own thread only.
    std::atomic<bool> forceLutReload{false};
    std::atomic<bool> rawLutTags{true};
    bool calibratorOption = false;
    bool setProfileAfterValidation = false;
    bool setProfileAfterPrimaries = true;
    /// Read by whichever thread draws or measures (the colour folder), set
    /// by the calibrator's start on the main loop's.
    std::atomic<bool> useLocalProfileFolder{false};
    bool updateCalibrationTag = true;
    /// The profile each display's last calibration run finished with, by
    /// display number: written by the run's finish (a run thread), read by
    /// the read-outs and the drawing (the viewer thread, the main loop).
    SharedPath displayProfilePaths[8];
    myMutex lock;

    // Opening and closing.
    cmsHPROFILE openProfileFile(const char* path);
    cmsHPROFILE openProfileFromMemory(const void* bytes, std::uint32_t size);
    int closeProfile(cmsHPROFILE profile);

    // Header.
    int getProfileHeader(cmsHPROFILE profile, ProfileHeader* header);
    int setProfileHeader(cmsHPROFILE profile, const ProfileHeader* header);
    std::uint32_t getColorSpace(cmsHPROFILE profile);
    std::uint32_t getDeviceClass(cmsHPROFILE profile);
    std::uint32_t getPCS(cmsHPROFILE profile);
    std::uint32_t getRenderingIntent(cmsHPROFILE profile);
    int setRenderingIntent(cmsHPROFILE profile, std::uint32_t intent);
    bool hasTag(cmsHPROFILE profile, std::uint32_t signature);
    int getProductName(cmsHPROFILE profile, char* buffer, int length);

    // Tags.
    /// The tag reader with its per-tag cache (see the cached forms in
    /// ProfileTags.cpp). With `buffer` the size word holds the buffer size.
    bool readTag(cmsHPROFILE profile, std::uint32_t signature, void* buffer, std::uint32_t* size, bool withHead);
    bool loadAllTags(cmsHPROFILE profile);
    /// Adds or replaces a tag. `data` by signature: const char* for the text
    /// tags; const cmsCIEXYZ* for the XYZ tags; const cmsToneCurve* for the
    /// curves; const Lut16* for the lookup-table tags; const cmsSEQ* for
    /// 'pseq'; for the private and special tags the tag bytes in host order,
    /// 8-byte head included. Any other signature is refused.
    bool addTag(cmsHPROFILE profile, std::uint32_t signature, const void* data);
    /// The lookup-table tag parsed, whatever rawLutTags says; false when it is
    /// missing or no 'mft1'/'mft2' table.
    bool readLut(cmsHPROFILE profile, std::uint32_t signature, Lut16& lut);

    // Saving.
    int saveProfile(cmsHPROFILE profile, const char* path);
    bool reopenFromMemory(cmsHPROFILE* profile, std::uint8_t** block, std::uint32_t* size);
    void setProfileFileName(cmsHPROFILE profile, const char* path);
    std::string getProfileFileName(cmsHPROFILE profile);

    // Engine memory for the colour SDK.
    void* allocMemory(std::uint32_t size);
    void freeMemory(void* block);
    void freeLut(Lut16* lut);

    // Folders.
    /// Where the generic profiles are written, ending in a separator (or
    /// empty: the working folder). Any thread.
    void setProfileFolder(const char* path);
    std::string profileFolder() const;
    std::string getProfileFolder(int displayNumber);
    int getGenericLabProfilePath(char* buffer);
    std::string getSystemProfilePath(int displayNumber);

    // Transforms (slots in ProfileTransforms.cpp).
    int createDeviceToLab(const char* path, std::uint32_t* colorSpace, std::uint32_t ignored, int intent);
    int createLabToDevice(const char* path, std::uint32_t* colorSpace, std::uint32_t ignored, int intent);
    int createProfileToProfile(const char* first, const char* second, std::uint32_t* colorSpace, int intent);
    int createProfileToProfile2(const char* first, const char* second, std::uint32_t* colorSpace,
                                std::uint32_t ignored, int firstIntent, int secondIntent);
    int createLabToDisplay();
    int createOpenProfileTransform(cmsHPROFILE profile);
    int applyDeviceToLab(const void* in, void* out, std::uint32_t count);
    int applyLabToDevice(const void* in, void* out, std::uint32_t count);
    int applyProfileToProfile(const void* in, void* out, std::uint32_t count);
    int applyProfileToProfile2(const void* in, void* out, std::uint32_t count);
    int applyLabToDisplay(const void* in, void* out, std::uint32_t count);
    int applyOpenProfileTransform(const void* in, void* out, std::uint32_t count);
    void freeDeviceToLab();
    void freeProfileToProfile();
    void freeLabToDisplay();
    void freeXYZToDisplay();
    void freeOpenProfileTransform();
    /// The calling thread's open-profile slot; valid until this thread
    /// rebuilds or frees it.
    cmsHTRANSFORM openProfileTransform() const;
    /// A transform of the caller's own, built as the open-profile slot's
    /// (the profile to the generic Lab): no slot or thread is involved, and
    /// it is freed with its last copy. Null when it cannot be built. One
    /// thread at a time applies it.
    std::shared_ptr<void> makeOpenProfileTransform(cmsHPROFILE profile);
    /// The Lab-to-display slot's transform, held: it stays valid while the
    /// caller keeps it, whatever another thread frees or rebuilds meanwhile.
    /// Null when the slot is empty. Any number of threads apply it at once.
    std::shared_ptr<void> sharedLabToDisplay() const;
    /// A transform of the caller's through the profiles (three: a proof of
    /// the first on the last through the middle one). `extraFlags` are
    /// lcms2's: cmsFLAGS_NOCACHE for a transform more than one thread
    /// applies.
    int createTransform(cmsHPROFILE* profiles, int count, cmsHTRANSFORM* transform, int intent,
                        cmsUInt32Number extraFlags = 0);
    int applyTransform(const void* in, void* out, std::uint32_t count, cmsHTRANSFORM transform);
    void deleteTransform(cmsHTRANSFORM transform);

    // Generic and linear profiles.
    /// Writes the generic profile into the profile folder when it is missing,
    /// and opens it when no handle of that file is held (or the file changed
    /// since). 0 on success.
    int makeGenericLabProfile();
    int ensureGenericXYZProfile();
    /// Builds the XYZ-to-display slot (and the generic XYZ profile).
    int makeGenericXYZProfile();
    /// Lets go of the manager's generic handles; a transform being built from
    /// one keeps it open until it is done.
    void closeGenericProfiles();
    /// The held generic profiles, null when none is held. Read-only; valid
    /// until closeGenericProfiles or a remade profile, on any thread.
    cmsHPROFILE genericLabProfile() const;
    cmsHPROFILE genericXYZProfile() const;
    /// The same, shared: the handle stays open while the caller holds it.
    std::shared_ptr<void> sharedGenericProfile(bool xyz) const;
    /// Makes or opens the generic profile as makeGenericLabProfile and
    /// ensureGenericXYZProfile do, and hands it out held in the same step, so
    /// another thread's closeGenericProfiles cannot come in between. Null, with
    /// `status` not 0, when it cannot be made.
    std::shared_ptr<void> holdGenericProfile(bool xyz, int& status);
    void getNativeGamut(const char* name, float red[3], float green[3], float blue[3]);

private:
    int makeGenericProfile(bool xyz, std::shared_ptr<void>* holder = nullptr);

    mutable std::mutex myFolderLock;
    std::string myProfileFolder;
};

/// The process-wide manager, built before main.
ProfileManager& profileManager();

/// The engine pixel format of a profile's colour space (see the table in
/// ProfileTransforms.cpp).
cmsUInt32Number profilePixelFormat(std::uint32_t colorSpace);

/// A caller-built list of profiles with an intent and the transform built
/// from them.
struct TransformChain {
    std::int32_t intent = 0;
    cmsHTRANSFORM transform = nullptr;
    std::vector<cmsHPROFILE> profiles;
    std::vector<bool> ownedFlags;

    void clear();
    int addProfile(const char* path, int intent);
    int build();
    int apply(void* pixels, std::uint32_t count);
    void closeOwnedProfiles();
    void reset(int intent);
    void destroy();
};

/// The record the displays widget passes for a linear display profile.
struct LinearProfileRequest {
    std::int32_t displayNumber = 0;
    float whiteX = 0.3457f;
    float whiteY = 0.3585f;
    float luminance = 120.0f;
    float gamma = 2.2f;
    std::string primaries;
    std::string secondName;
    std::string profileName;
    bool fullPath = false;
    /// Text whose first 8 bytes are left free for the tag head, or null.
    const char* privateRecord = nullptr;
};

int lcms_calculateProperTargets(double whiteX, double whiteY, double whiteLum, const char* primaries,
                                float whiteXYZ[3], float red[3], float green[3], float blue[3], bool keepNative);
/// `privateRecord` as in LinearProfileRequest.
int createLinearProfile(double whiteX, double whiteY, double whiteLum, const char* primaries, float luminance,
                        float gamma, int versionSelector, const char* path, const char* nativeName,
                        const char* privateRecord);
int writeLinearDisplayProfile(const LinearProfileRequest& request);

// Tag helpers of other subsystems.
int cmReadTag(cmsHPROFILE profile, std::uint32_t signature, std::uint32_t* size, void* buffer);
int readProfileTagData(cmsHPROFILE profile, std::uint32_t signature, void* buffer, std::uint32_t expectedSize);
int commonCMUpdateProfile(cmsHPROFILE profile, std::uint32_t signature, const void* data);
/// The byte-order treatment of the private and special tags, in place; its
/// own inverse. `size` bounds every access.
void fixTagByteOrder(std::uint32_t signature, std::uint8_t* data, std::uint32_t size);
/// The stored size of a raw tag as the add path computes it, 0 for a
/// signature that is not stored raw.
std::uint32_t rawTagStoredSize(std::uint32_t signature, const std::uint8_t* data);

int lcms_TakeProductName(cmsHPROFILE profile, char* buffer);
std::string getDisplayProfilePath(int displayId);
std::string getDisplayProfilePathParts(int displayId);

// The plain function entry points, 0 for success.
int cmOpenProfile(cmsHPROFILE* profile, const ProfileReference* reference);
int cmOpenProfileByPath(const char* path, cmsHPROFILE* profile);
int cmOpenDisplayProfile(int displayId, cmsHPROFILE* profile);
int cmCloseProfile(cmsHPROFILE profile);
int cmGetProfileHeader(cmsHPROFILE profile, ProfileHeader* header);
int cmHasTag(cmsHPROFILE profile, std::uint32_t signature, std::uint16_t* present);
int cmSetProfileFolder(const char* path);
int cmGetGenericLabProfilePath(char* buffer);
int cmMakeGenericLabProfile(int ignored);
int cmFreeGenericProfiles();
int cmCreateDeviceToLab(const char* path, std::uint32_t* colorSpace, std::uint32_t ignored, int intent);
int cmCreateLabToDevice(const char* path, std::uint32_t* colorSpace, std::uint32_t ignored, int intent);
int cmCreateProfileToProfile(const char* first, const char* second, std::uint32_t* colorSpace, int intent);
int cmCreateProfileToProfile2(const char* first, const char* second, std::uint32_t* colorSpace,
                              std::uint32_t ignored, int firstIntent, int secondIntent);
int cmCreateLabToDisplay();
int cmCreateXYZToDisplay();
int cmCreateOpenProfileTransform(cmsHPROFILE profile);
int cmApplyDeviceToLab(const void* in, void* out, std::uint32_t count);
int cmApplyLabToDevice(const void* in, void* out, std::uint32_t count);
int cmApplyProfileToProfile(const void* in, void* out, std::uint32_t count);
int cmApplyProfileToProfile2(const void* in, void* out, std::uint32_t count);
int cmApplyLabToDisplay(const void* in, void* out, std::uint32_t count);
int cmApplyOpenProfileTransform(const void* in, void* out, std::uint32_t count);
int cmFreeDeviceToLab();
int cmFreeProfileToProfile();
int cmFreeLabToDisplay();
int cmFreeXYZToDisplay();
int freeOpenProfileTransform();

} // namespace orvane
