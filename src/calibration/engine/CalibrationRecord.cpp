#include "calibration/engine/CalibrationRecord.h"

#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "colour/UUTextParser.h"
#include "foundation/TimeText.h"
#include "plugins/framework/EngineClock.h"

namespace orvane {

namespace {

constexpr int kNoMemory = 7003;
constexpr int kNullText = 7004;
constexpr std::size_t kValueLimit = 255;

struct BoothSlot {
    std::mutex lock;
    std::function<BoothTarget()> source;
    bool flag = false;
};
BoothSlot& boothSlot()
{
    static BoothSlot* slot = new BoothSlot;
    return *slot;
}
BoothTarget currentBooth()
{
    std::function<BoothTarget()> source;
    BoothTarget none;
    {
        std::lock_guard hold(boothSlot().lock);
        source = boothSlot().source;
        none.boothTargetFlag = boothSlot().flag;
    }
    if (!source) return none;
    BoothTarget target = source();
    target.boothTargetFlag = target.boothTargetFlag || none.boothTargetFlag;
    return target;
}

// A text value may not break its line: a line break in a display or booth
// name would start a line of its own and could set another field.
std::string oneLine(const char* text, std::size_t capacity)
{
    std::string value(text, strnlen(text, capacity));
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    return value;
}

void copyField(char* field, std::size_t capacity, const std::string& text)
{
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// strtod's reading of a number in the "C" form; what is no finite number reads 0.
double realValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\v' || text[i] == '\f')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// A float field: a number beyond a float's range would become infinite, so it reads 0 too.
float floatValue(std::string_view text)
{
    const double v = realValue(text);
    return std::fabs(v) <= double(std::numeric_limits<float>::max()) ? float(v) : 0.0f;
}

std::int32_t integerValue(std::string_view text)
{
    const double v = std::trunc(realValue(text));
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return std::int32_t(-2147483647 - 1);
    return std::int32_t(v);
}

// strtol in base 10, only asked whether it is zero.
bool flagValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (text[i] != '0') return true;
    return false;
}

enum class Kind { integer, unsignedInteger, real, realDouble, flag, text };

struct Field {
    const char* key;
    Kind kind;
    std::size_t offset;
    std::size_t capacity; ///< text fields
    float fallback;       ///< when the key is missing
};

#define ORVANE_FIELD(name, kind) {#name, Kind::kind, offsetof(calibrationRecord, name), 0, 0}
#define ORVANE_TEXT(name) {#name, Kind::text, offsetof(calibrationRecord, name), sizeof(calibrationRecord::name), 0}

// Every field of the text, in the order the writer puts them.
const Field kFields[] = {
    ORVANE_FIELD(version, unsignedInteger),
    ORVANE_FIELD(dateTime, realDouble),
    ORVANE_TEXT(dateTimeUTC),
    ORVANE_TEXT(displayName),
    ORVANE_TEXT(displaySerialNumber),
    ORVANE_TEXT(monitorPlugin),
    ORVANE_FIELD(whiteGammaCode, integer),
    ORVANE_FIELD(whiteGammaValue, real),
    ORVANE_TEXT(whiteTargetBooth),
    ORVANE_TEXT(whiteTargetLamp),
    ORVANE_FIELD(whiteColTempCode, integer),
    {"whiteDoMaxLuminance", Kind::flag, offsetof(calibrationRecord, whiteDoMaxLuminance), 0, 1},
    ORVANE_FIELD(whiteTargetx, real),
    ORVANE_FIELD(whiteTargety, real),
    ORVANE_FIELD(whiteTargetY, real),
    {"whiteOriginR", Kind::real, offsetof(calibrationRecord, whiteOriginR), 0, 100},
    {"whiteOriginG", Kind::real, offsetof(calibrationRecord, whiteOriginG), 0, 100},
    {"whiteOriginB", Kind::real, offsetof(calibrationRecord, whiteOriginB), 0, 100},
    ORVANE_FIELD(lutEndPointR, real),
    ORVANE_FIELD(lutEndPointG, real),
    ORVANE_FIELD(lutEndPointB, real),
    ORVANE_FIELD(whiteAdjustR, real),
    ORVANE_FIELD(whiteAdjustG, real),
    ORVANE_FIELD(whiteAdjustB, real),
    ORVANE_FIELD(whiteBeforeCalibX, real),
    ORVANE_FIELD(whiteBeforeCalibY, real),
    ORVANE_FIELD(whiteBeforeCalibZ, real),
    ORVANE_FIELD(whiteAfterCalibX, real),
    ORVANE_FIELD(whiteAfterCalibY, real),
    ORVANE_FIELD(whiteAfterCalibZ, real),
    ORVANE_FIELD(blackDoRelative, flag),
    ORVANE_FIELD(blackUseContrast, flag),
    ORVANE_FIELD(blackContrastRatio, real),
    ORVANE_FIELD(blackDoMinLuminance, flag),
    ORVANE_FIELD(blackTargetx, real),
    ORVANE_FIELD(blackTargety, real),
    ORVANE_FIELD(blackTargetY, real),
    ORVANE_FIELD(blackBeforeCalibX, real),
    ORVANE_FIELD(blackBeforeCalibY, real),
    ORVANE_FIELD(blackBeforeCalibZ, real),
    ORVANE_FIELD(blackAfterCalibX, real),
    ORVANE_FIELD(blackAfterCalibY, real),
    ORVANE_FIELD(blackAfterCalibZ, real),
    ORVANE_FIELD(DDC_brightness, integer),
    ORVANE_FIELD(DDC_contrast, integer),
    ORVANE_FIELD(DDC_redGain, integer),
    ORVANE_FIELD(DDC_greenGain, integer),
    ORVANE_FIELD(DDC_blueGain, integer),
    ORVANE_FIELD(DDC_hasSpecialFeatures, integer),
    ORVANE_FIELD(DDC_useSpecialFeatures, integer),
    ORVANE_FIELD(lastMeasuredWhiteX, real),
    ORVANE_FIELD(lastMeasuredWhiteY, real),
    ORVANE_TEXT(lastValidationDateTimeUTC),
    ORVANE_FIELD(averageDeltaE, real),
    ORVANE_FIELD(maximumDeltaE, real),
};

#undef ORVANE_FIELD
#undef ORVANE_TEXT

template <class T> T& at(calibrationRecord& r, const Field& f)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&r) + f.offset);
}

