#include "calibration/run/exports/BoothExports.h"

#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "devices/booths/BoothSelfCalibration.h"
#include "devices/booths/ViewBooth.h"
#include "foundation/TextConv.h"
#include "shell/PageChannel.h"
#include "shell/ViewerExports.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

namespace orvane {
namespace {

const char* onOff(bool on) { return on ? "On" : "Off"; }

// The booth to drive now, held until the export returns. A self-calibration
// under way ends first: the booth takes one caller at a time, and the newer
// wish is the user's.
ViewBoothHold boothToDrive() { return holdViewBooth(); }

// The page's answer to a booth calibration: a call of its own function,
// when it has one. The message is ours or an instrument's, in a quoted text
// of the script: quotes and backslashes are escaped, line breaks and other
// control characters become spaces.
void reportBoothCalibration(const BoothCalibrationEnd& end)
{
    debugPrint(stderr, "VIEWBOOTH CALIBRATION:%d %s\n", int(end.code), end.message.c_str());
    std::string message;
    for (const char c : end.message) {
        if (c == '\'' || c == '\\') message += '\\';
        message += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    postExecuteJavaScript(joinText({"if (typeof viewBoothCalibrated === 'function') viewBoothCalibrated(",
                                    std::to_string(end.code), ", '", message, "');"}));
}

// The level that switching back restores: the booth's target, or `fallback`
// when it has none (a target of 0 or below).
float levelOr(viewBoothDevice& booth, float fallback)
{
    const float target = booth.luminanceTarget();
    return target > 0 ? target : fallback;
}

} // namespace
} // namespace orvane

using namespace orvane;

bool selectViewBoothModel(const char* model, bool initialize)
{
    const std::string name = exportText(model);
    debugPrint(stderr, "trying selectViewBoothModel:%s initialize=%d\n", name.c_str(), int(initialize));
    return createViewBoothForModel(name, initialize);
}

bool isSelectedViewboothSameAs(const char* name)
{
    const std::string wanted = exportText(name);
    // The last hold's copy: the page's question never waits for the booth.
    const ViewBoothStatus booth = viewBoothStatus();
    if (booth.present) return booth.name == wanted;
    return wanted == "None";
}

void turnViewBoothOn()
{
    const ViewBoothHold booth = boothToDrive();
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/turnViewBoothOn\n");
        return;
    }
    debugPrint(stderr, "TURNING VIEWBOOTH ON\n");
    if (booth->luminanceTarget() <= 0) booth->setLuminanceTarget(kBoothDefaultLevel);
    booth->reapplyLuminanceForced();
}

void turnViewBoothOff()
{
    const ViewBoothHold booth = boothToDrive();
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/turnViewBoothOff\n");
        return;
    }
    debugPrint(stderr, "TURNING VIEWBOOTH OFF\n");
    // Dark without touching the target, so on restores it.
    booth->setLightLum(0, false);
}

void setViewBoothLuminance(int level)
{
    if (!exportsCalibrator()) return;
    const ViewBoothHold booth = boothToDrive();
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/setViewBoothLuminance\n");
        return;
    }
    debugPrint(stderr, "LUMINANCE:%d\n", level);
    booth->setLightLum(float(level), true);
}

void setViewBoothCurrentCode(int code)
{
    if (!exportsCalibrator()) return;
    debugPrint(stderr, "CURRENT CODE:%d\n", code);
    const ViewBoothHold booth = boothToDrive();
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/setViewBoothCurrentCode\n");
        return;
    }
    booth->setCode(std::int16_t(code));
}

void setViewBoothEnvironmentalOffset(int offset)
{
    debugPrint(stderr, "trying setViewBoothEnvironmentalOffset:%d\n", offset);
    debugPrint(stderr, "ENV OFFSET:%d\n", offset);
    ViewBoothHold booth = boothToDrive();
    booth.setEnvironmentOffset(offset, true);
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/setViewBoothEnvironmentalOffset\n");
        return;
    }
    booth->setLightLum(levelOr(*booth, kBoothOffsetLevel), true);
}

