// The RTK family's tables: each send prepares a byte buffer in the scaler's
// own packing, keeps it, then writes the kept buffer page by page. A write
// without a prepare before it uses the last prepared buffer (the identity
// when there is none).

#include <algorithm>
#include <cmath>

#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/monitors/benq/BenQLog.h"
#include "plugins/monitors/benq/BenQScalers.h"

namespace orvane {

namespace {

constexpr int kPreGammaInput = 4096;
// 64 pairs of samples take 192 bytes and the last sample 2; a zero byte and the two range
// positions make 197.
constexpr int kPreGammaPacked = 197;   // bytes the 4096-entry packing fills
constexpr int kPreGammaSent = 199;     // bytes beyond these are sent as 0
constexpr int kSlowPreGammaInput = 128;
constexpr int kSlowPreGammaBytes = 199;
constexpr int kPostGammaMaximum = 16383;
constexpr int kPostGammaBlock = 2 * kRtkPostGammaPoints; // 2200
constexpr int kFramedEntries = 1024;
constexpr int kFramedBlock = 2052;

void putBE16(std::uint8_t* at, std::uint32_t v)
{
    at[0] = std::uint8_t(v >> 8);
    at[1] = std::uint8_t(v);
}

// Two 12-bit values in three bytes.
void packPair(std::uint8_t* at, std::uint32_t w0, std::uint32_t w1)
{
    // Bits above the twelfth must go first, or those of w1 would run into the part of w0 in the
    // middle byte. With 0xABC and 0x123 the three bytes are AB, C1 and 23.
    w0 &= 0xFFF;
    w1 &= 0xFFF;
    at[0] = std::uint8_t(w0 >> 4);
    at[1] = std::uint8_t((w0 & 0xF) << 4 | w1 >> 8);
    at[2] = std::uint8_t(w1 & 0xFF);
}

// Writes the checksum of the first `summed` bytes right behind them, so the buffer needs summed +
// 2 bytes.
void putChecksum(std::vector<std::uint8_t>& buffer, std::size_t summed)
{
    putBE16(&buffer[summed], benqChecksum(buffer.data(), summed));
}

} // namespace

BenQPreGammaSpecs RTKScaler::preGammaSpecs() const { return {kPreGammaInput, 65535, 1}; }

BenQPostGammaSpecs RTKScaler::postGammaSpecs() const
{
    return {geometry().postEntries, kRtkPostGammaInputs, kPostGammaMaximum, 3};
}

void RTKScaler::resetToLinear() { libraryReset(); }

bool RTKScaler::sendPreGammaLUT(const std::uint16_t* table)
{
    log().print("RTKScaler::sendPreGammaLUT(%p)\n", static_cast<const void*>(table));
    // A failed prepare stops here, so the buffer kept from an earlier send is not written in its
    // place.
    return preparePreGammaLUT(table) && writePreGammaBuffer();
}

bool RTKScaler::sendPostGammaLUT(const std::uint16_t* table)
{
    log().print("RTKScaler::sendPostGammaLUT(%p)\n", static_cast<const void*>(table));
    return preparePostGammaLUT(table) && writePostGammaBuffer();
}

bool RTKScaler::sendCalibMatrix(const std::uint8_t* bytes)
{
    log().print("RTKScaler::sendCalibMatrix(%p)\n", static_cast<const void*>(bytes));
    return prepareCalibMatrix(bytes) && writeCalibMatrixBuffer();
}

// Packs the 4096 entries into 129 samples of 12 bits: every 32nd entry from 0 to 4064, then entry
// 4095 by itself. The checksum stands behind the length the display reports, not behind the packed
// bytes.
bool RTKScaler::preparePreGammaLUT(const std::uint16_t* table)
{
    const int length = geometry().preEntries;
    // The packing always fills 197 bytes: a shorter table would be written past its end.
    if (length < kPreGammaPacked) {
        log().print("RTKScaler::preparePreGammaLUT: %d pre-gamma bytes cannot hold the %d-byte table, not sent\n",
                    length, kPreGammaPacked);
        return false;
    }
    std::vector<std::uint16_t> own;
    if (!table) {
        own = benqIdentityTable(1, kPreGammaInput, 65535);
        table = own.data();
    }
    std::vector<std::uint8_t> buffer(std::size_t(length) + 2, 0);
    std::uint32_t w[128];
    int position = 0, lastA = 0, lastB = 0;
    for (int k = 0; k < 128; ++k) {
        // Small values keep more precision: below 4096 a value stays whole, below 16384 it loses
        // two bits, from there on four. So 4095 stays 4095, 4096 and 16384 both become 1024, and
        // 65535 becomes 4095. In the buffer only lastA and lastB tell the ranges apart, which
        // needs a rising table; an even ramp from 0 to 65535 gives 7 and 31.
        const std::uint32_t v = table[32 * k];
        if (v < 4096) {
            w[k] = v;
            lastA = position++;
        } else if (v < 16384) {
            w[k] = v >> 2;
            lastB = position++;
        } else {
            w[k] = v >> 4;
        }
    }
    for (int m = 0; m < 64; ++m) packPair(&buffer[std::size_t(3 * m)], w[2 * m], w[2 * m + 1]);
    // The last sample's 12 bits: the high eight, then the low four at the top.
    const std::uint32_t last = table[kPreGammaInput - 1] >> 4;
    buffer[192] = std::uint8_t(last >> 4);
    buffer[193] = std::uint8_t((last & 0xF) << 4);
    buffer[194] = 0;
    buffer[195] = std::uint8_t(lastA);
    buffer[196] = std::uint8_t(lastB);
    putChecksum(buffer, std::size_t(length));
    storePreGammaBuffer(buffer.data(), buffer.size());
    return true;
}

// The table holds three channels one after another, each of kRtkPostGammaInputs entries. A channel
// becomes 1100 points of two bytes, so the checksum stands at byte 6600. writePostGammaBuffer cuts
// the channels by geometry().postEntries, and each begins at its own data only when that number
// equals the 2200 bytes of a block.
bool RTKScaler::preparePostGammaLUT(const std::uint16_t* table)
{
    log().print("RTKScaler:preparePostGammaLUT\n");
    std::vector<std::uint16_t> own;
    if (!table) {
        own = benqIdentityTable(3, kRtkPostGammaInputs, kPostGammaMaximum);
        table = own.data();
    }
    std::vector<std::uint8_t> buffer(3 * kPostGammaBlock + 2, 0);
    for (int c = 0; c < 3; ++c) {
        const std::uint16_t* channel = table + std::size_t(c) * kRtkPostGammaInputs;
        for (int p = 0; p < kRtkPostGammaPoints; ++p) {
            // Points 74-81 stay 0 in every channel: the scaler's format has no input for them.
            const int entry = rtkPostGammaEntry(p);
            putBE16(&buffer[std::size_t(c * kPostGammaBlock + 2 * p)], entry < 0 ? 0 : channel[entry]);
        }
    }
    putChecksum(buffer, 3 * kPostGammaBlock);
    storePostGammaBuffer(buffer.data(), buffer.size());
    return true;
}

bool RTKScaler::prepareCalibMatrix(const std::uint8_t* bytes)
{
    log().print("RTKScaler::prepareCalibMatrix(%p)\n", static_cast<const void*>(bytes));
    // The registers hold the matrix minus the identity: zero is the identity.
    std::uint8_t zero[kBenQMatrixBytes] = {};
    storeCalibMatrixBuffer(bytes ? bytes : zero, kBenQMatrixBytes);
    return true;
}

bool RTKScaler::writePreGammaBuffer()
{
    log().print("RTKScaler::writePreGammaBuffer(%p)\n", static_cast<const void*>(preGammaBuffer().data()));
    if (preGammaBuffer().empty() && !preparePreGammaLUT(nullptr)) return false;
    const std::vector<std::uint8_t>& buffer = preGammaBuffer();
    const int p = geometry().prePageSize;
    if (p <= 0) {
        log().print("writePreGammaBuffer: page size 0, nothing sent\n");
        return false;
    }
    // Rounded up: 199 bytes in pages of 64 make 4 pages, the last one filled up with zeros.
    const int pages = int((buffer.size() + std::size_t(p) - 1) / std::size_t(p));
    for (int k = 0; k < pages; ++k) {
        progress(k, pages);
        std::vector<std::uint8_t> page(std::size_t(p), 0);
        for (int i = 0; i < p; ++i) {
            // An abort noticed while a page is being filled keeps that page from being written and
            // skips the waits below.
            if (aborted()) return false;
            const std::size_t at = std::size_t(k) * std::size_t(p) + std::size_t(i);
            page[std::size_t(i)] = at < std::size_t(kPreGammaSent) && at < buffer.size() ? buffer[at] : 0;
        }
        if (!writePage(true, k, 0, page, "writePreGammaBuffer trying again")) return false;
    }
    progress(1, 1);
    wait(2000);
    if (needsExtraWait()) wait(2000);
    progress(0, 1);
    return true;
}

bool RTKScaler::writePostGammaBuffer()
{
    log().print("RTKScaler::writePostGammaBuffer(%p)\n", static_cast<const void*>(postGammaBuffer().data()));
    log().print("go\n");
    if (postGammaBuffer().empty() && !preparePostGammaLUT(nullptr)) return false;
    const std::vector<std::uint8_t>& buffer = postGammaBuffer();
    const int block = geometry().postEntries;
    const int p = geometry().postPageSize;
    if (p <= 0 || block < 0) {
        log().print("writePostGammaBuffer: page size 0, nothing sent\n");
        return false;
    }
    // Each channel's own bytes in its own pages, the last padded with zeros
    // (the table's own count dropped tails or read past the buffer).
    const std::size_t data = buffer.size() - 2;
    // With 2200 bytes a channel and pages of 64 this gives 35 pages; the last holds 24 bytes of
    // data and 40 zeros.
    const int pages = int((std::size_t(block) + std::size_t(p) - 1) / std::size_t(p));
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < pages; ++k) {
            if (aborted()) return false;
            if (k % 4 == 0) progress(pages * c + k, 3 * pages);
            std::vector<std::uint8_t> page(std::size_t(p), 0);
            const std::size_t from = std::size_t(block) * std::size_t(c) + std::size_t(k) * std::size_t(p);
            // The nearest of page end, channel end and start of the checksum. The channel limit
            // keeps the next channel's bytes off the last page, and `data` keeps the checksum from
            // being sent as table data when the reported block is larger than the prepared one.
            const std::size_t end = std::min({from + std::size_t(p), std::size_t(block) * std::size_t(c + 1), data});
            if (from < end) std::copy(buffer.begin() + std::ptrdiff_t(from), buffer.begin() + std::ptrdiff_t(end), page.begin());
            if (!writePage(false, k, c, page, "writePostGammaBuffer trying again")) return false;
        }
        if (c == 2) {
            // The checksum goes last, on a page of its own.
            std::vector<std::uint8_t> page(std::size_t(std::max(p, 2)), 0);
            // Data pages are numbered 0 to pages - 1, so the checksum page takes the number
            // `pages`. It has at least two bytes so that both checksum bytes fit even with a page
            // size of 1.
            page[0] = buffer[data];
            page[1] = buffer[data + 1];
            dnaSucceeded("SetCalibModePostGammaLUT",
                         SetCalibModePostGammaLUT(pages, 2, ArrayByte{page.data(), std::int32_t(page.size())}));
            wait(100);
        }
        // Each channel is followed by 6 seconds and the whole table by 9 more, so a full send
        // waits at least 27 seconds besides the writes.
        log().print("channel wait\n");
        wait(6000);
    }
    progress(1, 1);
    log().print("wait\n");
    wait(9000);
    if (needsExtraWait()) wait(2000);
    log().print("free\n");
    log().print("progress\n");
    progress(0, 1);
    log().print("done\n");
    return true;
}

