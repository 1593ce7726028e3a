/*
 * Opens, inspects, saves and closes ICC profiles through lcms2, and keeps a side record for each
 * profile opened here with what lcms2 does not hand back: file name, tag directory, original bytes
 * and illuminant. Files and memory blocks both go through openFromBytes, which adds the record;
 * closeProfile drops it. Saving first reads all tags, then serializeProfile starts from the
 * original bytes and replaces just what changed, and the result goes to disk. The records live in
 * one table behind a lock, keyed by profile handle. Display profile paths come from a replaceable
 * set of services, and the cm functions at the end wrap the single manager for plain callers.
 */
#include "colour/ProfileManager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <unordered_map>

#include "colour/Lut16.h"
#include "colour/SystemProfile.h"
#include "colour/detail/Lcms.h"
#include "colour/detail/ProfileRecord.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"

namespace orvane {

using namespace detail;

// ---- records ---------------------------------------------------------------

namespace detail {

namespace {
std::mutex& recordLock()
{
    static std::mutex* m = new std::mutex;  // outlives every static that may close a profile
    return *m;
}
std::unordered_map<cmsHPROFILE, std::unique_ptr<ProfileRecord>>& records()
{
    static auto* table = new std::unordered_map<cmsHPROFILE, std::unique_ptr<ProfileRecord>>;
    return *table;
}
} // namespace

// The lock covers the lookup, not the use of the record. The returned pointer survives growth of
// the table, since the table holds the record by unique_ptr, but it dies when the profile is
// closed or gets a new record.
ProfileRecord* findRecord(cmsHPROFILE profile)
{
    if (!profile) return nullptr;
    std::lock_guard<std::mutex> guard(recordLock());
    auto it = records().find(profile);
    return it == records().end() ? nullptr : it->second.get();
}

// A record already held under this handle is replaced, which matters because a handle is an
// address that can come round again after a close.
ProfileRecord& addRecord(cmsHPROFILE profile)
{
    std::lock_guard<std::mutex> guard(recordLock());
    auto& slot = records()[profile];
    slot = std::make_unique<ProfileRecord>();
    return *slot;
}

void dropRecord(cmsHPROFILE profile)
{
    std::lock_guard<std::mutex> guard(recordLock());
    records().erase(profile);
}

cmsHPROFILE openFromBytes(const std::vector<std::uint8_t>& bytes, const std::string& fileName)
{
    if (bytes.empty()) return nullptr;
    clearLcmsMessage();
    cmsHPROFILE profile = cmsOpenProfileFromMemTHR(threadContext(), bytes.data(), cmsUInt32Number(bytes.size()));
    if (!profile) return nullptr;
    ProfileRecord& record = addRecord(profile);
    // 259 characters plus the terminator fill a 260-byte path buffer.
    record.fileName = fileName.substr(0, 259);
    record.directory = readTagDirectory(bytes);
    record.stored = bytes;
    // The header's illuminant is three big-endian s15Fixed16 numbers at bytes 68 to 79. The cast
    // to a signed type keeps negative values; 0x0000F6D6 is 63190, and 63190 / 65536 gives about
    // 0.9642.
    if (bytes.size() >= 80)
        for (int i = 0; i < 3; ++i)
            record.illuminant[i] = std::int32_t(getBE32(&bytes[68 + 4 * i])) / 65536.0;
    return profile;
}

// Signatures stay plain numbers here: a file's signature need not be one of
// lcms2's enumerators, and an enum variable holding another value is undefined.
std::vector<std::uint8_t> readRawTag(cmsHPROFILE profile, std::uint32_t s)
{
    // The first call, without a buffer, asks for the size. A second call that returns another
    // length counts as a failure and gives an empty result, so callers see one failure value for a
    // missing and an unreadable tag.
    const cmsUInt32Number n = cmsReadRawTag(profile, cmsTagSignature(s), nullptr, 0);
    std::vector<std::uint8_t> bytes(n);
    if (n == 0 || cmsReadRawTag(profile, cmsTagSignature(s), bytes.data(), n) != n) bytes.clear();
    return bytes;
}

namespace {
std::vector<std::uint32_t> tagsOf(cmsHPROFILE profile)
{
    std::vector<std::uint32_t> tags;
    const cmsInt32Number n = cmsGetTagCount(profile);
    // lcms2 keeps the slot of a deleted tag with signature 0, so the count can exceed the tags
    // that remain; those slots are skipped.
    for (cmsInt32Number i = 0; i < n; ++i)
        if (const std::uint32_t s = cmsGetTagSignature(profile, cmsUInt32Number(i)); s != 0) tags.push_back(s);
    return tags;
}

// A second handle on the stored bytes, never parsed, so lcms2 copies each of
// its tags as it stands; the profile's changes and header are put on it.
Result<std::vector<std::uint8_t>> keepingUntouched(cmsHPROFILE profile, const ProfileRecord& record)
{
    const std::vector<std::uint8_t>& stored = record.stored;
    LcmsProfile copy{cmsOpenProfileFromMemTHR(cmsGetProfileContextID(profile), stored.data(),
                                              cmsUInt32Number(stored.size()))};
    if (!copy) return Error{Errc::badData, "stored profile cannot be reopened"};
    cmsHPROFILE out = copy.get();
    // Writing a null pointer deletes a tag in lcms2, so tags removed from the live profile also
    // leave the copy. The list is a snapshot and does not shift while tags are deleted.
    for (const std::uint32_t s : tagsOf(out))
        if (!cmsIsTag(profile, cmsTagSignature(s))) cmsWriteTag(out, cmsTagSignature(s), nullptr);
    for (const std::uint32_t s : tagsOf(profile)) {
        // A tag is rewritten if the copy lacks it or the record marks it as changed. An edit that
        // is not entered in record.changed is therefore not saved: the stored bytes win.
        if (cmsIsTag(out, cmsTagSignature(s)) && !record.changed.count(s)) continue;
        const std::vector<std::uint8_t> bytes = readRawTag(profile, s);
        if (bytes.empty() || !cmsWriteRawTag(out, cmsTagSignature(s), bytes.data(), cmsUInt32Number(bytes.size())))
            return Error{Errc::badData, "tag cannot be serialised"};
    }
    // The copy was opened with the header as it stood in the stored bytes, so header fields set on
    // the live profile since then have to be carried over one by one.
    cmsSetEncodedICCversion(out, cmsGetEncodedICCversion(profile));
    cmsSetDeviceClass(out, cmsGetDeviceClass(profile));
    cmsSetColorSpace(out, cmsGetColorSpace(profile));
    cmsSetPCS(out, cmsGetPCS(profile));
    cmsSetHeaderFlags(out, cmsGetHeaderFlags(profile));
    cmsSetHeaderRenderingIntent(out, cmsGetHeaderRenderingIntent(profile));
    cmsSetHeaderManufacturer(out, cmsGetHeaderManufacturer(profile));
    cmsSetHeaderModel(out, cmsGetHeaderModel(profile));
    cmsUInt64Number attributes = 0;
    cmsGetHeaderAttributes(profile, &attributes);
    cmsSetHeaderAttributes(out, attributes);
    auto bytes = saveToMemory(out);
    // Bytes 4 to 7 of an ICC header name the preferred colour engine. The stored value is put back
    // over what the save wrote there.
    if (bytes && bytes->size() >= 128) std::memcpy(&(*bytes)[4], &stored[4], 4);
    return bytes;
}
} // namespace

Result<std::vector<std::uint8_t>> serializeProfile(cmsHPROFILE profile)
{
    const ProfileRecord* record = findRecord(profile);
    // Without a record, or with fewer stored bytes than a 128-byte header, lcms2 writes the whole
    // profile itself. keepingUntouched relies on this test, since it copies from stored[4]
    // unchecked.
    auto bytes = record && record->stored.size() >= 128 ? keepingUntouched(profile, *record) : saveToMemory(profile);
    if (!bytes) return bytes;
    // lcms2 writes D50 as the illuminant, so the record's value is laid over bytes 68 to 79.
    // Rounding makes 0.9642 * 65536 = 63189.8 come out as 63190; cutting it off would give 63189
    // and alter an unedited header.
    if (record && bytes->size() >= 128)
        for (int i = 0; i < 3; ++i) {
            const auto fixed = std::int32_t(clampedTrunc(std::round(record->illuminant[i] * 65536.0), INT32_MIN, INT32_MAX));
            putBE32(&(*bytes)[68 + 4 * i], std::uint32_t(fixed));
        }
    finishSavedHeader(*bytes);
    return bytes;
}

// The pointer leads into record.directory, so it holds until entries are added to or removed from
// that vector. Null means the signature is not listed.
TagEntry* findEntry(ProfileRecord& record, std::uint32_t signature)
{
    for (auto& e : record.directory)
        if (e.signature == signature) return &e;
    return nullptr;
}

namespace {
// One flag per thread, so a save on one thread does not change how another thread reads its tags.
thread_local bool tSavingTags = false;
} // namespace

// While this thread saves, the flag overrides both settings of the manager: tables are reloaded
// and raw table tags are not kept.
bool forcingLutReload(const ProfileManager& pm) { return tSavingTags || pm.forceLutReload.load(); }
bool keepingRawLutTags(const ProfileManager& pm) { return !tSavingTags && pm.rawLutTags.load(); }
// The earlier value is stored and put back, so the end of an inner scope does not switch the flag
// off for an outer one.
SavingTagsScope::SavingTagsScope() : myOuter(tSavingTags) { tSavingTags = true; }
SavingTagsScope::~SavingTagsScope() { tSavingTags = myOuter; }

// Goes by the signature alone. The type of the tag's data is not looked at, so a tag listed here
// need not hold an 'mft1' or 'mft2' table.
bool isLutSignature(std::uint32_t s)
{
    switch (s) {
    case cmsSigAToB0Tag: case cmsSigAToB1Tag: case cmsSigAToB2Tag:
    case cmsSigBToA0Tag: case cmsSigBToA1Tag: case cmsSigBToA2Tag:
    case cmsSigGamutTag: case cmsSigPreview0Tag: case cmsSigPreview1Tag: case cmsSigPreview2Tag:
    case 0x6F324230: /* 'o2B0' */ case 0x6F324231: /* 'o2B1' */
        return true;
    default:
        return false;
    }
}

} // namespace detail

// ---- the instance ------------------------------------------------------------

namespace {
DisplayProfileServices& services()
{
    static DisplayProfileServices s = systemDisplayServices();
    return s;
}

// Built by static initialisation, so every profile the program opens goes
// through the same records.
ProfileManager& instance()
{
    static ProfileManager* manager = new ProfileManager;  // never destroyed: profiles may close at exit
    return *manager;
}
[[maybe_unused]] ProfileManager& builtBeforeMain = instance();

// Gives at most three characters after the last dot, in lower case, and the dot's position. A dot
// before the last slash belongs to a folder, so "a.b/file" gives an empty text and npos. "p.icmx"
// gives "icm", with the rest of the name left to the caller.
std::string lowerExtension(const std::string& path, std::size_t& dot)
{
    dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos && slash > dot) {
        dot = std::string::npos;
        return {};
    }
    std::string ext = path.substr(dot + 1, 3);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}
} // namespace

