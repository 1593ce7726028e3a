// The engine's display profile: the private tags read back, the settings
// block surviving a round trip, and a profile that cannot be made or copied
// installing nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "DisplayEngineBench.h"
#include "calibration/engine/CalibratorRecords.h"
#include "colour/ProfileManager.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A 'vcgt' tag as cmReadTag hands it out: the head words in host order.
std::vector<std::uint8_t> vcgtBytes(std::uint32_t count, std::uint16_t entrySize, std::uint16_t entries,
                                    const std::vector<std::uint16_t>& values)
{
    // An 18-byte head, then three channels of entries: 256 entries of 2 bytes give 18 + 1536 =
    // 1554 bytes. The zero fill covers the bytes that are not written below, 8 to 11 of the head
    // among them.
    std::vector<std::uint8_t> b(18 + std::size_t(3) * entries * entrySize, 0);
    const std::uint32_t sig = 0x76636774;
    std::memcpy(&b[0], &sig, 4);
    std::memcpy(&b[4], &count, 4);
    // Three 16-bit words at bytes 12, 14 and 16: channels, entries per channel, bytes per entry.
    // The table starts right after them at byte 18.
    const std::uint16_t head[3] = {3, entries, entrySize};
    std::memcpy(&b[12], head, 6);
    // Stops at the shorter of the values and the table, so an empty list leaves a table of zeros
    // and a long one cannot write past the buffer.
    for (std::size_t i = 0; i < values.size() && i < std::size_t(3) * entries; ++i) {
        if (entrySize == 1) b[18 + i] = std::uint8_t(values[i]);
        else std::memcpy(&b[18 + 2 * i], &values[i], 2);
    }
    return b;
}

TEST(EngineProfiles, lookupTablesReadBack)
{
    // Starting from null makes the first parse create the record; the second is handed the same
    // pointer and has to reuse it.
    LUTRecord* record = nullptr;
    std::vector<std::uint16_t> ramp(3 * 256);
    // Each of the three channels runs from 0 to 255, one after the other, so index 256 + n is
    // entry n of the second channel.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::uint16_t(i % 256);
    auto bytes = vcgtBytes(0, 1, 256, ramp);
    ASSERT_EQ(parseLutTag(bytes.data(), std::uint32_t(bytes.size()), &record), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->reserved, 0xFFFFu) << "a count word of 0 is the 16-bit maximum";
    // The table is read as 16-bit values although the tag held single bytes: the parser widens
    // them. 255 x 257 = 65535, so the full 8-bit range reaches the full 16-bit one.
    const auto* values = static_cast<const std::uint16_t*>(record->data);
    EXPECT_EQ(values[255], 65535) << "8-bit entries times 257";
    EXPECT_EQ(values[256 + 128], 128 * 257);

    // The same shape is filled in place; 16-bit entries come as stored.
    LUTRecord* kept = record;
    // The largest value becomes 255 x 200 = 51000, which still fits 16 bits. Entry 10 is then 2000
    // and has to come back without the factor 257.
    for (auto& v : ramp) v = std::uint16_t(v * 200);
    bytes = vcgtBytes(4095, 2, 256, ramp);
    ASSERT_EQ(parseLutTag(bytes.data(), std::uint32_t(bytes.size()), &record), 0);
    EXPECT_EQ(record, kept);
    EXPECT_EQ(record->reserved, 4095u);
    EXPECT_EQ(static_cast<const std::uint16_t*>(record->data)[10], 2000);

    // A well-formed tag of 1554 bytes. Cut to 100 bytes it keeps its whole head but has 82 bytes
    // of a table of 1536, so the refusal comes from the length and not from the head.
    const std::vector<std::uint8_t> full = vcgtBytes(0, 2, 256, ramp);
    struct Bad {
        const char* why;
        std::vector<std::uint8_t> bytes;
    };
    const Bad bad[] = {
        {"no entries", vcgtBytes(0, 2, 0, {})},
        {"entries of 4 bytes", vcgtBytes(0, 4, 2, {})},
        {"shorter than its table", std::vector<std::uint8_t>(full.begin(), full.begin() + 100)},
        {"no head", std::vector<std::uint8_t>(10, 0)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.why);
        EXPECT_NE(parseLutTag(b.bytes.data(), std::uint32_t(b.bytes.size()), &record), 0);
    }
    // The caller owns the record. One call is enough for both good parses, since the second filled
    // the record of the first.
    freeLUTRecord(record);
}

