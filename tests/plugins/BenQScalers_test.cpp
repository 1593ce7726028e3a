// The scalers' tables as the simulated BenQ receives them: pages, checksums,
// packings, waits, retries, aborts and progress.
#include <gtest/gtest.h>

#include <cmath>

#include "BenQBench.h"
#include "devices/sim/SimBenQTables.h"
#include "devices/vendor/benq/BenQLibrary.h"

using namespace orvane;
using test::BenQBench;
using test::benqDevice;
using Table = BenQBackend::Table;

namespace {

// A scaler of a type on the open port of the bench's first display.
struct ScalerBench {
    // The device is copied into the bench, so its handle and lutInfo are still usable in the body.
    // Any change a test needs in lutInfo must be made before construction, because the geometry is
    // read here.
    explicit ScalerBench(int type, SimBenQDeviceSettings device = benqDevice("BenQ SW271C"),
                         std::map<std::string, std::deque<int>> results = {})
        : bench({device}, std::move(results)), scaler(createBenQScaler(type))
    {
        EXPECT_TRUE(openBenQPort(device.handle));
        scaler->setGeometry(BenQScalerGeometry::fromLutInfo(device.lutInfo));
        // The cell holds the address of this object, so a ScalerBench must stay where it was
        // built. A test that wants its own hook overwrites the cell afterwards, and then progress
        // stays empty.
        benqProgressCell() = {&ScalerBench::record, this};
        // Forgets the calls made while opening the port, so callsSinceMark() and calls() see just
        // what the test itself triggers.
        bench.clearCalls();
    }
    static int record(void* context, int current, int total)
    {
        static_cast<ScalerBench*>(context)->progress.emplace_back(current, total);
        return 0;
    }
    std::vector<std::uint8_t> page(Table table, int channel, int index) const
    {
        // The two zeros match state(0).modes[0] in the tests: the first display and its first
        // calibration mode. Pages written in another mode would not be found here.
        return bench.sim->page(0, 0, table, channel, index);
    }
    int pages(Table table, int channel) const { return bench.sim->pageCount(0, 0, table, channel); }
    long long slept() const { return bench.clock->sleptMilliseconds; }

    // The declaration order matters: bench is built before scaler and destroyed after it.
    BenQBench bench;
    std::unique_ptr<BenQScaler> scaler;
    std::vector<std::pair<int, int>> progress;
};

// The cast is to a reference, so using it on a bench whose type is not an RTK scaler throws
// std::bad_cast instead of giving a null pointer.
RTKScaler& rtk(ScalerBench& b) { return dynamic_cast<RTKScaler&>(*b.scaler); }

// Reads two bytes, high byte first, without a bounds check. Callers assert the buffer's size
// before they read from it.
std::uint16_t be16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint16_t(b[at] << 8 | b[at + 1]); }

// Three channels of n entries that differ per channel, so a page from the
// wrong channel shows.
std::vector<std::uint16_t> ramps(int n, int maximum)
{
    std::vector<std::uint16_t> t(3 * std::size_t(n));
    // With n = 1024 and maximum = 4095 the channels start at 0, 97 and 194, and the last entry of
    // channel 1 wraps to (4095 + 97) % 4096 = 96. The division by n - 1 needs at least two
    // entries.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < n; ++i) t[std::size_t(c * n + i)] = std::uint16_t((i * maximum / (n - 1) + 97 * c) % (maximum + 1));
    return t;
}

TEST(BenQMstScaler, tablesGoInZeroPaddedPagesPerChannelWithTheChecksumLast)
{
    struct Case {
        // Pages per channel are the channel's bytes over the page size, rounded up: 1024 entries
        // are 2048 bytes, so 256 gives 8, 48 gives 43 (42.67) and 96 gives 22 (21.33).
        int entries, pageSize, pagesPerChannel;
    };
    // 256 divides a channel; 48 divides neither a channel nor the table; 96
    // divides the whole table (6N) but not a channel, where a count from the
    // whole table dropped channel tails.
    const Case cases[] = {{1024, 256, 8}, {1024, 48, 43}, {1024, 96, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSize);
        ScalerBench b(5);
        // The geometry is copied, altered and set again, so everything but the pre-gamma page size
        // stays as the device reported it.
        BenQScalerGeometry g = b.scaler->geometry();
        g.prePageSize = c.pageSize;
        b.scaler->setGeometry(g);
        const std::vector<std::uint16_t> table = ramps(c.entries, 4095);
        ASSERT_TRUE(b.scaler->sendPreGammaLUT(table.data()));
        std::vector<std::uint8_t> sent;
        for (int ch = 0; ch < 3; ++ch) {
            ASSERT_EQ(b.pages(Table::preGamma, ch), c.pagesPerChannel);
            std::vector<std::uint8_t> channel;
            for (int k = 0; k < c.pagesPerChannel; ++k) {
                const std::vector<std::uint8_t> p = b.page(Table::preGamma, ch, k);
                // Just the final page of channel 2 is longer than the page size, by the two
                // checksum bytes. Every other page is exactly one page long, even where a channel
                // ends early.
                const bool last = ch == 2 && k == c.pagesPerChannel - 1;
                ASSERT_EQ(p.size(), std::size_t(c.pageSize + (last ? 2 : 0)));
                channel.insert(channel.end(), p.begin(), p.begin() + c.pageSize);
            }
            // The tail of the last page is padding.
            for (std::size_t i = 2 * std::size_t(c.entries); i < channel.size(); ++i) ASSERT_EQ(channel[i], 0) << i;
            // Cuts the padding off, so that sent ends up as the bare table of 3 * 2048 bytes in
            // channel order, which is what the checksum is computed over below.
            channel.resize(2 * std::size_t(c.entries));
            for (int i = 0; i < c.entries; ++i) ASSERT_EQ(be16(channel, 2 * std::size_t(i)), table[std::size_t(ch * c.entries + i)]);
            sent.insert(sent.end(), channel.begin(), channel.end());
        }
        const std::vector<std::uint8_t> last = b.page(Table::preGamma, 2, c.pagesPerChannel - 1);
        // The checksum follows the padding, at offset pageSize, and not directly the last table
        // byte. For pages of 96 it sits at bytes 96 and 97 of page 21.
        EXPECT_EQ(be16(last, std::size_t(c.pageSize)), benqChecksum(sent.data(), sent.size()));
        const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
        EXPECT_TRUE(mode.preGamma.present);
        EXPECT_TRUE(mode.preGamma.checksumOk);
    }
}