void setDisplayProfileServices(DisplayProfileServices s)
{
    // The services are swapped before the generation goes up, so a caller that reacts to the new
    // number already asks the new services.
    services() = std::move(s);
    noteDisplayProfilesChanged();
}

namespace {
// Goes up with each noted change. A caller that keeps the number beside a path can compare it
// later to learn whether the path may be stale.
std::atomic<std::uint64_t> theDisplayProfilesGeneration{0};
} // namespace

std::uint64_t displayProfilesGeneration() { return theDisplayProfilesGeneration.load(); }
void noteDisplayProfilesChanged() { ++theDisplayProfilesGeneration; }
const DisplayProfileServices& displayProfileServices() { return services(); }

ProfileManager& profileManager() { return instance(); }

ProfileManager::ProfileManager() { threadContext(); }

// Tries the path as spelled, then once more with "icm" and "icc" exchanged. Null comes back for a
// null or empty path, for another extension whose file cannot be read, and when both spellings
// fail.
cmsHPROFILE ProfileManager::openProfileFile(const char* path)
{
    if (!path || !*path) return nullptr;
    std::vector<std::uint8_t> bytes;
    std::string name = path;
    if (!readWholeFile(name, bytes)) {
        std::size_t dot = 0;
        const std::string ext = lowerExtension(name, dot);
        std::string other;
        if (ext == "icm")
            other = "icc";
        else if (ext == "icc")
            other = "icm";
        else
            return nullptr;
        // Keep the spelling's case: "X.ICM" looks for "X.ICC".
        if (std::isupper(static_cast<unsigned char>(name[dot + 1])))
            for (char& c : other) c = char(std::toupper(static_cast<unsigned char>(c)));
        // The first letter of the extension decides the case, so "X.Icm" looks for "X.ICC". Text
        // after the third letter is kept: "p.icmx" becomes "p.iccx". The changed name is also the
        // one the record stores.
        name = name.substr(0, dot + 1) + other + name.substr(std::min(name.size(), dot + 4));
        if (!readWholeFile(name, bytes)) return nullptr;
    }
    return openFromBytes(bytes, name);
}