std::string valueText(calibrationRecord& r, const Field& f)
{
    char text[64];
    switch (f.kind) {
    case Kind::integer: return std::to_string(at<std::int32_t>(r, f));
    case Kind::unsignedInteger: return std::to_string(at<std::uint32_t>(r, f));
    case Kind::real: std::snprintf(text, sizeof text, "%lf", double(at<float>(r, f))); return text;
    case Kind::realDouble: std::snprintf(text, sizeof text, "%lf", at<double>(r, f)); return text;
    case Kind::flag: return at<bool>(r, f) ? "1" : "0";
    case Kind::text: return oneLine(&at<char>(r, f), f.capacity);
    }
    return {};
}

void readField(calibrationRecord& r, const Field& f, const std::string* value)
{
    switch (f.kind) {
    case Kind::integer: at<std::int32_t>(r, f) = value ? integerValue(*value) : 0; break;
    case Kind::unsignedInteger: at<std::uint32_t>(r, f) = std::uint32_t(value ? integerValue(*value) : 0); break;
    case Kind::real: at<float>(r, f) = value ? floatValue(*value) : f.fallback; break;
    case Kind::realDouble: at<double>(r, f) = value ? realValue(*value) : 0.0; break;
    case Kind::flag: at<bool>(r, f) = value ? flagValue(*value) : f.fallback != 0; break;
    case Kind::text: copyField(&at<char>(r, f), f.capacity, value ? *value : std::string()); break;
    }
}