TEST(BenQMstScaler, theChecksumIsTheComplementedSumHighByteFirst)
{
    ScalerBench b(5);
    BenQScalerGeometry g = b.scaler->geometry();
    g.postPageSize = 256;
    b.scaler->setGeometry(g);
    std::vector<std::uint16_t> table(3 * 1024, 0x0102);
    ASSERT_TRUE(b.scaler->sendPostGammaLUT(table.data()));
    // 2048 bytes a channel in pages of 256 make 8 pages, so page 7 of channel 2 is the last one
    // and carries the checksum after its 256 bytes.
    EXPECT_EQ(b.pages(Table::postGamma, 2), 8);
    const std::vector<std::uint8_t> last = b.page(Table::postGamma, 2, 7);
    ASSERT_EQ(last.size(), 258u);
    // 3072 entries of 1 + 2: a sum of 9216 (0x2400), complemented 0xDBFF.
    EXPECT_EQ(last[256], 0xDB);
    EXPECT_EQ(last[257], 0xFF);
}

TEST(BenQMstScaler, aPageSizeOfZeroSendsNothing)
{
    ScalerBench b(5);
    BenQScalerGeometry g = b.scaler->geometry();
    // A zero page size has to be caught before the page count is worked out, since that divides by
    // it. Both writes report failure without a single library call.
    g.prePageSize = g.postPageSize = 0;
    b.scaler->setGeometry(g);
    EXPECT_FALSE(b.scaler->sendPreGammaLUT(nullptr));
    EXPECT_FALSE(b.scaler->sendPostGammaLUT(nullptr));
    EXPECT_TRUE(b.bench.callsSinceMark().empty());
}

TEST(BenQMstScaler, aPageIsRepeatedOnceAndASecondFailureEndsTheWrite)
{
    {
        // One failure: the page again at once, 300 ms, the write goes on.
        ScalerBench b(5, benqDevice("BenQ SW271C"),
                      {{"SetCalibModePreGammaLUT(3, 1, 128)", {benqError::commandNoResponse}}});
        // The scripted result belongs to the call for page 3 of channel 1 with 128 bytes. Its
        // queue holds one error, so the repeat of the same call succeeds.
        ASSERT_TRUE(b.scaler->sendPreGammaLUT(nullptr));
        // A channel's 2048 bytes fill 16 pages of 128, so three channels take 48 calls, and the
        // repeated page adds one.
        EXPECT_EQ(b.bench.calls("SetCalibModePreGammaLUT"), 48 + 1);
        // 48 pages of 100 ms, 300 ms after the repeat, 2000 ms at the end.
        EXPECT_EQ(b.slept(), 48 * 100 + 300 + 2000);
        EXPECT_TRUE(b.bench.sim->state(0).modes[0].preGamma.checksumOk);
    }
    {
        ScalerBench b(5, benqDevice("BenQ SW271C"),
                      {{"SetCalibModePostGammaLUT(3, 1, 128)", {benqError::commandNoResponse, benqError::commandDataError}}});
        // Two queued errors make both the first try and the repeat fail. The codes differ, so any
        // error counts as a failure, not one particular code.
        EXPECT_FALSE(b.scaler->sendPostGammaLUT(nullptr));
        EXPECT_TRUE(b.bench.saw("     ***error"));
        // Pages 0, 1 and 2 of channel 1 arrived before page 3 failed twice. Nothing is rolled
        // back, and channel 2 is not started.
        EXPECT_EQ(b.pages(Table::postGamma, 1), 3) << "the pages sent stay";
        EXPECT_EQ(b.pages(Table::postGamma, 2), 0);
        EXPECT_NE(b.progress.back(), (std::pair{0, 1})) << "no progress reset after a failure";
    }
}

