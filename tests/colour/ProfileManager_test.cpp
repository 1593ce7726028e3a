/*
 * Opens, changes and saves small generated profiles through the shared ProfileManager, then checks
 * return codes, handles and the bytes on disk. Most tests start with a fresh folder and a profile
 * from the test helpers, open it to get a handle, act on that handle and close it. The profile
 * folder, the lcms message switch and the display services outlive a single test, so the tests
 * that change them set them back before they end. The last tests go through the free cm...
 * functions instead of the manager object, mainly to pin what they do with null handles and failed
 * opens.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "colour/ProfileManager.h"
#include "colour/detail/Lcms.h"
#include "ColourTestUtil.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::freshDir;
using test::sig;

TEST(ProfileManagerOpen, swapsIccAndIcmWhenTheNamedFileIsMissing)
{
    const fs::path dir = freshDir("swap");
    ASSERT_TRUE(test::makeRgbProfile(dir / "a.icm"));
    ASSERT_TRUE(test::makeRgbProfile(dir / "b.icc"));
    ASSERT_TRUE(test::makeRgbProfile(dir / "C.ICC"));
    // Only .icc and .icm stand in for each other: "a.tif" finds nothing although a.icm is there.
    // C.ICM must lead to C.ICC, so the swap keeps upper case, which matters on a case-sensitive
    // file system.
    struct Row {
        const char* asked;
        const char* opened;  // null: nothing opens
    } const rows[] = {
        {"a.icc", "a.icm"}, {"b.icm", "b.icc"}, {"C.ICM", "C.ICC"}, {"a.icm", "a.icm"},
        {"a.tif", nullptr}, {"noext", nullptr}, {"missing.icc", nullptr},
    };
    ProfileManager& pm = profileManager();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        cmsHPROFILE h = pm.openProfileFile((dir / row.asked).c_str());
        if (!row.opened) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        ASSERT_NE(h, nullptr);
        // The handle reports the file that was really opened, not the name that was asked for.
        // Saving back to the handle's own file depends on this.
        EXPECT_EQ(pm.getProfileFileName(h), (dir / row.opened).string());
        EXPECT_EQ(pm.closeProfile(h), 0);
    }
}

TEST(ProfileManagerOpen, malformedAndTruncatedBytesGiveNoHandle)
{
    const fs::path dir = freshDir("bad");
    ASSERT_TRUE(test::makeRgbProfile(dir / "good.icc"));
    const std::vector<std::uint8_t> good = fileBytes(dir / "good.icc");
    ProfileManager& pm = profileManager();
    // The broken input makes lcms2 report errors on purpose. The switch is global, so it is turned
    // on again below.
    detail::setLcmsMessagesPrinted(false);
    // The cuts fall at the edges of the format: nothing, inside the 128-byte header (1 and 100),
    // one byte short of the end of the tag count (131), and inside the first table entry, which
    // spans 132 to 143 (140).
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(100), std::size_t(131), std::size_t(140)}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(pm.openProfileFromMemory(good.data(), std::uint32_t(cut)), nullptr);
    }
    std::vector<std::uint8_t> wrongMagic = good;
    // Bytes 36 to 39 of an ICC header must read 'acsp'; spoiling one of them is enough for a
    // refusal.
    wrongMagic[36] = 'x';
    EXPECT_EQ(pm.openProfileFromMemory(wrongMagic.data(), std::uint32_t(wrongMagic.size())), nullptr);

    // A table that points past the end: the profile may open, but every tag
    // read and the whole-tag load must fail cleanly.
    std::vector<std::uint8_t> halfTags(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    if (cmsHPROFILE h = pm.openProfileFromMemory(halfTags.data(), std::uint32_t(halfTags.size()))) {
        std::uint32_t size = 0;
        pm.readTag(h, sig("rTRC"), nullptr, &size, true);
        pm.loadAllTags(h);
        pm.closeProfile(h);
    }
    detail::setLcmsMessagesPrinted(true);
    // Closing a null handle counts as success, so callers can close without checking first.
    EXPECT_EQ(pm.closeProfile(nullptr), 0);
}

TEST(ProfileManagerHeader, handsOutTheFixedRecordFields)
{
    const fs::path dir = freshDir("header");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "rgb.icc").c_str());
    ASSERT_NE(h, nullptr);
    ProfileHeader header;
    EXPECT_EQ(pm.getProfileHeader(h, &header), 0);
    // The size field of the record is expected to be zero, not the length of the file.
    EXPECT_EQ(header.size, 0u);
    EXPECT_EQ(std::uint32_t(header.cmmId), sig("appl"));
    EXPECT_EQ(std::uint32_t(header.platform), sig("MSFT"));
    EXPECT_EQ(std::uint32_t(header.manufacturer), sig("APPL"));
    EXPECT_EQ(std::uint32_t(header.creator), sig("lcms"));
    EXPECT_EQ(std::uint32_t(header.magic), sig("acsp"));
    EXPECT_EQ(std::uint32_t(header.deviceClass), sig("mntr"));
    EXPECT_EQ(std::uint32_t(header.colorSpace), sig("RGB "));
    EXPECT_GE(header.date.year, 2000);
    EXPECT_EQ(header.illuminant.X, 63190);  // 0.9642 x 65536 + 0.5
    EXPECT_EQ(header.illuminant.Y, 65536);

    // The record is written back whole, so the fields read above go in again along with the two
    // changed ones. The flags value uses a bit above the low 16, which shows that the upper half
    // is kept too.
    header.renderingIntent = 3;
    header.flags = 0x20000;
    EXPECT_EQ(pm.setProfileHeader(h, &header), 0);
    EXPECT_EQ(pm.getRenderingIntent(h), 3u);
    // Asked of lcms2 directly, to show that the value reached the handle itself.
    EXPECT_EQ(cmsGetHeaderFlags(h), 0x20000u);
    pm.closeProfile(h);
}

// lcms_TakeProductName receives no buffer size, so the caller must provide 256 bytes: 255
// characters and the terminator. A length of 255 just fits and 300 is cut to the same 255.
TEST(ProfileManagerProductName, cutsAt255Characters)
{
    ProfileManager& pm = profileManager();
    for (std::size_t length : {std::size_t(255), std::size_t(300)}) {
        SCOPED_TRACE(length);
        cmsHPROFILE rgb = cmsCreate_sRGBProfile();
        const std::string name(length, 'n');
        cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(mlu, "en", "US", name.c_str());
        cmsWriteTag(rgb, cmsSigProfileDescriptionTag, mlu);
        // cmsWriteTag stores its own copy, so the text object can be freed before the profile is
        // serialised.
        cmsMLUfree(mlu);
        auto bytes = detail::saveToMemory(rgb);
        cmsCloseProfile(rgb);
        ASSERT_TRUE(bytes);
        cmsHPROFILE h = pm.openProfileFromMemory(bytes->data(), std::uint32_t(bytes->size()));
        ASSERT_NE(h, nullptr);
        char buffer[256];
        // Filled with 'x' so that a zero left on the stack cannot pass for the terminator the
        // function has to write.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(lcms_TakeProductName(h, buffer), 0);
        EXPECT_EQ(std::string(buffer), name.substr(0, 255));
        pm.closeProfile(h);
    }
}

TEST(ProfileManagerFolders, folderTextAndManagedFolders)
{
    ProfileManager& pm = profileManager();
    // The folder is state of the shared manager, so it is remembered here and put back once the
    // text checks are done.
    const std::string saved = pm.profileFolder();
    pm.setProfileFolder("/x/profiles");
    // A missing final slash is added. A path that already ends in a backslash stays as it is, and
    // null leaves the current folder unchanged.
    EXPECT_EQ(pm.profileFolder(), "/x/profiles/");
    pm.setProfileFolder("C:\\profiles\\");
    EXPECT_EQ(pm.profileFolder(), "C:\\profiles\\");
    pm.setProfileFolder(nullptr);
    EXPECT_EQ(pm.profileFolder(), "C:\\profiles\\");
    char buffer[260];
    pm.setProfileFolder("/p/");
    cmGetGenericLabProfilePath(buffer);
    EXPECT_STREQ(buffer, "/p/Generic Lab Profile.icc");
    pm.setProfileFolder(saved.c_str());

    const std::string two = pm.getProfileFolder(2);
    // The compared ending is 19 characters long. The size check comes first because `size() - 19`
    // would wrap around on a shorter string.
    EXPECT_TRUE(two.size() > 20 && two.compare(two.size() - 19, 19, "Velquist/Profiles/2") == 0) << two;
    EXPECT_TRUE(fs::is_directory(two));
    // A negative number gives the parent folder, without a numbered part.
    const std::string none = pm.getProfileFolder(-1);
    EXPECT_TRUE(none.size() > 17 && none.compare(none.size() - 17, 17, "Velquist/Profiles") == 0) << none;
    // The managed folders stay inside the test's data root.
    EXPECT_EQ(two.rfind(test::tempRoot().string(), 0), 0u);
}

TEST(ProfileManagerSave, writesFixedHeaderFieldsAndNeverTruncatesOnFailure)
{
    const fs::path dir = freshDir("save");
    ASSERT_TRUE(test::makeRgbProfile(dir / "v2.icc", 2.1));
    ASSERT_TRUE(test::makeRgbProfile(dir / "v4.icc", 4.3));
    ProfileManager& pm = profileManager();
    for (const char* name : {"v2.icc", "v4.icc"}) {
        SCOPED_TRACE(name);
        cmsHPROFILE h = pm.openProfileFile((dir / name).c_str());
        ASSERT_NE(h, nullptr);
        const fs::path out = dir / (std::string("saved-") + name);
        EXPECT_EQ(pm.saveProfile(h, out.c_str()), 0);
        pm.closeProfile(h);
        const auto bytes = fileBytes(out);
        ASSERT_GT(bytes.size(), 128u);
        // Creator (80) and platform (40) are written by the save, whatever the source profile
        // held.
        EXPECT_EQ(std::memcmp(&bytes[80], "OV  ", 4), 0);
        EXPECT_EQ(std::memcmp(&bytes[40], "MSFT", 4), 0);
        std::uint8_t id[16];
        // Computed from the finished file, which already contains the ID in version 4, and must
        // still give the stored value.
        detail::computeProfileId(bytes, id);
        const std::uint8_t zero[16] = {};
        // Version 2 keeps those bytes reserved (zero); version 4 carries the MD5.
        EXPECT_EQ(std::memcmp(&bytes[84], bytes[8] >= 4 ? id : zero, 16), 0);
        // Debian's Argyll reads version 2 only; the version 4 copy is checked by reopening it.
        if (bytes[8] < 4) {
            EXPECT_EQ(test::iccdumpProblems(out), "");
        }
        cmsHPROFILE back = cmsOpenProfileFromFile(out.c_str(), "r");
        EXPECT_NE(back, nullptr);
        if (back) cmsCloseProfile(back);
        // A leftover temporary file would have something after the extension, as in "x.icc.tmp".
        // The finished names end in ".icc" and so never contain ".icc." with the second dot.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".icc."), std::string::npos) << "temp file left";
    }

    // A save that cannot write leaves the old file whole and says so.
    const fs::path locked = dir / "locked";
    // The folder is locked rather than the file, since putting a new file in place of an old one
    // needs write permission on the folder.
    fs::create_directories(locked);
    ASSERT_TRUE(test::makeRgbProfile(locked / "keep.icc"));
    const auto before = fileBytes(locked / "keep.icc");
    ::chmod(locked.c_str(), 0500);
    cmsHPROFILE h = pm.openProfileFile((locked / "keep.icc").c_str());
    ASSERT_NE(h, nullptr);
    // Root passes permission checks whatever the mode bits say, so in a container running as root
    // the locked save would succeed. That case is then skipped; the missing-folder case below runs
    // for everyone.
    const bool rootCanWrite = ::access(locked.c_str(), W_OK) == 0;
    if (!rootCanWrite) {
        EXPECT_EQ(pm.saveProfile(h, (locked / "keep.icc").c_str()), 1);
    }
    // Missing parent folders are not created; the save reports 1.
    EXPECT_EQ(pm.saveProfile(h, (dir / "no/such/folder/x.icc").c_str()), 1);
    pm.closeProfile(h);
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(fileBytes(locked / "keep.icc"), before);
    EXPECT_EQ(pm.saveProfile(nullptr, "x"), 1);
}

TEST(ProfileManagerSave, aReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
    // Display profiles are read by other programs: a save must not make them private.
    const fs::path dir = freshDir("save-mode");
    ASSERT_TRUE(test::makeRgbProfile(dir / "shared.icc"));
    // Set explicitly, because the mode the file was created with depends on the umask of the test
    // run.
    ASSERT_EQ(::chmod((dir / "shared.icc").c_str(), 0644), 0);
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "shared.icc").c_str());
    ASSERT_NE(h, nullptr);
    // The mask drops the file type bits from st_mode. A file that cannot be read gives 0, which
    // matches none of the expected modes.
    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(pm.saveProfile(h, (dir / "shared.icc").c_str()), 0);
    EXPECT_EQ(modeOf(dir / "shared.icc"), 0644u);
    // A second, different mode shows that the save takes the mode from the file it replaces and
    // does not use a constant.
    ASSERT_EQ(::chmod((dir / "shared.icc").c_str(), 0640), 0);
    EXPECT_EQ(pm.saveProfile(h, (dir / "shared.icc").c_str()), 0);
    EXPECT_EQ(modeOf(dir / "shared.icc"), 0640u);

    // The umask belongs to the whole process, so it is set just for this save and restored before
    // the check. A new file gets 0666 without the bits of 022, which is 0644.
    const mode_t old = ::umask(022);
    EXPECT_EQ(pm.saveProfile(h, (dir / "new.icc").c_str()), 0);
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "new.icc"), 0644u);
    pm.closeProfile(h);
}

TEST(ProfileManagerSave, restoresTheLutFlagsAlsoWhenATagReadFails)
{
    const fs::path dir = freshDir("flags");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    std::vector<std::uint8_t> bytes = fileBytes(dir / "rgb.icc");
    // Spoil the red curve's type so lcms2 cannot read it.
    const test::TagSpan trc = test::findTag(bytes, sig("rTRC"));
    ASSERT_TRUE(trc.found);
    // Only the type signature at the start of the tag data is overwritten. The tag table stays
    // valid, so the profile still opens and the failure comes when the tag is read during the
    // save.
    std::memcpy(&bytes[trc.offset], "zzzz", 4);
    ProfileManager& pm = profileManager();
    detail::setLcmsMessagesPrinted(false);
    for (bool spoilt : {false, true}) {
        SCOPED_TRACE(spoilt);
        // The conditional yields a temporary vector in both cases, a copy of `bytes` or the fresh
        // file. Binding it to a const reference keeps it alive to the end of the loop body.
        const auto& use = spoilt ? bytes : fileBytes(dir / "rgb.icc");
        cmsHPROFILE h = pm.openProfileFromMemory(use.data(), std::uint32_t(use.size()));
        ASSERT_NE(h, nullptr);
        // The two flags start with opposite values, so a save that left both set or both cleared
        // would be noticed. An unreadable curve makes the save return 1, and the flags must be
        // restored on that path as well.
        pm.forceLutReload = false;
        pm.rawLutTags = true;
        EXPECT_EQ(pm.saveProfile(h, (dir / "out.icc").c_str()), spoilt ? 1 : 0);
        EXPECT_FALSE(pm.forceLutReload);
        EXPECT_TRUE(pm.rawLutTags);
        pm.closeProfile(h);
    }
    detail::setLcmsMessagesPrinted(true);
}

TEST(ProfileManagerSave, reopenFromMemoryHandsBackTheSerialisedBlock)
{
    const fs::path dir = freshDir("reopen");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    ProfileManager& pm = profileManager();
    cmsHPROFILE h = pm.openProfileFile((dir / "rgb.icc").c_str());
    ASSERT_NE(h, nullptr);
    const cmsCIEXYZ white = {0.95, 1.0, 1.08};
    ASSERT_TRUE(pm.addTag(h, sig("wtpt"), &white));
    std::uint8_t* block = nullptr;
    std::uint32_t size = 0;
    // The handle is passed by address because it is replaced by one opened from the serialised
    // bytes. The block goes to the caller, who releases it with freeMemory.
    ASSERT_TRUE(pm.reopenFromMemory(&h, &block, &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, test::be32(block));
    // The file name moves over to the new handle, although that one was opened from memory.
    EXPECT_EQ(pm.getProfileFileName(h), (dir / "rgb.icc").string());
    double xyz[3];
    std::uint32_t n = sizeof xyz;
    ASSERT_TRUE(pm.readTag(h, sig("wtpt"), xyz, &n, false));
    // The white point was changed only in memory, so finding it here shows that the edit went
    // through serialisation.
    EXPECT_NEAR(xyz[2], 1.08, 1e-4);
    // Freed while the handle is still open, so closing the profile must not depend on the block.
    pm.freeMemory(block);
    pm.closeProfile(h);
}

TEST(ProfileManagerEntryPoints, nullHandlesAndFlags)
{
    // Starts as a non-null dummy so that the check below can tell a handle cleared by the failed
    // open from one left untouched. `present` starts at 7 for the same reason.
    cmsHPROFILE h = reinterpret_cast<cmsHPROFILE>(1);
    EXPECT_EQ(cmOpenProfileByPath("/no/such.tif", &h), 1);
    EXPECT_EQ(h, nullptr);
    std::uint16_t present = 7;
    EXPECT_EQ(cmHasTag(nullptr, sig("desc"), &present), 0);
    EXPECT_EQ(present, 0);
    ProfileHeader header;
    // These calls return 0 for a null handle, so a caller cannot use the return code to learn
    // whether there was a profile.
    EXPECT_EQ(cmGetProfileHeader(nullptr, &header), 0);
    std::uint32_t size = 5;
    EXPECT_EQ(cmReadTag(nullptr, sig("desc"), &size, nullptr), 0);
    EXPECT_EQ(cmCloseProfile(nullptr), 0);

    const fs::path dir = freshDir("entry");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    ProfileReference reference;
    std::snprintf(reference.path, sizeof reference.path, "%s", (dir / "rgb.icc").c_str());
    ASSERT_EQ(cmOpenProfile(&h, &reference), 0);
    EXPECT_EQ(cmHasTag(h, sig("rXYZ"), &present), 0);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(cmCloseProfile(h), 0);
}

TEST(ProfileManagerEntryPoints, displayProfileGoesThroughTheDisplayServices)
{
    const fs::path dir = freshDir("display");
    ASSERT_TRUE(test::makeRgbProfile(dir / "display.icc"));
    std::vector<int> askedIds, askedNumbers;
    DisplayProfileServices fake;
    // Stands in for the system: id 42 is display number 1, other ids are unknown (-1), and only
    // number 1 has a profile path.
    fake.displayIndexFromId = [&](int id) {
        askedIds.push_back(id);
        return id == 42 ? 1 : -1;
    };
    fake.systemProfilePath = [&](int number, std::string& path) {
        askedNumbers.push_back(number);
        if (number != 1) return 1;
        path = (dir / "display.icc").string();
        return 0;
    };
    setDisplayProfileServices(fake);
    cmsHPROFILE h = nullptr;
    EXPECT_EQ(cmOpenDisplayProfile(42, &h), 0);
    EXPECT_NE(h, nullptr);
    cmCloseProfile(h);
    EXPECT_EQ(cmOpenDisplayProfile(7, &h), 1);
    EXPECT_EQ(getDisplayProfilePath(7), "");
    EXPECT_EQ(getDisplayProfilePathParts(42), (dir / "display.icc").string());
    // The path must be requested with the translated number 1, not with the id 42.
    EXPECT_EQ(askedIds.front(), 42);
    EXPECT_EQ(askedNumbers.front(), 1);
    // The callbacks hold references to local variables of this test, so they have to be removed
    // before it returns.
    setDisplayProfileServices({});
}

} // namespace
} // namespace orvane
