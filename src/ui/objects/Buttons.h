#pragma once

// The push button ("button"), the check box ("checkbox") and the flat toggle
// ("modernToggle"). A button has no look of its own: its face is its first
// image, whose state pictures (1 normal, 2 selected, 4 disabled) show whether
// it is selected or disabled; the box handles the click and its action.
//
// Ownership and threads: those of every box.

#include <memory>
#include <string>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlUIObjectButton : public qvlUIObjectRect {
public:
    qvlUIObjectButton(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);

    /// Loads the images, applies a selected toggle's first look and a
    /// disabling that came before the pictures, then draws as a box.
    void draw() override;
    /// "true" or "false" by the selected state (what "?*" becomes).
    std::string getInfoText() const override;
    std::string getValueText() const override { return getInfoText(); }
    /// Plain buttons are selected while pressed; toggles flip on the press.
    /// Then the box's own click handling, whose answer is returned.
    bool mouseClicked(const qvlViewPoint& point, bool pressed) override;
    /// "selected" and "enabled": "true" or "1" is true, anything else false.
    void setProperty(const std::string& name, const std::string& value) override;
    std::string getProperty(const std::string& name) override;
    /// Shows the normal (enabled) or disabled picture; before the picture has
    /// loaded, the disabling waits for the next draw.
    void setEnabled(bool enabled) override;
    bool parseAttributes(xmlNodePtr element) override;
    /// The first text field's text; nothing without one.
    virtual void setLabelText(const std::string& text);

    void setSelected(bool selected);
    /// The first image shows its selected picture (state 2).
    bool isSelected() const;

    bool mToggle = false;
    bool mSelectedFlag = false;
    bool mDisablePending = false;
};

/// A button whose value text is "1" or "0".
class qvlUIObjectCheckBox : public qvlUIObjectButton {
public:
    using qvlUIObjectButton::qvlUIObjectButton;
    std::string getValueText() const override { return isSelected() ? "1" : "0"; }
};

/// A box always filled with its on colour, with a thin dark border.
class qvlUIObjectModernToggle : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    void draw() override;
    bool parseAttributes(xmlNodePtr element) override;

    uiColor mOnColor{0, 0, 0, 0};
};

} // namespace orvane
