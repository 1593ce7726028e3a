#pragma once

// The measurement panel's builder, its group factories, its action handler
// and the viewer's operations on it, and the feature part that puts them
// into every viewer.
//
// Threads: the view's UI thread (LayerMaster.h): the viewer's deferred
// actions and commands.

#include <memory>
#include <string>
#include <vector>

namespace orvane {

class qvlLayerMaster;
class qvlMeasPanel;
class qvlUIGroup;
class qvlViewer;
struct ViewerFeaturePart;

/// (Re)builds the panel and its header and restores the controls from the
/// measurement state; nothing without a current proof image.
void buildMeasPanel(qvlViewer& viewer);
/// The top-level group "meas"; empty without one.
std::shared_ptr<qvlMeasPanel> findMeasPanel(qvlViewer& viewer);
/// The panel's instrument let go, so that a display calibration can use it.
void releaseMeasPanelSensor(qvlViewer& viewer);

/// The factories of the group types "measPanel" and "measHeader": empty
/// without a viewer behind the master.
std::shared_ptr<qvlUIGroup> makeMeasPanelGroup(const std::shared_ptr<qvlLayerMaster>& master);
std::shared_ptr<qvlUIGroup> makeMeasHeaderGroup(const std::shared_ptr<qvlLayerMaster>& master);

/// The panel's actions; true only for "showCertificationDetails", so every
/// other action goes on to the handlers after this one.
bool measPanelOnAction(qvlViewer& viewer, const std::string& name, const std::vector<std::string>& args);

/// The folder of the user's certification sets in the desktop's file manager.
void openVerificationFolder();

/// The panel's part of one viewer (buildPanel("meas"), the sensor's release
/// before a display calibration, the actions, the UI let go).
ViewerFeaturePart makeMeasPanelPart(qvlViewer& viewer);
/// Registers the part for every new viewer; the program's start calls it.
void installMeasurementPanel();

} // namespace orvane
