#pragma once

// The base of every drawable primitive inside a UI object: images, swatches,
// scroll bars, progress bars, text fields, input fields, title bars. A render
// is no layer item: its owner object lays it out, forwards mouse events to
// it and asks it to draw; it reaches the view only through the layer master.
// It may cache its content in an OpenGL texture drawn as one quad.
//
// Ownership: made by make_shared with the master and the owner, both held
// weakly; releaseTexture detaches it from both.
//
// Threads: its view's UI thread's (LayerMaster.h), which owns the view's GL
// context; the mutators check it.

#include <cstdint>
#include <memory>
#include <string>

#include <libxml/tree.h>

#include "shell/ViewportRect.h"
#include "ui/layers/UIThreadCheck.h"
#include "ui/layers/ViewPoint.h"
#include "ui/objects/Geometry.h"

namespace orvane {

class qvlLayerMaster;
class qvlLayerWidget;
class qvlUIObject;
class qvlUIGroup;

class qvlUIRender : public std::enable_shared_from_this<qvlUIRender> {
public:
    /// The toolkit's "none" for texture and framebuffer ids.
    static constexpr unsigned kNoId = 100000;

    qvlUIRender(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    /// Releases the texture.
    virtual ~qvlUIRender();
    qvlUIRender(const qvlUIRender&) = delete;
    qvlUIRender& operator=(const qvlUIRender&) = delete;

    /// Deletes the cached texture, withdraws its request and detaches the
    /// render from its master and owner.
    virtual void releaseTexture();
    /// Lays out in the rectangle; unchanged and not forced: false, nothing done.
    virtual bool updateLayout(const qvlRect& rect, bool force);
    virtual void parseAttributes(xmlNodePtr) {}
    /// Draws the content, directly or through its cached texture.
    virtual void draw();
    virtual void renderContent() {}
    /// Draws the content into a new texture of the extra rectangle's size.
    /// The framebuffer binding, viewport and matrices are as they were
    /// afterwards. False (and no texture) when the framebuffer is incomplete.
    virtual bool renderToTexture();
    /// Fills a rectangle of the view (window pixels) with the colour, no blending.
    virtual void fillRect(const qvlRect& rect, float red, float green, float blue, float alpha);
    /// What a cached texture covers; none in the base.
    virtual qvlRect getExtraRect() { return {}; }
    virtual void setOpacity(int opacity)
    {
        checkUIThread();
        mOpacity = opacity;
    }
    virtual bool mouseLeftButton(bool, const qvlViewPoint&) { return false; }
    virtual bool mouseMoved(const qvlViewPoint&) { return false; }
    virtual bool mouseClicked(const qvlViewPoint&, bool) { return false; }
    /// The value with six significant digits ("C" locale) into the attribute.
    virtual void setAttributeValue(const std::string& name, float value, xmlNodePtr element);
    virtual void setXmlAttribute(const std::string& name, const std::string& value, xmlNodePtr element);
    /// "visible" and "enabled" as "true" or "false"; "" for other names.
    virtual std::string getProperty(const std::string& name);
    virtual std::string getXmlAttribute(const std::string& name, xmlNodePtr element);
    /// "visible" and "enabled": "true" or "1" is true, anything else false.
    virtual void setProperty(const std::string& name, const std::string& value);
    /// Inside the absolute rectangle (right and bottom edges outside).
    virtual bool containsPoint(const qvlViewPoint& point);
    virtual bool isMouseOver() { return false; }
    virtual void setVisible(bool visible)
    {
        checkUIThread();
        mVisible = visible;
    }
    virtual bool isVisible() const { return mVisible; }
    virtual void setTextureDirty(bool dirty)
    {
        checkUIThread();
        mTextureDirty = dirty;
    }
    virtual bool isTextureDirty() const { return mTextureDirty; }
    virtual void setRendersToTexture(bool on)
    {
        checkUIThread();
        mRendersToTexture = on;
    }
    virtual bool rendersToTexture() const { return mRendersToTexture; }
    virtual void setUserFlag(bool flag)
    {
        checkUIThread();
        mUserFlag = flag;
    }
    virtual bool getUserFlag() const { return mUserFlag; }
    virtual void setEnabled(bool enabled)
    {
        checkUIThread();
        mEnabled = enabled;
    }
    virtual bool isEnabled() const { return mEnabled; }
    /// After 300 ms inside, the images layout draws the tooltip; again every
    /// 10.3 s while the pointer stays.
    virtual void updateTooltipHover(const qvlViewPoint& point);
    virtual void setTooltip(const std::string& text, const std::string& position);
    virtual qvlUIGeometry* getGeometry() { return &mGeometry; }
    virtual void setInfoText(const std::string& text)
    {
        checkUIThread();
        mInfoText = text;
    }
    virtual std::string getInfoText() const { return mInfoText; }
    virtual std::string getValueText() const { return {}; }

    /// The explicit layout rectangle, or the owner's bounds while it has no width.
    qvlRect getLayoutRect();
    /// The master's viewport record while the master and its viewer
    /// instance live; else the render's own.
    qvlViewportRect* getViewportRect();
    /// An existing file of that name, else the master's resources folder +
    /// "/assets/" + name; false when neither exists.
    bool resolveAssetPath(const std::string& name, std::string& path);
    /// The picture of an asset in a new widget of the master's UI-objects layer.
    bool loadImageWidget(const std::string& path, std::shared_ptr<qvlLayerWidget>& widget);
    bool createStateImageWidget(const std::string& path, const qvlRect& rect, std::shared_ptr<qvlLayerWidget>& widget,
                                bool useStateImages);
    bool drawImageWidgetAt(const std::shared_ptr<qvlLayerWidget>& widget, int x, int y);
    /// The action with "?#" and "?*" (the argument) expanded for the render's owner.
    static std::string expandRenderAction(const std::shared_ptr<qvlUIRender>& render, const std::string& action,
                                          const std::string& argument);

    std::shared_ptr<qvlLayerMaster> getLayerMaster() const { return mMaster.lock(); }
    std::shared_ptr<qvlUIObject> getOwner() const { return mOwner.lock(); }
    void setOwner(const std::shared_ptr<qvlUIObject>& owner)
    {
        checkUIThread();
        mOwner = owner;
    }
    unsigned textureId() const { return mTextureId; }

    qvlUIGeometry mGeometry;
    int mOpacity = 255;
    bool mPressed = false;
    qvlRect mLayoutRect;
    std::string mId;
    int mTextureInset = 0;
    bool mOpaque = false;
    std::uint32_t mHoverStart = 0;
    std::string mTooltipText;
    std::string mTooltipPosition;
    bool mSupportsTextureCache = false;
    std::string mInfoText;

protected:
    /// Reports a call off the view's UI thread (a render made without a
    /// master: none).
    qvlUIThreadCheck checkUIThread;
    std::weak_ptr<qvlLayerMaster> mMaster;
    std::weak_ptr<qvlUIObject> mOwner;
    qvlViewportRect mOwnViewport;
    bool mVisible = true;
    bool mEnabled = true;
    bool mTextureDirty = false;
    bool mRendersToTexture = false;
    bool mUserFlag = false;
    unsigned mFramebufferId = kNoId;
    unsigned mTextureId = kNoId;
};

/// An existing file of that name, else the master's resources folder +
/// "/assets/" + name; false when neither exists or the master has gone.
bool resolveAssetPath(const std::shared_ptr<qvlLayerMaster>& master, const std::string& name, std::string& path);
/// The action with its first "?#" replaced by the object's owner chain
/// (group name and outermost owner id) and then its first "?*" by `value`.
std::string expandActionPlaceholders(const std::shared_ptr<qvlUIObject>& object, const std::string& action,
                                     const std::string& value);
/// "group,id" of the object's outermost living owner ("null" for either
/// missing); "" for an object without a living owner.
std::string ownerIdChain(const std::shared_ptr<qvlUIObject>& object);

} // namespace orvane
