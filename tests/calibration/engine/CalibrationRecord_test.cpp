/*
 * Pins the text form of calibrationRecord in both directions: which lines are written, in which
 * order, and how each kind of value reads back. The helpers check the return codes, so a test body
 * can go straight to comparing text or fields. The filled record and the golden text are a matched
 * pair, and a changed value in one needs the same change in the other. The booth source and the
 * engine clock are shared by the whole process, so a test that sets one has to put it back. The
 * last test carries the same text through a written profile to a second, separate reader.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "VirtualClock.h"
#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/DisplayProfileWriter.h"
#include "colour/CalibrationStatus.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

// Takes the record by plain reference because writing can change it: an empty record comes back
// with its version and dates stamped. The text is allocated by the writer and belongs to the
// caller, who releases it with std::free.
std::string written(calibrationRecord& r)
{
    char* text = nullptr;
    std::int32_t length = 0;
    EXPECT_EQ(writeCalibrationRecord(r, &text, &length), 0);
    // A null text becomes an empty string, so a failed write shows up as a failed comparison and
    // not as a crash.
    std::string out = text ? text : "";
    // The length counts the terminating zero: a text of 10 characters reports 11.
    EXPECT_EQ(length, std::int32_t(out.size() + 1));
    std::free(text);
    return out;
}

calibrationRecord read(const std::string& text)
{
    calibrationRecord r;
    // With 0 as the second argument the whole text is still read, as the value checks in the tests
    // show.
    EXPECT_EQ(readCalibrationRecord(text.c_str(), 0, r), 0);
    return r;
}

// Most fields get a value of their own, so that two swapped lines would show in the golden text.
// Fields left out, such as whiteAdjustR and DDC_contrast, stay 0 and prove that zeros are written
// too. The fractions fit in six decimals, which lets them survive the trip through text unchanged.
calibrationRecord fixedRecord()
{
    // The braces zero the whole record, including the tails of the character arrays behind each
    // strcpy. The byte comparison in the round trip depends on that.
    calibrationRecord r{};
    r.version = 1;
    // The date is packed as year, month, day, hour, minute, second: 13:05:59 on 2024-03-09 gives
    // 20240309130559. The UTC text below says 12:05:59, one hour earlier, so mixing up local time
    // and UTC would be noticed. Being already set, both are kept by the writer.
    r.dateTime = 20240309130559.0;
    std::strcpy(r.dateTimeUTC, "2024-03-09T12:05:59Z");
    std::strcpy(r.displayName, "Studio Left");
    std::strcpy(r.displaySerialNumber, "SN123");
    std::strcpy(r.monitorPlugin, "Generic LCD");
    r.whiteGammaCode = 3;
    r.whiteGammaValue = 2.2f;
    r.whiteColTempCode = 6;
    r.whiteDoMaxLuminance = true;
    r.whiteTargetx = 0.3127f;
    r.whiteTargety = 0.329f;
    r.whiteTargetY = 120;
    r.chromaticityCorrectionX = 0.5f; // never in the text
    r.whiteOriginR = 100;
    r.whiteOriginG = 98.5f;
    r.whiteOriginB = 97.25f;
    // The end points are the origins divided by 100: 98.5 gives 0.985 and 97.25 gives 0.9725.
    r.lutEndPointR = 1;
    r.lutEndPointG = 0.985f;
    r.lutEndPointB = 0.9725f;
    r.whiteBeforeCalibX = 95.5f;
    r.whiteBeforeCalibY = 101;
    r.whiteBeforeCalibZ = 110.25f;
    r.whiteAfterCalibX = 114.0f;
    r.whiteAfterCalibY = 120;
    r.whiteAfterCalibZ = 130.75f;
    r.blackDoRelative = true;
    // Agrees with the luminances of the record: a white of 120 over a black of 0.24 is 500.
    r.blackContrastRatio = 500;
    r.blackTargetY = 0.24f;
    r.blackBeforeCalibY = 0.3f;
    r.blackAfterCalibY = 0.25f;
    r.DDC_brightness = 35;
    r.DDC_redGain = 100;
    r.DDC_greenGain = 97;
    r.DDC_blueGain = 92;
    r.DDC_hasSpecialFeatures = 1;
    r.lastMeasuredWhiteX = 0.3128f;
    r.lastMeasuredWhiteY = 0.3291f;
    // With a validation date present, the date and the two differences are written as the last
    // lines. A record without a validation gets neither the date line nor the averageDeltaE line.
    std::strcpy(r.lastValidationDateTimeUTC, "2024-03-10T08:00:00Z");
    r.averageDeltaE = 0.5f;
    r.maximumDeltaE = 1.25f;
    return r;
}

// The exact text for fixedRecord while no booth source is set. Floating-point values carry six
// decimals, flags are 1 or 0, and the line order is part of the format. The final line feed
// matters as well, because the reader ignores a last line that lacks one.
const char* kGolden = "version = 1\n"
                      "dateTime = 20240309130559.000000\n"
                      "dateTimeUTC = 2024-03-09T12:05:59Z\n"
                      "displayName = Studio Left\n"
                      "displaySerialNumber = SN123\n"
                      "monitorPlugin = Generic LCD\n"
                      "whiteGammaCode = 3\n"
                      "whiteGammaValue = 2.200000\n"
                      "whiteColTempCode = 6\n"
                      "whiteDoMaxLuminance = 1\n"
                      "whiteTargetx = 0.312700\n"
                      "whiteTargety = 0.329000\n"
                      "whiteTargetY = 120.000000\n"
                      "whiteOriginR = 100.000000\n"
                      "whiteOriginG = 98.500000\n"
                      "whiteOriginB = 97.250000\n"
                      "lutEndPointR = 1.000000\n"
                      "lutEndPointG = 0.985000\n"
                      "lutEndPointB = 0.972500\n"
                      "whiteAdjustR = 0.000000\n"
                      "whiteAdjustG = 0.000000\n"
                      "whiteAdjustB = 0.000000\n"
                      "whiteBeforeCalibX = 95.500000\n"
                      "whiteBeforeCalibY = 101.000000\n"
                      "whiteBeforeCalibZ = 110.250000\n"
                      "whiteAfterCalibX = 114.000000\n"
                      "whiteAfterCalibY = 120.000000\n"
                      "whiteAfterCalibZ = 130.750000\n"
                      "blackDoRelative = 1\n"
                      "blackUseContrast = 0\n"
                      "blackContrastRatio = 500.000000\n"
                      "blackDoMinLuminance = 0\n"
                      "blackTargetx = 0.000000\n"
                      "blackTargety = 0.000000\n"
                      "blackTargetY = 0.240000\n"
                      "blackBeforeCalibX = 0.000000\n"
                      "blackBeforeCalibY = 0.300000\n"
                      "blackBeforeCalibZ = 0.000000\n"
                      "blackAfterCalibX = 0.000000\n"
                      "blackAfterCalibY = 0.250000\n"
                      "blackAfterCalibZ = 0.000000\n"
                      "DDC_brightness = 35\n"
                      "DDC_contrast = 0\n"
                      "DDC_redGain = 100\n"
                      "DDC_greenGain = 97\n"
                      "DDC_blueGain = 92\n"
                      "DDC_hasSpecialFeatures = 1\n"
                      "DDC_useSpecialFeatures = 0\n"
                      "lastMeasuredWhiteX = 0.312800\n"
                      "lastMeasuredWhiteY = 0.329100\n"
                      "lastValidationDateTimeUTC = 2024-03-10T08:00:00Z\n"
                      "averageDeltaE = 0.500000\n"
                      "maximumDeltaE = 1.250000\n";

// Clears the booth source after each test, also after a failed one. A source left installed would
// add booth or lamp lines to the next test's text and break the comparison with kGolden.
class CalibrationRecordText : public ::testing::Test {
protected:
    void TearDown() override { setBoothTargetSource(nullptr); }
};

TEST_F(CalibrationRecordText, writesTheFixedLayout)
{
    calibrationRecord r = fixedRecord();
    EXPECT_EQ(written(r), kGolden);
}

// The booth line needs both a name and the flag, while the lamp line needs only a lamp text. In
// the third case the name is given without the flag and nothing is written; in the fourth the lamp
// appears although there is no booth.
TEST_F(CalibrationRecordText, boothLinesFollowTheBoothSource)
{
    struct Case {
        const char* why;
        BoothTarget booth;
        bool boothLine, lampLine;
    };
    const Case cases[] = {
        {"no booth", {}, false, false},
        {"booth and flag", {"JustNormlicht", "D50 lamp", true}, true, true},
        {"booth without the flag", {"JustNormlicht", "", false}, false, false},
        {"a lamp alone", {"", "D50 lamp", false}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The source captures its own copy of the booth. It stays installed until TearDown, which
        // runs after the local cases array has gone.
        setBoothTargetSource([booth = c.booth] { return booth; });
        calibrationRecord r = fixedRecord();
        // Put into the record to show that the writer takes the booth from the source: this text
        // must not appear, even when the source gives no booth at all.
        std::strcpy(r.whiteTargetBooth, "stale");
        const std::string text = written(r);
        EXPECT_EQ(text.find("whiteTargetBooth = JustNormlicht\n") != std::string::npos, c.boothLine);
        EXPECT_EQ(text.find("whiteTargetLamp = D50 lamp\n") != std::string::npos, c.lampLine);
        EXPECT_EQ(text.find("stale"), std::string::npos);
        // Booth lines come right after the gamma.
        if (c.boothLine) {
            EXPECT_LT(text.find("whiteGammaValue"), text.find("whiteTargetBooth"));
            EXPECT_LT(text.find("whiteTargetBooth"), text.find("whiteColTempCode"));
        }
    }
}

TEST_F(CalibrationRecordText, freshStampsOnceThenKept)
{
    // The dateTime field is in local time. With the zone fixed to UTC, both stamps show the same
    // 16:00:00 on every machine.
    test::ScopedEnv tz("TZ", "UTC");
    // Makes the C library take up the TZ value just set, before the writer converts a time.
    tzset();
    // 2024-03-09 16:00:00 UTC.
    setEngineClock(std::make_shared<test::VirtualClock>(std::time_t(1710000000)));
    // An all-zero record is what the writer treats as new: it fills in version, dateTime and
    // dateTimeUTC in the record itself as well as in the text.
    calibrationRecord r{};
    const std::string first = written(r);
    // Dropped before the second write, so that write no longer sees the virtual time. Equal text
    // then proves that the stamps came from the record.
    setEngineClock(nullptr);
    EXPECT_EQ(r.version, 1u);
    EXPECT_EQ(r.dateTime, 20240309160000.0);
    EXPECT_STREQ(r.dateTimeUTC, "2024-03-09T16:00:00Z");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the three stamped lines.
    EXPECT_EQ(first.rfind("version = 1\ndateTime = 20240309160000.000000\ndateTimeUTC = 2024-03-09T16:00:00Z\n", 0), 0u);
    // A second write keeps them, whatever the clock says now.
    EXPECT_EQ(written(r), first);
    // No validation: no validation lines, whatever the differences hold.
    r.averageDeltaE = 3;
    EXPECT_EQ(first.find("averageDeltaE"), std::string::npos);
    EXPECT_EQ(first.find("lastValidationDateTimeUTC"), std::string::npos);
    tzset();
}

TEST_F(CalibrationRecordText, readsWithItsDefaults)
{
    // An empty text is accepted, and absent lines take their defaults: whiteDoMaxLuminance is
    // true, the three white origins are 100 and the other fields checked here are zero or empty.
    const calibrationRecord empty = read("");
    EXPECT_TRUE(empty.whiteDoMaxLuminance);
    EXPECT_EQ(empty.whiteOriginR, 100);
    EXPECT_EQ(empty.whiteOriginG, 100);
    EXPECT_EQ(empty.whiteOriginB, 100);
    EXPECT_EQ(empty.version, 0u);
    EXPECT_FALSE(empty.blackDoRelative);
    EXPECT_STREQ(empty.displayName, "");

    calibrationRecord nothing;
    // Filled with a pattern so that a field cleared by the reader can be told from one it never
    // touched.
    std::memset(&nothing, 0x5A, sizeof nothing);
    // A null text is an error, unlike an empty one, and the record is still cleared. It ends up
    // plain zero and not with the defaults, which is why whiteOriginR is 0 here and 100 above.
    EXPECT_EQ(readCalibrationRecord(nullptr, 0, nothing), 7004);
    EXPECT_EQ(nothing.whiteOriginR, 0);
    EXPECT_EQ(nothing.DDC_brightness, 0);

    const calibrationRecord values = read("DDC_brightness = 35.9\nwhiteAdjustG = -1.000000\nwhiteAdjustR = -0.5\n"
                                          "blackDoRelative = true\nwhiteDoMaxLuminance = 0\nversion = 2\n"
                                          "DDC_contrast = 1e999\nDDC_redGain = 1e99\nwhiteTargetY = nan\n"
                                          "whiteOriginR = 2e43\nwhiteTargetx = 0.3");
    // The fraction is cut off and not rounded: 35.9 gives 35.
    EXPECT_EQ(values.DDC_brightness, 35);
    // A value of exactly -1 reads as 0, though other negative numbers are kept, as the -0.5 on the
    // next line shows.
    EXPECT_EQ(values.whiteAdjustG, 0);
    EXPECT_EQ(values.whiteAdjustR, -0.5f);
    // Flags are read as numbers, so the word "true" does not switch one on.
    EXPECT_FALSE(values.blackDoRelative);
    EXPECT_FALSE(values.whiteDoMaxLuminance);
    EXPECT_EQ(values.version, 2u);
    EXPECT_EQ(values.DDC_contrast, 0) << "a number beyond any double reads 0";
    // 1e99 still fits a double, so it gets as far as the integer conversion and stops at the
    // largest 32-bit value. 1e999 fits no double and becomes 0 before that step.
    EXPECT_EQ(values.DDC_redGain, 2147483647) << "integers saturate";
    EXPECT_EQ(values.whiteTargetY, 0) << "NaN reads 0";
    // The line is present, so the default of 100 does not apply: 2e43 is a valid double but lies
    // above the float limit of about 3.4e38.
    EXPECT_EQ(values.whiteOriginR, 0) << "a number beyond any float reads 0";
    EXPECT_EQ(values.whiteTargetx, 0) << "a last line without its line feed is absent";
}

TEST_F(CalibrationRecordText, lineEndsAndLongNames)
{
    calibrationRecord r = fixedRecord();
    std::string text = written(r);
    std::string crlf;
    for (char c : text) {
        // Turns each line feed into a carriage return and line feed, the line end used on Windows.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const calibrationRecord lf = read(text), withCr = read(crlf);
    // Compares the bytes of the whole record, so a carriage return left at the end of any text
    // field would be found, as would bytes the reader failed to clear behind a string.
    EXPECT_EQ(std::memcmp(&lf, &withCr, sizeof lf), 0);
    EXPECT_STREQ(withCr.displayName, "Studio Left");

    const std::string name200(200, 'n');
    std::strcpy(r.displayName, name200.c_str());
    EXPECT_STREQ(read(written(r)).displayName, name200.c_str());
    // A name of 300 characters is cut to 255, which leaves room for the terminating zero. The 200
    // characters above pass unchanged.
    const calibrationRecord cut = read("displayName = " + std::string(300, 'm') + "\n");
    EXPECT_EQ(std::string(cut.displayName), std::string(255, 'm'));
}

// The format has no quoting, so a line break inside a name would start a line of its own and be
// read as another field. The writer turns the breaks into spaces, and the reader must accept a key
// only at the start of a line.
TEST_F(CalibrationRecordText, aNameCannotSetAnotherField)
{
    calibrationRecord r = fixedRecord();
    std::strcpy(r.displayName, "Evil\nDDC_useSpecialFeatures = 1\rmonitorPlugin = x");
    // There is no line break to replace here, so this one tests the reader alone: a key in the
    // middle of a line must not count.
    std::strcpy(r.displaySerialNumber, "x DDC_contrast = 77");
    // The booth texts come from the source and not from the record, so they need the same
    // treatment as the names.
    setBoothTargetSource([] { return BoothTarget{"Booth\nDDC_redGain = 5", "Lamp\r\nversion = 9", true}; });
    const std::string text = written(r);
    const calibrationRecord back = read(text);
    EXPECT_EQ(back.DDC_useSpecialFeatures, 0);
    EXPECT_EQ(back.DDC_contrast, 0);
    // Still the record's own 100, and not the 5 inside the booth name.
    EXPECT_EQ(back.DDC_redGain, 100);
    EXPECT_EQ(back.version, 1u);
    EXPECT_STREQ(back.monitorPlugin, "Generic LCD");
    // Each break became one space and the rest of the name is kept, including the part that looks
    // like a setting.
    EXPECT_STREQ(back.displayName, "Evil DDC_useSpecialFeatures = 1 monitorPlugin = x");
    EXPECT_STREQ(back.whiteTargetBooth, "Booth DDC_redGain = 5");
}

TEST_F(CalibrationRecordText, roundTripAndTheStatusReader)
{
    calibrationRecord r = fixedRecord();
    const std::string text = written(r);
    const calibrationRecord back = read(text);
    calibrationRecord expected = r;
    // The correction has no line in the text and so reads back as 0. It is the one difference
    // allowed in the byte comparison.
    expected.chromaticityCorrectionX = 0;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);

    // The colour area's reader of a profile's calibration status takes the same text.
    profileSpec spec;
    std::int16_t error = 0;
    // The constructor reports failure through the error argument, so it has to be checked before
    // the writer is used.
    displayProfileWriter writer(spec, &error);
    ASSERT_EQ(error, 0);
    // The length passed on includes the terminating zero, in the same way as the length the record
    // writer returns.
    ASSERT_EQ(writer.setCalibrationText(text.c_str(), std::int32_t(text.size() + 1)), 0);
    const std::string path = (test::freshDir("record") / "record.icc").string();
    ASSERT_EQ(writer.write(path, 0x4F562020, "notice", true, nullptr, false), 0);
    pQVLTag tag(path);
    // The tag is read back from the written file, so parsing makes sense only when that load has
    // succeeded.
    ASSERT_TRUE(tag.loaded);
    pQVLRecord status{};
    ASSERT_EQ(tag.parse(status), 0);
    EXPECT_EQ(status.version, 1);
    // The status reader takes its numbers in single precision.
    EXPECT_EQ(status.dateTime, double(float(r.dateTime)));
    EXPECT_STREQ(status.dateTimeUTC, r.dateTimeUTC);
    EXPECT_STREQ(status.displayName, r.displayName);
    EXPECT_STREQ(status.monitorPlugin, r.monitorPlugin);
    EXPECT_EQ(status.whiteGammaValue, r.whiteGammaValue);
    EXPECT_EQ(status.whiteOriginG, r.whiteOriginG);
    EXPECT_EQ(status.whiteAfterCalibZ, r.whiteAfterCalibZ);
    EXPECT_EQ(status.blackDoRelative, r.blackDoRelative);
    EXPECT_EQ(status.DDC_blueGain, r.DDC_blueGain);
    EXPECT_EQ(status.lastMeasuredWhiteY, r.lastMeasuredWhiteY);
    EXPECT_STREQ(status.lastValidationDateTimeUTC, r.lastValidationDateTimeUTC);
    EXPECT_EQ(status.maximumDeltaE, r.maximumDeltaE);
}

} // namespace
} // namespace orvane