TEST(BenQMstScaler, waitsAndProgressOfEachWrite)
{
    // 1024 entries, pages of 128: 16 a channel.
    ScalerBench b(5, benqDevice("BenQ SW271C"), {{"SetCalibModeMatrix", {benqError::commandNoResponse}}});
    ASSERT_TRUE(b.scaler->sendPostGammaLUT(nullptr));
    // 3000 ms for each of the three channels, 9000 ms once and 100 ms for each of 48 pages: 22800
    // ms in all.
    EXPECT_EQ(b.slept(), 3 * 3000 + 9000 + 48 * 100);
    // Every third page of the post-gamma write, then done and reset.
    std::vector<std::pair<int, int>> expected;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 16; k += 3) expected.emplace_back(k + 16 * c, 48);
    expected.emplace_back(1, 1);
    expected.emplace_back(0, 1);
    EXPECT_EQ(b.progress, expected);

    b.progress.clear();
    // The clock adds up over the life of the bench, so a second write has to be measured as a
    // difference.
    const long long before = b.slept();
    ASSERT_TRUE(b.scaler->sendPreGammaLUT(nullptr));
    EXPECT_EQ(b.slept() - before, 2000 + 48 * 100);
    // The two extra reports are the closing (1, 1) and (0, 1) that a successful write ends with.
    EXPECT_EQ(b.progress.size(), 48u + 2) << "every pre-gamma page";

    // The matrix: 300 ms, the EEPROM, 3000 and 6000 ms; neither result fails it.
    const long long m = b.slept();
    // The matrix call is scripted to fail, yet the method returns true and goes on to the EEPROM
    // step. Callers cannot learn from the result that the matrix was refused.
    EXPECT_TRUE(b.scaler->sendCalibMatrix(nullptr));
    EXPECT_EQ(b.slept() - m, 300 + 3000 + 6000);
    EXPECT_EQ(b.bench.calls("SetCalibModeToEEPROM"), 1);
}

TEST(BenQMstScaler, theSW270CWaitsLongerInModeThreeAndTheP3200Always)
{
    struct Case {
        int type, mode;
        bool extra;
    };
    // Type 7 waits longer in mode 3 but not in mode 1, type 6 already does in mode 1, and type 5
    // does not even in mode 3. So the rule needs both the type and the mode.
    const Case cases[] = {{7, 1, false}, {7, 3, true}, {6, 1, true}, {5, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " in mode " << c.mode);
        ScalerBench b(c.type);
        b.scaler->setCalibrationMode(c.mode);
        EXPECT_EQ(b.scaler->needsExtraWait(), c.extra);
        ASSERT_TRUE(b.scaler->sendCalibMatrix(nullptr));
        // 9300 is the plain matrix wait of 300 + 3000 + 6000 ms; with the extra wait it comes to
        // 11300.
        EXPECT_EQ(b.slept(), 9300 + (c.extra ? 2000 : 0));
    }
}

TEST(BenQMstScaler, resetGoesThroughTheLibraryOrTheDefaultTables)
{
    {
        ScalerBench b(5);
        // Mode 2 reaches the library as index 1, hence the (1) in the calls below. Setting it on
        // the scaler makes no library call of its own, as the exact list of four shows.
        b.scaler->setCalibrationMode(2);
        // The abort flag is raised first to show that a reset clears it and still runs all its
        // steps.
        b.scaler->abort();
        b.scaler->resetToLinear();
        EXPECT_FALSE(b.scaler->aborted());
        EXPECT_EQ(b.bench.callsSinceMark(), (std::vector<std::string>{"SetLinearPreGammaLUT(1)", "SetLinearPostGammaLUT(1)",
                                                                        "SetLinearCalibModeMatrix(1)", "SetLinear3DGammaLUT(1)"}));
        EXPECT_EQ(b.slept(), 1000 + 1500 + 3000 + 300);
    }
    {
        // The P3200 writes identity tables and matrix, post-gamma first.
        ScalerBench b(6);
        b.scaler->resetToLinear();
        const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
        EXPECT_TRUE(mode.postGamma.checksumOk);
        EXPECT_TRUE(mode.preGamma.checksumOk);
        EXPECT_EQ(mode.matrix, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
        // 4095 is the full scale of the 12-bit tables this family takes, so the identity has to
        // end exactly there.
        EXPECT_EQ(mode.postGamma.channels[1][1023], 4095u);
        EXPECT_EQ(b.bench.calls("SetLinearPreGammaLUT"), 0);
        // rfind with position 0 tests for a prefix: the result is 0 only if the call starts with
        // that name, whatever its arguments.
        EXPECT_EQ(b.bench.callsSinceMark().front().rfind("SetCalibModePostGammaLUT", 0), 0u);
    }
}

TEST(BenQRtkScaler, theIdentityPreGammaPacksItsLastSampleAndRanges)
{
    // The fast packing stores two 12-bit samples in three bytes. Samples 0 to 127 fill bytes 0 to
    // 191, and sample 128 starts at byte 192 as 0xFFF followed by a zero nibble. The identity
    // rises by 512 a sample, so sample 7 (3584) is the last below 4096 and sample 31 (15872) the
    // last below 16384, which are the two range bytes 0x07 and 0x1F.
    ScalerBench b(0, benqDevice("BenQ SW271C", "RTD2796"));
    ASSERT_TRUE(rtk(b).preparePreGammaLUT(nullptr));
    const std::vector<std::uint8_t>& buf = rtk(b).preGammaBuffer();
    ASSERT_EQ(buf.size(), 197u + 2);
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + 192, buf.begin() + 197),
              (std::vector<std::uint8_t>{0xFF, 0xF0, 0x00, 0x07, 0x1F}));
    EXPECT_EQ(be16(buf, 197), benqChecksum(buf.data(), 197));
    // Samples 0 and 1 (entries 0 and 32: 0 and 512) in the first three bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + 3), (std::vector<std::uint8_t>{0x00, 0x02, 0x00}));

    // Sent in pages of 64: four pages, the bytes beyond the 199th as 0.
    ASSERT_TRUE(rtk(b).writePreGammaBuffer());
    ASSERT_EQ(b.pages(Table::preGamma, 0), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.page(Table::preGamma, 0, k).size(), 64u);
    const std::vector<std::uint8_t> last = b.page(Table::preGamma, 0, 3);
    // Page 3 starts at byte 192 of the buffer, so its first seven bytes are the buffer's bytes 192
    // to 198, checksum included, and padding starts at offset 7.
    for (std::size_t i = 199 - 192; i < 64; ++i) EXPECT_EQ(last[i], 0) << i;
    const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
    EXPECT_TRUE(mode.preGamma.checksumOk);
    // The total counts pages, not bytes, and the count starts at 0.
    EXPECT_EQ(b.progress.front(), (std::pair{0, 4}));
    EXPECT_EQ(b.slept(), 4 * 100 + 2000);
}