void selectViewBoothIlluminant(const char* name)
{
    const ViewBoothHold booth = boothToDrive();
    if (!booth) return;
    const std::string illuminant = exportText(name);
    debugPrint(stderr, "ILLUMINANT:%s\n", illuminant.c_str());
    booth->selectIlluminant(illuminant);
}

void selectViewBoothHardcopyMode(bool on)
{
    debugPrint(stderr, "trying HARDCOPY MODE:%s\n", onOff(on));
    const ViewBoothHold booth = boothToDrive();
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/selectViewBoothHardcopyMode\n");
        return;
    }
    debugPrint(stderr, "HARDCOPY MODE:%s\n", onOff(on));
    booth->setHardcopyMode(on);
    booth->setUV(on);
    if (!on && booth->luminanceTarget() <= 0) booth->setLuminanceTarget(kBoothDefaultLevel);
    booth->reapplyLuminanceForced();
}

void enableViewBoothUVMode(bool on)
{
    debugPrint(stderr, "trying UV MODE:%s\n", onOff(on));
    const ViewBoothHold booth = boothToDrive();
    if (!booth) return;
    debugPrint(stderr, "UV MODE:%s\n", onOff(on));
    booth->setUVEnabled(on);
    // The JUST booth's UV command depends on the flag just set: sent twice,
    // as the viewer has always switched it.
    booth->setUV(on);
    booth->setUV(on);
    if (!on && booth->luminanceTarget() <= 0) booth->setLuminanceTarget(kBoothDefaultLevel);
    booth->reapplyLuminanceForced();
}

std::vector<std::string> illuminants()
{
    const std::shared_ptr<QVLCalibrator> c = exportsCalibrator();
    if (!c) return {};
    std::vector<std::string> names = c->illuminants();
    names.push_back("P3");
    return names;
}

void viewboothSelectedCallback(bool result)
{
    // The booth state and offset it sets are the viewer's UI thread's.
    onViewer([result](ShellViewer& viewer) { viewer.onViewboothSelected(result); });
}

bool calibrateViewBoothToLuminance(float luminance, int kelvin)
{
    debugPrint(stderr, "CALIBRATE VIEWBOOTH:%5.0f cd/m2, %d K\n", double(luminance), kelvin);
    const auto refuse = [](std::string why) {
        reportBoothCalibration({-1, std::move(why)});
        return false;
    };
    const auto calibrator = std::dynamic_pointer_cast<QVLCalibratorPrivate>(exportsCalibrator());
    if (!calibrator) return refuse("There is no calibrator to measure the booth with.");
    // The calibrator has one instrument: a display run's set-up or task holds it.
    if (calibrator->setupStep() != 0 || calibrator->hasTask())
        return refuse("A display calibration is using the instrument.");
    std::string sensor;
    {
        const auto reading = calibrator->readingSettings();
        if (const qvlSensorParams* chosen = calibrator->sensorParameters()) sensor = chosen->pluginName;
    }
    if (sensor.empty()) return refuse("No instrument is chosen to measure the booth with.");

    BoothCalibrationJob job;
    job.luminance = luminance;
    job.kelvin = kelvin;
    job.prepare = [calibrator] {
        if (!calibrator->connectSensor())
            return joinText({"The instrument did not connect: ", calibrator->lastErrorText()});
        // As for the calibrator's single reading: emissive, its dark reading taken where it needs one.
        (void)calibrator->calibrateSensor(false, false);
        return std::string();
    };
    // The calibrator ends the run before it goes (its destructor), so it outlives the job.
    job.release = [calibrator] { (void)calibrator->disconnectSensor(false); };
    job.ended = reportBoothCalibration;
    if (Result<void> started = startBoothSelfCalibration(std::move(job)); !started)
        return refuse(started.error().message);
    return true;
}

void setViewBoothLED(bool) {}

void setViewboothCalibrationMode(bool) {}
