/*
 * Feeds command texts such as "turnViewBoothOff()" to calibratorCommandHandler and checks which
 * exports it calls, with which converted arguments and in what order. CommandExports writes each
 * call as one line of text into calls, so a whole sequence is compared as a list of strings. The
 * handler's own result is checked apart from that list, because some commands return the export's
 * answer and others return true once they have run or been handed on. The parser and the status
 * texts are also tested directly. The runner and the debug output are global hooks, so whoever
 * sets one clears it again before the objects it refers to are gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFakes.h"
#include "browser/Browser.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "shell/CalibratorCommands.h"
#include "shell/PageChannel.h"
#include "shell/SessionLaunch.h"

namespace orvane {
namespace {

// Spells a bool the way the expected call texts do; std::to_string would give 1 or 0.
std::string yes(bool on) { return on ? "true" : "false"; }
// Keeps the expected texts short: 120 is written as 120 and 80.5 as 80.5, where std::to_string
// would give 120.000000.
std::string number(double v) { return defaultStreamFormat(v); }

/// The facade's exports, with the arguments of the calls the commands make.
class CommandExports : public test::RecordingExports {
public:
    void setSDKColorPatchUIEnabled() override { calls.push_back("setSDKColorPatchUIEnabled"); }
    void setSDKAlertsUIEnabled(bool on) override { calls.push_back("setSDKAlertsUIEnabled(" + yes(on) + ")"); }
    bool enableUIOnPatch() override
    {
        calls.push_back("enableUIOnPatch");
        return false; // a failing step does not stop the sequence
    }
    // Answers false as well, so two steps in a row fail in the middle of the set-up and the later
    // ones must still be recorded.
    bool setCurrentDisplayByIndex(int i) override
    {
        calls.push_back("setCurrentDisplayByIndex(" + std::to_string(i) + ")");
        return false;
    }
    bool setDisplayParameters(const char* t, bool f) override
    {
        calls.push_back(std::string("setDisplayParameters(") + t + "," + yes(f) + ")");
        return true;
    }
    bool setSensorParameters(const char* t, bool f) override
    {
        calls.push_back(std::string("setSensorParameters(") + t + "," + yes(f) + ")");
        return true;
    }
    bool setMeasurementProcessGeneric(const char* k, bool f) override
    {
        calls.push_back(std::string("setMeasurementProcessGeneric(") + k + "," + yes(f) + ")");
        return true;
    }
    // The inherited answer is returned here, which lets a test choose the result of the set-up's
    // last step. The primaries are put in quotes so that an empty text still shows in the record,
    // as ''.
    bool setCalibrationParameters(const char* white, double luminance, double gamma, bool black, int option,
                                  bool optionFlag, const char* primaries, double contrast) override
    {
        calls.push_back(std::string("setCalibrationParameters(") + white + "," + number(luminance) + "," +
                        number(gamma) + "," + yes(black) + "," + std::to_string(option) + "," +
                        yes(optionFlag) + ",'" + primaries + "'," + number(contrast) + ")");
        return answer;
    }
    // Returns selection rather than answer, so a test can set the booth's reply independently of
    // the calibrator's.
    bool selectViewBoothModel(const char* model, bool init) override
    {
        calls.push_back(std::string("selectViewBoothModel(") + model + "," + yes(init) + ")");
        return selection;
    }
    void viewboothSelectedCallback(bool on) override { calls.push_back("viewboothSelectedCallback(" + yes(on) + ")"); }
    void selectViewBoothHardcopyMode(bool on) override { calls.push_back("selectViewBoothHardcopyMode(" + yes(on) + ")"); }
    void enableViewBoothUVMode(bool on) override { calls.push_back("enableViewBoothUVMode(" + yes(on) + ")"); }
    void selectViewBoothIlluminant(const char* n) override { calls.push_back(std::string("selectViewBoothIlluminant(") + n + ")"); }
    void setViewBoothEnvironmentalOffset(int o) override { calls.push_back("setViewBoothEnvironmentalOffset(" + std::to_string(o) + ")"); }
    // The returned text is a literal, so the pointer stays valid after the call.
    const char* exportReport(bool first, bool validation, const char* name) override
    {
        calls.push_back("exportReport(" + yes(first) + "," + yes(validation) + "," + name + ")");
        return "/tmp/report.htm";
    }

    bool selection = false;
};

// GoogleTest builds a new fixture for each test, so calls and debug start empty every time and no
// test sees another's records.
struct CommandsTest : ::testing::Test {
    CommandExports exports;
    std::string debug;
    void SetUp() override
    {
        // The hook captures this and so must not outlive the fixture; TearDown replaces it with an
        // empty one before the object is destroyed.
        setDebugOutput([this](std::string_view text) { debug += text; });
    }
    void TearDown() override { setDebugOutput({}); }
};

TEST(CalibratorCommandParsing, namesArgumentsAndQuotes)
{
    struct Row {
        const char* text;
        const char* name;
        std::vector<std::string> arguments;
    };
    // The arguments lie between the first opening and the last closing bracket, as "f((x))" giving
    // "(x)" shows; a semicolon after that is ignored. Empty brackets give no argument at all,
    // while a lone comma gives two empty ones.
    const Row rows[] = {
        {"turnViewBoothOff()", "turnViewBoothOff", {}},
        {"selectViewBoothModel('Booth X', true)", "selectViewBoothModel", {"Booth X", "true"}},
        {"selectViewBoothModel( 'Booth X' , 1)", "selectViewBoothModel", {"Booth X", "1"}},
        {"selectViewBoothIlluminant(\"D50 Booth\")", "selectViewBoothIlluminant", {"D50 Booth"}},
        {"exportReport(false, true, 'My Display');", "exportReport", {"false", "true", "My Display"}},
        // Quotes do not protect a comma: the first piece trims to nothing, the second keeps its quote.
        {"selectViewBoothModel('a,b', 1)", "selectViewBoothModel", {"", "b'", "1"}},
        {"f((x))", "f", {"(x)"}},
        {"f(,)", "f", {"", ""}},
    };
    for (const Row& row : rows) {
        const auto parsed = parseCalibratorCommand(row.text);
        // Must be an ASSERT: the lines below dereference the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(parsed) << row.text;
        EXPECT_EQ(parsed->name, row.name) << row.text;
        EXPECT_EQ(parsed->arguments, row.arguments) << row.text;
    }
    // Both brackets are needed and in the right order. In ")x(" and "a)b(c" each is present, but
    // the closing one comes first.
    for (const char* invalid : {"", "turnViewBoothOn", "turnViewBoothOn(", ")x(", "a)b(c"})
        EXPECT_FALSE(parseCalibratorCommand(invalid)) << invalid;
}

TEST_F(CommandsTest, theCalibrationSetUpRunsItsNineStepsWhateverTheyAnswer)
{
    exports.answer = true;
    // 6500K becomes K:6500, and the fourth and fifth arguments go to the display and sensor steps.
    // The closing true selects updateCalibration. The third argument, 1 here and 0 in the second
    // run, makes no difference to the recorded calls: gamma is -1 and the option 1 both times.
    EXPECT_TRUE(calibratorCommandHandler("setCalibrationParameters(6500K, 120, 1, BENQ Monitor, i1Display, true)"));
    EXPECT_EQ(exports.calls, (std::vector<std::string>{
                                 "setSDKColorPatchUIEnabled",
                                 "setSDKAlertsUIEnabled(false)",
                                 "enableUIOnPatch",
                                 "setCurrentDisplayByIndex(1)",
                                 "setDisplayParameters(BENQ Monitor,true)",
                                 "setSensorParameters(i1Display,true)",
                                 "setMeasurementProcessGeneric(updateCalibration,true)",
                                 "setCalibrationParameters(K:6500,120,-1,true,1,true,'',-1)",
                             }));

    // The last step's answer is the command's; D65 passes as it stands and "false" calibrates.
    exports.calls.clear();
    exports.answer = false;
    EXPECT_FALSE(calibratorCommandHandler("setCalibrationParameters(D65, 80.5, 0, Generic, Sim, false)"));
    // Stops the test if the count is wrong, since the next lines index entries 6 and 7.
    ASSERT_EQ(exports.calls.size(), 8u);
    EXPECT_EQ(exports.calls[6], "setMeasurementProcessGeneric(calibrate,true)");
    EXPECT_EQ(exports.calls[7], "setCalibrationParameters(D65,80.5,-1,true,1,true,'',-1)");
}

TEST_F(CommandsTest, boothCommandsConvertTheirArguments)
{
    // With a true reply from the model selection, viewboothSelectedCallback(true) has to follow it
    // directly in the list.
    exports.selection = true;
    EXPECT_TRUE(calibratorCommandHandler("selectViewBoothModel('Booth X', 1)"));
    // The comparison is exact: True with a capital is read as false, while true and 1 are read as
    // true. The command itself still succeeds.
    EXPECT_TRUE(calibratorCommandHandler("selectViewBoothHardcopyMode(True)"));
    EXPECT_TRUE(calibratorCommandHandler("selectViewBoothHardcopyMode(true)"));
    EXPECT_TRUE(calibratorCommandHandler("enableViewBoothUVMode(1)"));
    EXPECT_TRUE(calibratorCommandHandler("selectViewBoothIlluminant(D65 Daylight)"));
    // A number is read up to the first character that does not fit, so 12x gives 12. A value too
    // large for an int is held at the largest one, 2147483647, instead of wrapping round.
    EXPECT_TRUE(calibratorCommandHandler("setViewBoothEnvironmentalOffset(12x)"));
    EXPECT_TRUE(calibratorCommandHandler("setViewBoothEnvironmentalOffset(99999999999999)"));
    EXPECT_TRUE(calibratorCommandHandler("exportReport(false, true, 'My Display');"));
    EXPECT_EQ(exports.calls, (std::vector<std::string>{
                                 "selectViewBoothModel(Booth X,true)",
                                 "viewboothSelectedCallback(true)",
                                 "selectViewBoothHardcopyMode(false)",
                                 "selectViewBoothHardcopyMode(true)",
                                 "enableViewBoothUVMode(true)",
                                 "selectViewBoothIlluminant(D65 Daylight)",
                                 "setViewBoothEnvironmentalOffset(12)",
                                 "setViewBoothEnvironmentalOffset(2147483647)",
                                 "exportReport(false,true,My Display)",
                             }));

    // Comes after the list has been compared, because this command is judged by the state it
    // leaves in the facade and by its debug line.
    EXPECT_TRUE(calibratorCommandHandler("selectViewBoothLED(true)"));
    EXPECT_TRUE(theFacade().ledSelection());
    EXPECT_NE(debug.find("**********LED=true\n"), std::string::npos);
}

// With a runner installed the booth's commands go to it, in order, and the
// handler returns before they run; every other command runs at once.
TEST_F(CommandsTest, boothCommandsAreHandedToTheBoothsRunner)
{
    std::vector<std::function<void()>> handed;
    // The lambda holds handed by reference, so the runner has to be removed before this test
    // returns.
    setBoothCommandRunner([&](std::function<void()> command) { handed.push_back(std::move(command)); });
    exports.selection = true;
    // Ten commands, nine of them for the booth. The true expected for those nine cannot be the
    // booth's answer, as none of them has run yet; it only says that the command was accepted.
    for (const char* command : {"turnViewBoothOn()", "selectViewBoothModel('Booth X', 1)", "getDisplayPlugins()",
                                "selectViewBoothHardcopyMode(true)", "turnViewBoothOff()", "selectViewBoothLED(0)",
                                "setViewBoothCurrentCode(7)", "enableViewBoothUVMode(0)",
                                "selectViewBoothIlluminant(D50)", "setViewBoothEnvironmentalOffset(3)"})
        EXPECT_TRUE(calibratorCommandHandler(command)) << command;
    // The argument count is checked before the hand-over, so the caller learns of a short command
    // at once and the runner never sees it.
    EXPECT_FALSE(calibratorCommandHandler("selectViewBoothModel('Booth X')")) << "too few arguments: not handed on";
    EXPECT_EQ(exports.calls, (std::vector<std::string>{"displayPlugins", "setDisplayPlugins"}))
        << "only the plug-ins' question ran on the caller's thread";
    ASSERT_EQ(handed.size(), 9u);
    // Runs the commands in the order they were handed over. Nine commands add ten entries to the
    // list, because the model selection also reports through viewboothSelectedCallback.
    for (const auto& command : handed) command();
    setBoothCommandRunner({});
    EXPECT_EQ(exports.calls, (std::vector<std::string>{
                                 "displayPlugins",
                                 "setDisplayPlugins",
                                 "turnViewBoothOn",
                                 "selectViewBoothModel(Booth X,true)",
                                 "viewboothSelectedCallback(true)",
                                 "selectViewBoothHardcopyMode(true)",
                                 "turnViewBoothOff",
                                 "setViewBoothLED",
                                 "setViewBoothCurrentCode",
                                 "enableViewBoothUVMode(false)",
                                 "selectViewBoothIlluminant(D50)",
                                 "setViewBoothEnvironmentalOffset(3)",
                             }));
}

TEST_F(CommandsTest, answersGoToTheCallbacks)
{
    // Each query makes two calls: one export supplies the data and a second one receives it.
    // lastList keeps only the latest list, so it is checked before the next query replaces it.
    EXPECT_TRUE(calibratorCommandHandler("getDisplayPlugins()"));
    EXPECT_EQ(exports.lastList, (std::vector<std::string>{"BENQ Monitor", "Generic"}));
    EXPECT_TRUE(calibratorCommandHandler("getSensorPlugins()"));
    EXPECT_EQ(exports.lastList, (std::vector<std::string>{"i1Display"}));
    EXPECT_TRUE(calibratorCommandHandler("getCalibratorVersion()"));
    EXPECT_EQ(exports.lastTexts, (std::vector<std::string>{"1.6.0 (1G255)"}));

    // Set to false to tell two kinds of command apart: connectMonitorCheck returns this answer,
    // while checkCalibrationProcessStep returns true and delivers its status through the callback.
    exports.answer = false;
    EXPECT_FALSE(calibratorCommandHandler("connectMonitorCheck()")) << "the calibrator's answer";
    EXPECT_TRUE(calibratorCommandHandler("checkCalibrationProcessStep()"));
    EXPECT_EQ(exports.calls, (std::vector<std::string>{"displayPlugins", "setDisplayPlugins", "sensorPlugins",
                                                       "setSensorPlugins", "viewVersion",
                                                       "calibrationPluginVersionCallback",
                                                       "isDisplayConnectionValidAsync", "getMeasurementStatusText",
                                                       "calibrationProcessStatusCallback"}));

    // A reply starting with "error:" loses that prefix, a numbered message is looked up and may
    // give an empty text, and anything else, like success, passes unchanged.
    const std::pair<const char*, const char*> statuses[] = {
        {"message:0", "position sensor"}, {"message:3", ""}, {"error:x", "x"}, {"success", "success"}};
    for (const auto& [reply, status] : statuses) EXPECT_EQ(calibratorSetupStatus(reply), status) << reply;
}

TEST_F(CommandsTest, invalidUnknownAndShortCommandsRunNothing)
{
    // Standard error is captured from here, since silence is part of what is tested: a well-formed
    // command that is unknown or short returns false and prints nothing.
    testing::internal::CaptureStderr();
    // Names must match exactly. This one has a small b in booth, and the next carries a prefix
    // that is not stripped.
    EXPECT_FALSE(calibratorCommandHandler("turnViewboothOn()"));
    EXPECT_FALSE(calibratorCommandHandler("calibrator_turnViewBoothOn()"));
    EXPECT_FALSE(calibratorCommandHandler("selectViewBoothModel('Booth X')"));
    EXPECT_FALSE(calibratorCommandHandler("setCalibrationParameters(6500K, 120)"));
    EXPECT_FALSE(calibratorCommandHandler("selectViewBoothLED()"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "unknown and short commands are silent";
    EXPECT_TRUE(exports.calls.empty());

    for (const char* text : {"turnViewBoothOn(", "turnViewBoothOn", ""}) {
        // GetCapturedStderr ends the capture, so every text needs a new one.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(calibratorCommandHandler(text));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("calibrator function invalid:\n") + text + "\n\n\n");
    }
    testing::internal::CaptureStderr();
    // A null text is reported like an empty one: the same heading, nothing after it, then the same
    // line ends.
    EXPECT_FALSE(calibratorCommandHandler(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "calibrator function invalid:\n\n\n\n");
    EXPECT_TRUE(exports.calls.empty());

    // A valid command still gets through after all the refusals, which also proves that the empty
    // list above was not due to a recorder that was not connected.
    EXPECT_TRUE(calibratorCommandHandler("turnViewBoothOn()"));
    EXPECT_EQ(exports.calls, (std::vector<std::string>{"turnViewBoothOn"}));
}

TEST_F(CommandsTest, theSessionPutsTheHandlerIntoTheHostCommandSlot)
{
    BrowserHost host;
    installClientSession(host);
    // Has to come after installClientSession, which would otherwise replace the recorder and leave
    // calls empty.
    setNativeExports(&exports); // the session installed the client's own
    initViewerStaticElements();
    // The slots are read after initViewerStaticElements, so the snapshot shows what the session
    // and that call have put in place.
    const HostCallbacks slots = hostCallbacksSnapshot();
    ASSERT_TRUE(slots.calibratorCommand);
    slots.calibratorCommand("turnViewBoothOff()");
    EXPECT_EQ(exports.calls, (std::vector<std::string>{"turnViewBoothOff"}));
    // Removes the session while host, a local of this test, still exists.
    uninstallClientSession();
}

} // namespace
} // namespace orvane
