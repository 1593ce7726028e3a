/*
 * Calls the instrument libraries' own functions with a scripted fake spotread behind them, and
 * checks the codes and values that come back as well as the command lines and keys the fake
 * received. A test writes a script, installs a backend made from the fake's settings, calls the
 * library or plug-in, and sets the backend back to nullptr while the fake still exists. The
 * backends and the LED family switch are global, so what one test installs would otherwise reach
 * the next. In a script, say prints, key waits for a key, exit ends the run and hang goes silent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FakeSpotread.h"
#include "InstrumentBench.h"
#include "devices/instruments/I1DisplayProPlugin.h"
#include "devices/instruments/RunSwitches.h"
#include "devices/vendor/DiscusLibrary.h"
#include "devices/vendor/I1StudioLibrary.h"
#include "devices/vendor/I1d3Library.h"
#include "devices/vendor/InstrumentBackends.h"
#include "devices/vendor/SpyderLibraries.h"
#include "devices/vendor/XriteLibraries.h"
#include "devices/vendor/spotread/SpotreadBackends.h"
#include "platform/PtyChild.h"

namespace orvane {
namespace {

using test::FakeSpotread;
using test::kReadingPrompt;
using test::spotreadUsage;

// The backslashes are doubled so that the script holds the two characters \n for the fake to print
// as a line break; the one real newline at the end closes the say step itself.
const std::string kWhite = "say \\n\\n Result is XYZ: 95.047000 100.000000 108.883000, D50 Lab: 100.0 0.0 0.0\\n\\n\n";

// A session that answers each of `readings` keys with a white reading.
std::string whiteReadings(int readings)
{
    std::string script = kReadingPrompt;
    for (int i = 0; i < readings; ++i) script += "key\n" + kWhite + kReadingPrompt;
    // The last key step waits for the key that quits the session. whiteReadings(2) therefore has
    // three key steps: two for readings and one for the quit.
    return script + "key\n";
}

TEST(SpotreadBackends, anLcdI1d3SessionThroughThePlugIn)
{
    FakeSpotread fake(spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") + whiteReadings(2));
    setI1d3Backend(makeSpotreadI1d3(fake.settings()));
    {
        // The bench has its own block so that the plug-in is destroyed before its backend is taken
        // away.
        test::InstrumentBench<UUPluginInstrument_i1DisplayPro> bench;
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        EXPECT_EQ(bench.plugin->setCalibration(34), 0);
        float xyz[3];
        ASSERT_EQ(bench.read(xyz), 0);
        EXPECT_FLOAT_EQ(xyz[0], 95.047f);
        EXPECT_FLOAT_EQ(xyz[1], 100.0f);
        EXPECT_FLOAT_EQ(xyz[2], 108.883f);
    }
    setI1d3Backend(nullptr);
    // One listing and one session: setting the calibration before the read adds no run of its own,
    // and the read uses the generic LCD type l.
    EXPECT_EQ(fake.runs(), (std::vector<std::string>{"-?", "-N -c 1 -e -y l"}));
}

TEST(SpotreadBackends, theLedFamilyFileIsSpotreadsRgbLedType)
{
    FakeSpotread fake(spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") + whiteReadings(4));
    // Set before the plug-in connects, and switched off again below because the setting outlives
    // this test.
    setLEDFamilySwitch(true);
    setI1d3Backend(makeSpotreadI1d3(fake.settings()));
    {
        test::InstrumentBench<UUPluginInstrument_i1DisplayPro> bench;
        ASSERT_EQ(bench.plugin->mConnect(), 0);
        float xyz[3];
        ASSERT_EQ(bench.read(xyz), 0);
        // The run's LCD aperture afterwards keeps the correction's type.
        EXPECT_EQ(bench.plugin->setCalibration(34), 0);
        ASSERT_EQ(bench.read(xyz), 0);
    }
    setLEDFamilySwitch(false);
    setI1d3Backend(nullptr);
    // Both reads share one session, since setCalibration(34) leaves the arguments as they were. A
    // fall back to the LCD type would show here as a further run with -y l.
    EXPECT_EQ(fake.runs(), (std::vector<std::string>{"-?", "-N -c 1 -e -y e"}));
}

TEST(SpotreadBackends, aCorrectionFileSpotreadCannotReadIsTheLibrarysError)
{
    // This session ends before any reading prompt appears, so the failure has to be recognised
    // while spotread starts, from the line it prints.
    FakeSpotread fake(spotreadUsage("X-Rite i1 DisplayPro, ColorMunki Display") +
                      "say \\nReading CCMX/CCSS File '/nowhere/x.ccss' failed with error 1:'Unable to open file'\\n\n"
                      "exit 255\n");
    setI1d3Backend(makeSpotreadI1d3(fake.settings()));
    i1d3Handle handle = nullptr;
    ASSERT_EQ(i1d3GetNumberOfDevices(), 1);
    ASSERT_EQ(i1d3GetDeviceHandle(0, &handle), 0);
    ASSERT_EQ(i1d3DeviceOpen(handle), 0);
    // The error is expected from this very call, so spotread must be started with the file here
    // and not at the first measurement.
    EXPECT_EQ(i1d3SetCalibrationFromFile(handle, "/nowhere/x.ccss"), i1d3Result::badCorrectionFile);
    i1d3DeviceClose(handle);
    setI1d3Backend(nullptr);
    EXPECT_EQ(fake.runs().back(), "-N -c 1 -e -y l -X /nowhere/x.ccss");
}

// Each library's own code for what went wrong, read from spotread's lines.
TEST(SpotreadBackends, failuresBecomeEachLibrarysCodes)
{
    // After the failure spotread is back at its reading prompt and still running; the closing key
    // step is there for the quit.
    const std::string wrongPosition =
        "say \\n\\nSpot read failed due to the sensor being in the wrong position\\n(Wrong Sensor Position)\\n\n" +
        std::string(kReadingPrompt) + "key\n";
    // Two key steps, because spotread asks whether to retry before it shows the reading prompt
    // again. The first takes the answer to that question, the second the quit.
    const std::string communication =
        "say \\n\\nSpot read failed due to communication problem.\\nHit Esc or Q to give up, any other key to retry:\n"
        "key\n" +
        std::string(kReadingPrompt) + "key\n";
    const std::string needsCalibration =
        "say \\n\\nSpot read failed because instruments needs calibration.\\n"
        "say Place cap on the instrument,\\n and then hit any key to continue,\\n or hit Esc or Q to abort: \nkey\n";
    // The line names both a communications failure and a timeout. The table expects the timeout
    // codes for it, 131 and 0x10006, and not 52 or 0x10004.
    const std::string timedOut = "say \\n\\nGot fatal error 'Communications failure' (Communications timeout)\\n\nexit 1\n";
    // Nothing is printed after the key, so the result can come only from the time limit given in
    // the settings. It has to be the same 131 that a printed timeout gives.
    const std::string silent = "hang\n";

    // A reading through each layer: its result, the code the table expects.
    struct Library {
        const char* name;
        const char* instrument;
        std::function<int()> read;
    };
    // The results of the opening calls are not looked at here or in the other readers. If one of
    // them failed, the measurement's code would differ from the table and the case would fail
    // there.
    const Library i1d3{"i1d3", "X-Rite i1 DisplayPro, ColorMunki Display", [] {
                           i1d3Handle h = nullptr;
                           i1d3GetDeviceHandle(0, &h);
                           i1d3DeviceOpen(h);
                           double xyz[3];
                           return i1d3MeasureXYZ(h, xyz);
                       }};
    const Library i1Pro{"I1", "X-Rite i1 Pro 2", [] {
                            I1_DeviceHandle* list = nullptr;
                            std::int32_t count = 0;
                            I1_GetDevices(&list, &count);
                            I1_OpenDevice(list[0]);
                            // The mode is set before the trigger so that the measurement is an
                            // emissive one; the i1Studio reader below does the same with its own
                            // option value.
                            I1_SetOption(list[0], "MeasurementMode", "EmissionSpot");
                            return I1_TriggerMeasurement(list[0]);
                        }};
    const Library spyderX{"DCX", "Datacolor SpyderX", [] {
                              unsigned char buffer[2560];
                              DCX_Startup(buffer, sizeof buffer);
                              std::int32_t X, Y, Z;
                              // This library answers 1 for success and keeps the reason for a
                              // failure in a separate call. Success is turned into 0 so that it
                              // cannot match any code in the table.
                              if (DCX_GetXYZ(&X, &Y, &Z) == 1) return 0;
                              std::uint8_t system = 0;
                              return int(DCX_GetDetailedError(&system));
                          }};
    const Library studio{"i1Studio", "X-Rite ColorMunki", [] {
                             I1STUDIO_IsConnected();
                             I1STUDIO_SetOption("MeasurementMode", "SingleEmission");
                             return I1STUDIO_TriggerMeasurement();
                         }};
    // Holds pointers to the locals above, which stay alive for the whole loop, so a failure text
    // is written once and shared between libraries.
    struct Case {
        const Library* library;
        const std::string* afterKey;
        int code;
    };
    // The same text gives a different number in each numbering: the wrong position is 54 for i1d3
    // and I1 but 7 for the i1Studio, and a communication problem is 52, 0x10004 or 3.
    const Case cases[] = {
        {&i1d3, &wrongPosition, 54},       {&i1d3, &needsCalibration, 13},    {&i1d3, &communication, 52},
        {&i1d3, &timedOut, 131},           {&i1d3, &silent, 131},             {&i1Pro, &wrongPosition, 54},
        {&i1Pro, &needsCalibration, 13},   {&i1Pro, &communication, 52},      {&spyderX, &communication, 0x10004},
        {&spyderX, &timedOut, 0x10006},    {&studio, &wrongPosition, 7},      {&studio, &communication, 3},
        {&studio, &needsCalibration, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library->name) + ": " + c.afterKey->substr(0, 60));
        // The key step before the failure text takes the key that starts the reading, so the text
        // arrives as the answer to a measurement and not during the connect.
        FakeSpotread fake(spotreadUsage(c.library->instrument) + kReadingPrompt + "key\n" + *c.afterKey);
        const spotread::SpotreadSettings settings = fake.settings(1);
        // Four backends are installed for each case over the same fake, although the case's reader
        // calls just one library. That keeps the loop free of a choice by library.
        setI1d3Backend(makeSpotreadI1d3(settings));
        setI1ProBackend(makeSpotreadXrite(settings, XriteLibrary::i1Pro));
        setSpyderXBackend(makeSpotreadSpyder(settings, true));
        setI1StudioBackend(makeSpotreadI1Studio(settings));
        EXPECT_EQ(c.library->read(), c.code);
        // Dropping the backends ends their sessions: nothing is left running.
        setI1d3Backend(nullptr);
        setI1ProBackend(nullptr);
        setSpyderXBackend(nullptr);
        setI1StudioBackend(nullptr);
    }
}

TEST(SpotreadBackends, ambientLightInLux)
{
    // One pass with an instrument that measures ambient light and one where spotread refuses and
    // exits. The library call reports success in both; they differ in the level alone.
    for (bool hasAmbient : {true, false}) {
        SCOPED_TRACE(hasAmbient);
        FakeSpotread fake(spotreadUsage("Datacolor SpyderX") +
                          (hasAmbient ? std::string(kReadingPrompt) +
                                            "key\nsay \\n\\n Result is XYZ: 240.1 250.0 210.3, D50 Lab: 1 2 3\\n"
                                            "say  Ambient = 250.0 Lux, CCT = 5002K (Delta E 0.1)\\n\n" +
                                            kReadingPrompt + "key\n"
                                      : std::string("say Requested ambient light capability,\\n"
                                                    "say and instrument doesn't support it.\\n\nexit 255\n")));
        setSpyderXBackend(makeSpotreadSpyder(fake.settings(), true));
        unsigned char buffer[2560];
        ASSERT_EQ(DCX_Startup(buffer, sizeof buffer), 1);
        // Starts at 7, so that the 0 expected without ambient support proves the call wrote the
        // level and did not leave it untouched.
        std::uint16_t level = 7;
        EXPECT_EQ(DCX_ReadAmbientLightLevel(&level), 1) << "success either way";
        EXPECT_EQ(level, hasAmbient ? 250 : 0);
        DCX_Shutdown();
        setSpyderXBackend(nullptr);
        // An ambient run has -a in place of the emissive -e and display type. This holds for the
        // refused run too, since spotread has to be asked before it can refuse.
        EXPECT_EQ(fake.runs().back(), "-N -c 1 -a");
    }
}

// spotread cannot read the i1Studio's dial: it answers what comes next.
TEST(SpotreadBackends, theI1StudiosDialFollowsItsCalibration)
{
    FakeSpotread fake(spotreadUsage("X-Rite ColorMunki") + kReadingPrompt +
                      "key\n"
                      "say \\nDoing a calibration\\nSet instrument sensor to calibration position,\\n"
                      " and then hit any key to continue,\\n or hit Esc or Q to abort: \n"
                      "key\nsay \\nCalibration complete\\n\n" +
                      kReadingPrompt + "key\n");
    setI1StudioBackend(makeSpotreadI1Studio(fake.settings()));
    ASSERT_EQ(I1STUDIO_IsConnected(), 0);
    // The position is worked out from what was done last: WhiteTile after a connect, Substrate
    // once a calibration has succeeded, and WhiteTile again after the serial number is asked for.
    EXPECT_EQ(I1STUDIO_GetOption("SensorPosition"), "WhiteTile");
    EXPECT_EQ(I1STUDIO_Calibrate(), 0);
    EXPECT_EQ(I1STUDIO_GetOption("SensorPosition"), "Substrate");
    EXPECT_EQ(I1STUDIO_GetOption("SerialNumber"), "") << "spotread does not tell it";
    EXPECT_EQ(I1STUDIO_GetOption("SensorPosition"), "WhiteTile") << "a connect: calibrate again";
    setI1StudioBackend(nullptr);
    // k starts the calibration at the reading prompt and the space answers the request to place
    // the sensor. Later keys, such as the quit, are left out of the comparison.
    EXPECT_EQ(fake.keys().substr(0, 2), "k ");
}

TEST(SpotreadBackends, whatSpotreadDoesNotTell)
{
    FakeSpotread fake(spotreadUsage("X-Rite i1 Pro 3") + whiteReadings(1));
    setI1Pro3Backend(makeSpotreadXrite(fake.settings(), XriteLibrary::i1Pro3));
    I1PRO3_DeviceHandle* list = nullptr;
    std::int32_t count = 0;
    ASSERT_EQ(I1PRO3_GetDevices(&list, &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(I1PRO3_OpenDevice(list[0]), 0);
    char text[64] = "x";
    // Goes in as the room in the buffer, 64, and comes back as the length of the answer. A length
    // of 0 together with result 0 means that the option is known but has no value.
    std::int32_t size = sizeof text;
    EXPECT_EQ(I1PRO3_GetOption(list[0], "SerialNumber", text, &size), 0);
    EXPECT_EQ(size, 0) << "not available";
    I1PRO3_SetOption(list[0], "MeasurementMode", "EmissionSpot");
    // Asks for x, y and Y instead of XYZ. The white reading sums to 95.047 + 100 + 108.883 =
    // 303.93, so x = 95.047 / 303.93 = 0.3127, y = 100 / 303.93 = 0.3290, and Y stays 100.
    I1PRO3_SetOption(list[0], "ColorSpaceDescription.Type", "CIExyY");
    ASSERT_EQ(I1PRO3_TriggerMeasurement(list[0]), 0);
    ASSERT_EQ(I1PRO3_GetNumberOfAvailableSamples(list[0]), 1);
    float xyY[3];
    ASSERT_EQ(I1PRO3_GetTriStimulus(list[0], xyY, 0), 0);
    EXPECT_NEAR(xyY[0], 0.3127f, 1e-4);
    EXPECT_NEAR(xyY[1], 0.3290f, 1e-4);
    EXPECT_NEAR(xyY[2], 100.0f, 1e-4);
    EXPECT_EQ(I1PRO3_GetButtonStatusD(list[0]), 0);
    setI1Pro3Backend(nullptr);
}

TEST(SpotreadBackends, withoutASetUpEntryTheDiscusHasNoBackend)
{
    setDiscusBackend(nullptr);
    // Starts at a value other than 0, so that the check below shows a failed open clearing the
    // handle.
    DiscusHandle handle = 7;
    EXPECT_NE(DISCUSopen(&handle, 1), 0);
    EXPECT_EQ(handle, 0);
    // A default configuration, with no entry for any instrument. The Discus then resolves to no
    // backend, while the i1d3 resolves to spotread.
    const InstrumentsConfig config;
    EXPECT_EQ(config.choiceFor(instrumentLibrary::discus).kind, InstrumentBackendKind::none);
    EXPECT_EQ(config.choiceFor(instrumentLibrary::i1d3).kind, InstrumentBackendKind::spotread);
    setDiscusBackend(nullptr);
}

} // namespace
} // namespace orvane
