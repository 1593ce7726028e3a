#pragma once

#include <memory>

#include "ui/layers/Layer.h"
#include "ui/layers/ViewPoint.h"

namespace orvane {

/// The layer that holds a view's groups of UI objects. The markup reader
/// builds its groups, their depth order and the offer of mouse events to
/// them from the top down; until then the layer holds nothing and consumes
/// no event. Events come in view coordinates; each answers whether a group
/// consumed it.
class qvlUIObjectsLayer : public qvlLayer {
public:
    using qvlLayer::qvlLayer;

    virtual bool mouseMoved(const qvlViewPoint&) { return false; }
    virtual bool mouseButton(bool /*pressed*/, const qvlViewPoint&) { return false; }
    virtual bool rightMouseDown(bool /*pressed*/, const qvlViewPoint&) { return false; }
};

} // namespace orvane
