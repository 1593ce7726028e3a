#pragma once

// A row of clickable images, such as the colour-mark strip above a colour
// list: each image keeps its own click action, the strip remembers which one
// took the last click and can show a subset of its images side by side.
//
// Ownership: made by make_shared (tag factory "imageStrip") with its master;
// its images are its renders. The drawing thread's.

#include <memory>
#include <string>
#include <vector>

#include "ui/objects/UIObjectRect.h"

namespace orvane {

class qvlUIObjectImageStrip : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    /// The first visible image that takes the click becomes the selected one.
    bool mouseClicked(const qvlViewPoint& event, bool down) override;
    bool mouseMoved(const qvlViewPoint& event) override;
    /// Each visible image in the content rectangle.
    void drawImages() override;
    /// The box's attributes, then "imageIds" (names split at "|") and "spacing".
    bool parseAttributes(xmlNodePtr element) override;
    bool createChild(xmlNodePtr element) override;
    /// Each image keeps its own click action.
    bool adoptsRenderActions() const override { return false; }
    /// Every image of an "imageCollection" element.
    virtual bool createImageCollection(xmlNodePtr element);

    /// Shows the images whose names (ASCII case ignored) are among `names`,
    /// side by side and centred; nothing changes for the names it shows.
    void showImages(const std::vector<std::string>& names);

    int mSelectedIndex = 0;
    std::vector<std::string> mImageNames;
    int mSpacing = 2;
};

} // namespace orvane
