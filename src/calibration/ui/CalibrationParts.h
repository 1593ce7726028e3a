#pragma once

// The calibration dialogs' parts of a viewer's feature ports: the viewer's
// calls and its commands' dialog operations routed to the viewer's one
// CalibrationUI. installCalibrationUI puts the process's services in place
// and registers the parts for every new viewer.
//
// Threads: the main thread, as the viewer calls them.

#include <memory>
#include <string>
#include <vector>

namespace orvane {

class CalibrationUI;
class qvlViewer;
class ViewerFeaturesPort;
class ViewerPanelsPort;

struct CalibrationPorts {
    std::shared_ptr<CalibrationUI> ui;
    std::shared_ptr<ViewerFeaturesPort> features;
    std::shared_ptr<ViewerPanelsPort> panels;
};
/// The two parts of one viewer, sharing one CalibrationUI.
CalibrationPorts makeCalibrationPorts(qvlViewer& viewer);

/// One of the dialogs' operations by the name the viewer's commands use;
/// false for a name that is not the dialogs'.
bool performCalibrationOperation(CalibrationUI& ui, const std::string& operation,
                                 const std::vector<std::string>& args);

/// The process's calibrator and read-outs for the dialogs, and the parts
/// for every viewer. The program's start calls it once.
void installCalibrationUI();

} // namespace orvane