TEST(BenQRtkScaler, aPreGammaGeometryTooShortForThePackingIsRefused)
{
    SimBenQDeviceSettings d = benqDevice("BenQ SW271C", "RTD2796");
    // Bytes 2 and 3 hold the pre-gamma length, high byte first: 0 and 150 mean 150 bytes, short of
    // the 197 the packing needs.
    d.lutInfo[2] = 0;
    d.lutInfo[3] = 150;
    ScalerBench b(0, d);
    EXPECT_FALSE(b.scaler->sendPreGammaLUT(nullptr));
    // The refusal comes before the buffer is filled, so no half-packed table is left that
    // writePreGammaBuffer() could send.
    EXPECT_TRUE(rtk(b).preGammaBuffer().empty());
    EXPECT_TRUE(b.bench.saw("150 pre-gamma bytes cannot hold"));
    EXPECT_EQ(b.bench.calls("SetCalibModePreGammaLUT"), 0);
}

TEST(BenQRtkScaler, theSlowPackingAndItsShortLastPage)
{
    ScalerBench b(2, benqDevice("BenQ SW271", "RTD2556"));
    ASSERT_EQ(b.scaler->preGammaSpecs().entries, 128);
    ASSERT_TRUE(rtk(b).preparePreGammaLUT(nullptr));
    const std::vector<std::uint8_t>& buf = rtk(b).preGammaBuffer();
    ASSERT_EQ(buf.size(), 199u);
    EXPECT_EQ(buf[195], 8);
    EXPECT_EQ(buf[196], 32);
    EXPECT_EQ(be16(buf, 197), benqChecksum(buf.data(), 197));

    ASSERT_TRUE(rtk(b).writePreGammaBuffer());
    ASSERT_EQ(b.pages(Table::preGamma, 0), 4);
    // This write does not pad: 199 bytes are three pages of 64 and a page of the 7 that remain.
    const std::size_t sizes[] = {64, 64, 64, 7};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.page(Table::preGamma, 0, k).size(), sizes[k]);
    EXPECT_TRUE(b.bench.saw("page=3 size=7"));
    // The slow write does not look at the abort flag.
    b.scaler->abort();
    // The prepared buffer is still there, so it can be written again without another prepare.
    EXPECT_TRUE(rtk(b).writePreGammaBuffer());
}

TEST(BenQRtkScaler, aPreGammaCurveRoundTripsThroughThePacking)
{
    struct Case {
        int type;
        const char* scaler;
    };
    for (const Case& c : {Case{0, "RTD2796"}, Case{2, "RTD2556"}}) {
        SCOPED_TRACE(c.type);
        SimBenQDeviceSettings d = benqDevice(c.type == 2 ? "BenQ SW271" : "BenQ SW271C", c.scaler);
        // The simulated display has to unpack with the same format as the scaler packs, or the
        // curve read back would be meaningless.
        if (c.type == 2) d.tables = SimBenQTableFormat::rtkSlow;
        ScalerBench b(c.type, d);
        ASSERT_TRUE(b.scaler->sendGammaCurvePreGamma(2.2, 0));
        const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
        ASSERT_TRUE(mode.preGamma.present);
        ASSERT_TRUE(mode.preGamma.checksumOk);
        // Range A keeps 12 bits; B loses two, C four: within 16 of 65535 everywhere.
        for (double x = 0; x <= 1.0; x += 1.0 / 64) {
            // Entry j sits at j / (n - 1) and holds the curve at (j + 1) / n.
            const int n = b.scaler->preGammaSpecs().entries;
            // With n = 4096, x = 0 gives entry 0, the curve at 1/4096, and x = 1 gives the last
            // entry, the curve at exactly 1.
            const double expected = std::pow((x * (n - 1) + 1) / n, 2.2);
            // 16/65535 allows for the bits dropped in packing, and 0.002 for reading between the
            // samples kept.
            EXPECT_NEAR(mode.preGamma.at(0, x), expected, 0.002 + 16.0 / 65535) << x;
        }
    }
}

