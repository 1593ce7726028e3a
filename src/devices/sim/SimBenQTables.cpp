/*
 * Rebuilds a scaler's tables and matrix from the raw bytes written to it. Each table decoder joins
 * the consecutive pages of a channel, returns with present still false while bytes are missing,
 * then compares the checksum and fills positions and values even when the sum disagrees.
 * SimBenQDecodedTable::at() is the gate behind them: it hands its input back unchanged unless the
 * table is present and its checksum matched. No state is kept between calls, so a table can be
 * decoded again after another page arrives.
 */
#include "devices/sim/SimBenQTables.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// A channel's pages 0, 1, ... joined while they follow each other.
std::vector<std::uint8_t> joined(const std::map<int, std::vector<std::uint8_t>>& pages, int count = -1)
{
    std::vector<std::uint8_t> out;
    int next = 0;
    for (const auto& [index, bytes] : pages) {
        // The map runs in ascending index order, so the first index that differs from next is a
        // gap: pages 0, 1 and 3 give the bytes of 0 and 1. A count of -1 sets no limit; otherwise
        // pages from count on are left out, which keeps the RTK checksum page out of channel 2's
        // data.
        if (index != next || (count >= 0 && index >= count)) break;
        out.insert(out.end(), bytes.begin(), bytes.end());
        ++next;
    }
    return out;
}

std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// Widths outside 1 to 16 fall back to the 16-bit scale; 10 bits give 1023.
std::uint32_t maximumOf(int bits) { return bits <= 0 || bits > 16 ? 65535u : (1u << bits) - 1; }

// 12-bit samples packed two in three bytes.
void unpackPair(const std::uint8_t* p, std::uint32_t& first, std::uint32_t& second)
{
    // The middle byte is shared: AB CD EF gives 0xABC and 0xDEF.
    first = std::uint32_t(p[0]) << 4 | p[1] >> 4;
    second = std::uint32_t(p[1] & 0x0F) << 8 | p[2];
}

// A 12-bit sample back to 16 bits by its range (A as it is, B shifted by 2,
// C by 4), the top bits repeated below so that full scale stays full scale.
std::uint32_t widened(std::uint32_t w, int range)
{
    // Full scale 4095 stays 4095 in range A, becomes 16380 | 3 = 16383 in B and 65520 | 15 = 65535
    // in C.
    if (range == 0) return w;
    if (range == 1) return w << 2 | w >> 10;
    return w << 4 | w >> 8;
}

} // namespace

double SimBenQDecodedTable::at(int channel, double x) const
{
    x = std::clamp(x, 0.0, 1.0);
    // The tests for empty vectors and a zero maximum also protect the front(), back() and division
    // below.
    if (!present || !checksumOk || channels.empty() || positions.empty() || maximum == 0) return x;
    // A channel past the last one uses the last, so the single RTK pre-gamma channel answers for
    // 0, 1 and 2.
    const std::vector<std::uint32_t>& v = channels[std::size_t(std::min<int>(channel, int(channels.size()) - 1))];
    // Finds the first position greater than x, so x lies between i - 1 and i. With positions 0,
    // 0.5 and 1, x = 0.75 gives i = 2 and t = 0.5; x = 1 reaches the end and takes the last value.
    const auto upper = std::upper_bound(positions.begin(), positions.end(), x);
    if (upper == positions.begin()) return double(v.front()) / maximum;
    if (upper == positions.end()) return double(v.back()) / maximum;
    const std::size_t i = std::size_t(upper - positions.begin());
    const double x0 = positions[i - 1], x1 = positions[i];
    const double t = x1 > x0 ? (x - x0) / (x1 - x0) : 0.0;
    return (double(v[i - 1]) * (1 - t) + double(v[i]) * t) / maximum;
}

