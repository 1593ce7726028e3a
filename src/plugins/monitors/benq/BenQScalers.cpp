/*
 * Turns calibration curves and matrices into register data and writes them to a BenQ display's
 * scaler, pausing between writes. The shared senders compute 16-bit tables sized by the specs of
 * the concrete scaler and pass them to its virtual send methods; for MST scalers these end in
 * sendTable, which serialises, checksums and pages the data through writePage. The geometry has to
 * be set before a table is sent, because table sizes, value ranges and page sizes come from it,
 * while libraryReset takes its index from the calibration mode.
 */
#include "plugins/monitors/benq/BenQScalers.h"

#include <algorithm>
#include <cmath>

#include "devices/vendor/benq/BenQLibrary.h"
#include "plugins/framework/Devices.h"
#include "plugins/monitors/benq/BenQLog.h"

namespace orvane {

namespace {

// sRGB's gamma stands for its decoding curve.
bool isSrgbGamma(double gamma) { return gamma >= 2.2219 && gamma < 2.2221; }

// 10 bits give 1023; a width outside 1..16 falls back to the full 16-bit range, so the result fits
// a table entry.
int maximumOf(int bits) { return bits <= 0 || bits > 16 ? 65535 : (1 << bits) - 1; }

// Rounded half away from zero by just under a half, as the registers want.
int roundedRegister(double v, double scale)
{
    // An exact half drops towards zero: a scaled 2.5 becomes 2.9999 and then 2, while 2.6 becomes
    // 3 and -2.6 becomes -3.
    const double x = v * scale + (v > 0 ? 0.4999 : v < 0 ? -0.4999 : 0.0);
    return int(std::trunc(x));
}

} // namespace

// Integer division truncates: 4 entries up to 1023 are 0, 341, 682, 1023. The product is 64-bit
// because 65535 * i no longer fits an int from i = 32769 on. A single entry is 0, since n - 1
// would divide by zero.
std::vector<std::uint16_t> benqIdentityTable(int channels, int n, int maximum)
{
    std::vector<std::uint16_t> t(std::size_t(std::max(0, channels * n)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            t[std::size_t(c * n + i)] = std::uint16_t(n > 1 ? std::int64_t(maximum) * i / (n - 1) : 0);
    return t;
}

// Entry counts span two bytes, high byte first, so 4 and 0 mean 1024; widths and page sizes take
// one byte each.
BenQScalerGeometry BenQScalerGeometry::fromLutInfo(const BenQLutInfoBytes& info)
{
    BenQScalerGeometry g;
    g.preBits = info[1];
    g.preEntries = info[2] << 8 | info[3];
    g.prePageSize = info[4];
    g.postBits = info[7];
    g.postEntries = info[8] << 8 | info[9];
    g.postPageSize = info[10];
    return g;
}

// The cell is created on the first call, and the reference stays valid until the program exits, so
// its address can be handed out.
MonitorProgressCell& benqProgressCell()
{
    static MonitorProgressCell cell;
    return cell;
}

BenQScaler::BenQScaler() : myLog(myLoggerSettings{"SCALER", "", true, "", 0}) {}

BenQScaler::~BenQScaler() = default;

void BenQScaler::wait(int milliseconds) const { benqWait(milliseconds); }

bool BenQScaler::writePage(bool pre, int page, int channel, const std::vector<std::uint8_t>& bytes,
                           const char* retryText)
{
    const char* label = pre ? "SetCalibModePreGammaLUT" : "SetCalibModePostGammaLUT";
    // The array points into `bytes` without copying, so the vector has to stay alive and unchanged
    // through both attempts.
    const ArrayByte array{bytes.data(), std::int32_t(bytes.size())};
    auto send = [&] {
        return pre ? SetCalibModePreGammaLUT(page, channel, array) : SetCalibModePostGammaLUT(page, channel, array);
    };
    bool ok = dnaSucceeded(label, send());
    if (!ok) {
        if (retryText) myLog.print("%s\n", retryText);
        ok = dnaSucceeded(label, send());
        if (!ok) return false;
        wait(300);
    }
    wait(100);
    return true;
}

// Each step runs whatever the one before it returned, and the waits add up to 5.8 seconds. The
// library index counts from 0 while the calibration mode counts from 1.
void BenQScaler::libraryReset()
{
    clearAbort();
    const int index = myCalibrationMode - 1;
    logToFile("BenQ.log", "SetLinearPreGammaLUT\n");
    dnaSucceeded("SetLinearPreGammaLUT", SetLinearPreGammaLUT(index));
    wait(1000);
    logToFile("BenQ.log", "SetLinearPostGammaLUT\n");
    dnaSucceeded("SetLinearPostGammaLUT", SetLinearPostGammaLUT(index));
    wait(1500);
    logToFile("BenQ.log", "SetLinearCalibModeMatrix\n");
    dnaSucceeded("SetLinearCalibModeMatrix", SetLinearCalibModeMatrix(index));
    wait(3000);
    dnaSucceeded("SetLinear3DGammaLUT", SetLinear3DGammaLUT(index));
    wait(300);
}

bool BenQScaler::sendGammaCurvePreGamma(double gamma, double contrastFactor)
{
    myLog.print("BenQScaler::sendGammaCurvePreGamma gamma=%f, contrastFactor=%f\n", gamma, contrastFactor);
    const BenQPreGammaSpecs specs = preGammaSpecs();
    if (specs.entries <= 0 || specs.channels <= 0) return false;
    const double m = specs.maximum;
    const double lo = m * contrastFactor;
    const double range = m - lo;
    // Substituted before the sRGB test, so a scaler whose default gamma is 2.222 would get the
    // sRGB curve too.
    if (gamma == 0) gamma = defaultGamma();
    const bool srgb = isSrgbGamma(gamma);
    std::vector<std::uint16_t> table(std::size_t(specs.entries) * std::size_t(specs.channels));
    for (int j = 0; j < specs.entries; ++j) {
        // The first entry is not at 0; the last is at 1.
        const double x = double(j + 1) / specs.entries;
        const double y = srgb ? (x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4)) : std::pow(x, gamma);
        // With a maximum of 1023 and a contrastFactor of 0.5, lo and range are both 511.5; at x =
        // 0.5 and gamma 2 the entry is 511.5 + 127.875, truncated to 639.
        const double v = std::trunc(lo + range * y);
        // A black offset outside 0..1 must not wrap the 16-bit entries.
        const std::uint16_t entry = std::uint16_t(std::isfinite(v) ? std::clamp(v, 0.0, 65535.0) : 0.0);
        for (int c = 0; c < specs.channels; ++c) table[std::size_t(c * specs.entries + j)] = entry;
    }
    return sendPreGammaLUT(table.data());
}

bool BenQScaler::sendVideoLUTPostGamma(const LUTRecord* videoLut)
{
    static const myLogger log(myLoggerSettings{"sendVideoLUTPostGamma", "", true, "", 0});
    if (!videoLut || !videoLut->data || videoLut->entries < 1 || videoLut->channels < 1 || videoLut->entrySize != 2)
        return false;
    const int e = videoLut->entries;
    // The input value that maps to the post-gamma maximum: `reserved` when positive, otherwise the
    // 16-bit full scale.
    const double v = videoLut->reserved > 0 ? double(videoLut->reserved) : 65535.0;
    const BenQPostGammaSpecs specs = postGammaSpecs();
    log.print("post-gamma-specs: %d, %d, %d, %d\n", specs.deviceEntries, specs.inputEntries, specs.maximum,
              specs.channels);
    const int n = specs.inputEntries;
    if (n < 1 || specs.channels < 1) return false;
    std::vector<std::uint16_t> table(std::size_t(n) * std::size_t(specs.channels));
    const std::uint16_t* words = videoLut->words();
    for (int c = 0; c < specs.channels; ++c) {
        // A LUT with fewer channels than the scaler repeats its last one, so a single-channel LUT
        // drives all of them.
        const std::uint16_t* in = words + std::size_t(std::min(c, videoLut->channels - 1)) * std::size_t(e);
        std::uint16_t* out = table.data() + std::size_t(c) * std::size_t(n);
        for (int k = 0; k < n; ++k) {
            double value;
            if (e == n) {
                value = in[k];
            } else {
                // Both ends of the two tables coincide. From 256 to 1024 entries, k = 512 lands at
                // 127.62, that is 62% of the way from in[127] to in[128]. The last k has no right
                // neighbour and takes in[i] itself, as does a LUT of one entry.
                const double d = n > 1 ? double(k) * (e - 1) / (n - 1) : 0.0;
                const int i = std::min(int(d), e - 1);
                value = i + 1 < e ? in[i] + (in[i + 1] - double(in[i])) * (d - i) : in[i];
            }
            // From full scale 65535 to a maximum of 1023, 32768 becomes 511.5 and is truncated to
            // 511.
            out[k] = std::uint16_t(std::clamp(std::trunc(value * specs.maximum / v), 0.0, 65535.0));
        }
    }
    return sendPostGammaLUT(table.data());
}

// ---- MST ----------------------------------------------------------------------------

void MSTScaler::resetToLinear() { libraryReset(); }

BenQPreGammaSpecs MSTScaler::preGammaSpecs() const
{
    return {geometry().preEntries, maximumOf(geometry().preBits), 3};
}

// Device and input entries are equal because MST tables are sent unpacked, so a resampled video
// LUT already has the device's size.
BenQPostGammaSpecs MSTScaler::postGammaSpecs() const
{
    return {geometry().postEntries, geometry().postEntries, maximumOf(geometry().postBits), 3};
}

bool MSTScaler::sendPreGammaLUT(const std::uint16_t* table) { return sendTable(true, table); }
bool MSTScaler::sendPostGammaLUT(const std::uint16_t* table) { return sendTable(false, table); }

// Sends three channels, high byte first, in pages of p bytes. The first page that fails twice ends
// the write. A post-gamma table also waits 3 seconds after each channel and 9 at the end, so it
// takes at least 18 seconds.
bool MSTScaler::sendTable(bool pre, const std::uint16_t* table)
{
    static const myLogger postLog(myLoggerSettings{"MSTScaler::sendPostGammaLUT", "", true, "", 0});
    const BenQScalerGeometry& g = geometry();
    const int n = pre ? g.preEntries : g.postEntries;
    const int p = pre ? g.prePageSize : g.postPageSize;
    // The page size is the divisor of the page count below, so zero has to be turned away first.
    if (p <= 0) {
        log().print("%s: page size 0, nothing sent\n", pre ? "sendPreGammaLUT" : "sendPostGammaLUT");
        return false;
    }
    // Declared outside the branch because `table` points into it until the bytes are serialised.
    std::vector<std::uint16_t> ownIdentity;
    if (!table) {
        ownIdentity = benqIdentityTable(3, n, maximumOf(pre ? g.preBits : g.postBits));
        table = ownIdentity.data();
    }
    const std::size_t channelBytes = 2 * std::size_t(std::max(n, 0));
    std::vector<std::uint8_t> bytes(3 * channelBytes + 2);
    for (std::size_t i = 0; i < 3 * std::size_t(std::max(n, 0)); ++i) {
        bytes[2 * i] = std::uint8_t(table[i] >> 8);
        bytes[2 * i + 1] = std::uint8_t(table[i]);
    }
    // The sum covers the data of all three channels, without the zeros that pad the pages.
    const std::uint16_t sum = benqChecksum(bytes.data(), 3 * channelBytes);
    bytes[3 * channelBytes] = std::uint8_t(sum >> 8);
    bytes[3 * channelBytes + 1] = std::uint8_t(sum);

    // Every byte of a channel goes in its own pages, the last one padded with
    // zeros: a count that does not divide the channel would otherwise drop
    // its tail or read into the next channel (and past channel 2's end).
    const int pages = int((channelBytes + std::size_t(p) - 1) / std::size_t(p));
    // With 1024 entries a channel has 2048 bytes; pages of 255 make 9, the last holding 8 data
    // bytes and 247 zeros. Page numbers restart at 0 for each channel.
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < pages; ++k) {
            if (pre || k % 3 == 0) progress(k + pages * c, 3 * pages);
            const bool last = c == 2 && k == pages - 1;
            std::vector<std::uint8_t> page(std::size_t(p) + (last ? 2 : 0), 0);
            const std::size_t from = channelBytes * std::size_t(c) + std::size_t(k) * std::size_t(p);
            const std::size_t count = std::min(std::size_t(p), channelBytes * std::size_t(c + 1) - from);
            std::copy_n(bytes.begin() + std::ptrdiff_t(from), count, page.begin());
            // Only the final page of channel 2 is two bytes longer than p; the checksum sits
            // behind its padding.
            if (last) {
                page[std::size_t(p)] = bytes[3 * channelBytes];
                page[std::size_t(p) + 1] = bytes[3 * channelBytes + 1];
            }
            if (!writePage(pre, k, c, page, nullptr)) {
                if (!pre) postLog.print("     ***error\n");
                return false;
            }
        }
        if (!pre) wait(3000);
    }
    progress(1, 1);
    wait(pre ? 2000 : 9000);
    if (needsExtraWait()) wait(2000);
    // Puts the cell back to zero after the full bar, ready for the next table.
    progress(0, 1);
    return true;
}

