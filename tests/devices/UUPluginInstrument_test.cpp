/*
 * Checks the behaviour the instrument plugins share: error filtering, feature and message names,
 * the connect, start, measure and fetch sequence, the abort flag, the polling in
 * singleMeasurement, and the binding of plugins by name. ScriptedSensor supplies the measure
 * statuses and scriptedHost plays the host that answers progress messages. singleMeasurement ties
 * the two together: it calls measure until the status is no longer measurementNotReady or the host
 * cancels. The host's answer and the message count are globals, so a test sets the ones it relies
 * on first.
 */
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "devices/instruments/InstrumentPlugins.h"
#include "devices/instruments/SpecialSensors.h"

using namespace orvane;
using orvane::test::TraceCapture;

namespace {

// A sensor whose readings the test scripts: measure answers the statuses in
// turn (the reading comes with a 0), then keeps answering the last one.
class ScriptedSensor : public UUPluginInstrument_Special {
public:
    std::int16_t measure() override
    {
        ++measures;
        const std::int16_t status = script.empty() ? std::int16_t(0) : script.front();
        // The last entry is kept and repeats. A script of one measurementNotReady therefore polls
        // without end, which the cancellation test needs. An empty script counts as status 0.
        if (script.size() > 1) script.erase(script.begin());
        if (status == 0) {
            const float xyz[3] = {41.0f, 43.0f, 47.0f};
            // Stores the reading before the 0 goes back, so that the fetch after a successful
            // measure finds one.
            takeReading(xyz);
        }
        return status;
    }
    std::vector<std::int16_t> script;
    int measures = 0;
};

// These are globals because the host callback is a plain function and has no object to keep them
// in.
int theProgressMessages = 0;
std::int32_t theAnswer = kHostAnswerOk;
int scriptedHost(UUPluginData* data, int message)
{
    if (message == hostMessage::instrumentProgress) {
        ++theProgressMessages;
        // The answer travels back through the plugin data, not through the return value, which
        // stays 0 for any message.
        data->hostAnswer = theAnswer;
    }
    return 0;
}

} // namespace

TEST(UUPluginInstrument, setErrorPassesOnlyInstrumentErrorsAndCancellation)
{
    TraceCapture trace;
    UUPluginInstrument instrument;
    // Codes that pass come back unchanged and the others turn into 0, so a caller cannot take a
    // returned 0 as proof that no error was reported. 7084 and 9003 are dropped while 8003 and
    // 8014 pass. 8014 has no name, so its number is traced instead.
    EXPECT_EQ(instrument.reportError(8003), 8003);
    EXPECT_TRUE(trace.saw("ERROR: notConnected"));
    EXPECT_EQ(instrument.reportError(8014), 8014);
    EXPECT_TRUE(trace.saw("ERROR: 8014"));
    EXPECT_EQ(instrument.reportError(kUUERR_nilPtr), 0);
    EXPECT_EQ(instrument.reportError(7084), 0);
    EXPECT_EQ(instrument.reportError(kUUERR_userCanceled), kUUERR_userCanceled);
    EXPECT_EQ(instrument.reportError(9003), 0);
    std::string text;
    instrument.errorName(8014, text);
    EXPECT_EQ(text, "8014");
    instrument.errorName(8009, text);
    EXPECT_EQ(text, "measurementNotReady");
    // The result tells whether the feature has a name; the text is filled in either case, here
    // with "Feature" and the number.
    EXPECT_EQ(instrument.featureName(52, text), 0) << "the ambient type has no feature name";
    EXPECT_EQ(text, "Feature 52");
    EXPECT_EQ(instrument.featureName(147, text), 1);
    EXPECT_EQ(text, "Spectral");
    instrument.messageName(117, text);
    EXPECT_EQ(text, "SetPosition");
    EXPECT_EQ(instrument.measuringSeconds(), 8.0f);
    EXPECT_TRUE(instrument.buttonStatus());
}

TEST(UUPluginInstrument, dumpFeaturesOfThePresentOnes)
{
    TraceCapture trace;
    UUPluginInstrument instrument;
    copyText(instrument.data->name, "Probe");
    instrument.setFeature(0);
    instrument.setFeature(145);
    instrument.dumpFeatures(0);
    const auto texts = trace.texts();
    // One heading and one line for each of the two features that were set; features that are not
    // set add no line.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], " notime: Probe Features:\n");
    EXPECT_EQ(texts[1], " notime: connectUSB: 1\n");
    EXPECT_EQ(texts[2], " notime: XYZ: 1\n");

    trace.clear();
    SpectrumRecord record;
    record.start = 380;
    record.end = 390;
    record.interval = 10;
    // An entry's wavelength is start + index * interval, so index 1 is 380 + 10 = 390 nm, the line
    // looked for below.
    record.values[1] = 2.5;
    const float xyz[3] = {1, 2, 3};
    instrument.dumpMeasured(xyz, &record, 2);
    EXPECT_TRUE(trace.saw("================== Probe Measured: =================="));
    EXPECT_TRUE(trace.saw("XYZ: \t1.00,\t2.00,\t3.00"));
    EXPECT_TRUE(trace.saw("390nm: \t2.50"));
}

