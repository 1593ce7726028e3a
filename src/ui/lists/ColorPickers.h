#pragma once

// Controls that pick a colour: a panel of swatches (the colour-mark palette a
// colour list shows by a row), a single swatch that opens such a panel, a
// strip of swatches with a cursor round the chosen one (media-set patches),
// and a plane of hues and saturations at one lightness.
//
// Ownership: made by make_shared (tag factory) with the master; the swatches
// are owned. The drawing thread's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class Bitmap;
class qvlUIColorSwatch;
class qvlUIImage;
class qvlLayerWidget;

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

class qvlUIObjectColorStrip : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectColorStrip() override;

    /// The swatches in the content rectangle, the cursor round the selected one.
    void draw() override;
    bool parseAttributes(xmlNodePtr element) override;
    /// "swatchCollection", then the first two "image" elements as cursors.
    bool createChild(xmlNodePtr element) override;
    virtual bool createCursorChild(xmlNodePtr element);
    virtual bool createAlternateCursorChild(xmlNodePtr element);

    int mSelectedIndex = 0;
    std::vector<std::shared_ptr<qvlUIColorSwatch>> mSwatches;
    std::shared_ptr<qvlUIImage> mCursor;
    std::shared_ptr<qvlUIImage> mAlternateCursor;
    int mSpacing = 0;
    bool mUseAlternateCursor = false;
};

/// A 360 x 360 plane, hue down and saturation across, at one lightness;
/// dragging over it moves a cross and posts colorChanged with the colour
/// under it.
class qvlUIObjectHSLPicker : public qvlUIObjectRect {
public:
    static constexpr int kSide = 360;

    using qvlUIObjectRect::qvlUIObjectRect;
    ~qvlUIObjectHSLPicker() override;

    void setDisplayed(int opacity) override { mOpacity = opacity; }
    void draw() override;
    /// "R,G,B" of the plane under the cursor; "0,0,0" hidden or without plane.
    std::string getInfoText() const override;
    std::string getValueText() const override { return getInfoText(); }
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    bool mouseLeftButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    /// Hiding drops the plane; either way a drag ends.
    void setVisible(bool visible) override;
    void setProperty(const std::string& name, const std::string& value) override;
    bool parseAttributes(xmlNodePtr element) override;

    /// Builds the plane at the lightness (clamped to 0..1).
    void setLightness(float lightness);
    void postColorChanged();
    /// Hue and saturation (0 to 360) from the colour; answers its lightness.
    float setFromRGB(float red, float green, float blue);

    std::shared_ptr<qvlLayerWidget> mPlane;
    std::shared_ptr<Bitmap> mPlaneBitmap;
    std::string mColorChanged;
    float mCursorX = 0, mCursorY = 0;
    bool mDragging = false;
    float mHue = 0, mSaturation = 0;

private:
    bool onPlane(const qvlViewPoint& event);
};

/// HSL (hue in degrees, saturation and lightness 0..1) as bytes, each
/// component times 255 cut to an integer.
void hslToRgbBytes(float hue, float saturation, float lightness, std::uint8_t out[3]);

} // namespace orvane