// The block is copied, so the caller may free it after the call. The record's file name stays
// empty until setProfileFileName is called.
cmsHPROFILE ProfileManager::openProfileFromMemory(const void* bytes, std::uint32_t size)
{
    lcmsLog().print("lcms: Opening profile from memory...\n");
    if (!bytes || size == 0) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    return openFromBytes(std::vector<std::uint8_t>(p, p + size), {});
}

int ProfileManager::closeProfile(cmsHPROFILE profile)
{
    if (!profile) return 0;
    // The record goes first. Once lcms2 has freed the profile, another thread could open one at
    // the same address, and a later erase would remove that profile's record.
    dropRecord(profile);
    return cmsCloseProfile(profile) ? 0 : 1;
}

// Returns 0 in each case and leaves the header untouched if either argument is null. Several
// fields are fixed here and not taken from the profile: engine, platform, manufacturer and creator
// are constants, while size, model and attributes are 0.
int ProfileManager::getProfileHeader(cmsHPROFILE profile, ProfileHeader* header)
{
    if (!profile || !header) return 0;
    std::memset(header, 0, sizeof *header);
    header->size = 0;
    header->cmmId = cmsSignature(0x6170706C);                // 'appl'
    header->version = cmsGetEncodedICCversion(profile);
    header->deviceClass = cmsGetDeviceClass(profile);
    header->colorSpace = cmsGetColorSpace(profile);
    header->pcs = cmsGetPCS(profile);
    std::tm created{};
    // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 give year
    // 2024, month 1. If lcms2 has no date to give, the fields keep the zeros of the memset.
    if (cmsGetHeaderCreationDateTime(profile, &created)) {
        header->date.year = cmsUInt16Number(created.tm_year + 1900);
        header->date.month = cmsUInt16Number(created.tm_mon + 1);
        header->date.day = cmsUInt16Number(created.tm_mday);
        header->date.hours = cmsUInt16Number(created.tm_hour);
        header->date.minutes = cmsUInt16Number(created.tm_min);
        header->date.seconds = cmsUInt16Number(created.tm_sec);
    }
    header->magic = cmsSignature(cmsMagicNumber);
    header->platform = cmsPlatformSignature(cmsSigMicrosoft);
    header->flags = cmsGetHeaderFlags(profile);
    header->manufacturer = cmsSignature(0x4150504C);         // 'APPL'
    header->model = 0;
    header->attributes = 0;
    header->renderingIntent = cmsGetHeaderRenderingIntent(profile);
    const ProfileRecord* record = findRecord(profile);
    // Stands in for the illuminant when the profile has no record, as with a handle that was not
    // opened through openFromBytes.
    const double d50[3] = {0.9642, 1.0, 0.8249};
    const double* ill = record ? record->illuminant : d50;
    header->illuminant.X = toS15Fixed16(ill[0]);
    header->illuminant.Y = toS15Fixed16(ill[1]);
    header->illuminant.Z = toS15Fixed16(ill[2]);
    header->creator = cmsSignature(0x6C636D73);              // 'lcms'
    cmsGetHeaderProfileID(profile, header->profileID.ID8);
    return 0;
}

