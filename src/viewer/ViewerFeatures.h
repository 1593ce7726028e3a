#pragma once

// What the viewer's start, its action router and its top-level actions ask
// of the parts built apart from the viewer object: the calibration and
// measurement dialogs, the notes and note tools, the viewer panels (bars,
// printing, e-mail, thumbnails, sign-offs, information), the channels and
// effects panels. Every member does nothing and every action handler
// answers "not mine"; each feature area registers its
// part, which overrides the members it answers, in the viewer's feature
// registry (ViewerFeatureRegistry.h, where a new member gets its
// forwarding). Tests add recording ones (qvlViewer::addFeaturePart).
//
// Threads: the view's UI thread (LayerMaster.h), the router's; the start's
// under the instance's dispatch lock.

#include <memory>
#include <string>
#include <vector>

namespace orvane {

class qvlImg;

class ViewerFeaturesPort {
public:
    using Args = std::vector<std::string>;
    virtual ~ViewerFeaturesPort() = default;

    // -- calibration and measurement dialogs
    virtual void loadManagedDisplayProfiles(bool /*matching*/, bool /*flag*/) {}
    virtual void refreshCalibrateStatus(int /*displayIndex*/) {}
    virtual void updateSelfCalibrationControls() {}
    virtual void fillDisplayPluginsCombo(int /*value*/) {}
    virtual void desktopConfigDisplayState(int /*value*/) {}
    virtual void applyDesktopConfig() {}
    virtual void openDesktopConfigDialog() {}
    virtual void updateCalibrateButtonLight() {}
    virtual void updateCalibrateButtonForDisplay(int /*displayIndex*/, bool /*flag*/) {}
    virtual void removeCalibrateStatusDialog() {}
    virtual bool measPanelAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    /// Whether the display calibration the session asks for is met; true
    /// until the calibration area answers.
    virtual bool isCalibrationSatisfied() { return true; }

    // -- notes and note tools
    virtual bool notesAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    virtual bool noteToolAction(const std::string& /*name*/, const Args& /*args*/) { return false; }

    // -- viewer panels
    virtual void createThumbnailBar(const std::string& /*group*/, int /*a*/, int /*b*/, int /*c*/) {}
    virtual void createFloatingBar(const std::string& /*argument*/) {}
    virtual void updateFloatingBar() {}
    virtual void scrollToThumb(int /*index*/, bool /*flag*/) {}
    virtual bool printAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    virtual bool emailAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    virtual bool thumbnailAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    virtual bool signoffAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    virtual bool infoAction(const std::string& /*name*/, const Args& /*args*/) { return false; }

    // -- channels, spot colours, effects and print-process curves
    virtual bool fxPanelAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    virtual bool channelsPanelAction(const std::string& /*name*/, const Args& /*args*/) { return false; }
    /// The selected image's set-up again after its cache was cleared.
    virtual void restartImageSetup() {}
    /// A channel's new name and display colour (0 to 1, opaque) in the
    /// channels panel's row, after the document's lists took them.
    virtual void updateChannelNameAndColor(int /*index*/, const std::string& /*name*/, float /*red*/,
                                           float /*green*/, float /*blue*/)
    {
    }
    /// The image's tone curves from its proof image's print process.
    virtual void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& /*image*/) {}
};

} // namespace orvane
