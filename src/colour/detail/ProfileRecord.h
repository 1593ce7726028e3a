#pragma once

#include <lcms2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "colour/Lut16.h"
#include "colour/detail/Lcms.h"

namespace orvane {
class ProfileManager;
}

namespace orvane::detail {

/// The cached form of one tag (see ProfileTags.cpp for the forms by signature).
struct CachedTag {
    enum class Form { raw, text, curve, xyz, lut };
    Form form = Form::raw;
    std::vector<std::uint8_t> data;   ///< raw bytes (host order), text block, curve words or 3 doubles
    std::uint32_t size = 0;           ///< the cached size the reader reports
    bool singleGamma = false;         ///< a curve held as one gamma value
    double gamma = 1.0;
    std::optional<Lut16> lut;         ///< Form::lut
};

/// What the manager keeps beside each lcms2 profile: lcms2 hides its profile
/// record, and the file name, the tag table of the stored bytes and the raw
/// tags are needed here.
struct ProfileRecord {
    std::string fileName;
    std::vector<TagEntry> directory;     ///< from the bytes, then added tags appended
    std::map<std::uint32_t, CachedTag> cache;
    double illuminant[3] = {0.9642, 1.0, 0.8249};
    /// The bytes the profile was opened from: a save copies every tag nobody
    /// changed from them, since lcms2 rewrites whatever it has parsed in its
    /// own form. Empty for a profile built in memory.
    std::vector<std::uint8_t> stored;
    std::set<std::uint32_t> changed;     ///< tags written or dropped since opening
};

/// The record of an open profile, null for a handle the manager did not open.
/// Records are created and dropped under an internal lock; a record is used
/// by one thread at a time, like its profile.
ProfileRecord* findRecord(cmsHPROFILE profile);
ProfileRecord& addRecord(cmsHPROFILE profile);
void dropRecord(cmsHPROFILE profile);

/// Opens profile bytes through lcms2 on this thread's context and makes its
/// record (tag table and illuminant from the bytes).
cmsHPROFILE openFromBytes(const std::vector<std::uint8_t>& bytes, const std::string& fileName);

/// The bytes a save writes: the tags in `changed` and those lcms2 holds
/// beyond the stored ones as lcms2 serialises them, every other tag as stored,
/// and the stored CMM and the record's illuminant in the header (lcms2 writes
/// its own); the program's saved-header fields last.
Result<std::vector<std::uint8_t>> serializeProfile(cmsHPROFILE profile);

/// The tag's bytes as lcms2 hands them out (file order, its own serialisation
/// for a tag it holds parsed); empty when absent or unreadable.
std::vector<std::uint8_t> readRawTag(cmsHPROFILE profile, std::uint32_t signature);

/// The directory entry of `signature`, or null.
TagEntry* findEntry(ProfileRecord& record, std::uint32_t signature);

/// LUT-type signatures.
bool isLutSignature(std::uint32_t signature);

/// The LUT settings a tag read goes by: the manager's, except on a thread
/// that is saving a profile, which reads every LUT again and parsed. The save
/// leaves the manager's own settings alone, so other threads' reads meanwhile
/// keep theirs.
bool forcingLutReload(const ProfileManager& pm);
bool keepingRawLutTags(const ProfileManager& pm);
class SavingTagsScope {
public:
    SavingTagsScope();
    ~SavingTagsScope();
    SavingTagsScope(const SavingTagsScope&) = delete;
    SavingTagsScope& operator=(const SavingTagsScope&) = delete;

private:
    bool myOuter;
};

} // namespace orvane::detail