SimBenQDecodedTable decodeMstTable(const SimBenQPages& pages, int entries, int bits)
{
    SimBenQDecodedTable t;
    if (entries <= 0) return t;
    const std::size_t channelBytes = 2 * std::size_t(entries);
    std::array<std::vector<std::uint8_t>, 3> data;
    for (int c = 0; c < 3; ++c) {
        data[std::size_t(c)] = joined(pages[std::size_t(c)]);
        // Channel 2 must be two bytes longer than its entries, since the checksum follows them.
        if (data[std::size_t(c)].size() < channelBytes + (c == 2 ? 2 : 0)) return t;
    }
    t.present = true;
    t.maximum = maximumOf(bits);
    // The checksum rides at the end of channel 2's last page.
    const std::vector<std::uint8_t>& last = data[2];
    const std::uint32_t stored = be16(&last[last.size() - 2]);
    std::vector<std::uint8_t> all;
    // The sum covers exactly the entry bytes of the three channels; the stored checksum and
    // anything else behind the entries stay out of it.
    for (const auto& d : data) all.insert(all.end(), d.begin(), d.begin() + std::ptrdiff_t(channelBytes));
    t.checksumOk = benqChecksum(all.data(), all.size()) == stored;
    // The entries spread evenly from 0 to 1; a single entry sits at 0, which avoids dividing by
    // zero.
    for (int i = 0; i < entries; ++i) t.positions.push_back(entries > 1 ? double(i) / (entries - 1) : 0.0);
    for (const auto& d : data) {
        std::vector<std::uint32_t> values;
        for (int i = 0; i < entries; ++i) values.push_back(be16(&d[std::size_t(2 * i)]));
        t.channels.push_back(std::move(values));
    }
    return t;
}

SimBenQDecodedTable decodeRtkPreGamma(const SimBenQPages& pages, int length, bool slow)
{
    SimBenQDecodedTable t;
    // Bytes beyond the 199th are never sent.
    const std::size_t size = slow ? 199 : std::size_t(std::max(length, 0)) + 2;
    const std::vector<std::uint8_t> b = joined(pages[0]);
    // The range limits are read from bytes 195 and 196, so a length under 197 is refused before
    // they are touched.
    if ((!slow && length < 197) || b.size() < std::min<std::size_t>(size, 199)) return t;
    t.present = true;
    t.maximum = 65535;
    // With length 197 the sum covers bytes 0 to 196 and is compared with bytes 197 and 198. For a
    // longer table those two bytes lie past what was sent, so checksumOk stays false.
    if (size <= 199) {
        const std::size_t sumBytes = size - 2;
        t.checksumOk = benqChecksum(b.data(), sumBytes) == be16(&b[sumBytes]);
    }
    std::vector<std::uint32_t> values;
    if (slow) {
        // W[0] is the first entry as it is; W[1 + i] is entry i by its range.
        std::uint32_t w[130];
        // 65 groups of three bytes fill 195 bytes and give 130 samples, of which the loop below
        // uses 1 to 128.
        for (int m = 0; m < 65; ++m) unpackPair(&b[std::size_t(3 * m)], w[2 * m], w[2 * m + 1]);
        // These are counts, so the comparisons are strict: countA = 10 puts entries 0 to 9 in
        // range A.
        const int countA = b[195], countAB = b[196];
        for (int i = 0; i < 128; ++i) {
            const std::uint32_t v = w[i + 1];
            values.push_back(widened(v, i < countA ? 0 : i < countAB ? 1 : 2));
            t.positions.push_back(i / 127.0);
        }
    } else {
        // Here the two bytes are last indices, so the comparisons include them: lastA = 10 puts
        // samples 0 to 10 in range A.
        const int lastA = b[195], lastB = b[196];
        for (int m = 0; m < 64; ++m) {
            std::uint32_t w0, w1;
            unpackPair(&b[std::size_t(3 * m)], w0, w1);
            for (const auto& [k, w] : {std::pair{2 * m, w0}, std::pair{2 * m + 1, w1}}) {
                values.push_back(widened(w, k <= lastA ? 0 : k <= lastB ? 1 : 2));
                // Sample k stands for entry 32k of 4096, so sample 127 sits at 4064 / 4095.
                t.positions.push_back(32.0 * k / 4095.0);
            }
        }
        // Sample 128 has no partner: it takes byte 192 and the high half of 193, and is widened as
        // range C.
        const std::uint32_t last = std::uint32_t(b[192]) << 4 | b[193] >> 4;
        values.push_back(widened(last, 2));
        t.positions.push_back(1.0);
    }
    t.channels.push_back(std::move(values));
    return t;
}

