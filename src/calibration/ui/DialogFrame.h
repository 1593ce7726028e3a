#pragma once

// The frame every calibration dialog of the viewer shares, and the dialogs'
// classes. A dialog is a group of the view's UI-objects layer built from one
// group document: a transparent backdrop over the whole view (it takes the
// pointer, so nothing behind the dialog does), a box with a title bar, a low
// bar with the buttons, and the dialog's own pieces, each carried in base64.
// The builders register the dialogs' classes by type name before they build.
//
// Every outside or translated text enters the markup escaped: a display name
// "x' onClick='cancel" stays one label.
//
// Threads: the markup functions are pure; the classes belong to the thread
// that draws the view.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "documents/AlertDialog.h"
#include "markup/UIGroup.h"
#include "ui/objects/Dialogs.h"

namespace orvane {

class qvlUIObjectsLayer;

/// "50%" for at most one display of the viewer's settings, else "25%" (the
/// middle of the view's left half).
std::string dialogCentre(std::size_t displayCount);

/// The full-view transparent box that takes the pointer, as a document.
std::string dialogBackdropDocument();
/// The title bar element of a 500-wide box; the title escaped.
std::string dialogTitleBar(const std::string& title);
/// The 500 x 300 box with its title bar at the centre, as a document.
std::string dialogMainBoxDocument(const std::string& centre, const std::string& title);
/// The low bar under a 300-high box: `<root><HBox ... y='50%+114' .../></root>`.
std::string dialogLowBarDocument(const std::string& centre);
/// A frame button at `centre` plus `offset` ("+150"), posting `action` once.
std::string dialogButtonDocument(const std::string& centre, const std::string& offset, const std::string& action,
                                 const std::string& label);
/// One text field; the text escaped, the rest written as given.
std::string dialogTextField(const std::string& attributesBeforeText, const std::string& text);

/// A combo box of the dialogs: grey rows of 20 under a 20-high label,
/// white text; `labels` and `data` its first rows (written escaped).
std::string dialogComboBox(const std::string& id, const std::string& groupName, const std::string& x,
                           const std::string& y, int width, int height, const std::string& action,
                           const std::vector<std::string>& labels = {}, const std::vector<std::string>& data = {});

/// One object of a dialog's group document.
struct DialogPiece {
    DialogPiece() = default;
    DialogPiece(std::string pieceId, std::string pieceDocument, std::string pieceType = "rect",
                bool alignment = false, bool shown = true)
        : id(std::move(pieceId)), document(std::move(pieceDocument)), type(std::move(pieceType)),
          needsAlignment(alignment), visible(shown)
    {
    }
    std::string id;
    std::string document; ///< its `<root>` markup, carried in base64
    std::string type = "rect";
    bool needsAlignment = false;
    bool visible = true;
    /// Elements the markup writer made whole, written as they stand in
    /// place of a piece.
    std::string raw;
};
/// `<root><groupBox id type content/>` + one object64 per piece + `</root>`.
std::string dialogGroupDocument(const std::string& groupId, const std::string& groupType,
                                const std::string& backdrop, const std::vector<DialogPiece>& pieces);

/// The dialogs' type names (group and object kinds) and their factories,
/// registered (again: a name keeps one factory) on the layer.
void registerDialogTypes(qvlUIObjectsLayer& layer, const std::vector<std::string>& names);

/// A dialog group: nothing behind its backdrop takes the pointer while it
/// is shown.
class qvlModalDialogGroup : public qvlUIGroupDialog {
public:
    using qvlUIGroupDialog::qvlUIGroupDialog;
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    bool mouseRightButton(bool flag, const qvlViewPoint& point) override;
};

/// The calibrate and validate dialog ("calibrate"): its set-up text pulses,
/// 14 and 13 points in turn every 400 ms.
class qvlCalibrateDialog : public qvlModalDialogGroup {
public:
    explicit qvlCalibrateDialog(const std::shared_ptr<qvlLayerMaster>& master);
    ~qvlCalibrateDialog() override;
    void afterDraw() override { updatePlacement(); }
    /// The pulse step at the time `now` (tickMilliseconds when none).
    void updatePlacement();
    void updatePlacementAt(std::uint32_t now);

    std::uint32_t pulseTime;
    bool pulseOn = true;
};

class qvlCalibrateSensorDialog : public qvlModalDialogGroup {
public:
    using qvlModalDialogGroup::qvlModalDialogGroup;
    ~qvlCalibrateSensorDialog() override;
};
class qvlCalibrateStatusDialog : public qvlModalDialogGroup {
public:
    using qvlModalDialogGroup::qvlModalDialogGroup;
    ~qvlCalibrateStatusDialog() override;
};
class qvlValidationReportDialog : public qvlModalDialogGroup {
public:
    using qvlModalDialogGroup::qvlModalDialogGroup;
    ~qvlValidationReportDialog() override;
};
class qvlCertificationReportDialog : public qvlModalDialogGroup {
public:
    using qvlModalDialogGroup::qvlModalDialogGroup;
    ~qvlCertificationReportDialog() override;
};

/// The objects of a group made visible or hidden by id (absent ones skipped).
void setObjectsVisible(qvlUIGroup& group, const std::vector<std::string>& ids, bool visible);

} // namespace orvane