TEST(BenQRtkScaler, thePostGammaTakes1100PointsWithItsGapAndChecksum)
{
    ScalerBench b(0, benqDevice("BenQ SW271C", "RTD2796"));
    // The table is indexed by its full input length, far more than the 1100 points sent. Adding c
    // below keeps the channels apart, so a point taken from the wrong channel shows.
    std::vector<std::uint16_t> table(3 * std::size_t(kRtkPostGammaInputs));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRtkPostGammaInputs; ++i)
            table[std::size_t(c) * kRtkPostGammaInputs + std::size_t(i)] = std::uint16_t(i / 64 + c);
    ASSERT_TRUE(rtk(b).preparePostGammaLUT(table.data()));
    const std::vector<std::uint8_t>& buf = rtk(b).postGammaBuffer();
    ASSERT_EQ(buf.size(), 6602u);
    // Pairs of point and source entry. From point 82 on the step is 1024: 8192 + 1015 * 1024 =
    // 1047552 at point 1097. One more step would be 1048576, but point 1098 takes entry 1048575.
    const std::pair<int, int> points[] = {{0, 0}, {3, 3}, {5, 8}, {21, 240}, {22, 256}, {73, 7936},
                                          {82, 8192}, {1097, 1047552}, {1098, 1048575}};
    for (int c = 0; c < 3; ++c) {
        // Each point holds its source entry unchanged: point 1097 in channel 2 is 1047552 / 64 + 2
        // = 16370.
        for (const auto& [p, entry] : points) EXPECT_EQ(be16(buf, std::size_t(2200 * c + 2 * p)), entry / 64 + c) << p;
        for (int p = 74; p <= 81; ++p) EXPECT_EQ(be16(buf, std::size_t(2200 * c + 2 * p)), 0) << "the scaler's format";
        EXPECT_EQ(be16(buf, std::size_t(2200 * c + 2 * 1099)), 0);
    }
    EXPECT_EQ(be16(buf, 6600), benqChecksum(buf.data(), 6600));

    // 11 pages of 200 a channel, then the checksum page; at least 27 s.
    ASSERT_TRUE(rtk(b).writePostGammaBuffer());
    EXPECT_EQ(b.pages(Table::postGamma, 0), 11);
    // A channel's 2200 bytes fill 11 pages of 200 exactly, so the checksum gets a page of its own,
    // stored as page 11 of channel 2.
    EXPECT_EQ(b.pages(Table::postGamma, 2), 12);
    const std::vector<std::uint8_t> sum = b.page(Table::postGamma, 2, 11);
    EXPECT_EQ(be16(sum, 0), be16(buf, 6600));
    // 34 pages including the checksum page make 3400 ms, and with 18000 and 9000 the write takes
    // 30400 ms.
    EXPECT_EQ(b.slept(), 34 * 100 + 3 * 6000 + 9000);
    EXPECT_GE(b.slept(), 27000);
    std::vector<std::pair<int, int>> expected;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 11; k += 4) expected.emplace_back(11 * c + k, 33);
    expected.emplace_back(1, 1);
    expected.emplace_back(0, 1);
    EXPECT_EQ(b.progress, expected);
    const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
    EXPECT_TRUE(mode.postGamma.checksumOk);
}

TEST(BenQRtkScaler, postGammaChannelsNotAMultipleOfThePageKeepTheirTails)
{
    // 2200 bytes in pages of 96: 23 pages a channel, the last partly padding.
    SimBenQDeviceSettings d = benqDevice("BenQ SW271C", "RTD2796");
    // Byte 10 sets the post-gamma page size.
    d.lutInfo[10] = 96;
    ScalerBench b(0, d);
    ASSERT_TRUE(b.scaler->sendPostGammaLUT(nullptr));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(b.pages(Table::postGamma, c), 23 + (c == 2 ? 1 : 0));
    const std::vector<std::uint8_t>& buf = rtk(b).postGammaBuffer();
    // Page 22 starts at byte 22 * 96 = 2112 of the channel, so it carries the last 88 bytes and 8
    // bytes of padding. In the buffer channel 1 starts at 2200.
    const std::vector<std::uint8_t> tail = b.page(Table::postGamma, 1, 22);
    ASSERT_EQ(tail.size(), 96u);
    for (std::size_t i = 0; i < 2200 - 22 * 96; ++i) EXPECT_EQ(tail[i], buf[2200 + 22 * 96 + i]) << i;
    for (std::size_t i = 2200 - 22 * 96; i < 96; ++i) EXPECT_EQ(tail[i], 0) << i;
    EXPECT_TRUE(b.bench.sim->state(0).modes[0].postGamma.checksumOk);
}

