#pragma once

// The viewer's feature registry: how a feature area (calibration/ui,
// annotations, panels, channels, widgets, view3d) puts its panels, dialogs
// and action handlers into every viewer, without the viewer including it.
//
// The area registers one maker, from its start-up function (the program's
// start calls that function; a test calls it too):
//
//     void installChannelsArea()
//     {
//         registerViewerFeature("channels", [](qvlViewer& viewer) {
//             auto part = std::make_shared<ChannelsPart>(viewer.weakViewer());
//             return ViewerFeaturePart{part, part}; // its ViewerFeaturesPort, its ViewerPanelsPort
//         });
//     }
//
// A part derives from ViewerFeaturesPort and/or ViewerPanelsPort and
// overrides only the members it answers; either half may be null. Each new
// viewer (makeSharedViewer) asks every maker, in the order they were
// registered (the start-up's order), for its part and keeps them all. The
// viewer's featuresPort and panels() then reach every part:
//  - an action (a bool member given a name and arguments) goes to each part
//    in turn until one answers true;
//  - a void member reaches every part;
//  - a bool query (splineEditorDocked, buildsPanel, hasPanel) is true when any part says so;
//  - a requirement (isCalibrationSatisfied) is met unless a part says it is not.
// No part replaces another. Registering a name again replaces that name's
// maker where it stands, so an area's start-up may run twice.
//
// A member added to ViewerFeaturesPort or ViewerPanelsPort gets its
// forwarding in ViewerFeatureRegistry.cpp, by the rule above.
//
// Threads: register on the main thread before the first viewer starts. The
// parts are called on the threads the ports' members name; parts added to a
// viewer that runs (qvlViewer::addFeaturePart) reach the calls after it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerSeams.h"

namespace orvane {

class qvlViewer;

/// One feature area's part of one viewer.
struct ViewerFeaturePart {
    std::shared_ptr<ViewerFeaturesPort> features;
    std::shared_ptr<ViewerPanelsPort> panels;
};

/// Makes an area's part for a new viewer (made and shared already).
using ViewerFeatureMaker = std::function<ViewerFeaturePart(qvlViewer& viewer)>;

/// Adds the maker under the area's name, after those registered so far; a
/// name registered before keeps its place and takes the new maker.
void registerViewerFeature(const std::string& name, ViewerFeatureMaker maker);
/// The names registered, in their order.
std::vector<std::string> registeredViewerFeatures();
/// Every maker's part for the viewer, in the makers' order.
std::vector<ViewerFeaturePart> makeViewerFeatureParts(qvlViewer& viewer);
/// Forgets every maker (tests).
void clearViewerFeaturesForTest();

/// The parts as one ViewerFeaturesPort (the viewer's featuresPort).
class ViewerFeatureParts : public ViewerFeaturesPort {
public:
    void add(std::shared_ptr<ViewerFeaturesPort> part);
    std::size_t size() const;

    void loadManagedDisplayProfiles(bool matching, bool flag) override;
    void refreshCalibrateStatus(int displayIndex) override;
    void updateSelfCalibrationControls() override;
    void fillDisplayPluginsCombo(int value) override;
    void desktopConfigDisplayState(int value) override;
    void applyDesktopConfig() override;
    void openDesktopConfigDialog() override;
    void updateCalibrateButtonLight() override;
    void updateCalibrateButtonForDisplay(int displayIndex, bool flag) override;
    void removeCalibrateStatusDialog() override;
    bool measPanelAction(const std::string& name, const Args& args) override;
    bool isCalibrationSatisfied() override;
    bool notesAction(const std::string& name, const Args& args) override;
    bool noteToolAction(const std::string& name, const Args& args) override;
    void createThumbnailBar(const std::string& group, int a, int b, int c) override;
    void createFloatingBar(const std::string& argument) override;
    void updateFloatingBar() override;
    void scrollToThumb(int index, bool flag) override;
    bool printAction(const std::string& name, const Args& args) override;
    bool emailAction(const std::string& name, const Args& args) override;
    bool thumbnailAction(const std::string& name, const Args& args) override;
    bool signoffAction(const std::string& name, const Args& args) override;
    bool infoAction(const std::string& name, const Args& args) override;
    bool fxPanelAction(const std::string& name, const Args& args) override;
    bool channelsPanelAction(const std::string& name, const Args& args) override;
    void restartImageSetup() override;
    void updateChannelNameAndColor(int index, const std::string& name, float red, float green, float blue) override;
    void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image) override;

private:
    using Parts = std::vector<std::shared_ptr<ViewerFeaturesPort>>;
    std::shared_ptr<const Parts> parts() const;
    mutable std::mutex myMutex;
    std::shared_ptr<const Parts> myParts = std::make_shared<const Parts>();
};

/// The parts as one ViewerPanelsPort (the viewer's panels()).
class ViewerPanelParts : public ViewerPanelsPort {
public:
    void add(std::shared_ptr<ViewerPanelsPort> part);
    std::size_t size() const;

    void updateCalibrateButtonLight() override;
    void enterCompareMode() override;
    void leaveCompareMode() override;
    void updateThumbs(int folderIndex, int page) override;
    void removeFloatingBar() override;
    void releaseInfoHelper() override;
    void releasePanels() override;
    void resetCalibrationConnections() override;
    void buildPanel(const std::string& name) override;
    bool buildsPanel(const std::string& name) override;
    bool hasPanel(const std::string& name) override;
    void refreshChannelsPanel() override;
    void updateSimulatedChannelsWarning() override;
    void resetMeasurementDisplay() override;
    void resetMaterial() override;
    bool splineEditorDocked() override;
    void updateThumbnails() override;
    void updateThumbnailStatusBadges() override;
    void showFolderInfo(int folderId) override;
    void updateNavigationButtons(int first, int second) override;
    void buildThumbnailList() override;
    void updateFloatingBar() override;
    void perform(const std::string& operation, const std::vector<std::string>& args) override;
    void startCalibrationThread(bool validation) override;
    void finishPanelTextEditing() override;

private:
    using Parts = std::vector<std::shared_ptr<ViewerPanelsPort>>;
    std::shared_ptr<const Parts> parts() const;
    mutable std::mutex myMutex;
    std::shared_ptr<const Parts> myParts = std::make_shared<const Parts>();
};

} // namespace orvane