TEST(EngineProfiles, settingsBlockOfAnotherSizeIsUnused)
{
    DisplayControlRecord out;
    // A marker value: a refused block must leave the caller's record as it was. The 0xAB fill
    // would show in the count if bytes were copied before the size was checked.
    out.curves.greyCount = 7;
    std::vector<std::uint8_t> bytes(999, 0xAB);
    EXPECT_NE(parseMonitorSettingsTag(bytes.data(), std::uint32_t(bytes.size()), &out), 0);
    EXPECT_NE(parseMonitorSettingsTag(bytes.data(), 0, &out), 0);
    EXPECT_EQ(out.curves.greyCount, 7);
}

TEST(EngineProfiles, settingsBlockRoundTripRestoresTheCurves)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    CalibrationSetup s;
    s.calibrationName = "Round Trip.icc";
    s.whiteX = kD65x;
    s.whiteY = kD65y;
    s.options[1] = s.options[3] = true;
    // The order matters: the setup names the calibration, the run supplies the readings, and the
    // profile is built from both.
    ASSERT_EQ(engine.DoCalInitialize(s), 0);
    ASSERT_GT(bench.runList(false), 0);
    const fs::path folder = test::freshDir("roundtrip");
    ASSERT_EQ(engine.BuildProfile(true, folder.c_str(), true), 0);
    EXPECT_TRUE(fs::exists(folder / "GamutCheck.icc"));
    // The temporaries are made in the program's own folder and go once copied.
    for (const char* temporary : {"TmpProfile.icc", "TmpGamutCheck.icc"}) {
        EXPECT_FALSE(fs::exists(folder / temporary)) << temporary;
        EXPECT_FALSE(fs::exists(getTempFolder(temporary, true))) << temporary;
    }

    cmsHPROFILE profile = nullptr;
    ASSERT_EQ(cmOpenProfileByPath((folder / "Round Trip.icc").c_str(), &profile), 0);
    // Filled from the open profile and still used after it is closed, so the record has to hold
    // its own copy of the curves.
    DisplayControlRecord loaded;
    ASSERT_EQ(loadMonitorSettingsTag(profile, &loaded), 0);
    cmCloseProfile(profile);
    const CurveSet& written = engine.settings().monitor.curves;
    // Compares the bytes of the whole struct, entries past the counts included, so the tag has to
    // carry the block unchanged and not just the curve points in use.
    EXPECT_EQ(std::memcmp(&loaded.curves, &written, sizeof(CurveSet)), 0);
    EXPECT_GT(loaded.curves.greyCount, 2);

    // A resumed calibration restores those curves and writes the same set again.
    calEngine fresh("resumed", nullptr, nullptr);
    // This engine has taken no readings, so the curves it writes below can come from nowhere but
    // the restored set.
    ASSERT_EQ(fresh.mRestoreCurves(nullptr, loaded.curves, nullptr), 0);
    DisplayControlRecord again;
    calibrationRecord record{};
    ASSERT_EQ(fresh.mFillCalibrationRecord(&again, &record), 0);
    EXPECT_EQ(again.curves.greyCount, written.greyCount);
    EXPECT_EQ(again.curves.channelCount, written.channelCount);
    // The curves have been through the engine and back here, so they are compared as floats within
    // rounding, where the tag itself had to match byte for byte.
    for (int i = 0; i < written.greyCount; ++i) EXPECT_FLOAT_EQ(again.curves.greyOut[i], written.greyOut[i]) << i;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < written.channelCount; ++i)
            EXPECT_FLOAT_EQ(again.curves.channelOut[c][i], written.channelOut[c][i]) << c << " " << i;

    // The installed profile reloads: record, tables and the hardware values.
    engine.record().averageDeltaE = 42;
    ASSERT_EQ(engine.LoadDisplaySettings(), 0);
    EXPECT_NE(engine.record().averageDeltaE, 42.0f);
    EXPECT_NE(engine.engine()->fVideoLUT, nullptr);
    // The hardware brightness is kept twice, in the record and as the first plugin word of the
    // monitor settings; after a reload both have to agree once converted to an integer.
    EXPECT_EQ(engine.settings().monitor.plugin[0], std::uint32_t(engine.record().DDC_brightness));
    EXPECT_EQ(engine.getProfInfo(), 0);
    EXPECT_TRUE(engine.ownProfile);
}

