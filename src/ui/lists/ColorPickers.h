#pragma once

// Controls that pick a colour: a panel of swatches (the colour-mark palette a
// colour list shows by a row), a single swatch that opens such a panel.
//
// Ownership: made by make_shared (tag factory) with the master; the swatches
// are owned. The drawing thread's.

#include <memory>
#include <string>
#include <vector>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlUIColorSwatch;

class qvlUIObjectColorPicker : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectColorPicker() override;

    /// The swatches' textures; the box's own contents stay.
    void release() override;
    void setDisplayed(int opacity) override;
    void draw() override;
    /// The first swatch that takes the click is selected; the picker hides
    /// unless dismissOnClick is off.
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    /// "color" has no effect; "visible" posts onVisible first, whatever the value.
    void setProperty(const std::string& name, const std::string& value) override;
    /// "color": the selected swatch as "rgb(R%,G%,B%)".
    std::string getProperty(const std::string& name) override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    /// Reuses the swatch at nextSwatch, so markup read again keeps them.
    virtual bool createSwatchChild(xmlNodePtr element);

    std::vector<std::shared_ptr<qvlUIColorSwatch>> mSwatches;
    int mSelectedIndex = 0;
    unsigned mNextSwatch = 0;
    std::string mOnVisible;
    bool mDismissOnClick = true;
};

/// A swatch that acts as a colour button: it posts its action and opens the
/// colour picker its "colorPicker" attribute names.
class qvlUIObjectColorSwatch : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectColorSwatch() override;

    void draw() override;
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    /// "color" becomes the swatch's colour.
    void setProperty(const std::string& name, const std::string& value) override;
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    virtual bool createSwatchChild(xmlNodePtr element);

    std::shared_ptr<qvlUIColorSwatch> mSwatch;
    std::string mColorPicker;
};

} // namespace orvane
