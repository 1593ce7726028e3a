#pragma once

// What the booth tests share: a virtual engine clock (the booths' waits cost
// no time), a resources folder of their own for the light data, the
// database log switched on, devices.json written per test, and every
// process-wide booth state put back between tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/TempRoot.h"
#include "VirtualClock.h"
#include "devices/booths/BoothRun.h"
#include "devices/booths/SlsBooth.h"
#include "devices/booths/ViewBooth.h"
#include "devices/sim/SimBooths.h"
#include "devices/vendor/ftdi/D2xxLibrary.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"

namespace orvane::test {

class BoothTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<VirtualClock>();
        setEngineClock(clock);
        resources = freshDir("booth-resources");
        setCalibratorResourcesPath(resources.string());
        writeFile(std::filesystem::path(getProgramDataPath()) / "LOG.txt", "on\n");
        checkLogSwitchFile();
        std::filesystem::remove(dbLogPath());
        std::filesystem::remove(std::filesystem::path(getProgramDataPath("OV/devices.json", true)));
        setD2xxBackend(makeNoD2xxBackend());
        resetSlsState();
        releaseCurrentViewBooth();
        setViewBoothEnvironmentOffset(0, false);
    }
    void TearDown() override
    {
        releaseCurrentViewBooth();
        resetSlsState();
        setViewBoothEnvironmentOffset(0, false);
        setBoothMeasurement({});
        setD2xxBackend(nullptr);
        setCalibratorResourcesPath("");
        std::filesystem::remove(std::filesystem::path(getProgramDataPath()) / "LOG.txt");
        checkLogSwitchFile();
        setEngineClock(nullptr);
    }

    static std::filesystem::path dbLogPath() { return std::filesystem::path(getLogFolder()) / "DBLOG.log"; }
    static std::string dbLogText() { return readFile(dbLogPath()); }

    /// Serial ports only from the set-up (none of the machine's), and the
    /// D2XX layer read from it again.
    static void writeDevices(const std::string& boothsMember)
    {
        writeFile(std::filesystem::path(getProgramDataPath("OV/devices.json", true)), "{\"booths\": " + boothsMember + "}");
        setD2xxBackend(nullptr);
    }
    static std::string serialPort(int com, const std::string& path, const std::string& description)
    {
        return "{\"com\": " + std::to_string(com) + ", \"path\": \"" + path + "\", \"description\": \"" + description + "\"}";
    }
    void writeLights(const std::string& file, const std::string& text) const { writeFile(resources / "Lights" / file, text); }

    std::shared_ptr<VirtualClock> clock;
    std::filesystem::path resources;
};

inline std::unique_ptr<SimBoothPeer> startPeer(SimBoothPeer::Kind kind)
{
    auto peer = SimBoothPeer::start(kind);
    EXPECT_TRUE(peer) << peer.error().message;
    return peer ? std::move(*peer) : nullptr;
}

} // namespace orvane::test
