// Profiles other programs made (Debian's packages), through the program's
// own open, edit and save paths.

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/ProfileManager.h"
#include "colour/UUProfile.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::be32;
using test::fileBytes;
using test::sig;

// The one tag setWCSData may change. It is passed to expectKept as `edited`, so its bytes are not
// compared.
constexpr std::uint32_t kWcsTag = 0x2D534357;

// Looks only at files directly inside `dir`, so a subfolder must be named on its own. The list is
// sorted because directory order is unspecified and the test numbers its outputs by position. With
// the error_code overload a missing folder gives an empty list instead of an exception.
std::vector<fs::path> profilesIn(const fs::path& dir)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (entry.is_regular_file() && (ext == ".icc" || ext == ".icm")) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// icc-profiles-free, colord-data, argyll's reference folder, ghostscript's.
std::vector<fs::path> debianProfiles()
{
    std::vector<fs::path> all;
    for (const char* dir : {"/usr/share/color/icc", "/usr/share/color/icc/colord", "/usr/share/color/argyll/ref",
                            "/usr/share/color/icc/ghostscript"}) {
        const auto some = profilesIn(dir);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The remaining folders are still collected.
        EXPECT_FALSE(some.empty()) << "no profiles in " << dir << " (scripts/setup installs them)";
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Holds its own copy of the tag data, so it outlives the profile buffer it was cut from.
struct Tag {
    std::uint32_t signature;
    std::vector<std::uint8_t> bytes;
};
// Walks the tag table by hand rather than through lcms2, so the comparison also covers tags that
// lcms2 cannot parse. Entries are 12 bytes from offset 132: signature, offset, size.
std::vector<Tag> tagsOf(const std::vector<std::uint8_t>& profile)
{
    std::vector<Tag> tags;
    // 128 bytes of header plus the 4-byte tag count; with less there is no count to read.
    if (profile.size() < 132) return tags;
    const std::uint32_t n = be32(&profile[128]);
    // The count comes from the file, so the loop is also bounded by the real size. With a count of
    // 10 in a 160-byte file, entries 0 and 1 end at 144 and 156, entry 2 would end at 168, and the
    // loop stops there.
    for (std::uint32_t i = 0; i < n && 132 + 12 * (i + 1) <= profile.size(); ++i) {
        const std::uint8_t* e = &profile[132 + 12 * i];
        const std::uint32_t offset = be32(e + 4), size = be32(e + 8);
        // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFF0 plus a size of 0x20 would
        // wrap to 0x10 and pass the check.
        if (std::uint64_t(offset) + size > profile.size()) continue;
        tags.push_back({be32(e), std::vector<std::uint8_t>(profile.begin() + offset, profile.begin() + offset + size)});
    }
    return tags;
}
// Returns the first match, or null. The pointer goes into `tags`, so that vector must stay alive
// and unchanged while it is used.
const Tag* findTag(const std::vector<Tag>& tags, std::uint32_t s)
{
    for (const Tag& t : tags)
        if (t.signature == s) return &t;
    return nullptr;
}

// Turns a signature into text for failure messages, high byte first: 0x64657363 becomes "desc".
std::string name(std::uint32_t s)
{
    const char c[5] = {char(s >> 24), char(s >> 16), char(s >> 8), char(s), 0};
    return c;
}

// Tags lcms2 itself can parse in a profile's bytes.
std::vector<std::uint32_t> parsedByLcms(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> ok;
    cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!h) return ok;
    // The result follows table order, so comparing two such lists also compares the order of the
    // tags. The pointer cmsReadTag returns belongs to the profile and is not freed here.
    for (const Tag& t : tagsOf(bytes))
        if (cmsReadTag(h, cmsTagSignature(t.signature))) ok.push_back(t.signature);
    cmsCloseProfile(h);
    return ok;
}

// The saved profile keeps every tag but `edited` byte for byte, keeps the
// header fields that say what the profile is, reads in lcms2 as the original
// did, and (version 2) passes Argyll's check.
void expectKept(const fs::path& original, const fs::path& saved, std::uint32_t edited)
{
    const auto before = fileBytes(original), after = fileBytes(saved);
    // The header comparisons below read up to byte 80, so a short or empty saved file has to stop
    // here. ASSERT leaves only this function; the calling test goes on.
    ASSERT_GE(after.size(), 132u);
    const auto oldTags = tagsOf(before), newTags = tagsOf(after);
    for (const Tag& t : oldTags) {
        // With `edited` at 0 no tag is expected to match, so the whole table is compared.
        if (t.signature == edited) continue;
        const Tag* kept = findTag(newTags, t.signature);
        ASSERT_NE(kept, nullptr) << name(t.signature) << " lost";
        EXPECT_EQ(kept->bytes.size(), t.bytes.size()) << name(t.signature);
        EXPECT_TRUE(kept->bytes == t.bytes) << name(t.signature) << " rewritten";
    }
    // Catches tags that were added, which the loop over the old ones cannot see. A source with 10
    // tags and no `edited` tag must come out with 11; if it already had that tag, the count stays
    // at 10.
    EXPECT_EQ(newTags.size(), oldTags.size() + (edited && !findTag(oldTags, edited) ? 1 : 0));
    // Offsets into the 128-byte ICC header. Platform (40) and creator (80) are absent because a
    // save writes fixed values there, as ProfileManager_test.cpp checks.
    const struct {
        const char* field;
        std::size_t at, size;
    } header[] = {// The version's major and minor bytes; the two after them are reserved (zero).
                  {"CMM", 4, 4},          {"version", 8, 2},    {"class", 12, 4},       {"colour space", 16, 4},
                  {"connection space", 20, 4}, {"flags", 44, 4}, {"manufacturer", 48, 4}, {"model", 52, 4},
                  {"attributes", 56, 8},  {"intent", 64, 4},    {"illuminant", 68, 12}};
    for (const auto& f : header)
        EXPECT_EQ(std::memcmp(&before[f.at], &after[f.at], f.size), 0) << f.field;
    EXPECT_EQ(be32(&after[0]), after.size());

    auto parsedBefore = parsedByLcms(before), parsedAfter = parsedByLcms(after);
    // The edited tag is taken out of both lists, since it may be new or may be readable on one
    // side only.
    parsedBefore.erase(std::remove(parsedBefore.begin(), parsedBefore.end(), edited), parsedBefore.end());
    parsedAfter.erase(std::remove(parsedAfter.begin(), parsedAfter.end(), edited), parsedAfter.end());
    EXPECT_FALSE(parsedAfter.empty()) << "lcms2 cannot open the saved profile";
    EXPECT_EQ(parsedAfter, parsedBefore);
    // Byte 8 is the major version.
    if (before[8] < 4) {
        EXPECT_EQ(test::iccdumpProblems(saved), "");
    }
}

// The eight zero bytes take the place of the tag head, the type signature and the reserved word,
// that comes before the text.
std::string recordElement(const std::string& text)
{
    std::string element(8, '\0');
    return element + text;
}

TEST(OutsideProfiles, savesKeepEveryTagNobodyChanged)
{
    const fs::path dir = test::freshDir("outside");
    ProfileManager& pm = profileManager();
    const auto profiles = debianProfiles();
    int done = 0;
    for (const fs::path& source : profiles) {
        SCOPED_TRACE(source.string());
        // The running number keeps output names apart when two folders hold a file of the same
        // name.
        const std::string stem = std::to_string(done++) + "-" + source.filename().string();

        // Plain open and save.
        cmsHPROFILE h = pm.openProfileFile(source.c_str());
        ASSERT_NE(h, nullptr);
        const fs::path plain = dir / ("plain-" + stem);
        ASSERT_EQ(pm.saveProfile(h, plain.c_str()), 0);
        pm.closeProfile(h);
        expectKept(source, plain, 0);

        // A private-tag edit through the profile object.
        UUProfile object;
        ASSERT_EQ(object.loadFile(source.c_str()), 0);
        ASSERT_EQ(object.setWCSData(1, 2, 3), 0);
        const fs::path settings = dir / ("settings-" + stem);
        ASSERT_EQ(object.saveFile(settings.c_str(), nullptr, 0), 0);
        object.close();
        expectKept(source, settings, kWcsTag);

        // The calibration record written into the profile's own file.
        const fs::path inPlace = dir / ("update-" + stem);
        // commonCMUpdateProfile writes to the file the handle was opened from, so it works on a
        // copy and the source stays intact for the comparison.
        fs::copy_file(source, inPlace);
        h = pm.openProfileFile(inPlace.c_str());
        ASSERT_NE(h, nullptr);
        const std::string element = recordElement("whiteOriginR = 95\n");
        ASSERT_EQ(commonCMUpdateProfile(h, sig("pQVL"), element.c_str()), 0);
        pm.closeProfile(h);
        expectKept(source, inPlace, sig("pQVL"));
        const auto updated = tagsOf(fileBytes(inPlace));
        const Tag* record = findTag(updated, sig("pQVL"));
        ASSERT_NE(record, nullptr);
        // After the 8-byte head come exactly the text and one terminating zero.
        EXPECT_EQ(std::string(record->bytes.begin() + 8, record->bytes.end()), std::string("whiteOriginR = 95\n") + '\0');
    }
    // Keeps the test from passing on a nearly empty set of profiles.
    EXPECT_GT(done, 40);
}

TEST(OutsideProfiles, changedTagsAndHeaderFieldsAreWhatTheProgramSet)
{
    // What the program does change still reaches the file, beside the kept tags.
    const fs::path dir = test::freshDir("outside-changed");
    const fs::path source = "/usr/share/color/icc/sRGB.icc";
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile(source.c_str());
    ASSERT_NE(h, nullptr);
    // The form of the data depends on the signature: plain text for 'desc', a cmsCIEXYZ of three
    // doubles for 'wtpt'.
    ASSERT_TRUE(pm.addTag(h, sig("desc"), "Edited"));
    const cmsCIEXYZ white = {0.95, 1.0, 1.08};
    ASSERT_TRUE(pm.addTag(h, sig("wtpt"), &white));
    ASSERT_EQ(pm.setRenderingIntent(h, 2), 0);
    const fs::path out = dir / "edited.icc";
    ASSERT_EQ(pm.saveProfile(h, out.c_str()), 0);
    pm.closeProfile(h);

    const auto before = tagsOf(fileBytes(source));
    const auto bytes = fileBytes(out);
    const auto after = tagsOf(bytes);
    EXPECT_EQ(be32(&bytes[64]), 2u);
    for (const Tag& t : before) {
        const Tag* kept = findTag(after, t.signature);
        ASSERT_NE(kept, nullptr) << name(t.signature);
        const bool edited = t.signature == sig("desc") || t.signature == sig("wtpt");
        // Checks both directions: the two edited tags must differ from the source and the others
        // must match. The values set above therefore have to differ from the ones in sRGB.icc.
        EXPECT_EQ(kept->bytes != t.bytes, edited) << name(t.signature);
    }
    // Reads back through lcms2 instead of the manager, so the values are proved to be in the file
    // and not just in a cache.
    cmsHPROFILE back = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(back, nullptr);
    char text[64] = {};
    cmsGetProfileInfoASCII(back, cmsInfoDescription, "en", "US", text, sizeof text);
    EXPECT_STREQ(text, "Edited");
    const auto* wtpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(back, cmsSigMediaWhitePointTag));
    ASSERT_NE(wtpt, nullptr);
    // s15Fixed16 stores 1.08 as 70779 / 65536, about 1.080002, well inside the tolerance.
    EXPECT_NEAR(wtpt->Z, 1.08, 1e-4);
    cmsCloseProfile(back);
    EXPECT_EQ(test::iccdumpProblems(out), "");
}

} // namespace
} // namespace orvane
