#pragma once

#include <ctime>
#include <string>

namespace orvane {

/// Two stamp forms: the space form "YYYY-MM-DD HH:MM:SS" (local unless said
/// otherwise) and the ISO form "YYYY-MM-DDTHH:MM:SSZ" (always UTC). The readers
/// accept both; fields that do not parse read as zero.

/// Now in the ISO form, from the C runtime's clock.
std::string utcTimeStamp();
/// Now in the ISO form, from the system's UTC clock.
std::string utcTimeStampSystem();
/// Local time now as the number whose digits are YYYYMMDDhhmmss.
double localTimeNumber();
double dateTimeNumber(int year, int month, int day, int hour, int minute, int second);
/// An ISO stamp in the space form; any other text unchanged.
std::string normalizeTimeStamp(const std::string& stamp);
/// A UTC stamp (either form) as local time in the space form.
std::string utcToLocalTimeString(const std::string& stamp);
/// Seconds from the UTC `stamp` to now (negative for the future).
int secondsSinceTimeStamp(const std::string& stamp);
/// "hh:mm:ss" today, "Yesterday, hh:mm", "Mon dd, hh:mm" this year,
/// "YYYY-Mon dd, hh:mm" before; `datePart` and `timePart` get the two halves
/// (today's timePart counts minutes or seconds while the stamp is fresh).
/// `stamp` holds local time.
std::string friendlyTimeStamp(const std::string& stamp, std::string* datePart = nullptr, std::string* timePart = nullptr);
/// The same against a given local time `now`, for callers that fix the clock.
std::string friendlyTimeStampAt(const std::string& stamp, const std::tm& now, std::string* datePart = nullptr,
                                std::string* timePart = nullptr);

/// `time` in the space form.
std::string spaceTimeStamp(const std::tm& time);
/// `time` in the ISO form.
std::string isoTimeStamp(const std::tm& time);

} // namespace orvane