// Manufacturer, model, attributes and date are not taken over. A header read by getProfileHeader,
// edited and set again thus leaves the profile's own values in place of the constants that call
// filled in.
int ProfileManager::setProfileHeader(cmsHPROFILE profile, const ProfileHeader* header)
{
    if (!profile || !header) return 0;
    cmsSetEncodedICCversion(profile, header->version);
    cmsSetDeviceClass(profile, header->deviceClass);
    cmsSetColorSpace(profile, header->colorSpace);
    cmsSetPCS(profile, header->pcs);
    cmsSetHeaderFlags(profile, header->flags);
    cmsSetHeaderRenderingIntent(profile, header->renderingIntent);
    // lcms2 writes D50 into every saved header whatever is kept here; the
    // record only answers getProfileHeader.
    if (ProfileRecord* record = findRecord(profile)) {
        // This value also reaches the saved file, because serializeProfile writes the record's
        // illuminant over the one from lcms2.
        record->illuminant[0] = header->illuminant.X / 65536.0;
        record->illuminant[1] = header->illuminant.Y / 65536.0;
        record->illuminant[2] = header->illuminant.Z / 65536.0;
    }
    // lcms2 takes the ID through a non-const pointer, so a copy is passed in place of the caller's
    // const header.
    cmsProfileID id = header->profileID;
    cmsSetHeaderProfileID(profile, id.ID8);
    return 0;
}

