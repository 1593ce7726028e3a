#pragma once

// How the simulated BenQ reads back what the plug-in wrote into its scaler:
// the tables rebuilt from their pages and the matrix from its 18 bytes, in
// the formats of the two scaler families. MST: three channels of 16-bit
// entries, high byte first, channel after channel, the complemented 16-bit
// sum of all of them after channel 2. RTK: a packed pre-gamma table (129
// 12-bit samples of a 4096-entry curve with their ranges, or the slower
// scalers' 128 entries), a post-gamma table of 1100 points over 2^20 inputs
// per channel (or 1024 entries framed by zeros), and the matrix minus the
// identity. Pure functions.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "devices/vendor/benq/BenQTableFormat.h"

namespace orvane {

/// How a scaler packs its tables.
enum class SimBenQTableFormat { mst, rtk, rtkSlow };

/// The pages of one table as written: per channel, page index to bytes.
using SimBenQPages = std::array<std::map<int, std::vector<std::uint8_t>>, 3>;

/// A table rebuilt from its pages: values per channel (one channel for the
/// RTK pre-gamma, which serves all three) at their input positions 0 to 1.
struct SimBenQDecodedTable {
    bool present = false;     ///< every page of the table arrived
    bool checksumOk = false;
    std::uint32_t maximum = 0;
    std::vector<double> positions;
    std::vector<std::vector<std::uint32_t>> channels;

    /// The table's output (0 to 1) at input x (0 to 1) of a channel, linear
    /// between its values; x itself when the table is not a good one.
    double at(int channel, double x) const;
};

/// An MST pre- or post-gamma table of `entries` per channel with `bits`-bit values.
SimBenQDecodedTable decodeMstTable(const SimBenQPages& pages, int entries, int bits);
/// An RTK pre-gamma table: `length` bytes before the checksum (the 4096-entry
/// packing) or the slower scalers' 199-byte packing.
SimBenQDecodedTable decodeRtkPreGamma(const SimBenQPages& pages, int length, bool slow);
/// An RTK post-gamma table of `blockBytes` per channel sent in `pageSize`
/// pages, the checksum page after channel 2's; 2052-byte blocks hold 1024
/// entries, others 1100 points.
SimBenQDecodedTable decodeRtkPostGamma(const SimBenQPages& pages, int blockBytes, int pageSize, int bits);
/// The nine matrix values of a register image (MST: value x 1024, negatives
/// + 8192; RTK: the value minus the identity x 1024, negatives + 4096, in
/// the RTK bit order).
std::array<double, 9> decodeBenQMatrix(const std::uint8_t* bytes, bool rtk);

} // namespace orvane
