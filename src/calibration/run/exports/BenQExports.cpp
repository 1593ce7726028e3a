/*
 * Lets a host drive the BenQ display through exported functions that look the current plug-in up
 * when they need it and keep no pointer to it between calls. Where HeldBenQ is used, the
 * calibrator stays alive as long as the call on the plug-in. getBestBenQDisplayIndex changes the
 * current display as it searches, and later calls act on whichever plug-in is then current. A
 * gamut name becomes primaries for the plug-in and validation targets for the calibrator, so both
 * work to the same gamut.
 */
#include "calibration/run/exports/BenQExports.h"

#include <array>
#include <memory>
#include <vector>

#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/QVLCalibrator.h"
#include "foundation/Logger.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"
#include "shell/PageChannel.h"

namespace orvane {
namespace {

// The BenQ plug-in, only while a calibrator exists: the plug-in belongs to
// the calibrator's monitor list, so the call holds the calibrator with it.
struct HeldBenQ {
    // The order of the two members matters: the initialiser of plugin reads calibrator, and
    // members are initialised as declared.
    std::shared_ptr<QVLCalibrator> calibrator = exportsCalibrator();
    UUPluginMonitor_BENQ_LCD* plugin = calibrator ? getCurrentBENQ() : nullptr;
    explicit operator bool() const { return plugin != nullptr; }
    UUPluginMonitor_BENQ_LCD* operator->() const { return plugin; }
};

// Red is (0.64, 0.33), green (0.21, 0.71) and blue (0.15, 0.06): the three x values come first,
// then the three y.
constexpr BenQPrimaries kAdobeRGB{0.64, 0.21, 0.15, 0.33, 0.71, 0.06};

} // namespace

BenQPrimaries namedGamutPrimaries(const std::string& name)
{
    struct Named {
        const char* name;
        BenQPrimaries primaries;
    };
    static const Named kGamuts[] = {
        {"Panel Native", {0, 0, 0, 0, 0, 0}},
        {"Adobe RGB", kAdobeRGB},
        {"sRGB", {0.64, 0.30, 0.15, 0.33, 0.60, 0.06}},
        {"Rec. 709", {0.64, 0.30, 0.15, 0.33, 0.60, 0.06}},
        {"DCI-P3", {0.68, 0.265, 0.15, 0.32, 0.69, 0.06}},
    };
    for (const Named& g : kGamuts)
        if (name == g.name) return g.primaries;
    return kAdobeRGB;
}

} // namespace orvane

using namespace orvane;

bool isBENQConnected()
{
    const HeldBenQ benq;
    return benq && benq->ISVALID_callback();
}

bool isMultiBenQDisplays()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    return c && c->isMultiBenQDisplays();
}

int getBestBenQDisplayIndex()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return 0;
    const std::vector<std::string> names = c->displays(false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name must begin with the letters: "SW271" is tried, "BenQ SW271" is passed over.
        const std::string& name = names[i];
        // The models the BenQ plug-in drives (SW271, SW320, ...).
        if (name.rfind("SW", 0) != 0) continue;
        if (!c->setCurrentDisplayByIndex(std::int32_t(i), false)) continue;
        if (!c->setDisplayParameters("BENQ Monitor", true)) continue;
        UUPluginMonitor_BENQ_LCD* benq = getCurrentBENQ();
        if (!benq) continue;
        benq->selectDisplayFromUI(name, int(i));
        if (benq->isConnected()) return int(i);
    }
    return -1;
}

std::string getBenQSerialNumber()
{
    UUPluginMonitor_BENQ_LCD* benq = getCurrentBENQ();
    if (!benq) return {};
    debugPrint(stderr, "SERIAL:%s\n", benq->serialNumberText.c_str());
    return benq->serialNumberText;
}

std::string getFirmwareVersion()
{
    UUPluginMonitor_BENQ_LCD* benq = getCurrentBENQ();
    return benq ? benq->getFirmwareVersion() : std::string();
}

void benqSetCalibrationMode(int mode, bool apply)
{
    // The holder lives to the end of the if statement, so the calibrator cannot go during the
    // call.
    if (const HeldBenQ benq; benq) benq->MODE_callback(mode, apply);
}

int resetFlags(int flags)
{
    debugPrint(stderr, "RESET FLAGS:%d\n", flags);
    // Needs neither calibrator nor plug-in, so the flags can be stored before a display is found.
    setBenQResetFlags(flags);
    return 0;
}

void logBenQ(const char* text)
{
    // The host's text is the line, never a format.
    logToFile("BenQ.log", "%s\n", exportText(text).c_str());
}

void sendPrimariesToSDK(const char* name)
{
    const std::string gamut = exportText(name);
    const BenQPrimaries p = namedGamutPrimaries(gamut);
    if (const HeldBenQ benq; benq)
        benq->setTargetPrimaries(p.redX, p.greenX, p.blueX, p.redY, p.greenY, p.blueY, false);
    // Takes its own hold on the calibrator. It is called even when the plug-in was absent above,
    // and then changes nothing.
    setGamutTargetType4Validation(gamut.c_str());
}

void setRGBPrimaries(double redX, double greenX, double blueX, double redY, double greenY, double blueY,
                     bool recompute)
{
    if (const HeldBenQ benq; benq)
        benq->setTargetPrimaries(redX, greenX, blueX, redY, greenY, blueY, recompute);
}

void setGamutTargetType4Validation(const char* name)
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    UUPluginMonitor_BENQ_LCD* benq = c ? getCurrentBENQ() : nullptr;
    if (!benq) return;
    // The plug-in supplies the targets and the calibrator receives them; c keeps the calibrator
    // alive across both calls.
    const std::vector<std::array<float, 3>> targets = benq->validationTargets(exportText(name));
    c->setGamutTargetType4Validation(targets);
}

int setTemperature4MatrixCalculation(const char* whitePoint)
{
    const HeldBenQ benq;
    // The answer is 0 with and without a plug-in, so it tells the host nothing about success.
    if (!benq) return 0;
    const std::string text = exportText(whitePoint);
    debugPrint(stderr, "setTemperature4MatrixCalculation: temp=%s\n", text.c_str());
    benq->setTargetWhite(text);
    return 0;
}
