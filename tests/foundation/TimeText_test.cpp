/*
 * Checks the text and number forms of time stamps and the conversions between them. Exact results
 * come from fixed input, a literal stamp or a std::tm built by localAt, while functions that read
 * the system clock are held to a pattern, a lower bound or a tolerance.
 */
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "foundation/TimeText.h"
#include "support/TempRoot.h"

using namespace orvane;

namespace {

// Shifts year and month to the offsets std::tm uses: October 2025 becomes tm_year 125, tm_mon 9.
// Nothing normalizes the result, so seconds of 60 or -1 reach the formatter unchanged.
std::tm localAt(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

TEST(TimeText, stampForms)
{
    EXPECT_TRUE(std::regex_match(utcTimeStamp(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
    EXPECT_TRUE(std::regex_match(utcTimeStampSystem(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)")));
    EXPECT_EQ(normalizeTimeStamp("2025-10-07T09:05:03Z"), "2025-10-07 09:05:03");
    EXPECT_EQ(normalizeTimeStamp("2025-10-07 09:05:03"), "2025-10-07 09:05:03");
    // Text that merely contains a T is returned as it came.
    EXPECT_EQ(normalizeTimeStamp("T1"), "T1");
    EXPECT_DOUBLE_EQ(dateTimeNumber(2025, 10, 7, 9, 5, 3), 20251007090503.0);
    EXPECT_GT(localTimeNumber(), 20000101000000.0);
}

TEST(TimeText, spaceTimeStampPadsEveryField)
{
    EXPECT_EQ(spaceTimeStamp(localAt(2025, 10, 7, 9, 5, 3)), "2025-10-07 09:05:03");
    EXPECT_EQ(spaceTimeStamp(localAt(1999, 12, 31, 23, 59, 60)), "1999-12-31 23:59:60");
    EXPECT_EQ(spaceTimeStamp(localAt(5, 1, 1, 0, 0, 0)), "0005-01-01 00:00:00");
    EXPECT_EQ(spaceTimeStamp(localAt(12345, 1, 2, 3, 4, 5)), "12345-01-02 03:04:05");
    EXPECT_EQ(spaceTimeStamp(localAt(2025, 1, 1, 0, 0, -1)), "2025-01-01 00:00:-1");
}

TEST(TimeText, secondsSinceReadsBothForms)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    const std::time_t past = now - 100;
    gmtime_r(&past, &utc);
    // The fields are UTC, so both forms must be read as UTC. The past counts as positive, and the
    // tolerance absorbs the clock moving on between calls.
    EXPECT_NEAR(secondsSinceTimeStamp(isoTimeStamp(utc)), 100, 2);
    EXPECT_NEAR(secondsSinceTimeStamp(spaceTimeStamp(utc)), 100, 2);
    const std::time_t future = now + 3600;
    gmtime_r(&future, &utc);
    EXPECT_NEAR(secondsSinceTimeStamp(isoTimeStamp(utc)), -3600, 2);
    (void)secondsSinceTimeStamp("garbage"); // unparsed fields read as zero; no crash
}

TEST(TimeText, utcToLocalFollowsTheTimeZone)
{
    {
        // POSIX zone strings count west of Greenwich as positive, so CET-1 is one hour ahead of
        // UTC. Summer time lasts until the last Sunday of October: 7 October adds two hours, 7
        // December only one.
        test::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        EXPECT_EQ(utcToLocalTimeString("2025-10-07T09:05:03Z"), "2025-10-07 11:05:03"); // summer time
        EXPECT_EQ(utcToLocalTimeString("2025-12-07 23:30:00"), "2025-12-08 00:30:00");
    }
    tzset(); // localtime_r keeps the zone it read last
}

TEST(TimeText, friendlyStamps)
{
    const std::tm now = localAt(2025, 10, 7, 12, 0, 0);
    struct Row { const char* stamp; const char* result; const char* date; const char* time; };
    // Against noon, 10 minutes ago becomes a count but 31 minutes ago keeps its clock time. A
    // trailing Z causes no zone shift here.
    const Row rows[] = {
        {"2025-10-07 11:50:00", "11:50:00", "Today", "10 min"},
        {"2025-10-07T11:59:15Z", "11:59:15", "Today", "45 sec"},
        {"2025-10-07 11:29:00", "11:29:00", "Today", "11:29:00"},
        {"2025-10-06 09:05:03", "Yesterday, 09:05", "Yesterday", "09:05"},
        {"2025-10-02 09:05:03", "Oct 02, 09:05", "Oct 02", "09:05"},
        {"2024-10-07 09:05:03", "2024-Oct 07, 09:05", "2024-Oct 07", "09:05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stamp);
        std::string date, time;
        EXPECT_EQ(friendlyTimeStampAt(row.stamp, now, &date, &time), row.result);
        EXPECT_EQ(date, row.date);
        EXPECT_EQ(time, row.time);
    }
    // Yesterday only within one month.
    EXPECT_EQ(friendlyTimeStampAt("2025-09-30 08:00:00", localAt(2025, 10, 1, 9, 0, 0)), "Sep 30, 08:00");
    // A stamp that does not parse still gives a text.
    std::string date, time;
    EXPECT_FALSE(friendlyTimeStampAt("", now, &date, &time).empty());
    EXPECT_FALSE(friendlyTimeStamp("2025-10-07 11:50:00").empty());
}
