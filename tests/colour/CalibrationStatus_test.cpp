/*
 * Checks how pQVLTag finds a calibration record in an ICC profile, reads it and judges it against
 * the limits a caller gives. The tests build a map of keys and values, have writeProfile save it
 * as a profile under the temporary root, and open a pQVLTag on the resulting path. The tag keeps
 * the code and texts of its latest outcome, so status is compared straight after the call that set
 * it. Booth names and the display backend are process-wide, so the tests that set them put them
 * back at their end.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "colour/CalibrationStatus.h"
#include "colour/DisplayList.h"
#include "colour/SystemProfile.h"
#include "platform/FakeDisplays.h"
#include "foundation/TimeText.h"
#include "support/TempRoot.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

/// Every key of the calibration record with a plausible value.
std::map<std::string, std::string> fullRecord()
{
    // The flags are spelled in several ways on purpose (TRUE, false, 1, 0), since the parser has
    // to take them all. The luminance of 160, the average of 1.5 and the maximum of 3 lie inside
    // the limits used by the checkCalibration test (100 to 200, 2 and 4), so changing one of them
    // there makes just that check fail.
    return {
        {"version", "3"}, {"dateTimeUTC", "2026-01-02T03:04:05Z"}, {"dateTime", "20260102030405"},
        {"displayName", "Test Display"}, {"displaySerialNumber", "SN1"}, {"monitorPlugin", "generic"},
        {"whiteGammaCode", "2"}, {"whiteGammaValue", "2.2"}, {"whiteColTempCode", "1"},
        {"whiteTargetBooth", "Booth One"}, {"whiteTargetLamp", "Lamp"}, {"whiteDoMaxLuminance", "TRUE"},
        {"whiteTargetx", "0.34571"}, {"whiteTargety", "0.35851"}, {"whiteTargetY", "160"},
        {"whiteOriginR", "95"}, {"whiteOriginG", "96"}, {"whiteOriginB", "97"},
        {"lutEndPointR", "0.9"}, {"lutEndPointG", "0.91"}, {"lutEndPointB", "0.92"},
        {"whiteAdjustR", "-1"}, {"whiteAdjustG", "0.5"}, {"whiteAdjustB", "-1"},
        {"whiteBeforeCalibX", "90"}, {"whiteBeforeCalibY", "95"}, {"whiteBeforeCalibZ", "80"},
        {"whiteAfterCalibX", "96"}, {"whiteAfterCalibY", "160"}, {"whiteAfterCalibZ", "82"},
        {"blackDoRelative", "1"}, {"blackUseContrast", "false"}, {"blackContrastRatio", "500"},
        {"blackDoMinLuminance", "0"}, {"blackTargetx", "0.3"}, {"blackTargety", "0.3"}, {"blackTargetY", "0.2"},
        {"blackBeforeCalibX", "0.1"}, {"blackBeforeCalibY", "0.1"}, {"blackBeforeCalibZ", "0.1"},
        {"blackAfterCalibX", "0.2"}, {"blackAfterCalibY", "0.2"}, {"blackAfterCalibZ", "0.2"},
        {"DDC_brightness", "50"}, {"DDC_contrast", "60"}, {"DDC_redGain", "1"}, {"DDC_greenGain", "2"},
        {"DDC_blueGain", "3"}, {"DDC_hasSpecialFeatures", "0"}, {"DDC_useSpecialFeatures", "0"},
        {"lastMeasuredWhiteX", "0.3457"}, {"lastMeasuredWhiteY", "0.3585"},
        {"lastValidationDateTimeUTC", "2026-01-02T03:04:05Z"}, {"averageDeltaE", "1.5"}, {"maximumDeltaE", "3"},
    };
}

// Gives a UTC time stamp that is the given number of days and one more minute old. The minute puts
// the age clearly past the whole day: 30 gives 30 * 86400 + 60 = 2592060 seconds.
std::string utcDaysAgo(int days)
{
    std::time_t t = std::time(nullptr) - std::time_t(days) * 86400 - 60;
    std::tm tm{};
    // Broken down as UTC, not local time, because the keys that take this stamp hold UTC.
    gmtime_r(&t, &tm);
    return isoTimeStamp(tm);
}

/// A profile whose 'pQVL' text tag holds the pairs as "key = value" lines;
/// no tag at all with `withTag` false.
std::string writeProfile(const std::string& name, const std::map<std::string, std::string>& pairs, bool withTag = true)
{
    std::string text;
    for (const auto& [key, value] : pairs) text += key + " = " + value + "\n";
    // An ICC text tag starts with its type signature and four zero bytes, and its text ends in a
    // zero. The explicit length of 8 is needed because a string built from the bare literal would
    // stop at the first zero and lose the four bytes.
    std::string tag = std::string("text\0\0\0\0", 8) + text + std::string(1, '\0');
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    // The raw write stores the bytes as they are, so the type header has to be part of the data.
    // The signature is the four letters of the tag name as hexadecimal character codes.
    if (withTag) cmsWriteRawTag(profile, cmsTagSignature(0x7051564C), tag.data(), cmsUInt32Number(tag.size()));
    // The name decides the file: a second call with the same name replaces the first profile. The
    // loops below rely on this and open a new tag after each write.
    fs::path path = test::tempRoot() / "status" / name;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.string().c_str()));
    cmsCloseProfile(profile);
    return path.string();
}

} // namespace

TEST(CalibrationStatus, missingProfileAndMissingTag)
{
    pQVLTag missing((test::tempRoot() / "nowhere.icc").string());
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.statusDetail, "Invalid profile at the selected path:" + missing.profilePath + "\n");
    // A marker text: with no profile loaded, the check has to return false without writing a
    // message.
    std::string message = "untouched";
    EXPECT_FALSE(missing.checkCalibration("dStandard: D50", 30, 0, 1000, 5, 5, message));
    EXPECT_EQ(message, "untouched");
    pQVLRecord record{};
    // Another marker: parse returns 1 for a tag that was not loaded and leaves the caller's record
    // as it was.
    record.version = 42;
    EXPECT_EQ(missing.parse(record), 1);
    EXPECT_EQ(record.version, 42);

    // Here the file is a valid profile that merely lacks the tag, which gives status 5 instead of
    // the 3 of a missing file.
    pQVLTag untagged(writeProfile("untagged.icc", {}, false));
    EXPECT_FALSE(untagged.loaded);
    EXPECT_EQ(untagged.status, 5);
    EXPECT_EQ(untagged.statusText, "No pQVL data in the profile");
}

TEST(CalibrationStatus, parseFillsTheRecordAndEndsWithTheLastKeysStatus)
{
    auto pairs = fullRecord();
    pairs.erase("whiteOriginG");
    // Longer than the record keeps: the name is cut to 255 characters and still ends in a zero.
    pairs["displayName"] = std::string(300, 'n');
    pQVLTag tag(writeProfile("parse.icc", pairs));
    ASSERT_TRUE(tag.loaded);
    pQVLRecord record;
    // Filled with a pattern so that a field parse fails to write cannot pass by happening to be
    // zero.
    std::memset(&record, 0x5A, sizeof record);
    ASSERT_EQ(tag.parse(record), 0);
    EXPECT_EQ(tag.status, 0) << "maximumDeltaE, read last, is present";
    EXPECT_EQ(record.version, 3);
    EXPECT_FLOAT_EQ(record.whiteOriginR, 95);
    EXPECT_FLOAT_EQ(record.whiteOriginG, 100) << "a missing white origin stays at 100";
    EXPECT_FLOAT_EQ(record.whiteAdjustR, 0) << "-1 means not adjusted";
    EXPECT_FLOAT_EQ(record.whiteAdjustG, 0.5f);
    EXPECT_EQ(std::strlen(record.displayName), 255u);
    EXPECT_STREQ(record.monitorPlugin, "generic");
    EXPECT_TRUE(record.whiteDoMaxLuminance);
    EXPECT_TRUE(record.blackDoRelative);
    EXPECT_FALSE(record.blackUseContrast);
    EXPECT_EQ(record.DDC_contrast, 60);
    // A float cannot hold these fourteen digits. Near 2.0e13 neighbouring floats are 2097152
    // apart, so the six digits of the time of day are lost, and the expected value has to go
    // through float as well.
    EXPECT_DOUBLE_EQ(record.dateTime, double(20260102030405.0f)) << "read in single precision";

    // The return value only tells that the tag could be read; a missing key shows in status. As
    // later keys overwrite it, the missing white origin above still ended in 0, while a missing
    // last key leaves 4.
    pairs.erase("maximumDeltaE");
    pQVLTag partial(writeProfile("partial.icc", pairs));
    ASSERT_EQ(partial.parse(record), 0);
    EXPECT_EQ(partial.status, 4);
    EXPECT_EQ(partial.statusText, "Bad pQVL data in the profile");
}

TEST(CalibrationStatus, whitePointDescriptions)
{
    // Maps the record's booth to the short name used in descriptions. The full record names Booth
    // One, so an expected B1 matches and B2 does not.
    setDisplayParamsBoothNames([](const std::string& booth) { return booth == "Booth One" ? "B1" : ""; });
    struct Case {
        const char* expected;
        const char* x;
        const char* y;
        const char* code;
        bool matches;
        int status;
    };
    // The kelvin rows close in on the tolerance: a y of 0.35851 passes and 0.35849 fails, with x
    // only 0.00001 apart. The D65 rows show that the blank after the colon is optional and that
    // the record's colour temperature code has to fit too.
    const Case cases[] = {
        {"dStandard: D50", "0.3457", "0.3585", "1", true, 0},
        {"dStandard: D65", "0.3457", "0.3585", "1", false, 10},
        {"dStandard:D65", "0.3127", "0.329", "3", true, 0},
        {"dStandard: B1", "0.3457", "0.3585", "1", true, 0},
        {"dStandard: B2", "0.3457", "0.3585", "1", false, 6},
        {"kelvin: 5000", "0.34571", "0.35851", "6", true, 0},
        {"kelvin: 5000", "0.3458", "0.3585", "6", false, 9},
        {"kelvin: 5000", "0.3457", "0.35849", "6", false, 9},
        {"whitePoint: (0.3127, 0.329)", "0.3127", "0.329", "6", true, 0},
        {"illuminant D50", "0.3457", "0.3585", "1", false, 11},
        // Numbers beyond any chromaticity match nothing, whatever their sign.
        {"whitePoint: (-999999999, -999999999)", "999999999", "999999999", "6", false, 9},
        {"whitePoint: (nan, nan)", "999999999", "999999999", "6", false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " x=" + c.x + " y=" + c.y);
        auto pairs = fullRecord();
        pairs["whiteTargetx"] = c.x;
        pairs["whiteTargety"] = c.y;
        pairs["whiteColTempCode"] = c.code;
        pQVLTag tag(writeProfile("white.icc", pairs));
        EXPECT_EQ(tag.checkWhitePoint(c.expected), c.matches);
        EXPECT_EQ(tag.status, c.status);
    }
    // Takes the mapping away again, since it would otherwise outlive this test.
    setDisplayParamsBoothNames({});

    auto pairs = fullRecord();
    pairs.erase("whiteColTempCode");
    pQVLTag noCode(writeProfile("nocode.icc", pairs));
    EXPECT_FALSE(noCode.checkWhitePoint("dStandard: D50"));
    EXPECT_EQ(noCode.status, 7);
}

TEST(CalibrationStatus, checkCalibrationStopsAtTheFirstFailure)
{
    auto base = fullRecord();
    // The fixed date in the full record grows older with every run, so it is replaced by one that
    // is always two days old.
    base["lastValidationDateTimeUTC"] = utcDaysAgo(2);
    struct Case {
        const char* why;
        std::map<std::string, std::string> changes;
        const char* removed;
        bool ok;
        const char* message;
        int status;
    };
    // A status of 0 does not mean success here: an expired profile fails with 0 because its date
    // was read without trouble, and only the result and the message tell. The limits differ at
    // their edges: a luminance equal to the minimum fails, while one equal to the maximum and an
    // average equal to its limit pass.
    const Case cases[] = {
        {"all within", {}, nullptr, true, "Display Calibrated", 0},
        {"wrong white", {{"whiteColTempCode", "3"}}, nullptr, false, "Failed White Point.", 10},
        {"validated 30 days ago", {{"lastValidationDateTimeUTC", utcDaysAgo(30)}}, nullptr, false,
         "Profile Expired. Over 30 days old.", 0},
        {"never validated", {}, "lastValidationDateTimeUTC", false, "Profile Expired. Over 30 days old.", 12},
        {"luminance at the minimum", {{"whiteAfterCalibY", "100"}}, nullptr, false,
         "Luminance Off by more than 20%.", 14},
        {"luminance at the maximum", {{"whiteAfterCalibY", "200"}}, nullptr, true, "Display Calibrated", 0},
        {"no luminance", {}, "whiteAfterCalibY", false, "Luminance Off by more than 20%.", 13},
        {"no average", {}, "averageDeltaE", false, "Gray Balance Delta Average Failed.", 15},
        {"average at the limit", {{"averageDeltaE", "2"}}, nullptr, true, "Display Calibrated", 0},
        {"average a hair above", {{"averageDeltaE", "2.001"}}, nullptr, false, "Gray Balance Delta Average Failed.",
         16},
        {"maximum above", {{"maximumDeltaE", "4.5"}}, nullptr, false, "Gray Balance Delta Maximum Failed.", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto pairs = base;
        for (const auto& [k, v] : c.changes) pairs[k] = v;
        if (c.removed) pairs.erase(c.removed);
        pQVLTag tag(writeProfile("check.icc", pairs));
        std::string message;
        // The age limit of 30.9 counts as 30 whole days: a stamp 30 days and one minute old has
        // expired, and the message names 30.
        EXPECT_EQ(tag.checkCalibration("dStandard: D50", 30.9f, 100, 200, 2, 4, message), c.ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(tag.status, c.status);
    }
}

TEST(CalibrationStatus, secondsSinceCalibration)
{
    auto pairs = fullRecord();
    pairs["dateTimeUTC"] = utcDaysAgo(1);
    pQVLTag tag(writeProfile("since.icc", pairs));
    // One day plus the extra minute of utcDaysAgo; the 5 seconds allow for the time between
    // writing the stamp and reading it.
    EXPECT_NEAR(tag.getSecondsSinceCalibration(), 86400 + 60, 5);
    pairs.erase("dateTimeUTC");
    pQVLTag none(writeProfile("since2.icc", pairs));
    // With no date the result is 0, which alone would look like a calibration made this moment, so
    // the status of 12 is what tells the two apart.
    EXPECT_EQ(none.getSecondsSinceCalibration(), 0);
    EXPECT_EQ(none.status, 12);
}

TEST(CalibrationStatus, statusTexts)
{
    pQVLTag tag((test::tempRoot() / "none.icc").string());
    // Set before the status, because the text of status 1 is put together with the display's
    // number when setStatus runs.
    tag.displayID = 4;
    tag.setStatus(1);
    EXPECT_EQ(tag.statusText, "Invalid display ID4");
    tag.setStatus(99);
    EXPECT_EQ(tag.statusText, "Unknow error for profile");
    // Going back to 0 empties both texts, so no earlier error stays behind.
    tag.setStatus(0);
    EXPECT_EQ(tag.statusText, "");
    EXPECT_EQ(tag.statusDetail, "");
}

TEST(CalibrationStatus, aDisplaysSystemProfileIsRead)
{
    using platform::FakeDisplayBackend;
    platform::setDisplayBackend(std::make_shared<FakeDisplayBackend>(std::vector<platform::DisplayHead>{
        FakeDisplayBackend::head(11, 0, 0, 1920, 1080, true), FakeDisplayBackend::head(12, 1920, 0, 1280, 1024)}));
    // The forced refresh makes the list take up the two fake displays before a profile is
    // installed for one of them.
    getDisplayList().refresh(true);
    ASSERT_EQ(SetSystemProfile(1, writeProfile("display.icc", fullRecord()).c_str(), false), 0);

    // Built from a display index instead of a path, the tag looks up that display's profile
    // itself. Indexes count from 0 and file names from 1, so display 1 reads display_2.icc.
    pQVLTag second(1);
    EXPECT_TRUE(second.loaded);
    EXPECT_EQ(second.displayID, 1);
    EXPECT_EQ(second.profilePath, colorDirectory() + "display_2.icc");
    std::string model;
    EXPECT_TRUE(second.lookup("monitorPlugin", model));
    EXPECT_EQ(model, "generic");

    pQVLTag first(0);
    EXPECT_FALSE(first.loaded) << "no profile installed: the default display profile, which is missing";
    EXPECT_EQ(first.status, 3);
    EXPECT_EQ(first.profilePath, defaultDisplayProfilePath());

    // The backend goes first and the refresh second, so that the list does not keep the fake
    // displays for later tests.
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
}
