#pragma once

// The alert dialog of an images layout: a modal message box with a title
// bar, up to three lines and one or two buttons, written as a group
// document of markup and built in the layout's UI-objects layer, where it
// stays until an action ("cancelAlert(" id ")" by default) removes it.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "markup/UIGroup.h"
#include "ui/objects/Dialogs.h"

namespace orvane {

/// What one alert shows and posts.
struct AlertDialogRequest {
    /// The group's name, and the suffix of every object id in it.
    std::string id;
    /// The first three are shown.
    std::vector<std::string> lines;
    std::string okAction;
    /// "?" means no left-hand button.
    std::string cancelAction;
    std::string title;
    int width = 300, height = 120;
    /// Both -1: centred.
    int x = -1, y = -1;
    std::string okLabel;
    /// The last line shown may wrap down to the buttons (a message given
    /// whole, breaks and all, as one line); else each line is one row high.
    bool lastLineWraps = false;
};

/// The dialog's top-left corner in a view of viewW x viewH (markup units,
/// as the dialog's size); a centred dialog moves a quarter view left when
/// the viewer shows two displays.
std::array<int, 2> alertDialogPosition(double viewW, double viewH, int width, int height, int x, int y,
                                       bool severalDisplays);

/// The group document of the dialog at (X, Y): a blocker group and its
/// objects, each object's markup in base64. Empty actions become
/// "cancelAlert(" id ")". Every text is escaped, so it stays text.
std::string alertDialogGroupDocument(const AlertDialogRequest& request, int X, int Y, const std::string& cancelLabel);

/// The message split at every line break (empty pieces count).
std::vector<std::string> splitAlertMessage(const std::string& message);

/// The dialog's main box ("titledObject"): a box with its title bar, drawn,
/// shown and hovered as a dialog's frame is.
class qvlUIObjectTitle : public qvlUIObjectDialog {
public:
    using qvlUIObjectDialog::qvlUIObjectDialog;
    /// The title bar first; the rest as a box takes it.
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
};

/// The dialog's group ("alertDialog").
class qvlAlertDialog : public qvlUIGroupDialog {
public:
    using qvlUIGroupDialog::qvlUIGroupDialog;
};

} // namespace orvane
