#pragma once

// The viewer's handler of the action strings its toolbar, dialogs and the
// page post: the router offers it a name and its argument texts, it answers
// whether the name was one of its commands. The decisions (which commands
// unselect the measure tool first, which refuse a missing argument, which
// wait for the curve editor to close, rotation steps, picked colours, the
// context menu's place) live here; what each command finally does goes to
// the viewer through a ViewerCommandHost.
//
// Threads: the viewer thread, where the router runs.

#include <optional>
#include <string>
#include <vector>

#include "shell/ViewportRect.h"

namespace orvane {

class ViewerCommandHost {
public:
    virtual ~ViewerCommandHost() = default;

    /// A viewer operation that takes the command's arguments as they came
    /// ("scaleToFit", "goToPage", "openMonitorStatusDialog", ...).
    virtual void perform(const std::string& /*operation*/, const std::vector<std::string>& /*args*/) {}
    /// Writes "missing arguments\n" to the debug output.
    virtual void reportMissingArguments() {}

    virtual void removeGroup(const std::string& /*id*/) {}
    virtual void resetMeasureButton() {}
    virtual void requestRedraw() {}
    virtual bool isSplineEditorOpen() { return false; }
    virtual bool annotationEditing() { return false; }
    /// The current proof image's id, none without one.
    virtual std::optional<int> currentProofImageId() { return std::nullopt; }
    virtual int imageRotation() { return 0; }
    virtual void setImageRotation(int /*degrees*/) {}
    virtual bool gamutWarning() { return false; }
    virtual void setGamutWarning(bool /*on*/) {}
    virtual bool ticWarning() { return false; }
    virtual void setTicWarning(bool /*on*/) {}
    virtual bool highDPIMode() { return false; }
    virtual void setHighDPIMode(bool /*on*/) {}
    virtual bool fxMode() { return false; }
    virtual void setShowPanel(bool /*fx*/, bool /*openPanel*/) {}
    virtual void setObjectAttribute(const std::string& /*object*/, const std::string& /*name*/,
                                    const std::string& /*value*/)
    {
    }
    /// The current image's rectangle in view pixels, none without a current image.
    virtual std::optional<qvlRect> currentImageRect() { return std::nullopt; }
    virtual void buildImageContextMenu(int /*x*/, int /*y*/) {}

    // -- the project refresh and the page
    virtual void deleteSomeCachedFilesAtStartup() {}
    virtual std::string proofId() { return {}; }
    /// Asks the page for the complete proof; the answer comes back as the action.
    virtual void requestCompleteProof(const std::string& /*proofId*/, const std::string& /*returnAction*/) {}
    virtual void callJavaScript(const std::string& /*call*/) {}
    virtual void applyUpdatedProof(const std::string& /*base64*/) {}
    virtual void reloadViewerParameters(const std::string& /*base64*/) {}
    virtual void reloadImageNotes(const std::string& /*notes*/) {}

    // -- the calibration launch
    virtual void reselectSensorPlugin() {}
    /// The text of the calibrate dialog's display combo when it has a label; none otherwise.
    virtual std::optional<std::string> displayPluginComboText() { return std::nullopt; }
    /// Stores the display plug-in, saves the settings and refreshes the calibration lights.
    virtual void storeLastDisplayPlugin(const std::string& /*name*/) {}
    /// Starts the calibration thread for the viewer, calibration or validation.
    virtual void startCalibrationThread(bool /*validation*/) {}
};

class ViewerCommands {
public:
    explicit ViewerCommands(ViewerCommandHost& host) : myHost(host) {}

    /// True when the name is one of the viewer's commands and it was carried
    /// out (a command that refuses a missing argument answers false).
    bool commandActions(const std::string& name, const std::vector<std::string>& args);

    /// The project refresh; nothing while the curve editor is open.
    void refreshProof();
    /// Asks the page for the image's notes; nothing while an annotation is edited.
    void refreshImageNotes(int imageId);

    static constexpr const char* kRefreshReturnAction = "~stopEverything()~updateProofCallback()";

private:
    void launchCalibration(bool validation);

    ViewerCommandHost& myHost;
};

} // namespace orvane