TEST(EngineProfiles, aD50TargetWithABlueWhiteIsRecordedAsD65)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    CalibrationSetup s;
    s.calibrationName = "D50.icc";
    s.whiteX = kD50x;
    s.whiteY = kD50y;
    s.whiteCode = 1;
    ASSERT_EQ(engine.DoCalInitialize(s), 0);
    ASSERT_GT(bench.runList(false), 0);
    // Points into the engine itself. The white is set after the run and before the build, so the
    // profile is made with these numbers and not with the white that was read. A Z of 108 is close
    // to D65 (about 108.9) and far from D50 (about 82.5).
    float* white = engine.engine()->fWhiteXYZ;
    white[0] = 95, white[1] = 100, white[2] = 108;
    ASSERT_EQ(engine.BuildProfile(false, test::freshDir("d50").c_str(), false), 0);
    // The setup asked for code 1; the recorded code follows the white that was measured.
    EXPECT_EQ(engine.record().whiteColTempCode, 3);
}

TEST(EngineProfiles, aProfileThatCannotBeMadeOrCopiedInstallsNothing)
{
    test::DisplayEngineBench bench;
    Display_Calibrator& engine = *bench.engine;
    std::vector<EngineAlert> alerts;
    setEngineAlertHook([&](const EngineAlert& alert) { alerts.push_back(alert); });
    CalibrationSetup s;
    s.calibrationName = "Blocked.icc";
    s.whiteX = kD65x;
    s.whiteY = kD65y;
    ASSERT_EQ(engine.DoCalInitialize(s), 0);
    ASSERT_GT(bench.runList(false), 0);
    // Taken before the first failing build and compared after each of the two, so an install that
    // happened in spite of the error would show.
    const std::string before = getDisplayProfilePath(engine.profileId);

    // The destination is a folder: the copy fails, nothing is installed.
    const fs::path folder = test::freshDir("blocked");
    // A folder under the profile's own file name cannot be overwritten by a file, which makes the
    // copy fail after the profile itself was made.
    fs::create_directories(folder / "Blocked.icc");
    EXPECT_NE(engine.BuildProfile(false, folder.c_str(), true), 0);
    // Exactly one alert, and the test stops otherwise, since its title and text are read next.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Profile Creation Error");
    EXPECT_NE(alerts[0].text.find("Unable to write or overwrite the following profile: "), std::string::npos);
    EXPECT_EQ(getDisplayProfilePath(engine.profileId), before);
    EXPECT_TRUE(fs::exists(getTempFolder("TmpProfile.icc", true))) << "the profile stays in the temporary file";
    EXPECT_FALSE(fs::exists(folder / "TmpProfile.icc"));

    // Primaries that make no matrix: no profile, no install, the code returned.
    engine.engine()->fPrimaries[1][1] = 0;
    const fs::path other = test::freshDir("singular");
    // This failure comes before there is a file to copy, so the exact engine code is expected and
    // not just any error. A new folder keeps the blocked one from hiding a profile written by
    // mistake.
    EXPECT_EQ(engine.BuildProfile(false, other.c_str(), true), engineCode::svdNotConverged);
    EXPECT_FALSE(fs::exists(other / "Blocked.icc"));
    EXPECT_EQ(getDisplayProfilePath(engine.profileId), before);
    setEngineAlertHook({});
}

} // namespace
} // namespace orvane