bool MSTScaler::sendCalibMatrix(const std::uint8_t* bytes)
{
    // 1.0 is 1024.
    static const std::uint8_t kIdentity[kBenQMatrixBytes] = {4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0};
    if (!bytes) bytes = kIdentity;
    log().print("MATRIX=\n");
    for (int row = 0; row < 3; ++row)
        log().print("%d %d %d\n", bytes[3 * row], bytes[3 * row + 1], bytes[3 * row + 2]);
    dnaSucceeded("SetCalibModeMatrix", SetCalibModeMatrix(bytes));
    wait(300);
    // The EEPROM copy follows the matrix write and gets 9 seconds, or 11 for scalers that need the
    // extra wait.
    dnaSucceeded("SetCalibModeToEEPROM", SetCalibModeToEEPROM());
    wait(3000);
    wait(6000);
    if (needsExtraWait()) wait(2000);
    return true;
}

// 1.0 is 1024, and negative values are stored as 13-bit two's complement: -0.5 becomes -512 + 8192
// = 7680. A tiny negative such as -0.0001 rounds to 0 and would become 8192, one past 13 bits, so
// it is held at 8191.
std::array<int, 9> MSTScaler::encodeMatrix(const float matrix[9]) const
{
    std::array<int, 9> out{};
    for (int k = 0; k < 9; ++k) {
        const double v = matrix[k];
        int x = roundedRegister(v, 1024);
        if (v < 0) x += 8192;
        if (x == 8192) x = 8191;
        out[std::size_t(k)] = x;
    }
    return out;
}

