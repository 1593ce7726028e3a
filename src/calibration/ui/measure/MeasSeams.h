#pragma once

// What the measurement panel asks of parts built apart from it: the media
// sets and the patch strip, the measuring and spot adaptation, the
// certification and correlation runs, the "Image Locked" alert, the
// message box, the question, the file chooser, the viewer's own alert and
// the desktop's shell. Each slot does nothing (the dialogs, the alert and the
// shell are the program's own) until its owner installs it; tests install
// recording ones.
//
// A dialog that is not shown (DialogShown::notShown and the like: the main
// loop is ending the viewer, or itself) is never an answer: the step that
// asked stops, and the viewer's own alert says so.
//
// Threads: the view's UI thread (LayerMaster.h): the panel's actions, and
// its mouse handling for alertImageLocked.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Dialogs.h"

namespace orvane {

class qvlMeasPanel;
class qvlViewer;

struct MeasPanelSeams {
    using Panel = qvlMeasPanel&;
    std::function<void(Panel, const std::string& selectedName, bool notify)> fillMediaSetsList;
    std::function<void(Panel, const std::string& path)> chooseMediaSet;
    std::function<void(Panel)> removePatchStrip;
    std::function<void(Panel, int index, bool secondCursor)> markStripPatch;
    std::function<void(Panel)> showCurrentPatch;
    std::function<void(Panel, bool withPrompt)> measureColor;
    std::function<void(Panel, const std::string& name)> chooseSpot;
    /// The adaptation of the spot channel with each evaluated Lab shown.
    std::function<void(qvlViewer&, int spotIndex, std::function<void(float, float, float)> showValues, Panel)>
        updateSpotColor;
    std::function<void(Panel, bool first, bool prompt, bool last)> certifyStep;
    std::function<void(Panel, bool first, bool last)> correlateStep;
    std::function<void(qvlViewer&)> alertImageLocked;
    /// (title, text).
    std::function<DialogShown(const std::string&, const std::string&)> messageBox;
    /// (title, text).
    std::function<YesNoAnswer(const std::string&, const std::string&)> askYesNo;
    /// (viewer, title, text): the viewer's own alert box, drawn in its view.
    std::function<void(qvlViewer&, const std::string&, const std::string&)> alert;
    /// runShellCommand's command language.
    std::function<int(const std::string&)> shellCommand;
    /// (title, extensions, chosen paths): one file to open.
    std::function<FileChoice(const std::string&, const std::string&, std::vector<std::string>&)> openFileDialog;
};

/// A copy of the installed slots; the dialogs, the alert and the shell
/// filled in.
MeasPanelSeams measPanelSeams();
/// The installed slots as they are (to add some at start-up).
MeasPanelSeams installedMeasPanelSeams();
void setMeasPanelSeams(MeasPanelSeams seams);

/// A notice: the message box, or where it is not shown the viewer's alert
/// with the same words (none without a viewer).
void tellMeasUser(qvlViewer* viewer, const std::string& title, const std::string& text);

} // namespace orvane
