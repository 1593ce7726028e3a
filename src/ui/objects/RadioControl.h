#pragma once

// Radio controls: a box ("radio") holding radio buttons, one per
// "radioButton" element, of which at most one is selected. A button is a
// render made of an icon (a layer widget: the off icon normally, the on icon
// when selected) and an optional label. A press selects its button,
// deselects the others and posts the control's onChanged with the selected
// button's data.
//
// Ownership: the control owns its buttons; each button owns its icon and
// label and sees the control weakly. The drawing thread's.

#include <memory>
#include <string>
#include <vector>

#include "ui/objects/UIObjectRect.h"
#include "ui/renders/UIRender.h"

namespace orvane {

class qvlLayerWidget;
class qvlUITextField;

class qvlUIRadioButton : public qvlUIRender {
public:
    using qvlUIRender::qvlUIRender;
    ~qvlUIRadioButton() override;

    /// Releases the label and the icon, then the render.
    void releaseTexture() override;
    /// The render's layout, then the icon's and the label's rectangles.
    bool updateLayout(const qvlRect& rect, bool force) override;
    /// Reads a "radioButton" element; null or no master: nothing.
    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override { drawButton(); }
    void setOpacity(int opacity) override;
    /// A point inside goes to mouseClicked.
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    /// A press inside an enabled button selects it.
    bool mouseClicked(const qvlViewPoint& point, bool pressed) override;

    virtual void initialise() {}
    virtual void drawButton();
    /// Selected or not; the icon shows its on (2) or off (1) picture.
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    const std::string& data() const { return mData; }
    /// The label's text; "" without a label.
    std::string labelText() const;
    const std::shared_ptr<qvlLayerWidget>& icon() const { return mIcon; }
    const std::shared_ptr<qvlUITextField>& label() const { return mLabel; }
    const qvlRect& iconRect() const { return mIconRect; }
    const qvlRect& textRect() const { return mTextRect; }

private:
    std::shared_ptr<qvlLayerWidget> mIcon;
    std::shared_ptr<qvlUITextField> mLabel;
    std::string mData, mOnIcon, mOffIcon;
    bool mSelected = false;
    qvlRect mIconRect, mTextRect;
};

class qvlUIObjectRadioControl : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectRadioControl() override;

    void release() override;
    /// The opacity, passed to every button (and nothing else).
    void setDisplayed(int opacity) override;
    void draw() override;
    /// The selected button's data; "" while the selection is out of range.
    std::string getInfoText() const override;
    std::string getValueText() const override { return getInfoText(); }
    /// The first button that takes the event is selected and onChanged is
    /// posted with its data; else the box's own handling.
    bool mouseClicked(const qvlViewPoint& point, bool pressed) override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    virtual bool createRadioButtonChild(xmlNodePtr element);

    /// Selects the button at the index (none when out of range); posts nothing.
    void selectIndex(int index);
    /// The first button whose label text (or data) is the text; no match: nothing.
    void selectByText(const std::string& text);
    void selectByData(const std::string& data);
    /// The first button marked selected; empty when none is.
    std::shared_ptr<qvlUIRadioButton> getCheckedButton() const;
    const std::vector<std::shared_ptr<qvlUIRadioButton>>& buttons() const { return mButtons; }

    std::string mOnChanged;
    int mSelection = 0;

private:
    std::vector<std::shared_ptr<qvlUIRadioButton>> mButtons;
    int mBuildIndex = 0;
};

} // namespace orvane