TEST(UUPluginInstrument, aReadingIsNotReadyBeforeItIsTaken)
{
    UUPluginInstrument_Virtual sensor;
    float xyz[3] = {9, 9, 9};
    SpectrumRecord record;
    record.start = 5;
    // The connection is checked before the reading, so an unconnected sensor answers notConnected
    // and not measurementNotReady.
    EXPECT_EQ(sensor.getMeasurement(xyz, &record), instrumentError::notConnected);
    ASSERT_EQ(sensor.mConnect(), 0);
    // The values are planted again so that the zeros seen afterwards come from this call and not
    // from the one before.
    xyz[0] = 9;
    record.start = 5;
    EXPECT_EQ(sensor.getMeasurement(xyz, &record), instrumentError::measurementNotReady);
    EXPECT_EQ(xyz[0], 0.0f) << "the outs are cleared";
    EXPECT_EQ(record.start, 0);
    EXPECT_EQ(sensor.measure(), instrumentError::notMeasuring);
    ASSERT_EQ(sensor.startMeasurement(), 0);
    ASSERT_EQ(sensor.measure(), 0);
    EXPECT_EQ(sensor.getMeasurement(xyz, nullptr), 0);
    // Fetching does not use up the reading, so XYZ and spectrum can be collected in two calls,
    // each with a null pointer for the part that is not wanted.
    EXPECT_EQ(sensor.getMeasurement(nullptr, &record), 0) << "the reading stays for the spectrum";
}

TEST(UUPluginInstrument, theAbortFlagStopsEveryStep)
{
    UUPluginInstrument_Manual sensor;
    sensor.mConnect();
    // The flag is raised after connecting, so the refusals below come from the flag and not from a
    // sensor that is not connected.
    sensor.setAborted(1);
    float xyz[3];
    EXPECT_EQ(sensor.startMeasurement(), instrumentError::aborted);
    EXPECT_EQ(sensor.measure(), instrumentError::aborted);
    EXPECT_EQ(sensor.getMeasurement(xyz, nullptr), instrumentError::aborted);
    EXPECT_EQ(sensor.singleMeasurement(xyz, nullptr, 0), instrumentError::aborted);
    EXPECT_EQ(sensor.calibrate(98, 0), instrumentError::aborted);
    EXPECT_EQ(sensor.setCalibration(34), instrumentError::aborted);
    // Disconnecting has to work while the flag is up, since it is also what lowers it; otherwise
    // an aborted instrument could not be let go.
    EXPECT_EQ(sensor.disconnect(), 0);
    EXPECT_EQ(sensor.instrumentParams->aborted, 0) << "disconnect clears the flag";
}

TEST(UUPluginInstrument, singleMeasurementPollsWithProgressMessages)
{
    ScriptedSensor sensor;
    sensor.setHostCallback(scriptedHost);
    sensor.mConnect();
    // Two passes find nothing and the third delivers the reading, so there are three polling
    // passes and one progress message for each.
    sensor.script = {instrumentError::measurementNotReady, instrumentError::measurementNotReady, 0};
    theProgressMessages = 0;
    theAnswer = kHostAnswerOk;
    float xyz[3] = {};
    ASSERT_EQ(sensor.singleMeasurement(xyz, nullptr, 7), 0);
    EXPECT_EQ(xyz[1], 43.0f);
    EXPECT_EQ(theProgressMessages, 3);
    EXPECT_EQ(sensor.instrumentParams->pollingPasses, 3);
    EXPECT_EQ(sensor.instrumentParams->singleArgument, 7);
}

TEST(UUPluginInstrument, aCancelledSingleMeasurementIsACancellation)
{
    ScriptedSensor sensor;
    sensor.setHostCallback(scriptedHost);
    sensor.mConnect();
    // This status repeats, so only the host's answer can end the loop.
    sensor.script = {instrumentError::measurementNotReady};
    theAnswer = kHostAnswerCancel;
    float xyz[3] = {5, 5, 5};
    EXPECT_EQ(sensor.singleMeasurement(xyz, nullptr, 0), kUUERR_userCanceled) << "not 0 with zeroed outs";
    EXPECT_EQ(xyz[0], 0.0f);
    // Puts the shared answer back, so that later tests using scriptedHost are not cancelled.
    theAnswer = kHostAnswerOk;
}