// The matrix is written first and SetCalibModeToEEPROM follows after a pause, each tried at most
// twice. False comes only from an abort, which is looked for between the two steps and then leaves
// the second undone; failed library calls show in the log.
bool RTKScaler::writeCalibMatrixBuffer()
{
    log().print("RTKScaler::writeCalibMatrixBuffer(%p)\n", static_cast<const void*>(calibMatrixBuffer().data()));
    if (calibMatrixBuffer().size() < std::size_t(kBenQMatrixBytes)) prepareCalibMatrix(nullptr);
    const std::uint8_t* bytes = calibMatrixBuffer().data();
    if (!dnaSucceeded("SetCalibModeMatrix", SetCalibModeMatrix(bytes))) {
        wait(500);
        benqLog().print("retrying SetCalibModeMatrix...\n");
        dnaSucceeded("SetCalibModeMatrix", SetCalibModeMatrix(bytes));
    }
    if (aborted()) return false;
    wait(2500);
    if (!dnaSucceeded("SetCalibModeToEEPROM", SetCalibModeToEEPROM())) {
        wait(500);
        benqLog().print("retrying SetCalibModeToEEPROM...\n");
        dnaSucceeded("SetCalibModeToEEPROM", SetCalibModeToEEPROM());
    }
    wait(2500);
    wait(6000);
    if (needsExtraWait()) wait(2000);
    return true;
}

