#pragma once

#include <memory>
#include <string>

#include "foundation/TextConv.h"
#include "ui/layers/LayerItem.h"

namespace orvane {

/// The layer item that shows a bitmap or button-state images: delete
/// buttons, the watermark, asset children, the annotation shapes. Loading and
/// drawing pictures come with the toolkit's widget part; until then a widget
/// loads nothing, so callers take their "no picture" path.
class qvlLayerWidget : public qvlLayerItem {
public:
    using qvlLayerItem::qvlLayerItem;

    /// Loads the image file, or with `stateImages` the stem's "_up", "_down"
    /// and "_over" images (and optional ones), into the frame; a zero-width
    /// frame takes the picture's size. False when a needed file does not load.
    virtual bool loadStateImages(const qvlRect& /*frame*/, const std::string& /*name*/, bool /*stateImages*/,
                                 int /*rotation*/)
    {
        return false;
    }
    int getWidth() const { return truncToInt(mFrame.right - mFrame.left); }
    int getHeight() const { return truncToInt(mFrame.bottom - mFrame.top); }
};

/// A new widget for the master (std::make_shared), or none while no widget
/// maker is installed (see ui/layers/Factories.h).
std::shared_ptr<qvlLayerWidget> makeLayerWidget(const std::shared_ptr<qvlLayerMaster>& master);

} // namespace orvane