TEST(UUPluginInstrument, aFailingMeasureEndsTheSingleMeasurement)
{
    ScriptedSensor sensor;
    sensor.setHostCallback(scriptedHost);
    sensor.mConnect();
    sensor.script = {instrumentError::measurementNotReady, instrumentError::deviceError};
    float xyz[3];
    EXPECT_EQ(sensor.singleMeasurement(xyz, nullptr, 0), instrumentError::deviceError);
    // One pass without a reading and one with the error: the first status that is neither 0 nor
    // measurementNotReady ends the loop and is handed on.
    EXPECT_EQ(sensor.measures, 2) << "an error does not make the loop poll forever";
    sensor.disconnect();
    EXPECT_EQ(sensor.singleMeasurement(xyz, nullptr, 0), instrumentError::notConnected);
}

TEST(UUPluginInstrument, soundsAreAskedForOnlyWhileEnabled)
{
    UUPluginInstrument instrument;
    // The host's 99 does not come back from sendSoundValues, whether sounds are on or off. The
    // difference shows only in soundValues, which stay 0 until sounds are enabled.
    instrument.setHostCallback([](UUPluginData*, int) { return 99; });
    EXPECT_EQ(instrument.sendSoundValues(1, 2), 0) << "sounds are off until enabled";
    EXPECT_EQ(instrument.data->soundValues[0], 0);
    instrument.setSoundEnabled(1);
    EXPECT_EQ(instrument.sendSoundValues(1, 2), 0);
    EXPECT_EQ(instrument.data->soundValues[1], 2);
}

TEST(UUPluginInstrument, theInstrumentHostBindsByName)
{
    struct Row {
        const char* name;
        bool bound;
        bool hasProcedure;
    };
    // A known name may stand anywhere in the plugin's name, as in "My VirtualSensor 2", but its
    // case counts, so "spyderx" is not bound. "Spyder4-2" is bound without getting a create
    // procedure, which is why the two results have separate columns.
    const Row rows[] = {
        {"My VirtualSensor 2", true, true},
        {"ManualSensor", true, true},
        {"SpyderX", true, true},
        {"Discus3", true, true},
        {"EizoSwingSensor", true, true},
        {"Spyder4-2", true, false},
        {"spyderx", false, false},
        {"i1DisplayPro5", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UUPluginInstrument proxy;
        // The bind message finds the plugin through hostObject, so it must be set before the call
        // for mainCaller to be filled in.
        proxy.data->hostObject = &proxy;
        copyText(proxy.data->name, row.name);
        EXPECT_EQ(acceptInstrumentPlugin(proxy.data, hostMessage::bind), 0);
        EXPECT_EQ(proxy.mainCaller != nullptr, row.bound);
        EXPECT_EQ(proxy.data->createProc != nullptr, row.hasProcedure);
    }
    // The name would bind an instrument, so it is the plugin's type that keeps this one out.
    UUPlugin notAnInstrument;
    notAnInstrument.data->hostObject = &notAnInstrument;
    copyText(notAnInstrument.data->name, "ManualSensor");
    acceptInstrumentPlugin(notAnInstrument.data, hostMessage::bind);
    EXPECT_EQ(notAnInstrument.mainCaller, nullptr) << "type CHK* is no instrument";

    UUPluginData data{};
    for (int message : {hostMessage::alert, hostMessage::instrumentProgress}) {
        // Reset in each pass, so that the answer to the alert cannot stand in for the answer to
        // the progress message.
        data.hostAnswer = 0;
        EXPECT_EQ(acceptInstrumentPlugin(&data, message), 0);
        EXPECT_EQ(data.hostAnswer, kHostAnswerOk);
    }
    // hostAnswer still holds the answer to the progress message here; after the notice it has to
    // be 0.
    EXPECT_EQ(acceptInstrumentPlugin(&data, hostMessage::notice), 0);
    EXPECT_EQ(data.hostAnswer, 0);
    EXPECT_EQ(acceptInstrumentPlugin(&data, hostMessage::instrumentDone), 0);
    EXPECT_EQ(acceptInstrumentPlugin(&data, 77), kUUERR_notImplemented);
    // Message 77 is refused with real data but gives 0 with a null pointer, so the null check
    // comes before the message is looked at.
    EXPECT_EQ(acceptInstrumentPlugin(nullptr, 77), 0);
}
