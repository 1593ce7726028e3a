// The measurement panel's actions come from its controls' markup, whose
// arguments carry channel, spot and set names: any name and arguments must
// leave the panel and its session in their bounds. One viewer with a layer
// master and the panel built; no GL, no devices (a sensor name of the
// panel's table is not opened).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CloseStderr.h"
#include "MasterScene.h"
#include "calibration/ui/measure/MeasBuilder.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "foundation/Logger.h"
#include "markup/AttributeValues.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerStartup.h"

using namespace orvane;

namespace {

void quiet(void*, const char*, ...) {}

class SceneLayout : public ViewerLayoutPort {
public:
    explicit SceneLayout(std::shared_ptr<qvlLayerMaster> master) : myMaster(std::move(master)) {}
    std::shared_ptr<qvlLayerMaster> layerMaster() override { return myMaster; }

private:
    std::shared_ptr<qvlLayerMaster> myMaster;
};

struct Scene : fuzz::MasterScene {
    std::shared_ptr<qvlViewer> viewer;
    Scene()
    {
        installViewerArea();
        master->createUIObjectsLayer(0);
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        viewer->setLayoutPort(std::make_shared<SceneLayout>(master));
        viewer->addFeaturePart(makeMeasPanelPart(*viewer));
        viewer->setParameters(std::make_shared<ViewerParameters>());
        auto proof = std::make_unique<ProofImage>();
        proof->name = "fuzz.tif";
        viewer->proofParameters()->images.push_back(std::move(proof));
        viewer->currentProofImage = viewer->proofParameters()->images.back().get();
        MeasPanelSeams seams;
        seams.messageBox = [](const std::string&, const std::string&) { return DialogShown::shown; };
        seams.shellCommand = [](const std::string&) { return 0; };
        setMeasPanelSeams(seams);
    }
};

Scene& scene()
{
    static Scene made;
    return made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    setDebugOutput([](std::string_view) {});
    fuzz::closeTargetStderr(argc, argv);
    (void)scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    const std::string action(reinterpret_cast<const char*>(data), size);
    const std::string name = getActionName(action);
    const std::vector<std::string> args = splitActionArguments(action);
    // No device is opened here.
    if (name == "sensorsCombo.changedTo" && !args.empty() && isPanelSensorName(args[0])) return 0;
    Scene& s = scene();
    if (!findMeasPanel(*s.viewer) || size % 7 == 0) buildMeasPanel(*s.viewer);
    const bool answered = measPanelOnAction(*s.viewer, name, args);
    if (answered != (name == "showCertificationDetails")) __builtin_trap();
    const std::shared_ptr<qvlMeasPanel> panel = findMeasPanel(*s.viewer);
    if (!panel) __builtin_trap();
    // The panel's operations with the arguments as names.
    const std::string first = args.empty() ? std::string() : args.front();
    panel->selectComboText("spotColorsCombo", first);
    panel->setLabInfo(first);
    panel->showChannelValues(args, args);
    const measSession& session = theMeasSession();
    if (session.stripWidth != 410 || session.panelGroup != panel) __builtin_trap();
    return 0;
}