// Each result is stored before they are combined; chaining the calls with && would skip the
// remaining writes after a failure.
bool MSTScaler::sendDefaultTables()
{
    clearAbort();
    const bool post = sendPostGammaLUT(nullptr);
    const bool matrix = sendCalibMatrix(nullptr);
    const bool pre = sendPreGammaLUT(nullptr);
    return post && matrix && pre;
}

// Here 1.0 is 256 and negative values keep their sign: -0.5 gives -128, with no offset added as in
// the base class.
std::array<int, 9> P3200_MSTScaler::encodeMatrix(const float matrix[9]) const
{
    std::array<int, 9> out{};
    for (int k = 0; k < 9; ++k) out[std::size_t(k)] = roundedRegister(matrix[k], 256);
    return out;
}

// The new scaler starts in calibration mode 1 with an all-zero geometry, and an MST scaler refuses
// table writes until setGeometry supplies a page size.
std::unique_ptr<BenQScaler> createBenQScaler(int type)
{
    switch (type) {
    case 0: return std::make_unique<RTKScaler>();
    case 1: return std::make_unique<SW2700_RTKScaler>();
    case 2: return std::make_unique<SW271_RTKScaler>();
    case 3: return std::make_unique<SW240_RTKScaler>();
    case 4: return std::make_unique<SW320_RTKScaler>();
    case 6: return std::make_unique<P3200_MSTScaler>();
    case 7: return std::make_unique<SW270C_MSTScaler>();
    default: return std::make_unique<MSTScaler>();
    }
}

} // namespace orvane