SimBenQDecodedTable decodeRtkPostGamma(const SimBenQPages& pages, int blockBytes, int pageSize, int bits)
{
    SimBenQDecodedTable t;
    if (blockBytes <= 0 || pageSize <= 0) return t;
    // Rounds up: 2052 bytes in pages of 256 need 9 pages, so the checksum is expected in page 9 of
    // channel 2.
    const int perChannel = (blockBytes + pageSize - 1) / pageSize;
    std::array<std::vector<std::uint8_t>, 3> data;
    for (int c = 0; c < 3; ++c) {
        data[std::size_t(c)] = joined(pages[std::size_t(c)], perChannel);
        if (data[std::size_t(c)].size() < std::size_t(blockBytes)) return t;
    }
    const auto sumPage = pages[2].find(perChannel);
    if (sumPage == pages[2].end() || sumPage->second.size() < 2) return t;
    t.present = true;
    t.maximum = maximumOf(bits);
    std::vector<std::uint8_t> all;
    for (const auto& d : data) all.insert(all.end(), d.begin(), d.begin() + blockBytes);
    t.checksumOk = benqChecksum(all.data(), all.size()) == be16(sumPage->second.data());
    const bool framed = blockBytes == 2052;
    if (framed) {
        for (int i = 0; i < 1024; ++i) t.positions.push_back(i / 1023.0);
    } else {
        // Points whose entry is negative are skipped here and, by the same test, when the values
        // are read, which keeps both lists equally long.
        for (int p = 0; p < std::min(kRtkPostGammaPoints, blockBytes / 2); ++p)
            if (rtkPostGammaEntry(p) >= 0) t.positions.push_back(double(rtkPostGammaEntry(p)) / (kRtkPostGammaInputs - 1));
    }
    for (const auto& d : data) {
        std::vector<std::uint32_t> values;
        if (framed) {
            // A framed block is 2 + 2 x 1024 + 2 bytes, so the entries start at byte 2.
            for (int i = 0; i < 1024; ++i) values.push_back(be16(&d[std::size_t(2 + 2 * i)]));
        } else {
            for (int p = 0; p < std::min(kRtkPostGammaPoints, blockBytes / 2); ++p)
                if (rtkPostGammaEntry(p) >= 0) values.push_back(be16(&d[std::size_t(2 * p)]));
        }
        t.channels.push_back(std::move(values));
    }
    return t;
}

std::array<double, 9> decodeBenQMatrix(const std::uint8_t* bytes, bool rtk)
{
    std::array<double, 9> m{};
    for (int k = 0; k < 9; ++k) {
        const std::uint32_t word = be16(bytes + 2 * k);
        int x;
        if (rtk) {
            // The word's top three bits are the value's lowest three, and its low ten bits go
            // above them. The word 64 becomes 64 << 3 = 512, which is 0.5.
            x = int((word >> 13) & 7) | int((word & 1023) << 3);
            if (x >= 2048) x -= 4096;
        } else {
            x = int(word);
            // Values from 4096 up are negative: 7680 - 8192 = -512, which is -0.5.
            if (x >= 4096) x -= 8192;
        }
        // k % 4 == 0 picks the diagonal entries 0, 4 and 8, where the identity is added back.
        m[std::size_t(k)] = x / 1024.0 + (rtk && k % 4 == 0 ? 1.0 : 0.0);
    }
    return m;
}

} // namespace orvane
