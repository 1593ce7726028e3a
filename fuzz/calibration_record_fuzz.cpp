// A profile's calibration record is text from a file anyone may have
// written; its values go into the engine and the status dialogs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calibration/engine/CalibrationRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // a 'pQVL' tag holds a few kilobytes
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvane::calibrationRecord record;
    // Both ways a caller hands the text: with its length and up to its terminator.
    for (std::int32_t length : {std::int32_t(size), std::int32_t(0)}) {
        if (orvane::readCalibrationRecord(text.c_str(), length, record) != 0) __builtin_trap();
        const struct {
            const char* text;
            std::size_t capacity;
        } fields[] = {{record.dateTimeUTC, sizeof record.dateTimeUTC},
                      {record.displayName, sizeof record.displayName},
                      {record.displaySerialNumber, sizeof record.displaySerialNumber},
                      {record.monitorPlugin, sizeof record.monitorPlugin},
                      {record.whiteTargetBooth, sizeof record.whiteTargetBooth},
                      {record.whiteTargetLamp, sizeof record.whiteTargetLamp},
                      {record.lastValidationDateTimeUTC, sizeof record.lastValidationDateTimeUTC}};
        for (const auto& field : fields)
            if (!std::memchr(field.text, '\0', field.capacity)) __builtin_trap();
        for (float v : {record.whiteTargetx, record.whiteOriginR, record.whiteAfterCalibY, record.maximumDeltaE})
            if (!std::isfinite(v)) __builtin_trap();
        if (!std::isfinite(record.dateTime)) __builtin_trap();
    }
    // What was read writes again and reads back the same.
    char* written = nullptr;
    std::int32_t length = 0;
    if (orvane::writeCalibrationRecord(record, &written, &length) != 0) return 0;
    orvane::calibrationRecord again;
    if (orvane::readCalibrationRecord(written, length, again) != 0) __builtin_trap();
    // Line breaks inside a value are written as blanks, so they cannot start a line.
    if (std::strlen(again.displayName) != std::strlen(record.displayName)) __builtin_trap();
    if (std::strpbrk(again.displayName, "\r\n")) __builtin_trap();
    if (again.DDC_useSpecialFeatures != record.DDC_useSpecialFeatures) __builtin_trap();
    std::free(written);
    return 0;
}
