/*
 * Builds small ICC profiles with Little CMS, loads them into profile objects and checks what is
 * read, changed and saved. Helpers make a lookup table whose output is known and put it into a
 * copy of the built-in sRGB profile, so each test can choose class, table and extra tags. Tables
 * are read back through the shared profile manager by the object's handle. The display tests swap
 * process-wide services, and the standard-profile test swaps the resources folder; both put these
 * back at the end because later tests share them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ColourTestUtil.h"
#include "colour/Lut16.h"
#include "colour/DisplayList.h"
#include "colour/ProfileManager.h"
#include "colour/SystemProfile.h"
#include "colour/UUProfile.h"
#include "foundation/Folders.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::fileBytes;
using test::freshDir;
using test::sig;

// Makes a table that passes its inputs through: straight curves around a grid with two points per
// input, which holds just the corner colours. It needs at least 2 input entries, since the ramp
// divides by inputEntries - 1. With 256 entries the step is 65535 / 255 = 257, so entry 128 is
// 32896.
Lut16 identityLut(int inputEntries, int inputs = 3)
{
    Lut16 lut;
    lut.inputChannels = inputs;
    lut.outputChannels = 3;
    lut.gridPoints = 2;
    lut.inputEntries = inputEntries;
    lut.outputEntries = 2;
    std::vector<std::uint16_t> ramp(static_cast<std::size_t>(inputEntries));
    for (int i = 0; i < inputEntries; ++i) ramp[std::size_t(i)] = std::uint16_t(i * 65535 / (inputEntries - 1));
    lut.inputCurves.assign(std::size_t(inputs), ramp);
    lut.outputCurves.assign(3, {0, 65535});
    // The node number holds one bit per input, the first input in the highest bit, because the
    // last input varies fastest in the grid. With 3 inputs, node 4 is binary 100 and gives 65535,
    // 0, 0. With 4 inputs the outputs follow the first three and the fourth has no effect.
    for (int node = 0; node < (1 << inputs); ++node)
        for (int ch = 0; ch < 3; ++ch) lut.grid.push_back((node >> (inputs - 1 - (ch % inputs))) & 1 ? 65535 : 0);
    return lut;
}

// A v2 profile of the given class with an AToB table of its own and extra raw tags.
fs::path makeProfile(const fs::path& path, cmsProfileClassSignature cls, std::uint32_t table, int inputEntries,
                     const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& extra = {}, int inputs = 3)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cls);
    // Just the header field changes; the other tags still come from the sRGB profile.
    if (inputs == 4) cmsSetColorSpace(h, cmsSigCmykData);
    if (table) {
        // Written as raw bytes, the table reaches the file exactly as serialized, including curves
        // of just 2 entries.
        const auto bytes = serializeLut16(identityLut(inputEntries, inputs));
        cmsWriteRawTag(h, cmsTagSignature(table), bytes.data(), cmsUInt32Number(bytes.size()));
    }
    for (const auto& [s, data] : extra) cmsWriteRawTag(h, cmsTagSignature(s), data.data(), cmsUInt32Number(data.size()));
    EXPECT_TRUE(test::saveProfileFile(h, path));
    return path;
}

TEST(UUProfile, loadingRefusesLinksAndEmptyFiles)
{
    const fs::path dir = freshDir("load");
    cmsHPROFILE rgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(rgb, TYPE_RGB_8, rgb, TYPE_RGB_8, 0, 0);
    // A device link joins two device spaces and has no connection space of its own, so it is a
    // well-formed ICC file that still cannot serve as a device profile.
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 3.4, 0);
    cmsDeleteTransform(t);
    cmsCloseProfile(rgb);
    ASSERT_TRUE(test::saveProfileFile(link, dir / "link.icc"));
    test::writeFile(dir / "empty.icc", "");

    UUProfile p;
    EXPECT_STREQ(p.className, "UUProfile");
    EXPECT_EQ(p.loadFile((dir / "link.icc").c_str()), kUUERR_invalidProfile);
    EXPECT_EQ(p.getHandle(), nullptr);
    EXPECT_EQ(p.isLoaded, 0);
    // An empty file gives the same code as a null block of memory, while a missing file gives 1.
    EXPECT_EQ(p.loadFile((dir / "empty.icc").c_str()), kUUERR_nilPtr);
    EXPECT_EQ(p.getHandle(), nullptr);
    EXPECT_EQ(p.loadFile((dir / "missing.icc").c_str()), 1);
    EXPECT_EQ(p.loadFromMemory(nullptr, 10), kUUERR_nilPtr);

    // Malformed and truncated profiles: the Part's code, no handle.
    ASSERT_TRUE(test::makeRgbProfile(dir / "good.icc"));
    auto bytes = fileBytes(dir / "good.icc");
    // An ICC header takes 128 bytes, so a cut at 100 leaves not even a whole header.
    test::putBytes(dir / "cut.icc", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
    EXPECT_EQ(p.loadFile((dir / "cut.icc").c_str()), kUUERR_invalidProfile);
    EXPECT_EQ(p.getHandle(), nullptr);
    // Bytes 36 to 39 of the header hold the signature "acsp", which an ICC profile must have. The
    // rest of the data stays valid, so this mark alone causes the refusal.
    std::memcpy(&bytes[36], "xxxx", 4);
    EXPECT_EQ(p.loadFromMemory(bytes.data(), std::uint32_t(bytes.size())), kUUERR_invalidProfile);
    EXPECT_EQ(p.getHandle(), nullptr);

    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    // The object that failed several times above is used again: a failed load must not spoil the
    // next one.
    ASSERT_EQ(p.loadFile((dir / "rgb.icc").c_str()), 0);
    EXPECT_EQ(p.colorSpace, sig("RGB "));
    EXPECT_EQ(p.deviceClass, sig("mntr"));
    EXPECT_GE(p.created[0], 2000);
    EXPECT_NE(std::string(p.description).find("sRGB"), std::string::npos);
    // The manager can name the file that a handle came from.
    EXPECT_EQ(profileManager().getProfileFileName(p.getHandle()), (dir / "rgb.icc").string());
}

TEST(UUProfile, colourSpaceNames)
{
    const fs::path dir = freshDir("spaces");
    ASSERT_TRUE(test::makeRgbProfile(dir / "rgb.icc"));
    // The rows patch a copy of these bytes, so no row sees the change made by another.
    const auto good = fileBytes(dir / "rgb.icc");
    struct Row {
        const char* space;
        const char* named;  // null: refused
    } const rows[] = {{"6CLR", "MCH6"}, {"4CLR", "CMYK"}, {"MCH8", "MCH8"}, {"GRAY", "GRAY"}, {"YCbr", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.space);
        auto b = good;
        // Offset 16 of the ICC header holds the colour space of the device data.
        std::memcpy(&b[16], row.space, 4);
        UUProfile p;
        // Loading accepts all five spaces, YCbr included; it is getColorSpace that turns one down.
        ASSERT_EQ(p.loadFromMemory(b.data(), std::uint32_t(b.size())), 0);
        if (row.named) {
            EXPECT_EQ(p.getColorSpace(), 0);
            EXPECT_EQ(p.colorSpace, test::sigOf(row.named));
        } else {
            EXPECT_EQ(p.getColorSpace(), kUUERR_invalidColorSpace);
        }
    }
}

TEST(UUProfile, standardProfilesComeFromTheSupportFolder)
{
    const fs::path dir = freshDir("standard");
    // The resources folder is a setting of the whole process, so the old value is kept and put
    // back at the end.
    const std::string saved = appResourcesFolder();
    setAppResourcesFolder(dir.string());
    ASSERT_TRUE(test::makeRgbProfile(dir / "Support/Profiles/QVL RGB.icm"));
    ASSERT_TRUE(test::makeCmykProfile(dir / "Support/Profiles/SWOP2006_Coated3_v2.icm", 3));
    UUProfile p;
    // Six-colour data has no standard profile of its own here and gets the CMYK one.
    EXPECT_EQ(p.loadStandardProfile(sig("MCH6")), 0);
    EXPECT_EQ(p.standardLoaded, 1);
    EXPECT_EQ(p.colorSpace, sig("CMYK"));
    // The same object is loaded a second time, and its colour space follows the new profile. XYZ
    // is served by the RGB file.
    EXPECT_EQ(p.loadStandardProfile(sig("XYZ ")), 0);
    EXPECT_EQ(p.colorSpace, sig("RGB "));
    UUProfile none;
    EXPECT_EQ(none.loadStandardProfile(sig("GRAY")), kUUERR_invalidProfile);
    setAppResourcesFolder(saved);
}

TEST(UUProfile, classCheckTagsAndInkNames)
{
    const fs::path dir = freshDir("class");
    // A text tag starts with its type signature and four reserved zero bytes; the text follows and
    // ends with a zero byte. The three ink names are one more than the caller's array takes.
    std::string pmtr = "text";
    pmtr += std::string(4, '\0');
    pmtr += "InkName = \"Cyan\"\nInkName = \"Magenta\"\nInkName = \"Yellow\"\n";
    pmtr += '\0';
    struct Row {
        cmsProfileClassSignature cls;
        std::uint32_t table;
        int expected;
    } const rows[] = {{cmsSigDisplayClass, 0, 0}, {cmsSigDisplayClass, cmsSigAToB1Tag, 1}, {cmsSigInputClass, cmsSigAToB0Tag, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        UUProfile p;
        ASSERT_EQ(p.loadFile(makeProfile(dir / "c.icc", row.cls, row.table, 256,
                                         {{sig("Pmtr"), std::vector<std::uint8_t>(pmtr.begin(), pmtr.end())}})
                                 .c_str()),
                  0);
        // The result is 0 for a display profile without the AToB1 table, 1 for one that has it and
        // 2 for the input profile.
        EXPECT_EQ(p.checkClass(), row.expected);
        char names[2][256];
        int count = -1;
        // The limit of 2 matches the array: the third ink is dropped without an error and the
        // count stays at 2.
        EXPECT_EQ(p.getInkNames(names, &count, 2), 0);
        EXPECT_EQ(count, 2);
        EXPECT_STREQ(names[1], "Magenta");
    }
    UUProfile empty;
    EXPECT_EQ(empty.checkClass(), kUUERR_invalidProfile);
    char names[1][256];
    int count = 0;
    EXPECT_EQ(empty.getInkNames(names, &count, 1), kUUERR_notFound);
}

TEST(UUProfile, whitePointDescriptionAndSettingsSurviveASave)
{
    const fs::path dir = freshDir("settings");
    UUProfile p;
    EXPECT_EQ(p.setWCSData(1, 2, 3), kUUERR_invalidProfile);
    ASSERT_EQ(p.loadFile(makeProfile(dir / "p.icc", cmsSigDisplayClass, 0, 0).c_str()), 0);
    ASSERT_EQ(p.setWhitePoint(0.95f, 1.0f, 1.05f), 0);
    float white[3] = {};
    ASSERT_EQ(p.getWhitePoint(white), 0);
    // The file stores these numbers in steps of 1/65536, so the value read back can differ
    // slightly from 1.05.
    EXPECT_NEAR(white[2], 1.05f, 1e-4);
    std::uint32_t a = 7, b = 7, c = 7;
    // A profile without settings is no error: the call returns 0, so callers must give the
    // variables their defaults beforehand.
    EXPECT_EQ(p.getWCSData(&a, &b, &c), 0);
    EXPECT_EQ(a, 7u);  // no settings tag: untouched
    ASSERT_EQ(p.setWCSData(10, 20, 30), 0);
    ASSERT_EQ(p.setDescription("Adjusted"), 0);
    ASSERT_EQ(p.saveFile((dir / "saved.icc").c_str(), nullptr, 0), 0);
    // The saved file also has to satisfy a separate check of its structure, not just this code's
    // own reader.
    EXPECT_EQ(test::iccdumpProblems(dir / "saved.icc"), "");

    UUProfile q;
    ASSERT_EQ(q.loadFile((dir / "saved.icc").c_str()), 0);
    EXPECT_STREQ(q.description, "Adjusted");
    ASSERT_EQ(q.getWCSData(&a, &b, &c), 0);
    EXPECT_EQ(a, 10u);
    EXPECT_EQ(c, 30u);
    const auto saved = fileBytes(dir / "saved.icc");
    const test::TagSpan wcs = test::findTag(saved, 0x2D534357);
    ASSERT_TRUE(wcs.found);
    EXPECT_EQ(wcs.size, 40u);
    // The third value passed to setWCSData, 30, is the one found at offset 8 of the tag, straight
    // after its 8-byte start.
    EXPECT_EQ(test::be32(&saved[wcs.offset + 8]), 30u);
    std::uint8_t* raw = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(q.readTag(sig("wtpt"), &raw, &size), 0);
    // An XYZ tag has 8 bytes of type and reserved data and three 4-byte numbers: 8 + 12 = 20.
    EXPECT_EQ(size, 20u);
    // The tag data is a copy that belongs to the caller, who releases it with free.
    std::free(raw);
    size = 0;
    EXPECT_EQ(q.readTag(sig("zzzz"), &raw, &size), kUUERR_notFound);
}

TEST(UUProfile, greyCurvesStartFromTheBackupEveryTime)
{
    const fs::path dir = freshDir("grey");
    // A table with 256 entries can be adjusted as it is, while curves with 2 entries are too
    // coarse and are replaced by 256-entry ones first.
    for (int entries : {256, 2}) {
        SCOPED_TRACE(entries);
        UUProfile p;
        ASSERT_EQ(p.loadFile(makeProfile(dir / "d.icc", cmsSigDisplayClass, cmsSigAToB1Tag, entries).c_str()), 0);
        ProfileManager& pm = profileManager();
        Lut16 original;
        // Read before the first build, because that build overwrites the table.
        ASSERT_TRUE(pm.readLut(p.getHandle(), cmsSigAToB1Tag, original));
        ASSERT_EQ(p.buildGreyCurves(20, 10, 30), 0);
        Lut16 once, backup;
        ASSERT_TRUE(pm.readLut(p.getHandle(), cmsSigAToB1Tag, once));
        // The first build leaves the untouched table under the tag "o2B1".
        ASSERT_TRUE(pm.readLut(p.getHandle(), sig("o2B1"), backup));
        EXPECT_EQ(backup.inputCurves, original.inputCurves);
        EXPECT_NE(once.inputCurves, original.inputCurves);
        // The same settings must give the same curves again. If the second build started from the
        // adjusted table instead of the backup, the change would be applied twice. The backup
        // itself must not be written anew either.
        ASSERT_EQ(p.buildGreyCurves(20, 10, 30), 0);
        Lut16 twice, backupAgain;
        ASSERT_TRUE(pm.readLut(p.getHandle(), cmsSigAToB1Tag, twice));
        ASSERT_TRUE(pm.readLut(p.getHandle(), sig("o2B1"), backupAgain));
        EXPECT_EQ(twice.inputCurves, once.inputCurves);
        EXPECT_EQ(serializeLut16(backupAgain), serializeLut16(backup));
        std::uint32_t a = 0, b = 0, c = 0;
        ASSERT_EQ(p.getWCSData(&a, &b, &c), 0);
        // The build also records its settings in the profile, so they can be read back later.
        EXPECT_EQ(b, 10u);

        // Neutral settings give identity curves that reach the top.
        ASSERT_EQ(p.buildGreyCurves(0, 0, 0), 0);
        Lut16 neutral;
        ASSERT_TRUE(pm.readLut(p.getHandle(), cmsSigAToB1Tag, neutral));
        // This matters for the round that began with 2 entries: the replaced curves keep their new
        // length even when the settings are neutral.
        EXPECT_EQ(neutral.inputEntries, 256);
        EXPECT_EQ(neutral.inputCurves[0].back(), 65535);
        EXPECT_LT(neutral.inputCurves[0].front(), 256);  // the tone curve's own first entry
        ASSERT_EQ(p.saveFile((dir / "adjusted.icc").c_str(), nullptr, 0), 0);
        EXPECT_EQ(test::iccdumpProblems(dir / "adjusted.icc"), "");
    }
}

TEST(UUProfile, replacedInputCurvesAreIdentitiesThatReachTheTop)
{
    // A 4-input table with 2-entry curves: the fourth curve is not adjusted and
    // keeps the identity that replaced it, which must end at 65535.
    const fs::path dir = freshDir("identity");
    UUProfile p;
    ASSERT_EQ(p.loadFile(makeProfile(dir / "cmyk.icc", cmsSigOutputClass, cmsSigAToB1Tag, 2, {}, 4).c_str()), 0);
    // The call has three settings and adjusts the first three curves, which leaves the fourth as a
    // plain view of the replacement.
    ASSERT_EQ(p.buildGreyCurves(10, 10, 10), 0);
    Lut16 lut;
    ASSERT_TRUE(profileManager().readLut(p.getHandle(), cmsSigAToB1Tag, lut));
    ASSERT_EQ(lut.inputChannels, 4);
    ASSERT_EQ(lut.inputEntries, 256);
    EXPECT_EQ(lut.inputCurves[3].front(), 0);
    // With 256 entries the step is 65535 / 255 = 257 exactly, so the middle entry has no rounding.
    // A step of 256 would end at 65280 instead of 65535.
    EXPECT_EQ(lut.inputCurves[3][128], 128 * 257);
    EXPECT_EQ(lut.inputCurves[3].back(), 65535);
}

/// Display 1's system profile is a grey one, every other display's an RGB one, both in `dir`.
void greyProfileOnDisplayOne(DisplayProfileServices& services, const fs::path& dir)
{
    EXPECT_TRUE(test::makeRgbProfile(dir / "zero.icc"));
    EXPECT_TRUE(test::makeGrayProfile(dir / "one.icc"));
    // The folder is captured by value because the callback is kept after this function's arguments
    // are gone.
    services.systemProfilePath = [dir](int display, std::string& path) {
        path = (dir / (display == 1 ? "one.icc" : "zero.icc")).string();
        return 0;
    };
}

TEST(UUProfile, displayProfileUnderARectangle)
{
    DisplayProfileServices fake;
    // The order is top, left, bottom, right, and -1 stands for no display at that place.
    fake.displayAtRect = [](int top, int left, int bottom, int right) {
        return top == 0 && left == 1920 && bottom == 1080 && right == 3840 ? 1 : -1;
    };
    greyProfileOnDisplayOne(fake, freshDir("rect"));
    setDisplayProfileServices(fake);
    UUProfile p;
    // The fraction must be cut off: 1920.7 becomes 1920 and matches, while rounding to 1921 would
    // find no display.
    const double second[4] = {0, 1920.7, 1080, 3840};
    ASSERT_EQ(p.findDisplayProfile(second), 0);
    EXPECT_EQ(p.colorSpace, sig("GRAY"));
    // A rectangle that belongs to no display is no error; a profile other than display 1's is
    // used, as it is for a null rectangle below.
    const double nowhere[4] = {5, 5, 5, 5};
    ASSERT_EQ(p.findDisplayProfile(nowhere), 0);
    EXPECT_EQ(p.colorSpace, sig("RGB "));
    ASSERT_EQ(p.findDisplayProfile(nullptr), 0);
    // With no services installed there is nothing to ask, and the search returns 1.
    setDisplayProfileServices({});
    EXPECT_EQ(p.findDisplayProfile(nullptr), 1);
}

TEST(UUProfile, theSystemsServicesFindTheDisplayWhoseRectangleItIs)
{
    using platform::FakeDisplayBackend;
    platform::setDisplayBackend(std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
        FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, 1920, 0, 1280, 1024)}));
    // The display list keeps what it read earlier, so it must be refreshed after the backend
    // changes.
    getDisplayList().refresh(true);
    DisplayProfileServices services = systemDisplayServices();
    ASSERT_TRUE(services.displayAtRect);
    // The second display starts at 1920 and is 1280 wide and 1024 high, so its right edge is 1920
    // + 1280 = 3200.
    EXPECT_EQ(services.displayAtRect(0, 1920, 1024, 3200), 1);
    EXPECT_EQ(services.displayAtRect(0, 0, 1080, 1920), 0);
    EXPECT_EQ(services.displayAtRect(0, 1920, 1080, 3200), -1) << "exactly its rectangle";
    // This replaces just the profile lookup; finding the display stays with the system's own
    // service, which is what the test is about.
    greyProfileOnDisplayOne(services, freshDir("system-rect"));
    setDisplayProfileServices(services);
    UUProfile p;
    const double second[4] = {0, 1920, 1024, 3200};
    ASSERT_EQ(p.findDisplayProfile(second), 0);
    EXPECT_EQ(p.colorSpace, sig("GRAY"));
    // The services, the backend and then the list are put back. The refresh comes last, so that
    // the list no longer holds the two fake displays.
    setDisplayProfileServices(systemDisplayServices());
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
}

} // namespace
} // namespace orvane
