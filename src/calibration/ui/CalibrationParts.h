#pragma once

// The calibration dialogs' parts of a viewer's feature ports: the viewer's
// calls and its commands' dialog operations routed to the viewer's one
// CalibrationUI. installCalibrationUI puts the process's services in place
// and registers the parts for every new viewer.
//
// Threads: the view's UI thread (LayerMaster.h), as the viewer calls them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/WhitePointSimulation.h"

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
/// The CalibrationUI the viewer's parts share, while they live; empty for a
/// viewer without them. Any thread.
std::shared_ptr<CalibrationUI> calibrationUIOf(const qvlViewer& viewer);

/// One of the dialogs' operations by the name the viewer's commands use;
/// false for a name that is not the dialogs'.
bool performCalibrationOperation(CalibrationUI& ui, const std::string& operation,
                                 const std::vector<std::string>& args);

/// The full path of the profile the viewer's proof wants on the display
/// (the system colour folder, or the profile manager's own folder of the
/// display); an index past the display list is "Unknown Display".
std::string desiredProfilePathFor(const qvlViewer& viewer, std::int32_t displayIndex);

/// The profile services of the managed displays that the dialogs give.
class CalibrationDisplayProfiles : public ManagedDisplayProfiles {
public:
    std::string desiredProfileForDisplay(qvlViewer& viewer, int displayIndex) override;
    /// The viewer's own calls (the white-point switch) take its parts' path.
    void loadManagedDisplayProfiles(qvlViewer& viewer, bool first, bool second) override;
};

/// The process's calibrator and read-outs for the dialogs, and the parts
/// for every viewer. The program's start calls it once.
void installCalibrationUI();

} // namespace orvane