// Takes each coefficient less the identity in 1024ths, rounded to the nearest, and adds 4096 to
// negative ones. The low three bits then go to the top of the word and the next ten to the bottom.
// Off the diagonal, -0.01 is -10.24, rounds to -10, becomes 4086 and gives 6 << 13 | 510, which is
// 49662.
std::array<int, 9> RTKScaler::encodeMatrix(const float matrix[9]) const
{
    std::array<int, 9> out{};
    for (int k = 0; k < 9; ++k) {
        const double v = double(matrix[k]) - (k % 4 == 0 ? 1.0 : 0.0);
        int x = int(std::trunc(v * 1024 + (v > 0 ? 0.4999 : v < 0 ? -0.4999 : 0.0)));
        if (v < 0) x += 4096;
        out[std::size_t(k)] = ((x & 7) << 13) | ((x >> 3) & 1023);
    }
    return out;
}

// Null asks each prepare for its identity. The abort flag is cleared first, because one left from
// an earlier run would skip the writes, and again at the end so that it does not reach the next
// send.
bool RTKScaler::sendDefaultTables()
{
    clearAbort();
    preparePreGammaLUT(nullptr);
    prepareCalibMatrix(nullptr);
    preparePostGammaLUT(nullptr);
    bool ok = true;
    // The write stands before `ok` in the expression, so a table that fails does not keep the next
    // from being sent, while one failure still makes the result false.
    if (!aborted()) ok = writePostGammaBuffer() && ok;
    if (!aborted()) ok = writeCalibMatrixBuffer() && ok;
    if (!aborted()) ok = writePreGammaBuffer() && ok;
    clearAbort();
    return ok;
}

