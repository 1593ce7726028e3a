#pragma once

// The description of one display profile: what the profile creation fills
// and the display profile writer writes. The writer allocates the tables;
// the profileSpec owns them (release() empties them). A plain value of
// one task on one thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

inline constexpr std::uint32_t kSigMft1 = 0x6D667431; // 'mft1'
inline constexpr std::uint32_t kSigMft2 = 0x6D667432; // 'mft2'
inline constexpr std::uint32_t kSigRgbSpace = 0x52474220; // 'RGB '
inline constexpr std::uint32_t kSigLabSpace = 0x4C616220; // 'Lab '
inline constexpr std::uint32_t kSigXyzSpace = 0x58595A20; // 'XYZ '

/// One lookup-table tag. Every value is held as a 16-bit number; an 'mft1'
/// table keeps 0-255 and is written as bytes.
struct lutSpec {
    std::uint32_t type = kSigMft2;
    std::int32_t inputChannels = 3;
    std::int32_t outputChannels = 3;
    std::int32_t inputTableBytes = 0;  ///< 256 for 'mft1', 8192 (4096 entries) for 'mft2'
    std::int32_t outputTableBytes = 0;
    std::int32_t gridPoints = 17;
    std::array<std::vector<std::uint16_t>, 3> inputTables;
    std::array<std::vector<std::uint16_t>, 3> outputTables;
    std::vector<std::uint16_t> grid;   ///< gridPoints^inputs x outputs values, first input slowest
    std::size_t gridBytes = 0;

    bool eightBit() const { return type == kSigMft1; }
    int entrySize() const { return eightBit() ? 1 : 2; }
    int inputEntries() const { return inputTableBytes / entrySize(); }
    int outputEntries() const { return outputTableBytes / entrySize(); }
    /// The largest value of a table entry (255 or 65535).
    int maximum() const { return eightBit() ? 255 : 65535; }
};

/// A video or monitor lookup table copied into the profileSpec.
struct lutTableSpec {
    std::int32_t channels = 0;
    std::int32_t entries = 0;
    std::int32_t entrySize = 0;
    std::uint32_t reserved = 0xFFFF; ///< written as 0 when 0xFFFF
    std::vector<std::uint8_t> data;  ///< bytes, or 16-bit values in host order
};

struct profileSpec {
    char name[268] = {};                 ///< profile name or full path
    std::uint32_t colourSpace = kSigRgbSpace;
    std::uint32_t pcs = kSigLabSpace;    ///< 0 or four blanks become 'Lab '
    std::int32_t toneCounts[3] = {};     ///< 1 (a gamma x 1000 in entry 0) or 256
    std::array<std::vector<std::uint16_t>, 3> toneTables;
    float white[3] = {};
    float black[3] = {};
    float red[3] = {}, green[3] = {}, blue[3] = {};
    float inverseMatrix[9] = {};
    float adaptationMatrix[9] = {};
    lutSpec A2B0, B2A0;
    lutSpec A2B1;
    bool hasA2B1 = false;
    lutSpec B2A1;
    bool hasB2A1 = false;
    lutSpec A2B2;
    bool hasA2B2 = false;
    lutSpec B2A2;
    bool hasB2A2 = false;
    lutSpec gamut;
    lutTableSpec video;
    lutTableSpec monitor;
    bool hasMeasurementText = false;
    std::string measurementText;
    bool hasCalibrationText = false;
    std::string calibrationText;
    std::int32_t calibrationTextLength = 0; ///< text length + 1
};

} // namespace orvane
