#pragma once

#include <array>
#include <memory>
#include <string>

#include "markup/AttributeValues.h"
#include "shell/ViewportRect.h"
#include "ui/layers/UIThreadCheck.h"

namespace orvane {

class qvlLayerMaster;

/// One drawing level of a layer master, drawn over the levels before it. The
/// base answers the shared questions of geometry (which rectangle the layer
/// covers, whether drawing is flipped) and draws text; the UI-objects layer
/// and the annotations layer hold the content. Sees its master weakly.
/// Its view's UI thread's (LayerMaster.h); the mutators check it.
class qvlLayer : public std::enable_shared_from_this<qvlLayer> {
public:
    explicit qvlLayer(const std::shared_ptr<qvlLayerMaster>& master);
    virtual ~qvlLayer() = default;
    qvlLayer(const qvlLayer&) = delete;
    qvlLayer& operator=(const qvlLayer&) = delete;

    virtual void setUseViewRect(int use)
    {
        checkUIThread();
        mUseViewRect = use;
    }
    virtual void draw() {}
    /// Drops the content; the master link stays until destruction.
    virtual void release() {}
    virtual bool isDraggingItem() { return false; }
    virtual bool getStateFlag() const { return mStateFlag; }
    virtual void setStateFlag(bool flag)
    {
        checkUIThread();
        mStateFlag = flag;
    }
    /// Puts the regular, bold and Unicode fonts of `size` in the font cache.
    virtual void preloadFonts(const std::string& text, int size);
    /// Draws the text with its line's top at (x, y) of the view, in window
    /// pixels, with the regular font of `size`; mirrored while flipped.
    virtual void drawText(int x, int y, const std::string& text, const uiColor& colour, int size);
    /// The master's layer rectangle when useViewRect is set and the master
    /// draws on screen; else the view rectangle of its last frame.
    virtual qvlRect getRect() const;

    bool isFlipped() const;
    /// The master's viewport record while the master and its viewer instance
    /// live; else the layer's own.
    qvlViewportRect* getViewportRect();
    std::shared_ptr<qvlLayerMaster> getLayerMaster() const { return mMaster.lock(); }

    const std::string& name() const { return mName; }
    void setName(std::string name)
    {
        checkUIThread();
        mName = std::move(name);
    }
    int useViewRect() const { return mUseViewRect; }

    /// Where the pointer was at the layer's last mouse event (the annotations
    /// layer writes it; items highlight their delete button by it).
    std::array<float, 2> mLastMousePosition{0, 0};

protected:
    /// Reports a call off the view's UI thread (a layer made without a
    /// master: none).
    qvlUIThreadCheck checkUIThread;
    std::weak_ptr<qvlLayerMaster> mMaster;
    qvlViewportRect mOwnViewport;
    int mUseViewRect = 0;
    bool mStateFlag = false;
    std::string mName;
};

} // namespace orvane
