#pragma once

// The colour-edit area of the channels panel: an HSL picker with its
// lightness slider, a swatch of the pick, a large preview sticker left of the
// panel and APPLY, SAVE and CANCEL. Every pick is given to the edited channel
// at once (always opaque); CANCEL puts back the colour the channel had when
// the area opened, SAVE keeps the last pick.
//
// Ownership: the viewer's UI layer holds the area (made by makeEditColorArea
// for the group type "editColorArea"), the channels panel keeps it and
// removes it with itself; the area holds the panel weakly. Threads: the main
// thread and the drawing thread, as every group.

#include <array>
#include <memory>
#include <string>

#include "markup/UIGroup.h"

namespace orvane {

class qvlChannelsPanel;
class qvlLayerMaster;

class qvlEditColorArea : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    ~qvlEditColorArea() override;

    /// Placed in the channels panel's rectangle.
    void arrangeChildren() override;
    /// Gives the picker its lightness before the first frame that shows it.
    void draw() override;
    /// The channels panel's rectangle while it lives, else the area's own.
    qvlRect getRectInView() const override;

    void setStateFlag(bool flag) { stateFlag = flag; }
    /// A channel's colour (0 to 1) loaded: kept to cancel to, shown by the
    /// picker at its HSL lightness, which the slider shows as well.
    void setEditColor(float red, float green, float blue, float alpha);
    /// The picker at that lightness (it clamps to 0..1; the area keeps the number).
    void setPickerL(float value);

    std::weak_ptr<qvlChannelsPanel> ownerPanel;
    bool initialised = false;
    bool stateFlag = false;
    float lightness = 0.5f;
    std::array<float, 4> colourBeforeEdit{0, 0, 0, 0};
    std::array<float, 4> pickedColour{0, 0, 0, 0};
};

/// The factory of "editColorArea": none without a viewer behind the master.
std::shared_ptr<qvlUIGroup> makeEditColorArea(const std::shared_ptr<qvlLayerMaster>& master);
/// The area's group document, `width` wide.
std::string buildEditColorAreaMarkup(int width);
/// A picked colour's text: "R,G,B" bytes (the picker's) or a markup colour;
/// an unknown text is transparent black.
std::array<float, 4> parsePickedColour(const std::string& text);

} // namespace orvane