// ---- the slower scalers -------------------------------------------------------------

BenQPreGammaSpecs RTKScaler_Slow::preGammaSpecs() const { return {kSlowPreGammaInput, 65535, 1}; }

// Takes 128 entries and stores each one, where the other packing samples 4096. The two range bytes
// are counts, not last positions: an even ramp from 0 to 65535 has 8 entries below 4095 and 32
// below 16383.
bool RTKScaler_Slow::preparePreGammaLUT(const std::uint16_t* table)
{
    log().print("RTKScaler_Slow:preparePreGammaLUT\n");
    std::vector<std::uint16_t> own;
    if (!table) {
        own = benqIdentityTable(1, kSlowPreGammaInput, 65535);
        table = own.data();
    }
    // W[0] is the first entry as it is, W[1 + i] entry i by its range; the
    // limits are one below the 4096-entry packing's.
    std::uint32_t w[130];
    int countA = 0, countAB = 0;
    w[0] = table[0];
    for (int i = 0; i < kSlowPreGammaInput; ++i) {
        const std::uint32_t v = table[i];
        if (v < 4095) {
            w[i + 1] = v;
            ++countA;
            ++countAB;
        } else if (v < 16383) {
            w[i + 1] = v >> 2;
            ++countAB;
        } else {
            w[i + 1] = v >> 4;
        }
    }
    // Fills the second half of the 65th pair, which packPair would otherwise read unset.
    w[129] = 0;
    std::vector<std::uint8_t> buffer(kSlowPreGammaBytes, 0);
    for (int m = 0; m < 65; ++m) packPair(&buffer[std::size_t(3 * m)], w[2 * m], w[2 * m + 1]);
    buffer[195] = std::uint8_t(countA);
    buffer[196] = std::uint8_t(countAB);
    putChecksum(buffer, 197);
    storePreGammaBuffer(buffer.data(), buffer.size());
    return true;
}