TEST(BenQRtkScaler, anAbortStopsAPostGammaWriteBeforeTheNextPageAndStaysSet)
{
    ScalerBench b(0, benqDevice("BenQ SW271C", "RTD2796"));
    // The cancel hook comes in from another thread while page 4 is reported.
    benqProgressCell() = {[](void* context, int current, int) {
                              if (current == 4) static_cast<BenQScaler*>(context)->abort();
                              return 0;
                          },
                          b.scaler.get()};
    EXPECT_FALSE(b.scaler->sendPostGammaLUT(nullptr));
    // Page 4 is reported before it is sent and still goes out after the abort, so pages 0 to 4
    // arrive and the check before page 5 ends the write.
    EXPECT_EQ(b.pages(Table::postGamma, 0), 5);
    EXPECT_EQ(b.pages(Table::postGamma, 1), 0);
    EXPECT_TRUE(b.scaler->aborted());
    // It stops the next writes too, until a reset.
    EXPECT_FALSE(b.scaler->sendPreGammaLUT(nullptr));
    EXPECT_FALSE(b.scaler->sendCalibMatrix(nullptr));
    EXPECT_EQ(b.bench.calls("SetCalibModeToEEPROM"), 0) << "the matrix stops before the EEPROM";
    EXPECT_TRUE(b.scaler->aborted());
    // Only the reset clears the flag in this sequence; the failed writes above left it set.
    b.scaler->resetToLinear();
    EXPECT_FALSE(b.scaler->aborted());
    EXPECT_TRUE(b.scaler->sendCalibMatrix(nullptr));
}

TEST(BenQRtkScaler, theMatrixIsRepeatedOnceAndTheEepromStepStillRuns)
{
    ScalerBench b(0, benqDevice("BenQ SW271C", "RTD2796"),
                  {{"SetCalibModeMatrix", {benqError::commandNoResponse, benqError::commandNoResponse}}});
    EXPECT_TRUE(b.scaler->sendCalibMatrix(nullptr));
    // Both tries fail, and there is no third. As the result is true all the same, the log line is
    // the visible trace.
    EXPECT_EQ(b.bench.calls("SetCalibModeMatrix"), 2);
    EXPECT_TRUE(b.bench.saw("retrying SetCalibModeMatrix..."));
    EXPECT_EQ(b.bench.calls("SetCalibModeToEEPROM"), 1);
    // 11500 ms in all, with the 500 ms for the repeat included.
    EXPECT_EQ(b.slept(), 500 + 2500 + 2500 + 6000);
    EXPECT_EQ(rtk(b).calibMatrixBuffer(), std::vector<std::uint8_t>(18, 0)) << "zero is the identity";
}

TEST(BenQRtkScaler, theSW2700TakesFramed1024EntryChannelsWhenItsBlockIs2052)
{
    SimBenQDeviceSettings d = benqDevice("BenQ SW2700PT", "RTD2556");
    // Bytes 8 and 9 are the length of a post-gamma channel block, high byte first: 0x0804 is 2052,
    // that is 1024 entries of 2 bytes between two framing words of 2 bytes.
    d.lutInfo[8] = 0x08;
    d.lutInfo[9] = 0x04;
    {
    // The inner block ends this bench before the second one is built, so the two never exist
    // together.
    ScalerBench b(1, d);
    EXPECT_EQ(b.scaler->postGammaSpecs().inputEntries, 1024);
    EXPECT_EQ(b.scaler->postGammaSpecs().deviceEntries, 1024);
    std::vector<std::uint16_t> table(3 * 1024);
    // Groups as (i % 1024) * 16: each channel is the same ramp from 0 to 16368.
    for (int i = 0; i < 3 * 1024; ++i) table[std::size_t(i)] = std::uint16_t(i % 1024 * 16);
    ASSERT_TRUE(b.scaler->sendPostGammaLUT(table.data()));
    const std::vector<std::uint8_t>& buf = rtk(b).postGammaBuffer();
    // Three blocks of 2052 bytes are 6156, and the checksum brings the buffer to 6158.
    ASSERT_EQ(buf.size(), 6158u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(be16(buf, std::size_t(2052 * c)), 0);
        // The entries start after the leading word, so entry 1023 is at 2 + 2046 = 2048 and the
        // closing word at 2050.
        EXPECT_EQ(be16(buf, std::size_t(2052 * c + 2 + 2 * 1023)), 1023 * 16);
        EXPECT_EQ(be16(buf, std::size_t(2052 * c + 2050)), 0);
    }
    EXPECT_EQ(be16(buf, 6156), benqChecksum(buf.data(), 6156));
    const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
    ASSERT_TRUE(mode.postGamma.checksumOk);
    EXPECT_EQ(mode.postGamma.channels[2][512], 512u * 16);
    }

    // Any other block: the 1100-point packing.
    ScalerBench other(1, benqDevice("BenQ SW2700PT", "RTD2556"));
    EXPECT_EQ(other.scaler->postGammaSpecs().inputEntries, kRtkPostGammaInputs);
    ASSERT_TRUE(other.scaler->sendPostGammaLUT(nullptr));
    EXPECT_EQ(rtk(other).postGammaBuffer().size(), 6602u);
}

