/*
 * Converts between time stamps as text, broken-down times and seconds since the epoch. readStamp
 * parses the 'T' form or the space form into fields, utcSeconds reads those fields as UTC, and
 * spaceTimeStamp and isoTimeStamp write a std::tm back as text. The friendly forms compare a
 * stamp's fields with the current time directly, without a zone change, so both must be in the
 * same zone.
 */
#include "foundation/TimeText.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <time.h>

namespace orvane {

namespace {

struct StampFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Fields that do not parse stay zero.
StampFields readStamp(const std::string& stamp)
{
    StampFields f;
    // sscanf stops at the first mismatch and keeps what it has read: "2024-03-05" fills the date
    // and leaves the time at 00:00:00.
    const char* format = stamp.find('T') != std::string::npos ? "%4d-%2d-%2dT%2d:%2d:%2dZ" : "%4d-%2d-%2d %2d:%2d:%2d";
    (void)std::sscanf(stamp.c_str(), format, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    return f;
}

std::time_t utcSeconds(const StampFields& f)
{
    std::tm t{};
    t.tm_year = f.year - 1900;
    t.tm_mon = f.month - 1;
    t.tm_mday = f.day;
    t.tm_hour = f.hour;
    t.tm_min = f.minute;
    t.tm_sec = f.second;
    // timegm ignores the local zone, where mktime would apply it. It also normalises fields out of
    // range, so day 0 becomes the last day of the month before.
    return timegm(&t);
}

std::string format(const char* pattern, int a, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0)
{
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d, e, f);
    // snprintf returns the length it wanted, which may exceed the buffer; the cap at 95 keeps the
    // copy inside it, and an error gives an empty string.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1))) : std::string();
}

std::string utcStampOf(std::time_t seconds)
{
    std::tm t{};
    gmtime_r(&seconds, &t);
    return isoTimeStamp(t);
}

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string from(const std::string& text, std::size_t position)
{
    // substr throws when the position is past the end; this gives an empty string instead.
    return position < text.size() ? text.substr(position) : std::string();
}

} // namespace

std::string spaceTimeStamp(const std::tm& t)
{
    // Every log line takes a stamp: the usual one is written digit by digit.
    const int fields[] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    bool plain = fields[0] >= 0 && fields[0] <= 9999;
    // The digit writer has four places for the year and two for each other field, so a negative or
    // wider value must go to format() below.
    for (int i = 1; i < 6; ++i) plain = plain && fields[i] >= 0 && fields[i] <= 99;
    if (plain) {
        char text[] = "0000-00-00 00:00:00";
        for (int k = 3, year = fields[0]; k >= 0; --k, year /= 10) text[k] = char('0' + year % 10);
        for (int i = 1; i < 6; ++i) {
            // Field i starts at 2 + 3 * i: the month (1) at 5, the second (5) at 17. A month of 7
            // is written as '0', '7'.
            text[2 + 3 * i] = char('0' + fields[i] / 10);
            text[3 + 3 * i] = char('0' + fields[i] % 10);
        }
        return std::string(text, sizeof text - 1);
    }
    return format("%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::string isoTimeStamp(const std::tm& t)
{
    return format("%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::string utcTimeStamp() { return utcStampOf(std::time(nullptr)); }

std::string utcTimeStampSystem()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return utcStampOf(now.tv_sec);
}

double dateTimeNumber(int year, int month, int day, int hour, int minute, int second)
{
    // Packs the fields as decimal digits, so later times compare greater: 2024-03-05 14:07:09
    // becomes 20240305140709. Four-digit years stay below 2^53, where a double holds whole numbers
    // exactly.
    return ((((double(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

double localTimeNumber()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return dateTimeNumber(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

std::string normalizeTimeStamp(const std::string& stamp)
{
    // The length test keeps substr(11) from throwing. "2024-03-05T14:07:09Z" becomes "2024-03-05
    // 14:07:09", without the zone letter.
    if (stamp.find('T') == std::string::npos || stamp.size() < 11) return stamp;
    return stamp.substr(0, 10) + " " + stamp.substr(11, 8);
}

std::string utcToLocalTimeString(const std::string& stamp)
{
    const std::time_t seconds = utcSeconds(readStamp(normalizeTimeStamp(stamp)));
    std::tm local{};
    localtime_r(&seconds, &local);
    return spaceTimeStamp(local);
}

int secondsSinceTimeStamp(const std::string& stamp)
{
    const long long difference = static_cast<long long>(std::time(nullptr)) - utcSeconds(readStamp(stamp));
    // Clamped because the cast to int could not hold it: more than about 68 years does not fit. A
    // stamp in the future gives a negative result.
    if (difference > INT_MAX) return INT_MAX;
    if (difference < INT_MIN) return INT_MIN;
    return static_cast<int>(difference);
}

std::string friendlyTimeStampAt(const std::string& stamp, const std::tm& now, std::string* datePart, std::string* timePart)
{
    const StampFields f = readStamp(stamp);
    const int nowYear = now.tm_year + 1900, nowMonth = now.tm_mon + 1;
    std::string prefix = format("%04d-", f.year);
    // A month that did not parse is 0 and gets an empty name, which also keeps the index inside
    // the table.
    const std::string month = f.month >= 1 && f.month <= 12 ? kMonthNames[f.month - 1] : "";
    if (f.year == nowYear) {
        prefix.clear();
        if (f.month == nowMonth && f.day == now.tm_mday) {
            const std::string result = format("%02d:%02d:%02d", f.hour, f.minute, f.second);
            if (datePart) *datePart = "Today";
            if (timePart) {
                // Both times are on the same day, so seconds since midnight are enough. At
                // 14:10:00 a stamp of 14:07:09 is 51000 - 50829 = 171 seconds old and shows as "2
                // min"; from 1800 seconds on, the clock time is shown.
                const long long age = (now.tm_hour * 60LL + now.tm_min) * 60 + now.tm_sec -
                                      (f.hour * 3600LL + f.minute * 60LL + f.second);
                if (age >= 1800)
                    *timePart = result;
                else if (age >= 60)
                    *timePart = std::to_string(age / 60) + " min";
                else
                    *timePart = std::to_string(age) + " sec";
            }
            return result;
        }
        // Only within one month: the 1st never shows the last day before as yesterday.
        if (f.month == nowMonth && now.tm_mday == f.day + 1) {
            const std::string result = format("Yesterday, %02d:%02d", f.hour, f.minute);
            if (datePart) *datePart = "Yesterday";
            // "Yesterday, " has 11 characters, so the clock time starts there.
            if (timePart) *timePart = from(result, 11);
            return result;
        }
    }
    const std::string result = prefix + month + format(" %02d, %02d:%02d", f.day, f.hour, f.minute);
    // The 3 covers the space and two-digit day, and the 5 below also skips the comma and space:
    // "2023-Mar 05, 14:07" splits into "2023-Mar 05" and "14:07".
    if (datePart) *datePart = result.substr(0, prefix.size() + month.size() + 3);
    if (timePart) *timePart = from(result, prefix.size() + month.size() + 5);
    return result;
}

std::string friendlyTimeStamp(const std::string& stamp, std::string* datePart, std::string* timePart)
{
    const std::time_t seconds = std::time(nullptr);
    std::tm now{};
    // The current time is local here, so the stamp must be local too, as utcToLocalTimeString
    // returns it.
    localtime_r(&seconds, &now);
    return friendlyTimeStampAt(stamp, now, datePart, timePart);
}

} // namespace orvane
