/*
 * Checks how session logs get their headers and are rotated by month, and what create() sets up at
 * program start. The log tests write a real file, set its modification time with touch() and pass
 * the current day to writeSessionLogHeaderAt, so month and year changes are tested without waiting
 * for the clock. The create tests watch the viewer side through a fake that logs its calls.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "shell/StartupExport.h"

namespace orvane {
namespace {

std::tm localDate(int year, int month, int day, int hour = 9, int minute = 4, int second = 7)
{
    std::tm t{};
    // A tm counts years from 1900 and months from 0, so 5 March 2026 is stored as 126, 2, 5.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies; with 0 a summer
    // time would come out an hour off.
    t.tm_isdst = -1;
    return t;
}

// Gives the file a last-modification time on that local date.
void touch(const std::string& path, std::tm when)
{
    // mktime reads the fields as local time and normalises the struct it is given, which is why
    // the parameter is a copy.
    const std::time_t stamp = std::mktime(&when);
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    // A failed ASSERT leaves just this helper; the calling test is marked as failed but goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class SessionLog : public test::ViewerTest {};

TEST(MonthNames, areThreeLettersAndUknOutsideTheYear)
{
    EXPECT_EQ(monthAbbreviation(1), "jan");
    EXPECT_EQ(monthAbbreviation(5), "may");
    EXPECT_EQ(monthAbbreviation(12), "dec");
    // Months count from 1 here, unlike tm_mon, so 0 lies outside the year and is not January.
    EXPECT_EQ(monthAbbreviation(0), "ukn");
    EXPECT_EQ(monthAbbreviation(13), "ukn");
}

TEST(SessionLogHeader, hasTheDayWithoutALeadingZeroAndTwoDigitTimeFields)
{
    const std::string rule(59, '-');
    // The day 5 stays one digit while hour 9, minute 4 and second 7 are padded to 09:04:07.
    EXPECT_EQ(sessionLogHeader(localDate(2026, 3, 5, 9, 4, 7)), "\n\n" + rule + "\n\n mar 5, 09:04:07Z\n\n" + rule + "\n");
}

TEST_F(SessionLog, aNewFileGetsTheHeaderAndAFileOfTodayNone)
{
    const std::string path = getLogFolder() + "QA.log";
    // Writing the file stamps it with the real clock, so the day passed in must be the real one
    // too; with a fixed date the second call would see a file of another day.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    writeSessionLogHeaderAt("QA.log", today);
    const std::string first = test::readFile(path);
    EXPECT_NE(first.find(sessionLogHeader(today)), std::string::npos) << first;
    writeSessionLogHeaderAt("QA.log", today);
    EXPECT_EQ(test::readFile(path), first);
}

TEST_F(SessionLog, aFileOfAnEarlierMonthMovesAsideUnderItsYearAndMonth)
{
    const std::string folder = getLogFolder();
    struct Row {
        const char* why;
        std::tm written, now;
        const char* rotated;   // nullptr: stays in place
    };
    const Row rows[] = {
        {"28 Feb, run on 5 Mar", localDate(2026, 2, 28), localDate(2026, 3, 5), "QA-2026-feb.log"},
        {"January of last year, run in March", localDate(2025, 1, 20), localDate(2026, 3, 5), "QA-2025-jan.log"},
        {"December, run in January: the year counts", localDate(2025, 12, 30), localDate(2026, 1, 2), "QA-2025-dec.log"},
        {"earlier this month: a header, no move", localDate(2026, 3, 1), localDate(2026, 3, 5), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Clears the rotated files of the row before, which could otherwise satisfy or spoil the
        // checks of this one.
        std::filesystem::remove_all(folder);
        test::writeFile(folder + "QA.log", "old lines\n");
        // Has to follow the write, which sets the modification time to now.
        touch(folder + "QA.log", row.written);
        writeSessionLogHeaderAt("QA.log", row.now);
        const std::string current = test::readFile(folder + "QA.log");
        EXPECT_NE(current.find(sessionLogHeader(row.now)), std::string::npos);
        if (row.rotated) {
            // The new name comes from the day the file was last written, not from the current day:
            // written 30 Dec 2025 and run on 2 Jan 2026 gives QA-2025-dec.log.
            EXPECT_EQ(test::readFile(folder + row.rotated), "old lines\n");
            EXPECT_EQ(current.find("old lines"), std::string::npos);
        } else {
            // rfind with position 0 matches at the start only, so this shows that the old lines
            // come first and the header was appended after them.
            EXPECT_EQ(current.rfind("old lines\n", 0), 0u);
        }
    }
}

TEST_F(SessionLog, aRotationNeverOverwritesAnOlderFileOfThatName)
{
    const std::string folder = getLogFolder();
    test::writeFile(folder + "QA-2026-feb.log", "kept\n");
    test::writeFile(folder + "QA.log", "february\n");
    touch(folder + "QA.log", localDate(2026, 2, 28));
    writeSessionLogHeaderAt("QA.log", localDate(2026, 3, 5));
    // The February lines are added to the end of the file that already has the name, so both texts
    // survive in order.
    EXPECT_EQ(test::readFile(folder + "QA-2026-feb.log"), "kept\nfebruary\n");
}

TEST_F(SessionLog, createActsOnlyWithoutACurrentInstance)
{
    test::FakeViewerSide side;
    setCurrentViewerInstance(makeSharedViewerInstance("Viewer"));
    EXPECT_TRUE(create("/app"));
    EXPECT_TRUE(side.log.empty());
    EXPECT_EQ(closeViewerInstanceByName("Splash"), nullptr);
}

TEST_F(SessionLog, createMakesTheSplashInstanceAndTheCalibratorAndHeadsThePersistentLogs)
{
    test::FakeViewerSide side;
    side.calibratorCreates = false;
    EXPECT_TRUE(create("/app"));
    // create() still returns true when the calibrator cannot be made; the absent log file is the
    // visible difference.
    EXPECT_FALSE(std::filesystem::exists(getLogFolder() + "QA.log")) << "no calibrator, no headers";
    EXPECT_EQ(appResourcesFolder(), "/app/Resources");
    side.calibratorCreates = true;
    // create() does nothing while there is a current instance, so the one from the first call has
    // to go before the second can do its work.
    removeViewerInstanceByName("Splash");
    EXPECT_TRUE(create("/app"));
    EXPECT_NE(closeViewerInstanceByName("Splash"), nullptr);
    EXPECT_EQ(getWebServiceViewerInstance(), nullptr);
    for (const char* name : {"Tarnello.log", "QA.log", "BenQ.log", "Debug.log"})
        EXPECT_TRUE(std::filesystem::exists(getLogFolder() + name)) << name;
    EXPECT_TRUE(isLogFileDisabled("viewer.log"));
    EXPECT_TRUE(viewerModeSwitches().updateProfileRecord);
}

TEST(ProductCache, isMadeUnderTheProgramData)
{
    const std::string folder = getProductCacheFolder();
    // The expected ending is 13 characters long, closing slash included. A folder name shorter
    // than that would make substr throw and so fail the test as well.
    EXPECT_EQ(folder.substr(folder.size() - 13), "Orvane/Cache/");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

} // namespace
} // namespace orvane