bool RTKScaler_Slow::writePreGammaBuffer()
{
    log().print("RTKScaler::writePreGammaBuffer(%p)\n", static_cast<const void*>(preGammaBuffer().data()));
    if (preGammaBuffer().empty()) preparePreGammaLUT(nullptr);
    const std::vector<std::uint8_t>& buffer = preGammaBuffer();
    const int p = geometry().prePageSize;
    if (p <= 0) {
        log().print("writePreGammaBuffer: page size 0, nothing sent\n");
        return false;
    }
    const int size = int(std::min<std::size_t>(buffer.size(), kSlowPreGammaBytes));
    const int pages = (size + p - 1) / p;
    for (int k = 0; k < pages; ++k) {
        progress(k, pages);
        // The last page goes out short, not padded: 199 bytes in pages of 64 are sent as 64, 64,
        // 64 and 7.
        const int count = std::min(p, size - k * p);
        std::vector<std::uint8_t> page(std::size_t(count), 0);
        std::copy_n(buffer.begin() + k * p, count, page.begin());
        log().print("page=%d size=%d\n", k, count);
        if (!writePage(true, k, 0, page, "writePreGammaBuffer trying again")) return false;
    }
    progress(1, 1);
    wait(2000);
    if (needsExtraWait()) wait(2000);
    progress(0, 1);
    return true;
}

BenQPostGammaSpecs SW2700_RTKScaler::postGammaSpecs() const
{
    // The same framed() test as in preparePostGammaLUT must decide here: a table sized by these
    // numbers has to hold the 3 * 1024 values that the framed packing reads.
    if (framed()) return {kFramedEntries, kFramedEntries, kPostGammaMaximum, 3};
    return RTKScaler_Slow::postGammaSpecs();
}

bool SW2700_RTKScaler::preparePostGammaLUT(const std::uint16_t* table)
{
    return framed() ? preparePostGammaLUT1024(table) : RTKScaler_Slow::preparePostGammaLUT(table);
}

bool SW2700_RTKScaler::preparePostGammaLUT1024(const std::uint16_t* table)
{
    log().print("SW2700_RTKScaler:preparePostGammaLUT\n");
    std::vector<std::uint16_t> own;
    if (!table) {
        own = benqIdentityTable(3, kFramedEntries, kPostGammaMaximum);
        table = own.data();
    }
    // Each channel block: two zero bytes, the entries, two zero bytes.
    std::vector<std::uint8_t> buffer(3 * kFramedBlock + 2, 0);
    // Entry 0 of the second channel lands at byte 2054 and the checksum at byte 6156. The zero
    // bytes around a channel come from the buffer's initial fill, so the loop only steps over
    // them.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kFramedEntries; ++i)
            putBE16(&buffer[std::size_t(c * kFramedBlock + 2 + 2 * i)], table[c * kFramedEntries + i]);
    putChecksum(buffer, 3 * kFramedBlock);
    storePostGammaBuffer(buffer.data(), buffer.size());
    return true;
}

} // namespace orvane