// The value after "key = " at a line start, up to the next line feed: at
// most 255 characters, one trailing CR dropped.
bool lineValue(UUTextParser& parser, const char* key, std::string& out)
{
    parser.position = 0;
    parser.lineStartOnly = 1;
    const std::string pattern = std::string(key) + " = ";
    const char* match = parser.find(pattern.c_str());
    if (!match) return false;
    const char* start = match + pattern.size();
    const char* feed = std::strchr(start, '\n');
    if (!feed) return false;
    std::size_t n = std::size_t(feed - start);
    const bool whole = n <= kValueLimit;
    n = std::min(n, kValueLimit);
    if (whole && n > 0 && start[n - 1] == '\r') --n;
    out.assign(start, n);
    return true;
}

} // namespace

void setBoothTargetSource(std::function<BoothTarget()> source)
{
    std::lock_guard hold(boothSlot().lock);
    boothSlot().source = std::move(source);
}

std::string currentBoothName() { return currentBooth().boothName; }
std::string currentBoothLampName() { return currentBooth().lampName; }
bool boothTargetFlag() { return currentBooth().boothTargetFlag; }
void setBoothTargetFlag(bool on)
{
    std::lock_guard hold(boothSlot().lock);
    boothSlot().flag = on;
}

int writeCalibrationRecord(calibrationRecord& r, char** text, std::int32_t* length)
{
    *text = nullptr;
    *length = 0;
    if (r.version == 0) r.version = 1;
    if (r.dateTime == 0.0) {
        const std::tm utc = engineUtcTime();
        std::snprintf(r.dateTimeUTC, sizeof r.dateTimeUTC, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        const std::tm local = engineLocalTime();
        r.dateTime = dateTimeNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec);
    }
    // The booth lines follow the run's booth, whatever the record held.
    const BoothTarget booth = currentBooth();
    const bool boothLine = !booth.boothName.empty() && booth.boothTargetFlag;
    const bool lampLine = !booth.lampName.empty();
    if (boothLine) copyField(r.whiteTargetBooth, sizeof r.whiteTargetBooth, booth.boothName);
    if (lampLine) copyField(r.whiteTargetLamp, sizeof r.whiteTargetLamp, booth.lampName);
    const bool validated = r.lastValidationDateTimeUTC[0] != '\0';

    std::string out;
    for (const Field& f : kFields) {
        const std::string key = f.key;
        if (key == "whiteTargetBooth" && !boothLine) continue;
        if (key == "whiteTargetLamp" && !lampLine) continue;
        if ((key == "lastValidationDateTimeUTC" || key == "averageDeltaE" || key == "maximumDeltaE") && !validated)
            continue;
        out += key + " = " + valueText(r, f) + "\n";
    }

    auto* buffer = static_cast<char*>(std::calloc(out.size() + 1, 1));
    if (!buffer) return kNoMemory;
    std::memcpy(buffer, out.data(), out.size());
    *text = buffer;
    *length = std::int32_t(out.size() + 1);
    return 0;
}

int readCalibrationRecord(const char* text, std::int32_t length, calibrationRecord& r)
{
    std::memset(&r, 0, sizeof r);
    if (!text) return kNullText;
    UUTextParser parser;
    if (const int code = parser.setText(text, length > 0 ? length : 0); code != 0) return code;
    // The parser drops its own allocation failures: an empty buffer tells.
    if (!parser.data()) return kNoMemory;
    for (const Field& f : kFields) {
        std::string value;
        readField(r, f, lineValue(parser, f.key, value) ? &value : nullptr);
    }
    // -1 marks "no adjustment" in older records.
    for (float* adjust : {&r.whiteAdjustR, &r.whiteAdjustG, &r.whiteAdjustB})
        if (*adjust == -1.0f) *adjust = 0;
    return 0;
}

} // namespace orvane
