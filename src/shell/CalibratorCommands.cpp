#include "shell/CalibratorCommands.h"

#include <cstdio>
#include <functional>
#include <mutex>

#include "foundation/TextConv.h"
#include "shell/Facade.h"
#include "shell/PageChannel.h"

namespace orvane {
namespace {

// Blanks around an argument and one pair of quotes go: ' Booth X ' and
// "Booth X" both give Booth X. A single quote is taken off with whatever
// the last character is, as the viewer's texts always close it.
std::string trimArgument(std::string a)
{
    const std::size_t first = a.find_first_not_of(' ');
    a.erase(0, first == std::string::npos ? a.size() : first);
    while (a.size() >= 2) {
        if (a.back() == ' ') {
            a.pop_back();
            continue;
        }
        if (a.front() == '\'') a = a.substr(1, a.size() - 2);
        if (a.size() >= 2 && a.front() == '"') {
            a = a.substr(1, a.size() - 2);
            continue;
        }
        break;
    }
    return a;
}

bool flagOf(const std::string& text) { return text == "1" || text == "true"; }
int integerOf(const std::string& text) { return leadingInt(text); }
double realOf(const std::string& text) { return leadingNumber(text, false); }

void reportInvalid(const std::string& text)
{
    std::fprintf(stderr, "%s\n", "calibrator function invalid:");
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fprintf(stderr, "%s\n", "\n");
}

using Arguments = std::vector<std::string>;

bool setUpCalibration(const Arguments& a)
{
    ovViewer& f = theFacade();
    f.setSDKColorPatchUIEnabled();
    f.setSDKAlertsUIEnabled(false);
    f.enableUIOnPatch();
    f.setCurrentDisplayByIndex(integerOf(a[2]));
    f.setDisplayParameters(a[3], true);
    f.setSensorParameters(a[4], true);
    f.setMeasurementProcessGeneric(flagOf(a[5]) ? "updateCalibration" : "calibrate", true);
    std::string white = a[0];
    if (!white.empty() && white.back() == 'K') white = "K:" + white.substr(0, white.size() - 1);
    return f.setCalibrationParameters(white, realOf(a[1]), -1.0, true, 1, true, "");
}

struct CommandRow {
    const char* name;
    std::size_t arguments;
    std::function<bool(const Arguments&)> run;
    /// Drives the booth: handed to the booth command runner.
    bool booth = false;
};

std::mutex theRunnerMutex;
BoothCommandRunner theBoothRunner;

BoothCommandRunner boothRunner()
{
    std::lock_guard lock(theRunnerMutex);
    return theBoothRunner;
}

// Every command answers true once it ran, except where the calibrator's
// own answer is passed on.
const std::vector<CommandRow>& commandTable()
{
    static const std::vector<CommandRow> kCommands = {
        {"getDisplayPlugins", 0,
         [](const Arguments&) {
             theFacade().setDisplayPlugins(theFacade().displayPlugins());
             return true;
         }},
        {"getSensorPlugins", 0,
         [](const Arguments&) {
             theFacade().setSensorPlugins(theFacade().sensorPlugins());
             return true;
         }},
        {"setCalibrationParameters", 6, setUpCalibration},
        {"turnViewBoothOn", 0,
         [](const Arguments&) {
             theFacade().turnViewBoothOn();
             return true;
         },
         true},
        {"selectViewBoothLED", 1,
         [](const Arguments& a) {
             debugPrint(stderr, "**********LED=%s\n", a[0].c_str());
             theFacade().selectViewBoothLED(flagOf(a[0]));
             return true;
         },
         true},
        {"turnViewBoothOff", 0,
         [](const Arguments&) {
             theFacade().turnViewBoothOff();
             return true;
         },
         true},
        {"connectMonitorCheck", 0, [](const Arguments&) { return theFacade().isDisplayConnectionValidAsync(); }},
        {"getSetupMeasurementStatus", 0,
         [](const Arguments&) {
             theFacade().calibrationProcessStatusCallback(theFacade().getSetupMeasurementStatusText());
             return true;
         }},
        {"checkMeasurementProcessStep", 0,
         [](const Arguments&) {
             theFacade().calibrationProcessStatusCallback(calibratorSetupStatus(theFacade().setupMeasurementProcessEasy()));
             return true;
         }},
        {"checkCalibrationProcessStep", 0,
         [](const Arguments&) {
             theFacade().calibrationProcessStatusCallback(theFacade().getMeasurementStatusText());
             return true;
         }},
        {"pauseCalibration", 0,
         [](const Arguments&) {
             theFacade().pauseMeasurements();
             return true;
         }},
        {"selectViewBoothModel", 2,
         [](const Arguments& a) {
             std::fprintf(stderr, "selectViewBoothModel\n");
             std::fprintf(stderr, "parsing selectViewBoothModel, arg0=%s, arg1=%s\n", a[0].c_str(), a[1].c_str());
             theFacade().viewboothSelectedCallback(theFacade().selectViewBoothModel(a[0], flagOf(a[1])));
             return true;
         },
         true},
        {"setViewBoothEnvironmentalOffset", 1,
         [](const Arguments& a) {
             theFacade().setViewBoothEnvironmentalOffset(integerOf(a[0]));
             return true;
         },
         true},
        {"setViewBoothCurrentCode", 1,
         [](const Arguments& a) {
             theFacade().setViewBoothCurrentCode(integerOf(a[0]));
             return true;
         },
         true},
        {"selectViewBoothHardcopyMode", 1,
         [](const Arguments& a) {
             theFacade().selectViewBoothHardcopyMode(flagOf(a[0]));
             return true;
         },
         true},
        {"enableViewBoothUVMode", 1,
         [](const Arguments& a) {
             theFacade().enableViewBoothUVMode(flagOf(a[0]));
             return true;
         },
         true},
        {"selectViewBoothIlluminant", 1,
         [](const Arguments& a) {
             theFacade().selectViewBoothIlluminant(a[0]);
             return true;
         },
         true},
        {"getCalibratorVersion", 0,
         [](const Arguments&) {
             theFacade().calibrationPluginVersionCallback(theFacade().version());
             return true;
         }},
        {"checkLoadedProfileStatus", 0,
         [](const Arguments&) {
             theFacade().calibrationProcessStatusCallback(theFacade().getLoadedProfileStatusText());
             return true;
         }},
        {"reloadDisplayProfile", 0,
         [](const Arguments&) {
             theFacade().reloadDisplayProfile(true);
             return true;
         }},
        {"reloadAllDisplayProfiles", 0,
         [](const Arguments&) {
             theFacade().reloadAllDisplayProfiles(true);
             return true;
         }},
        {"resetCalibrationConnections", 0,
         [](const Arguments&) {
             theFacade().resetCalibrationConnections();
             return true;
         }},
        {"exportReport", 3,
         [](const Arguments& a) {
             (void)theFacade().exportReport(flagOf(a[0]), flagOf(a[1]), a[2]);
             return true;
         }},
    };
    return kCommands;
}

} // namespace

std::string calibratorSetupStatus(const std::string& reply)
{
    if (reply.rfind("message:", 0) == 0) return reply.substr(8) == "0" ? "position sensor" : "";
    if (reply.rfind("error:", 0) == 0) return reply.substr(6);
    return "success";
}

std::optional<CalibratorCommand> parseCalibratorCommand(const std::string& text)
{
    const std::size_t open = text.find('(');
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = text.rfind(')');
    // A ")" only before the "(" closes no argument list.
    if (close == std::string::npos || close < open) return std::nullopt;
    CalibratorCommand command;
    command.name = text.substr(0, open);
    const std::string list = text.substr(open + 1, close - open - 1);
    if (list.empty()) return command;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        command.arguments.push_back(trimArgument(list.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return command;
}

void setBoothCommandRunner(BoothCommandRunner runner)
{
    std::lock_guard lock(theRunnerMutex);
    theBoothRunner = std::move(runner);
}

bool calibratorCommandHandler(const char* command)
{
    const std::string text = command ? command : "";
    const std::optional<CalibratorCommand> parsed = parseCalibratorCommand(text);
    if (!parsed) {
        reportInvalid(text);
        return false;
    }
    for (const CommandRow& row : commandTable()) {
        if (parsed->name != row.name) continue;
        // A short list would leave the command without its arguments: it runs nothing.
        if (parsed->arguments.size() < row.arguments) return false;
        if (row.booth)
            if (const BoothCommandRunner runner = boothRunner()) {
                runner([run = row.run, arguments = parsed->arguments] { (void)run(arguments); });
                return true;
            }
        return row.run(parsed->arguments);
    }
    return false;
}

} // namespace orvane
