#pragma once

// The Desktop Configuration dialog: one box per attached display in their
// real arrangement, each with its managed toggle. A press picks the display
// the viewer occupies (several when all are of one size); displays of
// different sizes show their identification picture while held.
//
// Ownership: the dialog lives in the view's group "topLevel" (made by the
// object kind "desktopConfig") and owns its boxes and their toggles; it
// sees the viewer weakly. The thread that draws the view and takes its
// pointer events.

#include <memory>
#include <string>
#include <vector>

#include "colour/DisplayList.h"
#include "ui/objects/Dialogs.h"
#include "ui/renders/BoxRenders.h"

namespace orvane {

class qvlTimerTrigger;
class qvlViewer;

/// A box's place in the dialog's 500 x 300 area, in its units.
struct DesktopBoxRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DesktopBoxRect&) const = default;
};
/// The boxes of display rectangles given as fractions of the arrangement;
/// displays touching the top move every box down under the title bar.
std::vector<DesktopBoxRect> desktopBoxRects(const std::vector<DisplayRect>& fractions);

/// The dialog's pieces at the centre "50%" or "25%": the dialog itself, its
/// low bar, APPLY and CANCEL, each a `<root>` document.
struct DesktopConfigDocuments {
    std::string dialog, lowBorder, save, cancel;
};
DesktopConfigDocuments desktopConfigDocuments(const std::string& centre);

/// White 30-point text drawn once, left-aligned from (x, y), for the owner.
void drawOverlayText(const std::string& text, const std::shared_ptr<qvlUIObject>& owner, float x, float y);

/// One display's box; the dialog draws it.
class qvlDesktopDisplay : public qvlUIColorSwatch {
public:
    qvlDesktopDisplay(const std::shared_ptr<qvlLayerMaster>& master,
                      const std::shared_ptr<qvlUIObject>& owner, const DesktopBoxRect& rect,
                      int displayIndex);

    /// The toggle first, else the swatch's own (inside it is a click).
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;
    /// True when the toggle took it; else a press inside selects the box.
    bool mouseClicked(const qvlViewPoint& point, bool down) override;
    void drawSwatch() override {}

    /// Placed in the dialog's rectangle and filled in its colour.
    void layOutIn(const qvlRect& dialog);
    void drawBox();

    int displayIndex = 0;
    DesktopBoxRect box;
    std::shared_ptr<qvlUIObject> toggle;
};

class qvlDesktopConfigDialog : public qvlUIObjectDialog {
public:
    using qvlUIObjectDialog::qvlUIObjectDialog;
    ~qvlDesktopConfigDialog() override;

    void release() override;
    void draw() override;
    /// Picks boxes; true when a box's toggle took the click.
    bool mouseClicked(const qvlViewPoint& point, bool pressed) override;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;

    /// One box per attached display with its toggle; once.
    void buildDisplayBoxes();
    /// The display indexes of the selected boxes, in box order.
    std::vector<int> selectedDisplays() const;
    /// Every box whose display is listed selected, the others not.
    void selectDisplays(const std::vector<std::int32_t>& indexes);

    std::weak_ptr<qvlViewer> viewer;
    std::vector<std::shared_ptr<qvlDesktopDisplay>> boxes;
    /// How long an identification picture stays after the release.
    float identifyHold = 0.5f;

private:
    void layOutBoxes();
    std::shared_ptr<qvlTimerTrigger> myIdentifyEnd;
};

} // namespace orvane
