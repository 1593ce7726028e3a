#pragma once

#include <memory>

#include "ui/renders/UIRender.h"

namespace orvane {

/// The image render of a box: picture sources, placement, state pictures and
/// click actions come with the toolkit's image part. Until then boxes hold
/// no images, and these hooks are what a box calls on the ones it holds.
class qvlUIImage : public qvlUIRender {
public:
    using qvlUIRender::qvlUIRender;
    using qvlUIRender::updateLayout;

    /// A widget exists and has loaded its picture.
    virtual bool hasImage() { return false; }
    /// Places the picture in the render's rectangle (every frame).
    virtual void updateLayout() {}
    /// Resolves the picture's source and loads it.
    virtual void loadImage() {}
    /// Shows the down and disabled pictures that the state asks for.
    virtual void applyStateImages() {}
};

} // namespace orvane
