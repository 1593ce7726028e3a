// The viewing booth driven from its three threads at once, as the program
// drives it: the viewer's toolbar sends its booth commands through the
// command handler, the page runs its calibrator_ rows (each model choice
// replaces the booth, or drops it), and a calibration run reads the booth's
// status and light tables, drives it as a validation's end does, and starts
// the booth's self-calibration now and then. The JUST booth is on a pseudo
// terminal, the SLS booth on the D2XX layer's simulation. Under the
// sanitizers: no race and no booth used after it went.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BoothTestSupport.h"
#include "calibration/run/exports/BoothExports.h"
#include "calibration/run/exports/ExportsStartup.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/booths/BoothWork.h"
#include "devices/sim/SimSlsBooth.h"
#include "shell/CalibratorCommands.h"
#include "shell/Dispatcher.h"
#include "shell/Facade.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

namespace orvane {
namespace {

constexpr const char* kJust = "JUST LED Lighting";
constexpr const char* kSls = "SmartLightningSystem";

// The engine's clock for several threads: the booths' waits cost no time.
class SharedClock final : public EngineClock {
public:
    void sleepMilliseconds(int milliseconds) override { myMilliseconds += milliseconds; }
    double steadySeconds() override { return double(myMilliseconds.load()) / 1000.0; }
    std::time_t now() override { return 1710000000 + std::time_t(myMilliseconds.load() / 1000); }

private:
    std::atomic<long long> myMilliseconds{0};
};

class BoothThreads : public test::BoothTest {
protected:
    void SetUp() override
    {
        BoothTest::SetUp();
        setEngineClock(std::make_shared<SharedClock>());
        peer = test::startPeer(SimBoothPeer::Kind::just);
        ASSERT_TRUE(peer);
        writeDevices("{\"systemSerialPorts\": false, \"serialPorts\": [" +
                     serialPort(3, peer->path(), "USB Serial Device") + "], \"ftdi\": {\"backend\": \"sim\"}}");
        writeLights(std::string(kJust) + ".txt", "0:100\n15:500\n75:2000\n");
        writeLights(std::string(kSls) + ".txt", "0:0\n10:200\n100:2000\n");
        simulatedSlsBooth().reset();
        // The program's start-up, as far as the booth goes; a calibrator
        // that is there, so the page's model row starts none.
        installViewerExports();
        installCalibrationExportsArea();
        previous = calibratorServices();
        CalibratorServices services;
        services.exists = [] { return true; };
        setCalibratorServices(services);
        BoothMeasurement measurement;
        measurement.start = [] { return std::int16_t(0); };
        measurement.read = [](float xyz[3], SpectrumRecord*) {
            const auto light = simulatedSlsBooth().light();
            std::copy(light.begin(), light.end(), xyz);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::int16_t(0);
        };
        setBoothMeasurement(measurement);
    }
    void TearDown() override
    {
        waitForBoothWork();
        stopBoothSelfCalibration();
        releaseCurrentViewBooth();
        setBoothCommandRunner({});
        setCalibratorFamilyExports(nullptr);
        setNativeExports(nullptr);
        setCalibratorServices(previous);
        resetViewerInstancesForTest();
        simulatedSlsBooth().reset();
        BoothTest::TearDown();
    }

    static void pageRow(const char* name, std::vector<ListValue> args)
    {
        EXPECT_TRUE(indirectV8Handler_Execute(nullptr, 0, ProcessMessage{name, std::move(args)})) << name;
    }

    std::unique_ptr<SimBoothPeer> peer;
    CalibratorServices previous;
};

TEST_F(BoothThreads, theToolbarThePageAndARunDriveTheBoothAtOnce)
{
    constexpr int kRounds = 40;
    std::atomic<bool> pageDone{false};

    std::thread toolbar([] {
        const char* commands[] = {"selectViewBoothHardcopyMode(true)",  "turnViewBoothOff()",
                                  "selectViewBoothHardcopyMode(false)", "enableViewBoothUVMode(1)",
                                  "enableViewBoothUVMode(0)",           "turnViewBoothOn()",
                                  "selectViewBoothIlluminant(D65)",     "setViewBoothEnvironmentalOffset(2)",
                                  "selectViewBoothModel('JUST LED Lighting', true)"};
        for (int round = 0; round < kRounds; ++round)
            for (const char* command : commands) EXPECT_TRUE(calibratorCommandHandler(command)) << command;
    });

    std::thread page([&] {
        const char* models[] = {kJust, kSls, "Booth X"};
        for (int round = 0; round < kRounds; ++round) {
            pageRow("calibrator_selectViewBoothModel", {std::string(models[round % 3]), true});
            pageRow("calibrator_turnViewBoothOn", {});
            pageRow("calibrator_selectViewBoothIlluminant", {std::string(round % 2 ? "D50" : "D65 Daylight")});
            pageRow("calibrator_setViewBoothEnvironmentalOffset", {round % 3});
            pageRow("calibrator_selectViewBoothHardcopyMode", {round % 2 == 0});
            pageRow("calibrator_turnViewBoothOff", {});
        }
        pageDone = true;
    });

    // The run: the status and tables of one booth, never a mix of two.
    std::thread run([&] {
        int round = 0;
        while (!pageDone) {
            const ViewBoothStatus status = viewBoothStatus();
            if (status.present) {
                EXPECT_TRUE(status.name == kJust || status.name == kSls) << status.name;
                EXPECT_EQ(status.luxTable.size(), status.luminanceTable.size());
                EXPECT_EQ(status.luxTable.size(), 100u) << status.name;
                EXPECT_EQ(status.led, status.name == kJust);
                EXPECT_EQ(status.calibratesItself, status.name == kSls);
            }
            if (++round % 5 == 0) {
                // A validation's end sets the booth to the display's white.
                if (const ViewBoothHold booth = holdViewBooth()) {
                    booth->setLuminanceTarget(120);
                    (void)booth->reapplyLuminanceForced();
                    EXPECT_EQ(booth->luxTable().size(), 100u);
                }
            }
            if (round % 7 == 0) {
                BoothCalibrationJob job;
                job.luminance = 200;
                job.kelvin = 5000;
                (void)startBoothSelfCalibration(std::move(job));
            }
        }
    });

    toolbar.join();
    page.join();
    run.join();
    waitForBoothWork();
    stopBoothSelfCalibration();

    // The toolbar's last word came last: its model is the booth, as its
    // status says.
    const ViewBoothStatus status = viewBoothStatus();
    ASSERT_TRUE(status.present);
    const ViewBoothHold booth = holdViewBooth();
    ASSERT_TRUE(booth);
    EXPECT_EQ(booth->name(), kJust);
    EXPECT_EQ(status.name, kJust);
    EXPECT_EQ(status.luxTable, booth->luxTable());
}

} // namespace
} // namespace orvane