TEST(BenQRtkScaler, defaultTablesAndResets)
{
    struct Case {
        int type;
        bool throughLibrary;
    };
    for (const Case& c : {Case{0, true}, Case{4, false}, Case{3, false}}) {
        SCOPED_TRACE(c.type);
        ScalerBench b(c.type, benqDevice("BenQ SW271C", c.type == 0 ? "RTD2796" : "RTD2556"));
        // For the types that reset by writing tables, a flag still set would stop their own
        // writes, so it has to be cleared before the first one.
        b.scaler->abort();
        b.scaler->resetToLinear();
        EXPECT_FALSE(b.scaler->aborted());
        EXPECT_EQ(b.bench.calls("SetLinearPreGammaLUT"), c.throughLibrary ? 1 : 0);
        EXPECT_EQ(b.bench.calls("SetCalibModeMatrix"), c.throughLibrary ? 0 : 1);
        if (!c.throughLibrary) {
            const std::vector<std::string> calls = b.bench.callsSinceMark();
            EXPECT_EQ(calls.front().rfind("SetCalibModePostGammaLUT", 0), 0u) << "post-gamma, matrix, pre-gamma";
            EXPECT_EQ(calls.back().rfind("SetCalibModePreGammaLUT", 0), 0u);
        }
    }
}

// Records the tables a scaler is asked to send.
template <class Base>
struct Recording : Base {
    bool sendPreGammaLUT(const std::uint16_t* table) override
    {
        // Base is a template parameter, so its members are found only through this->. The specs
        // give the number of values to copy, so the table must not be null.
        const BenQPreGammaSpecs s = this->preGammaSpecs();
        pre.assign(table, table + std::size_t(s.entries) * std::size_t(s.channels));
        return true;
    }
    bool sendPostGammaLUT(const std::uint16_t* table) override
    {
        const BenQPostGammaSpecs s = this->postGammaSpecs();
        post.assign(table, table + std::size_t(s.inputEntries) * std::size_t(s.channels));
        return true;
    }
    // Each call replaces what the one before recorded.
    std::vector<std::uint16_t> pre, post;
};

TEST(BenQScalerCurves, thePreGammaCurveOfAGamma)
{
    Recording<RTKScaler> s;
    // A gamma of 0 selects the default of 2.35. No port is needed, because the overridden send
    // methods keep the tables here.
    ASSERT_TRUE(s.sendGammaCurvePreGamma(0, 0));
    ASSERT_EQ(s.pre.size(), 4096u);
    EXPECT_EQ(s.pre.front(), 0) << "the default gamma 2.35 at 1/4096";
    EXPECT_EQ(s.pre.back(), 65535);
    // Entry j holds the curve at (j + 1) / 4096, so entry 2047 is the curve at exactly 0.5.
    EXPECT_EQ(s.pre[2047], std::uint16_t(65535 * std::pow(0.5, 2.35)));

    // 2.222 stands for sRGB's curve; its neighbours are power laws.
    const auto srgb = [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
    const struct {
        double gamma;
        bool srgb;
    } cases[] = {{2.222, true}, {2.2, false}, {2.2221, false}};
    // 2.2221 is there to show that the match with 2.222 is narrow: a gamma 0.0001 away is already
    // an ordinary power law.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gamma);
        ASSERT_TRUE(s.sendGammaCurvePreGamma(c.gamma, 0));
        // Entries 40 and 165 lie on either side of the sRGB joint at 0.04045: 41/4096 is 0.0100,
        // on the straight part, and 166/4096 is 0.0405, just past it.
        for (int j : {40, 165, 1000, 3000}) {
            const double x = (j + 1) / 4096.0;
            EXPECT_EQ(s.pre[std::size_t(j)], std::uint16_t(65535 * (c.srgb ? srgb(x) : std::pow(x, c.gamma)))) << j;
        }
    }
    // A black offset lifts the curve's foot.
    ASSERT_TRUE(s.sendGammaCurvePreGamma(2.2, 0.01));
    // The offset of 0.01 is 655.35 of 65535, and the curve is scaled into the remaining 64879.65.
    // The first entry truncates to 655 and the last still reaches 65535.
    EXPECT_EQ(s.pre.front(), std::uint16_t(655.35 + 64879.65 * std::pow(1 / 4096.0, 2.2)));
    EXPECT_EQ(s.pre.back(), 65535);
}

