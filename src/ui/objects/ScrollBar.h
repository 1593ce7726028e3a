#pragma once

#include <memory>

#include "ui/renders/UIRender.h"

namespace orvane {

/// A box's scroll bar: its value, track, thumb and drags come with the
/// toolkit's scroll-bar part. Until then boxes hold none; a box lays the
/// ones it holds out, asks them about events like any render and draws them
/// with drawBar.
class qvlUIScrollBar : public qvlUIRender {
public:
    qvlUIScrollBar(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner,
                   bool inRect)
        : qvlUIRender(master, owner), mInRect(inRect)
    {
    }
    virtual void drawBar() {}
    bool isInRect() const { return mInRect; }

private:
    bool mInRect;
};

/// The bar a box keeps along its bottom or right edge.
class qvlUIScrollBarInRect : public qvlUIScrollBar {
public:
    qvlUIScrollBarInRect(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
        : qvlUIScrollBar(master, owner, true)
    {
    }
};

} // namespace orvane
