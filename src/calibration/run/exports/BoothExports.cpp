#include "calibration/run/exports/BoothExports.h"

#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/QVLCalibrator.h"
#include "devices/booths/ViewBooth.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "shell/ViewerPorts.h"

namespace orvane {
namespace {

const char* onOff(bool on) { return on ? "On" : "Off"; }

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
    if (viewBoothDevice* booth = currentViewBooth()) return booth->name() == wanted;
    return wanted == "None";
}

void turnViewBoothOn()
{
    viewBoothDevice* booth = currentViewBooth();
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
    viewBoothDevice* booth = currentViewBooth();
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
    viewBoothDevice* booth = currentViewBooth();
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
    viewBoothDevice* booth = currentViewBooth();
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
    setViewBoothEnvironmentOffset(offset, true);
    viewBoothDevice* booth = currentViewBooth();
    if (!booth) {
        debugPrint(stderr, "no Booth Selected/setViewBoothEnvironmentalOffset\n");
        return;
    }
    booth->setLightLum(levelOr(*booth, kBoothOffsetLevel), true);
}

void selectViewBoothIlluminant(const char* name)
{
    viewBoothDevice* booth = currentViewBooth();
    if (!booth) return;
    const std::string illuminant = exportText(name);
    debugPrint(stderr, "ILLUMINANT:%s\n", illuminant.c_str());
    booth->selectIlluminant(illuminant);
}

void selectViewBoothHardcopyMode(bool on)
{
    debugPrint(stderr, "trying HARDCOPY MODE:%s\n", onOff(on));
    viewBoothDevice* booth = currentViewBooth();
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
    viewBoothDevice* booth = currentViewBooth();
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
    QVLCalibrator* c = exportsCalibrator();
    if (!c) return {};
    std::vector<std::string> names = c->illuminants();
    names.push_back("P3");
    return names;
}

void viewboothSelectedCallback(bool result)
{
    const ViewerInstancePtr instance = getCurrentViewerInstance();
    if (!instance) return;
    if (const ShellViewerRef viewer = instance->getViewer()) viewer->onViewboothSelected(result);
}

void setViewBoothLED(bool) {}

void setViewboothCalibrationMode(bool) {}