// These getters pass the handle straight to lcms2 without a null test, so it must belong to an
// open profile.
std::uint32_t ProfileManager::getColorSpace(cmsHPROFILE p) { return cmsGetColorSpace(p); }
std::uint32_t ProfileManager::getDeviceClass(cmsHPROFILE p) { return cmsGetDeviceClass(p); }
std::uint32_t ProfileManager::getPCS(cmsHPROFILE p) { return cmsGetPCS(p); }
std::uint32_t ProfileManager::getRenderingIntent(cmsHPROFILE p) { return cmsGetHeaderRenderingIntent(p); }
int ProfileManager::setRenderingIntent(cmsHPROFILE p, std::uint32_t intent)
{
    cmsSetHeaderRenderingIntent(p, intent);
    return 0;
}

bool ProfileManager::hasTag(cmsHPROFILE profile, std::uint32_t signature)
{
    return profile && cmsIsTag(profile, cmsTagSignature(signature));
}

namespace {
std::string infoText(cmsHPROFILE profile, cmsInfoType what, cmsTagSignature tag)
{
    if (!cmsIsTag(profile, tag)) return {};
    // The size lcms2 reports includes the terminator: "Demo" gives 5, and the resize at the end
    // brings the text back to 4 characters.
    const cmsUInt32Number n = cmsGetProfileInfoASCII(profile, what, "en", "US", nullptr, 0);
    if (n == 0) return {};
    std::string text(n, '\0');
    cmsGetProfileInfoASCII(profile, what, "en", "US", text.data(), n);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The product name as the program has always shown it: "Model - Manufacturer"
// from the device tags, else the description.
bool productName(cmsHPROFILE profile, std::string& name)
{
    const std::string maker = infoText(profile, cmsInfoManufacturer, cmsSigDeviceMfgDescTag);
    const std::string model = infoText(profile, cmsInfoModel, cmsSigDeviceModelDescTag);
    if (maker.empty() && model.empty()) {
        name = infoText(profile, cmsInfoDescription, cmsSigProfileDescriptionTag);
        // Success here means that the tag exists, so a present but empty description gives true
        // with an empty name.
        return cmsIsTag(profile, cmsSigProfileDescriptionTag);
    }
    // The maker is left out if the first 8 characters of both texts agree, or if the model is
    // longer than 30. Model "Display X1" with maker "Display Co" shares "Display " and gives
    // "Display X1"; model "X1" gives "X1 - Display Co".
    if (maker.empty() || model.compare(0, 8, maker, 0, 8) == 0 || model.size() > 30)
        name = model;
    else
        name = model + " - " + maker;
    return true;
}
} // namespace

// The buffer must hold length + 1 bytes, since up to length characters are copied and the
// terminator follows. On failure the result is 1 and the buffer is not written.
int ProfileManager::getProductName(cmsHPROFILE profile, char* buffer, int length)
{
    lcmsLog().print("lcms_TakeProductName prof=%lx\n", (unsigned long)(std::uintptr_t)profile);
    std::string name;
    if (!profile || !buffer || length < 0 || !productName(profile, name)) return 1;
    const std::size_t n = std::min<std::size_t>(name.size(), std::size_t(length));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    lcmsLog().print("lcms_TakeProductName name=%s\n", buffer);
    return 0;
}

int lcms_TakeProductName(cmsHPROFILE profile, char* buffer)
{
    // 255 characters plus the terminator: callers must pass at least 256 bytes.
    return profileManager().getProductName(profile, buffer, 255);
}

// Goes on after a tag that fails, so the remaining ones are still read, and reports the failure at
// the end. A profile without a record gives false.
bool ProfileManager::loadAllTags(cmsHPROFILE profile)
{
    ProfileRecord* record = findRecord(profile);
    if (!record) return false;
    bool ok = true;
    // Copy: a dropped text tag changes the table while we walk it.
    const std::vector<TagEntry> entries = record->directory;
    for (const TagEntry& e : entries)
        if (!readTag(profile, e.signature, nullptr, nullptr, false)) ok = false;
    return ok;
}

int ProfileManager::saveProfile(cmsHPROFILE profile, const char* path)
{
    if (!profile || !path) return 1;
    bool loaded = false;
    {
        // The scope covers the reading of the tags and ends before serializeProfile runs. Inside
        // it, table tags are reloaded and not kept raw, whatever the manager's settings say.
        const SavingTagsScope saving;
        loaded = loadAllTags(profile);
    }
    // One unreadable tag stops the save here, before the file at path is touched.
    if (!loaded) return 1;
    auto bytes = serializeProfile(profile);
    if (!bytes) return 1;
    auto written = replaceFile(path, *bytes);
    if (!written) {
        lcmsLog().print("%s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}

// Saves the profile to memory, opens the result as a new profile and closes the old one. The
// handle, block and size are written after the last step that can fail, so on false the caller
// still owns the old, open profile. On true the caller frees the block with freeMemory and must
// drop pointers taken from the old profile.
bool ProfileManager::reopenFromMemory(cmsHPROFILE* profile, std::uint8_t** block, std::uint32_t* size)
{
    if (!profile || !*profile || !block || !size) return false;
    if (!loadAllTags(*profile)) return false;
    auto bytes = serializeProfile(*profile);
    if (!bytes || bytes->empty()) return false;
    auto* copy = static_cast<std::uint8_t*>(allocMemory(std::uint32_t(bytes->size())));
    if (!copy) return false;
    std::memcpy(copy, bytes->data(), bytes->size());
    // The name is read while the old record still exists, then handed to the new one; bytes in
    // memory carry no file name.
    const std::string fileName = getProfileFileName(*profile);
    lcmsLog().print("lcms: Opening profile from memory...\n");
    cmsHPROFILE reopened = openFromBytes(*bytes, fileName);
    if (!reopened) {
        freeMemory(copy);
        return false;
    }
    closeProfile(*profile);
    *profile = reopened;
    *block = copy;
    *size = std::uint32_t(bytes->size());
    return true;
}

void ProfileManager::setProfileFileName(cmsHPROFILE profile, const char* path)
{
    if (ProfileRecord* record = findRecord(profile)) record->fileName = std::string(path ? path : "").substr(0, 259);
}

std::string ProfileManager::getProfileFileName(cmsHPROFILE profile)
{
    const ProfileRecord* record = findRecord(profile);
    return record ? record->fileName : std::string();
}

// The memory is zeroed, and a request for 0 bytes still gets 1, so null means that the allocation
// failed. Blocks from here go back through freeMemory; freeLut uses delete and is for a Lut16 made
// with new.
void* ProfileManager::allocMemory(std::uint32_t size) { return std::calloc(size ? size : 1, 1); }
void ProfileManager::freeMemory(void* block) { std::free(block); }
void ProfileManager::freeLut(Lut16* lut) { delete lut; }

void ProfileManager::setProfileFolder(const char* path)
{
    if (!path) return;
    std::string folder = path;
    // An empty text stays empty: the generic profiles then land in the working folder.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    // The text is finished before the lock is taken, so the lock is held just for the move.
    const std::lock_guard hold(myFolderLock);
    myProfileFolder = std::move(folder);
}

std::string ProfileManager::profileFolder() const
{
    const std::lock_guard hold(myFolderLock);
    return myProfileFolder;
}

// Unlike profileFolder(), this works on the temporary folder and returns no trailing slash.
// Display 2 turns ".../Profiles/" into ".../Profiles/2" and creates it; -1 gives the base folder
// itself.
std::string ProfileManager::getProfileFolder(int displayNumber)
{
    std::string folder = getTempFolder("Velquist/Profiles");
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (displayNumber != -1) {
        folder += '/';
        folder += std::to_string(displayNumber);
        createFolder(folder);
    }
    return folder;
}

// The buffer must hold 260 bytes, and a longer path is cut to 259 characters. This just builds the
// name and does not check that the file exists.
int ProfileManager::getGenericLabProfilePath(char* buffer)
{
    if (!buffer) return 0;
    const std::string path = profileFolder() + "Generic Lab Profile.icc";
    std::snprintf(buffer, 260, "%s", path.c_str());
    return 0;
}

// An absent service and a non-zero result both give an empty path, even if the service had already
// written something to it.
std::string ProfileManager::getSystemProfilePath(int displayNumber)
{
    std::string path;
    if (!services().systemProfilePath || services().systemProfilePath(displayNumber, path) != 0) return {};
    return path;
}

// Returns a copy made under the lock, so the text stays valid when another thread calls set.
std::string SharedPath::get() const
{
    const std::lock_guard hold(myLock);
    return myPath;
}

void SharedPath::set(std::string path)
{
    const std::lock_guard hold(myLock);
    myPath = std::move(path);
}

std::ostream& operator<<(std::ostream& out, const SharedPath& shared)
{
    return out << shared.get();
}

std::string getDisplayProfilePath(int displayId)
{
    // Without a service to translate the id, -1 is passed on as the display index.
    const int index = services().displayIndexFromId ? services().displayIndexFromId(displayId) : -1;
    return profileManager().getSystemProfilePath(index);
}

std::string getDisplayProfilePathParts(int displayId)
{
    return myPath(getDisplayProfilePath(displayId)).fullPath();
}

// ---- plain entry points ------------------------------------------------------

int cmOpenProfile(cmsHPROFILE* profile, const ProfileReference* reference)
{
    // Shared by the open functions here: 0 means success and 1 failure, and on failure the handle
    // is null. A null reference counts as a failure.
    if (!profile) return 1;
    *profile = reference ? profileManager().openProfileFile(reference->path) : nullptr;
    return *profile ? 0 : 1;
}

int cmOpenProfileByPath(const char* path, cmsHPROFILE* profile)
{
    if (!profile) return 1;
    *profile = nullptr;
    ProfileReference reference;
    // The path is cut to the size of the reference's field. A null path becomes an empty one,
    // which openProfileFile turns down.
    std::snprintf(reference.path, sizeof reference.path, "%s", path ? path : "");
    return cmOpenProfile(profile, &reference);
}

int cmOpenDisplayProfile(int displayId, cmsHPROFILE* profile)
{
    // A display without a known profile yields an empty path, so the open fails and the result is
    // 1.
    if (!profile) return 1;
    *profile = profileManager().openProfileFile(getDisplayProfilePath(displayId).c_str());
    return *profile ? 0 : 1;
}

int cmCloseProfile(cmsHPROFILE profile) { return profileManager().closeProfile(profile); }
int cmGetProfileHeader(cmsHPROFILE profile, ProfileHeader* header)
{
    return profileManager().getProfileHeader(profile, header);
}

int cmHasTag(cmsHPROFILE profile, std::uint32_t signature, std::uint16_t* present)
{
    // The answer goes to present alone; the return value is 0 either way, and a null present is
    // allowed.
    if (present) *present = profileManager().hasTag(profile, signature) ? 1 : 0;
    return 0;
}

int cmSetProfileFolder(const char* path)
{
    // A null path leaves the folder as it was, and the result is still 0.
    profileManager().setProfileFolder(path);
    return 0;
}

int cmGetGenericLabProfilePath(char* buffer) { return profileManager().getGenericLabProfilePath(buffer); }
int cmMakeGenericLabProfile(int) { return profileManager().makeGenericLabProfile(); }
int cmFreeGenericProfiles()
{
    profileManager().closeGenericProfiles();
    return 0;
}

} // namespace orvane
