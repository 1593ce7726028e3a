// The BenQ monitor plug-in on a simulated BenQ: names and models, the
// connection and its scaler, brightness, the hook record and the
// calibrator's callbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "BenQBench.h"
#include "plugins/framework/Devices.h"
#include "plugins/framework/UUError.h"
#include "plugins/monitors/MonitorParams.h"
#include "plugins/monitors/benq/BenQModels.h"

using namespace orvane;
using test::BenQBench;
using test::benqDevice;
using Table = BenQBackend::Table;

namespace {

TEST(BenQModels, namesNormaliseToTheirModel)
{
    // Normalising drops the "BenQ " in front, the PT at the end and a copy number from 1 to 4
    // after a space or underscore, and shortens PV to P: "BenQ PV3200PT" becomes "P3200".
    // "SW271C1" has no separator and " 5" is no copy number here, so both stay.
    const std::pair<const char*, const char*> names[] = {
        {"BenQ SW2700PT_2", "SW2700"}, {"BenQ PV3200PT", "P3200"}, {"PV3200 3", "P3200"},
        {"SW271C 1", "SW271C"},        {"SW271C1", "SW271C1"},     {"SW271C_4", "SW271C"},
        {"SW271C 5", "SW271C 5"},      {"BenQ SW321C", "SW321C"},  {"S 1", "S"},
    };
    for (const auto& [name, model] : names) EXPECT_EQ(normalizeDisplayName(name), model) << name;
    EXPECT_TRUE(sameDisplayModel("BenQ SW321C", "SW321C 2"));
    EXPECT_FALSE(sameDisplayModel("BenQ SW321C", "BenQ SW271C"));
}

TEST(BenQModels, modelTestsByName)
{
    // A model matches as a whole, not as a prefix: SW2401 is no SW240 and SW271C is no SW271.
    EXPECT_TRUE(isSW240Model("BenQ SW240"));
    EXPECT_FALSE(isSW240Model("BenQ SW2401"));
    EXPECT_TRUE(isSW271Model("BenQ SW271"));
    EXPECT_FALSE(isSW271Model("BenQ SW271C"));
    EXPECT_TRUE(isSW271CModel("BenQ SW271C"));
    EXPECT_TRUE(isP3200Model("BenQ PV3200PT"));
    // The scaler ID decides when there is one: MST9U makes even an SW2700PT an MST model, and
    // RTD2796 takes the SW271C out. The name counts when the ID is empty.
    EXPECT_TRUE(isMSTModel("BenQ SW271C", ""));
    EXPECT_TRUE(isMSTModel("BenQ SW2700PT", "MST9U"));
    EXPECT_FALSE(isMSTModel("BenQ SW271C", "RTD2796"));
    EXPECT_FALSE(isMSTModel("BenQ SW2700PT", ""));
    EXPECT_FALSE(isOldFirmware("PD2700U", "V002_20160305"));
    EXPECT_FALSE(isOldFirmware("BenQ SW2700PT", "V002_20160726"));
    EXPECT_TRUE(isOldFirmware("BenQ SW2700PT", "V001_20150611"));
}

TEST(BenQConnection, eachModelGetsItsScaler)
{
    enum Kind { mst, sw270c, rtk, slow2700, slow271, slow240, sw320 };
    struct Case {
        const char* name;
        const char* scalerId;
        Kind kind;
    };
    // The name can outrank the ID: the SW270C reports an RTD scaler and still gets its own MST
    // class. The SW271C has no such exception and follows its ID, or its name when the ID is
    // empty. SW2401 gets the general RTK scaler because it must not pass for an SW240.
    const Case cases[] = {
        {"BenQ SW271C", "MST9U", mst},      {"BenQ SW271C", "", mst},           {"BenQ SW271C", "RTD2796", rtk},
        {"BenQ SW270C", "RTD2796", sw270c}, {"BenQ SW321C", "MST9U", mst},      {"BenQ SW2700PT", "RTD2556", slow2700},
        {"BenQ SW271", "RTD2556", slow271}, {"BenQ SW240", "RTD2556", slow240}, {"BenQ SW2401", "RTD2556", rtk},
        {"BenQ SW320", "RTD2556", sw320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.scalerId);
        BenQBench bench({benqDevice(c.name, c.scalerId)});
        UUPluginMonitor_BENQ_LCD& p = bench.make(c.name);
        ASSERT_EQ(p.mConnect(), 0);
        EXPECT_EQ(p.connected, 1);
        EXPECT_EQ(p.scalerIdText, c.scalerId);
        BenQScaler* s = p.device.scaler.get();
        // This has to be fatal, because typeid of a dereferenced null pointer throws. typeid also
        // compares the exact class, so a base class in place of the model's own scaler would fail.
        ASSERT_NE(s, nullptr);
        switch (c.kind) {
        case mst: EXPECT_EQ(typeid(*s), typeid(MSTScaler)); break;
        case sw270c: EXPECT_EQ(typeid(*s), typeid(SW270C_MSTScaler)); break;
        case rtk: EXPECT_EQ(typeid(*s), typeid(RTKScaler)); break;
        case slow2700: EXPECT_EQ(typeid(*s), typeid(SW2700_RTKScaler)); break;
        case slow271: EXPECT_EQ(typeid(*s), typeid(SW271_RTKScaler)); break;
        case slow240: EXPECT_EQ(typeid(*s), typeid(SW240_RTKScaler)); break;
        case sw320: EXPECT_EQ(typeid(*s), typeid(SW320_RTKScaler)); break;
        }
        // The scaler has the display's geometry and the plug-in's mode.
        EXPECT_EQ(s->geometry().postEntries, (c.scalerId[0] == 'R' ? 2200 : 1024));
        EXPECT_EQ(s->calibrationMode(), p.calibrationMode);
    }
}

TEST(BenQConnection, connectReadsTheDisplayAndItsBrightness)
{
    SimBenQDeviceSettings d = benqDevice("BenQ SW271C");
    d.brightness = 63;
    d.serial = "ETK9L01234";
    BenQBench bench({d});
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
    UUMonitorParams params{};
    // The plug-in keeps a bare pointer to this local block. The block is destroyed before the
    // bench that holds the plug-in, so the pointer is set back to null once the checks are done.
    p.monitorParams = &params;
    ASSERT_EQ(p.connect("BenQ SW271C", 0), 0);
    EXPECT_EQ(p.serialNumberText, "ETK9L01234");
    EXPECT_STREQ(params.serialText, "ETK9L01234");
    EXPECT_EQ(p.brightnessCurrent, 63);
    EXPECT_EQ(p.brightnessSettable, 1);
    EXPECT_EQ(p.firmwareText, "V002_20160726") << "an MST scaler";
    EXPECT_NE(BenQBench::logFile("QA.log").find("is NOT OLD FIRMWARE....=V002_20160726"), std::string::npos);
    EXPECT_EQ(params.features[monitorFeature::lcd], 1);
    ASSERT_NE(p.calibrationCurve, nullptr);
    ASSERT_NE(p.channelCurves[2], nullptr);
    p.monitorParams = nullptr;

    // Not a BenQ, and the PV3200 it no longer supports.
    BenQBench other({benqDevice("BenQ PV3200PT")});
    UUPluginMonitor_BENQ_LCD& pv = other.make("BenQ PV3200PT");
    // mConnect returns 0 for a connection and 1 for a refusal. The PV3200PT is refused by its
    // model although the simulated display is present and answers.
    EXPECT_EQ(pv.mConnect(), 1);
    EXPECT_TRUE(other.saw("We no longer support the PV3200PT"));
    UUPluginMonitor_BENQ_LCD& none = other.make("DELL U2720Q");
    EXPECT_EQ(none.mConnect(), 1);
    EXPECT_FALSE(none.isConnected());
    std::string text;
    std::int16_t code = 0;
    none.initErrorText(&text, &code);
    EXPECT_EQ(code, -1);
    // rfind with position 0 tests whether the text starts with these words; what follows them is
    // left open.
    EXPECT_EQ(text.rfind("BENQ initialization failed.", 0), 0u);
}

TEST(BenQConnection, aConnectionOnlyProbeStopsAfterTheGeometry)
{
    BenQBench bench({benqDevice("BenQ SW271C")});
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
    // isConnected() runs the connection in a short form that ends once the table geometry is
    // known. It must reset connectionOnly afterwards, or the next full connection would stop early
    // too, without a scaler.
    EXPECT_TRUE(p.isConnected());
    EXPECT_EQ(p.connectionOnly, 0);
    EXPECT_EQ(p.device.scaler, nullptr);
    EXPECT_EQ(bench.calls("GetDisplayScalarID"), 0);
    EXPECT_EQ(bench.calls("GetLUTInfo"), 1);
}

TEST(BenQConnection, theGeometryBecomesTheTableSpecs)
{
    struct Case {
        const char* why;
        BenQLutInfoBytes info;
        int preUse, preMaximum, preBytes, postMaximum;
        bool postCompressed;
    };
    const Case cases[] = {
        {"compressed 1024 pre-gamma entries", {1, 12, 0x04, 0x00, 128, 3, 1, 12, 0x04, 0x00, 128, 0},
         128, 65535, 2, 4095, false},
        {"raw", SimBenQDeviceSettings::mstLutInfo(), 1024, 4095, 2, 4095, false},
        {"the RTK packing", SimBenQDeviceSettings::rtkLutInfo(), 128, 65535, 1, 16383, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SimBenQDeviceSettings d = benqDevice("BenQ SW271C");
        d.lutInfo = c.info;
        BenQBench bench({d});
        UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
        ASSERT_EQ(p.mConnect(), 0);
        // A compressed pre-gamma table is used with 128 entries of up to 65535, whatever its full
        // size, while the raw one keeps its 1024 entries of up to 4095.
        EXPECT_EQ(p.preGammaSpec.entriesToUse, c.preUse);
        EXPECT_EQ(p.preGammaSpec.maximum, c.preMaximum);
        EXPECT_EQ(p.preGammaSpec.bytesPerEntry, c.preBytes);
        EXPECT_EQ(p.postGammaSpec.maximum, c.postMaximum);
        // The plug-in works with 1024 post-gamma entries in each case, even for the RTK packing,
        // whose geometry gives another count.
        EXPECT_EQ(p.postGammaSpec.entriesToUse, 1024);
        EXPECT_EQ(p.postGammaCompressed, c.postCompressed);
    }
}

TEST(BenQConnection, theFirmwareVersionNeedsADisplay)
{
    BenQBench bench({benqDevice("BenQ SW2700PT", "RTD2556")});
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW2700PT");
    bench.clearCalls();
    // The plug-in exists but was not connected, so the answer is empty and the library must not be
    // called.
    EXPECT_EQ(p.getFirmwareVersion(), "");
    EXPECT_TRUE(bench.callsSinceMark().empty());

    // An SW2700 with a raw post-gamma table asks the display.
    SimBenQDeviceSettings d = benqDevice("BenQ SW2700PT", "RTD2556");
    d.lutInfo[11] = 0;
    d.firmware = "002";
    BenQBench raw({d});
    UUPluginMonitor_BENQ_LCD& q = raw.make("BenQ SW2700PT");
    ASSERT_EQ(q.mConnect(), 0);
    // The display's short answer "002" is turned into a full version text, the form that
    // isOldFirmware takes. The result is also passed on to the scaler, which the next check reads.
    EXPECT_EQ(q.firmwareText, "V001_20150611");
    EXPECT_TRUE(q.device.scaler->oldFirmware());
    EXPECT_EQ(raw.calls("GetDisplayFWVersion"), 1);
}

TEST(BenQConnection, choosingTheSameDisplayKeepsItsGeometry)
{
    BenQBench bench({benqDevice("BenQ SW321C"), benqDevice("BenQ SW271C", "MST9U", 0x2002)});
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW321C", 0);
    ASSERT_EQ(p.mConnect(), 0);
    ASSERT_TRUE(p.device.lutInfo.received());
    // "SW321C 2" is the same model at the same index, so the geometry read before still holds.
    // Changing just the index means another monitor, even of the same model, and the geometry must
    // be dropped and read again.
    p.selectDisplayFromUI("SW321C 2", 0);
    EXPECT_TRUE(p.device.lutInfo.received());
    p.selectDisplayFromUI("SW321C 2", 1);
    EXPECT_FALSE(p.device.lutInfo.received());
    EXPECT_EQ(p.index, 1);

    // A swapped pair: either name stands for its partner.
    p.setDisplaySwap("BenQ SW321C", 0, "BenQ SW271C", 1);
    // Choosing one half of the pair sets both the name and the index of the other half; taking
    // over the name alone would point at the wrong place in the list. Two empty names end the
    // swap.
    p.selectDisplayFromUI("BenQ SW321C", 0);
    EXPECT_EQ(p.displayNameText, "BenQ SW271C");
    EXPECT_EQ(p.index, 1);
    EXPECT_TRUE(bench.saw("changing display :BenQ SW321C to BenQ SW271C"));
    p.setDisplaySwap("", 0, "", 0);
    EXPECT_TRUE(p.swapNames.empty());
}

TEST(BenQBrightness, stepsAndTheLowestTheDisplayTakes)
{
    BenQBench bench({benqDevice("BenQ SW271C")});
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
    ASSERT_EQ(p.mConnect(), 0);
    // A step counts by half: 50 with -10 gives 45. The result is held between 0 and 100, so 50 +
    // 150 ends at 100 and 10 - 100 at 0. At 100 a rising step of 1 changes nothing.
    struct Case {
        int current;
        float step;
        int expected;
    };
    // 50.5 truncates to 50, so a rising step still goes up by one.
    const Case cases[] = {{50, 1, 51}, {100, 1, 100}, {50, -10, 45}, {50, 300, 100}, {10, -200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.step);
        p.brightnessCurrent = c.current;
        EXPECT_EQ(p.incBrightness(c.step), 0);
        EXPECT_EQ(p.brightnessCurrent, c.expected);
        // The stored record has to follow each step, so that what is saved agrees with
        // brightnessCurrent.
        EXPECT_EQ(p.storedRecord.brightness(), std::uint32_t(c.expected));
    }

    bench.clearCalls();
    // incBrightness can bring the plug-in's value down to 0, but the device object refuses values
    // below 5 before it calls the library. 4 and 5 are the two sides of that limit.
    p.device.setBrightness(4);
    EXPECT_TRUE(bench.saw("REFUSED Because too low 4"));
    EXPECT_TRUE(bench.callsSinceMark().empty());
    p.device.setBrightness(5);
    EXPECT_EQ(bench.callsSinceMark(), (std::vector<std::string>{"SetPictureAdjustment(16, 5)"}));
    EXPECT_EQ(bench.sim->state(0).brightness, 5);
    EXPECT_EQ(p.device.lastBrightness, 5);

    // Not settable: nothing moves.
    p.brightnessSettable = 0;
    p.brightnessCurrent = 40;
    p.incBrightness(10);
    EXPECT_EQ(p.brightnessCurrent, 40);
}

TEST(BenQPlugin, theCreateProcedureMakesOneObjectForTheProcess)
{
    EXPECT_EQ(createBENQLCD(nullptr), kUUERR_nilPtr);
    BenQBench bench;
    UUPluginMonitor_BENQ_LCD& first = bench.make();
    first.calibrationMode = 3;
    // A later object takes the mode over and becomes the current one.
    UUPluginMonitor_BENQ_LCD second;
    // The earlier object's mode of 3 must reach the new one, so that a replacement in the middle
    // of a session doesn't fall back to another calibration slot.
    EXPECT_EQ(second.calibrationMode, 3);
    EXPECT_EQ(getCurrentBENQ(), &second);
    EXPECT_EQ(second.hello(), "hello from UUPluginMonitor_BENQ_LCD");
}

TEST(BenQPlugin, theHookRecord)
{
    BenQBench bench;
    bench.make();
    qvlMonitorCallbacks r = presetMonitorCallbacks();
    bench.plugin->fillSDKCallbacks(r);
    EXPECT_EQ(std::vector<int>(r.flags, r.flags + 4), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(r.value120, 5);
    EXPECT_FLOAT_EQ(r.value124, 0.33f);
    EXPECT_EQ(r.flag88, 1);
    // The record holds the address of the cell and not the function itself, so a function put into
    // the cell later is reached through records that were already filled.
    EXPECT_EQ(r.progressFunctionCell, &benqProgressCell().function);
    EXPECT_NE(r.check, nullptr);
    EXPECT_NE(r.targetGamut, nullptr);
    EXPECT_EQ(r.makerName(), "BenQ");

    // Without a calibrator the hooks do nothing.
    float red = 0, green = 0, blue = 0;
    bool flag = true;
    r.channelEnds(&red, &green, &blue, &flag);
    EXPECT_EQ(std::vector<float>({red, green, blue}), std::vector<float>({1, 1, 1}));
    EXPECT_FALSE(flag);
    EXPECT_EQ(r.displayName(), "");
    EXPECT_EQ(r.contrastFactor(), 1.0f);

    bench.withCalibrator();
    // The ends are handed out as fractions of 65535: 60000 becomes about 0.9155, and the untouched
    // green end exactly 1.
    bench.plugin->redEnd = 60000;
    r.channelEnds(&red, &green, &blue, &flag);
    EXPECT_FLOAT_EQ(red, 60000 / 65535.0f);
    EXPECT_EQ(green, 1.0f);
    EXPECT_TRUE(flag);
    viewerHostedCalibration = 1;
    r.channelEnds(&red, &green, &blue, &flag);
    EXPECT_FALSE(flag) << "the viewer's calibration keeps the card's table";
    // channelEnds looks at viewerHostedCalibration when it is called, but check and targetGamut
    // are chosen when the record is filled. A record filled before the change keeps its hooks,
    // hence a second record here.
    qvlMonitorCallbacks hosted = presetMonitorCallbacks();
    bench.plugin->fillSDKCallbacks(hosted);
    EXPECT_EQ(hosted.check, nullptr);
    EXPECT_EQ(hosted.targetGamut, nullptr);
    // The flag is global to the process and would otherwise change the results of the tests that
    // run after this one.
    viewerHostedCalibration = 0;

    r.callbackDelay(250);
    EXPECT_EQ(bench.plugin->callbackDelay, 250);
}

TEST(BenQPlugin, theDisplayNameHookConnectsAndRefusesThePG2401)
{
    {
        BenQBench bench({benqDevice("BenQ PG2401PT")});
        bench.withCalibrator();
        UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ PG2401PT");
        qvlMonitorCallbacks r;
        p.fillSDKCallbacks(r);
        // An unsupported model gives the same empty text as a missing display, and the plug-in's
        // own name is cleared with it, so later steps don't work with a refused monitor.
        EXPECT_EQ(r.displayName(), "");
        EXPECT_TRUE(bench.saw("This model (PG2401) is no longer supported by this software version"));
        EXPECT_EQ(p.displayNameText, "");
    }
    {
        BenQBench bench({benqDevice("BenQ SW271C")});
        bench.withCalibrator();
        UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
        qvlMonitorCallbacks r;
        p.fillSDKCallbacks(r);
        EXPECT_EQ(r.displayName(), "BenQ SW271C");
        // No display found: the name is cleared.
        UUPluginMonitor_BENQ_LCD& q = bench.make("BenQ SW321C");
        // The record was filled by the plug-in made before, yet the call works on the new one and
        // clears its name. The hooks look up the current plug-in at each call and don't hold the
        // one that filled them.
        EXPECT_EQ(r.displayName(), "");
        EXPECT_EQ(q.displayNameText, "");
        EXPECT_TRUE(bench.saw("Not a BENQ monitor after connect"));
    }
}

TEST(BenQPlugin, calibrationModeHooksAndTheCancelHook)
{
    BenQBench bench({benqDevice("BenQ SW271C")});
    bench.withCalibrator();
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
    ASSERT_EQ(p.mConnect(), 0);
    qvlMonitorCallbacks r;
    p.fillSDKCallbacks(r);

    p.MODE_callback(0, false);
    EXPECT_EQ(p.calibrationMode, 1) << "at least 1";
    // With true the mode is sent to the display as well as kept. Modes count from 1 in the plug-in
    // and from 0 in the display, so mode 3 is index 2, and 2 through the hook below is index 1.
    p.MODE_callback(3, true);
    EXPECT_EQ(p.device.scaler->calibrationMode(), 3);
    EXPECT_EQ(bench.sim->state(0).calibrationModeIndex, 2);
    EXPECT_TRUE(p.ISVALID_callback());

    EXPECT_TRUE(r.setCalibrationMode(2, 0, 0, 0));
    EXPECT_EQ(bench.sim->state(0).calibrationModeIndex, 1);
    EXPECT_FALSE(r.setCalibrationMode(9, 0, 0, 0)) << "the display has three modes";

    r.setBrightness(3);
    // The hook reaches the display with a value that device.setBrightness would refuse, since its
    // limit is 5.
    EXPECT_EQ(bench.sim->state(0).brightness, 3) << "the hook has no lower limit";
    EXPECT_EQ(r.readBrightness(), 3);
    EXPECT_EQ(r.presetModeName(), "Adobe RGB");

    EXPECT_FALSE(p.device.scaler->aborted());
    // Cancelling sets a mark on the scaler and not on the plug-in, so the scaler must exist, which
    // is why the test connects first.
    r.cancel();
    EXPECT_TRUE(p.device.scaler->aborted());
}

// A connected plug-in with a calibrator and its parameter block, the card's table on the bench's head.
struct CallbackBench {
    explicit CallbackBench(SimBenQDeviceSettings device = benqDevice("BenQ SW271C")) : bench({device})
    {
        bench.withCalibrator();
        plugin = &bench.make(device.name);
        plugin->monitorParams = &params;
        // The connection comes before the hooks are filled, and clearCalls() last, so that
        // called() sees what the hooks send and none of the connection's own traffic.
        EXPECT_EQ(plugin->mConnect(), 0);
        plugin->fillSDKCallbacks(hooks);
        bench.clearCalls();
    }
    // The members are destroyed in reverse order, so params goes before the bench and its plug-in.
    // The pointer has to be cleared here, before either is gone.
    ~CallbackBench() { plugin->monitorParams = nullptr; }
    bool cardIsLinear() const
    {
        // The identity table rises by 257 for each entry, so that entry 255 is 255 * 257 = 65535.
        // A head without a table counts as not linear.
        const auto ramp = bench.heads->getGammaRamp(31);
        if (!ramp) return false;
        for (int i = 0; i < 256; ++i)
            if (ramp->red[std::size_t(i)] != i * 257 || ramp->blue[std::size_t(i)] != i * 257) return false;
        return true;
    }
    // The match is on the complete text of a call, arguments included, and may be anywhere since
    // the mark; the order of the calls is not tested.
    bool called(const std::string& call) const
    {
        const std::vector<std::string> calls = bench.callsSinceMark();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // The bench is declared first so that it is built before the members that depend on it and
    // destroyed after them.
    BenQBench bench;
    UUMonitorParams params{};
    UUPluginMonitor_BENQ_LCD* plugin = nullptr;
    qvlMonitorCallbacks hooks;
};

TEST(BenQCallbacks, initSetsTheBrightnessOfTheTargetLuminance)
{
    struct Case {
        const char* name;
        const char* scaler;
        int luminance;
        bool viewer;
        int brightness;
    };
    // The brightness depends on the model as well as the luminance. 100 is the answer in three
    // situations: a target of 0, a target above what the display reaches, as 400 on the SW271C,
    // and a calibration run by the viewer, which ignores the computed 34.
    const Case cases[] = {
        {"BenQ SW2700PT", "RTD2556", 120, false, 34},
        {"BenQ SW2700PT", "RTD2556", 120, true, 100},
        // 0 computed: the display takes 5 at the lowest.
        {"BenQ SW2700PT", "RTD2556", 10, false, 5},
        {"BenQ SW2700PT", "RTD2556", 0, false, 100},
        {"BenQ SW271C", "MST9U", 160, false, 63},
        {"BenQ SW271C", "MST9U", 400, false, 100},
        {"BenQ SW240", "RTD2556", 115, false, 50},
        {"BenQ PD2700U", "MST9U", 100, false, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.luminance << (c.viewer ? " viewer" : ""));
        CallbackBench b(benqDevice(c.name, c.scaler));
        // This is set after the record was filled, because filling it under the viewer's
        // calibration leaves two of the hooks out.
        viewerHostedCalibration = c.viewer ? 1 : 0;
        b.hooks.init(0, 0, c.luminance, 350.0f);
        EXPECT_TRUE(b.called("SetPictureAdjustment(16, " + std::to_string(c.brightness) + ")"));
        EXPECT_EQ(b.bench.sim->state(0).brightness, c.brightness);
        EXPECT_TRUE(b.called("SetCalibSettingInfo(0, 7)"));
        EXPECT_TRUE(b.called("SetUniformitySetting(1)"));
        EXPECT_EQ(b.plugin->targetContrast, 350.0f);
        EXPECT_TRUE(b.cardIsLinear());
        EXPECT_EQ(b.plugin->redEnd, 65535);
        // The checks in this loop are EXPECTs, so the reset is reached even when a row fails. An
        // ASSERT would leave the test with the flag still set.
        viewerHostedCalibration = 0;
    }
}

TEST(BenQCallbacks, initRetriesTheCalibrationSettingOnce)
{
    SimBenQDeviceSettings d = benqDevice("BenQ SW271C");
    BenQBench bench({d}, {{"SetCalibSettingInfo", {benqError::commandNoResponse, benqError::commandNoResponse}}});
    bench.withCalibrator();
    UUPluginMonitor_BENQ_LCD& p = bench.make("BenQ SW271C");
    ASSERT_EQ(p.mConnect(), 0);
    p.INIT_callback(0, 0, 160, -1);
    // Both scripted failures are used up by the first call and its single retry; a third call
    // would have succeeded and would show in this count.
    EXPECT_EQ(bench.calls("SetCalibSettingInfo"), 2);
    EXPECT_TRUE(bench.saw("retrying SetCalibSettingInfo..."));
    EXPECT_EQ(bench.calls("SetPictureAdjustment"), 1) << "a failure does not stop the callback";
}

TEST(BenQCallbacks, theCalibratedTableMovesIntoTheDisplay)
{
    CallbackBench b;
    b.hooks.init(0, 0, 160, -1);
    LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) lut->words()[c * 256 + i] = std::uint16_t(std::min(65535.0, i * 257 * (c == 0 ? 60000 / 65535.0 : 0.97)));
    // 65535 * (60000 / 65535.0) may come out a hair below 60000 and be truncated to 59999, so the
    // last red entry is set exactly.
    lut->words()[255] = 60000;
    // The copy has to be made now, because calibrationCompleted overwrites the record with the
    // identity once it has saved the table for itself.
    const std::vector<std::uint16_t> calibrated(lut->words(), lut->words() + 3 * 256);
    b.hooks.calibrationCompleted(lut, 0);
    // The ends are the last entry of each channel: 60000 for red and, for blue, 65535 * 0.97
    // truncated, which is 63568.
    EXPECT_EQ(b.plugin->redEnd, 60000);
    EXPECT_EQ(b.plugin->blueEnd, calibrated[3 * 256 - 1]);
    ASSERT_NE(b.plugin->savedVideoTable, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lut->words()[i], i * 257) << "the calibrator's record holds the identity";
    EXPECT_TRUE(b.cardIsLinear());

    // APPLY_GAMMA with the video table: the saved table, not the identity left in the record.
    b.hooks.applyGamma(1, 2.2f);
    // The saved table is used up by one applyGamma and released, so it can't be sent a second time
    // by mistake.
    EXPECT_EQ(b.plugin->savedVideoTable, nullptr);
    const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
    ASSERT_TRUE(mode.postGamma.checksumOk);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 1024; k += 31) {
            // The display's 1024 entries are interpolated from the 256 calibrated ones. Entry 31
            // lies at 31 * 255 / 1023 = 7.73, between entries 7 and 8. As 1023 is 33 * 31, the
            // loop also meets the last entry, where d is 255 and there is no next value to blend
            // with.
            const double d = k * 255.0 / 1023;
            const int i = int(d);
            const double v = i + 1 < 256 ? calibrated[std::size_t(c * 256 + i)] +
                                               (calibrated[std::size_t(c * 256 + i + 1)] - double(calibrated[std::size_t(c * 256 + i)])) * (d - i)
                                         : calibrated[std::size_t(c * 256 + i)];
            EXPECT_EQ(mode.postGamma.channels[std::size_t(c)][std::size_t(k)], std::uint32_t(v * 4095 / 65535)) << c << " " << k;
        }
    // Sixteen bits are scaled to twelve and truncated, not rounded: 60000 * 4095 / 65535 = 3749.1
    // is stored as 3749.
    EXPECT_EQ(mode.postGamma.channels[0][1023], std::uint32_t(60000 * 4095 / 65535));
    EXPECT_TRUE(mode.preGamma.checksumOk) << "identity pre-gamma and matrix after it";
    EXPECT_TRUE(mode.matrixWritten);
    EXPECT_TRUE(b.cardIsLinear());
    freeLUTRecord(lut);
}

TEST(BenQCallbacks, theViewersCalibrationKeepsTheCardsTable)
{
    CallbackBench b;
    viewerHostedCalibration = 1;
    LUTRecord* lut = allocLUTRecord(3, 256, 2, 65535);
    // Each channel climbs by 200 per entry and ends at 51000, clearly away from the identity's
    // 257, so cardIsLinear() can tell which table the card holds.
    for (int i = 0; i < 3 * 256; ++i) lut->words()[i] = std::uint16_t(i % 256 * 200);
    b.hooks.calibrationCompleted(lut, 0);
    EXPECT_EQ(b.plugin->redEnd, 255 * 200);
    EXPECT_EQ(b.plugin->savedVideoTable, nullptr);
    EXPECT_EQ(lut->words()[255], 255 * 200) << "the record untouched";
    EXPECT_FALSE(b.cardIsLinear());
    viewerHostedCalibration = 0;
    freeLUTRecord(lut);

    // No table: logged, nothing else.
    b.plugin->CALIBRATION_COMPLETED_callback(nullptr);
    EXPECT_TRUE(b.bench.saw("videoLut = "));
}

TEST(BenQCallbacks, applyGammaWithoutTheTableSendsThePreGammaCurve)
{
    CallbackBench b(benqDevice("BenQ SW271C", "RTD2796"));
    b.plugin->targetContrast = 1000;
    b.hooks.applyGamma(0, 2.2f);
    const SimBenQModeState mode = b.bench.sim->state(0).modes[0];
    ASSERT_TRUE(mode.preGamma.checksumOk);
    // The black offset of the SW271C at 1000:1 is 0.5 / 1000.
    const double lo = 0.0005;
    // At x = 0 the power term is almost nothing and the black offset remains, 0.0005; at 0.5 the
    // curve is near 0.218 and at 1 it reaches exactly 1. The offset is added and the rest scaled
    // by 1 - lo, so the top isn't pushed above 1.
    for (double x : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const double expected = lo + (1 - lo) * std::pow((x * 4095 + 1) / 4096, 2.2);
        EXPECT_NEAR(mode.preGamma.at(0, x), expected, 0.002) << x;
    }
    EXPECT_TRUE(b.bench.saw("set final brightness"));
}

TEST(BenQCallbacks, nativeAndPrimariesWriteThePostGammaAndTheMatrix)
{
    CallbackBench b;
    // A display of gamma 2.4 seen as greys.
    std::vector<MonitorReading> ramp;
    for (int i = 0; i <= 32; ++i) {
        // The levels go up by 8, and the last, 32 * 8 = 256, is held at 255, which gives 33
        // readings up to full white.
        const float level = std::min(255.0f, i * 8.0f);
        const float y = std::pow(level / 255.0f, 2.4f) * 100;
        ramp.push_back({level, 0.9505f * y, y, 1.089f * y});
    }
    b.hooks.nativeCompleted(ramp, 2.2f);
    EXPECT_EQ(b.plugin->gamma, 2.2f);
    EXPECT_EQ(b.plugin->nativeGreys.size(), 33u);
    SimBenQModeState mode = b.bench.sim->state(0).modes[0];
    ASSERT_TRUE(mode.postGamma.checksumOk);
    // The post-gamma table undoes the measured 2.4 and not the 2.2 passed to the hook: 0.5^(1/2.4)
    // is about 0.749.
    EXPECT_NEAR(mode.postGamma.at(1, 0.5), std::pow(0.5, 1 / 2.4), 0.03);

    // The panel's primaries, then sRGB as the target: the matrix goes to the display and its EEPROM.
    const auto reading = [](float x, float y, float Y) { return MonitorReading{0, x / y * Y, Y, (1 - x - y) / y * Y}; };
    // The target white and primaries must be in place before the primaries hook runs, because the
    // hook computes the matrix and sends it at once.
    b.plugin->setTargetWhite("D65");
    b.plugin->setTargetPrimaries(0.64, 0.3, 0.15, 0.33, 0.6, 0.06, false);
    b.hooks.primaries(reading(0.68f, 0.31f, 25), reading(0.2f, 0.73f, 70), reading(0.15f, 0.05f, 5),
                      reading(0.3127f, 0.329f, 100), 0);
    ASSERT_EQ(b.plugin->nativePrimariesXy.size(), 4u);
    EXPECT_NEAR(b.plugin->nativePrimariesXy[0].x, 0.68f, 1e-5);
    // mode is a copy of the display's state, so it has to be fetched again to see the matrix
    // written since.
    mode = b.bench.sim->state(0).modes[0];
    ASSERT_TRUE(mode.matrixWritten);
    const Matrix3 m = b.plugin->computeCalibrationMatrix();
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(mode.matrix[std::size_t(k)], m.m[k / 3][k % 3], 1.0 / 1024) << k;
    EXPECT_EQ(mode.eepromMatrix, mode.matrix);
}

TEST(BenQCallbacks, theTargetGamutHook)
{
    CallbackBench b;
    setCalibrationRunAccessor([] { return CalibrationRunView{"sRGB", 1}; });
    // The white is set to a point that is neither D65 nor D50, so that keeping it and replacing it
    // can be told apart.
    qvlGamutRecord gamut;
    gamut.whiteX = 0.31f;
    gamut.whiteY = 0.33f;
    qvlTargetRecord target;
    EXPECT_FALSE(b.hooks.targetGamut(&target, &gamut)) << "the panel's own gamut";
    b.plugin->panelNative = false;
    EXPECT_TRUE(b.hooks.targetGamut(&target, &gamut));
    // The gamut's primaries are XYZ values, so the y of red is Y divided by the sum of the three.
    EXPECT_NEAR(gamut.red[1] / (gamut.red[0] + gamut.red[1] + gamut.red[2]), 0.33, 0.02) << "sRGB's red";
    EXPECT_EQ(gamut.whiteX, 0.31f) << "a calibration keeps its white";
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(target.toneCurveKind[c], 1);
        EXPECT_EQ(target.firstCurveValue[c], 2200);
    }
    setCalibrationRunAccessor([] { return CalibrationRunView{"sRGB", 2}; });
    // The target record may be null; the gamut is filled all the same.
    EXPECT_TRUE(b.hooks.targetGamut(nullptr, &gamut));
    EXPECT_NEAR(gamut.whiteX, 0.3457f, 1e-6) << "a validation takes D50";
    // The accessor outlives the test, so it is emptied to keep later tests from seeing a run in
    // progress.
    setCalibrationRunAccessor({});
}

TEST(BenQCallbacks, withoutAPluginTheHooksLogAndDoNothing)
{
    BenQBench bench;
    bench.withCalibrator();
    bench.make();
    qvlMonitorCallbacks r;
    bench.plugin->fillSDKCallbacks(r);
    // The plug-in is destroyed while the record lives on, as can happen when the host keeps its
    // hooks. Each hook must find that there is no current plug-in, log it and return without a
    // call to the library.
    bench.plugin.reset();
    bench.clearCalls();
    r.init(0, 0, 120, -1);
    r.applyGamma(1, 2.2f);
    r.cancel();
    EXPECT_TRUE(bench.saw("getCurrentBENQ = NULL"));
    EXPECT_TRUE(bench.callsSinceMark().empty());
}

} // namespace