TEST(BenQScalerCurves, aVideoLutIsResampledToThePostGammaInputs)
{
    LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) lut->words()[c * 256 + i] = std::uint16_t(i * 257 - (i * 257) % (c + 1));
    Recording<RTKScaler> s;
    ASSERT_TRUE(s.sendVideoLUTPostGamma(lut));
    ASSERT_EQ(s.post.size(), 3u * kRtkPostGammaInputs);
    EXPECT_EQ(s.post[0], 0);
    EXPECT_EQ(s.post[kRtkPostGammaInputs - 1], 16383);
    // Half-way between entries 127 and 128.
    const double d = 0.5 * 255;
    // Position 127.5 lies between 32639 and 32896, at 32767.5. Scaled from 65535 to 16383 that is
    // 8191.5, which truncates to 8191.
    EXPECT_EQ(s.post[kRtkPostGammaInputs / 2], std::uint16_t((127 * 257 + (d - 127) * 257) * 16383 / 65535));

    Recording<MSTScaler> m;
    // There is no bench to set the geometry here, so it is given by hand before the scaler's table
    // size is used.
    m.setGeometry(BenQScalerGeometry::fromLutInfo(SimBenQDeviceSettings::mstLutInfo()));
    ASSERT_TRUE(m.sendVideoLUTPostGamma(lut));
    ASSERT_EQ(m.post.size(), 3u * 1024);
    EXPECT_EQ(m.post[1023], 4095);
    EXPECT_EQ(m.post[2 * 1024 + 1023], std::uint16_t(lut->words()[2 * 256 + 255] * 4095 / 65535));
    EXPECT_FALSE(m.sendVideoLUTPostGamma(nullptr));
    // The table stays the test's own: both scalers read the same record, and it is freed once at
    // the end.
    freeLUTRecord(lut);
}

TEST(BenQMatrixEncoding, eachFamilysRegisters)
{
    struct Case {
        int type;
        float value;
        bool diagonal;
        // Type 5 counts 1024 to 1.0 and wraps negatives at 8192, so -0.5 is 7680. Type 6 counts
        // 256 to 1.0 and keeps the sign. Type 0 counts 1024 to 1.0, wraps at 4096 and moves the
        // low three bits to bit 13 and up: 3840 has none of them set and becomes 3840 >> 3 = 480,
        // while 1 becomes 1 << 13.
        int expected;
    };
    const Case cases[] = {
        {5, 1.0f, true, 1024},
        {5, -0.5f, false, 8192 - 512},
        {5, -0.0001f, false, 8191}, // nearer 0 than 1/2048: 8192 is not a register value
        {5, 0.0001f, false, 0},
        {6, 1.0f, true, 256},
        {6, -0.5f, false, -128},
        {0, 1.0f, true, 0}, // the registers hold the matrix minus the identity
        {0, 1.5f, true, 64}, // 512: low three bits 0 at the top, 512 >> 3 below
        {0, -0.25f, false, 480}, // 4096 - 256 = 3840
        {0, 0.001f, false, (1 << 13) | 0}, // 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
        const std::unique_ptr<BenQScaler> s = createBenQScaler(c.type);
        float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // Index 4 is the middle of the diagonal and index 1 is off it. The other entries stay
        // those of the identity, so one register is tested at a time.
        m[c.diagonal ? 4 : 1] = c.value;
        EXPECT_EQ(s->encodeMatrix(m)[c.diagonal ? 4 : 1], c.expected);
    }
}

TEST(BenQMatrixEncoding, theSimulatedDisplayDecodesWhatWasEncoded)
{
    const float m[9] = {0.92f, 0.05f, -0.03f, -0.012f, 1.0f, 0.02f, 0.004f, -0.07f, 0.98f};
    for (int type : {5, 0}) {
        SCOPED_TRACE(type);
        const std::array<int, 9> v = createBenQScaler(type)->encodeMatrix(m);
        std::uint8_t bytes[18];
        for (int k = 0; k < 9; ++k) {
            // Each register goes out as two bytes, high byte first, the order decodeBenQMatrix
            // reads.
            bytes[2 * k] = std::uint8_t(v[std::size_t(k)] >> 8);
            bytes[2 * k + 1] = std::uint8_t(v[std::size_t(k)]);
        }
        // The flag tells the decoder to undo type 0's bit order and to add the identity back.
        const std::array<double, 9> back = decodeBenQMatrix(bytes, type == 0);
        // Encoding rounds to the nearest 1/1024, so the error is at most half a step; 1e-6 covers
        // float rounding.
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(back[std::size_t(k)], m[k], 0.5 / 1024 + 1e-6) << k;
    }
}

TEST(BenQCalibrationMode, isStoredInTheScalerAndSelectedOnTheDisplay)
{
    BenQBench bench({benqDevice("BenQ SW271C")}, {{"SetCalibModeIndex", {benqError::commandNoResponse}}});
    ASSERT_TRUE(openBenQPort(0x1001));
    BenQDNA dna;
    dna.createScaler(5);
    // Drops the calls made by opening the port and creating the scaler, so the list below can be
    // compared exactly.
    bench.clearCalls();
    dna.setCalibrationMode(3);
    EXPECT_EQ(dna.scaler->calibrationMode(), 3);
    // Mode 3 is sent as index 2. The first call meets the scripted error, and the same call is
    // then made once more.
    EXPECT_EQ(bench.callsSinceMark(), (std::vector<std::string>{"SetCalibModeIndex(2)", "SetCalibModeIndex(2)"}));
    EXPECT_TRUE(bench.saw("[SetCalibModeIndex] DNA function failed, reason='Command No Response'"));
    EXPECT_TRUE(bench.saw("retrying SetCalibModeIndex..."));
    EXPECT_TRUE(bench.saw("[SetCalibModeIndex] DNA function succeeded"));
    EXPECT_EQ(bench.sim->state(0).calibrationModeIndex, 2);
    // One failed call and its successful repeat take 3500 ms together.
    EXPECT_EQ(bench.clock->sleptMilliseconds, 500 + 3000);
}

} // namespace
