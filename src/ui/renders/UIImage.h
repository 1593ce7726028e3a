#pragma once

// The render that shows a picture inside a UI object: a button's icon, a
// thumbnail, a decoration, a preview of the view. It resolves its source (a
// local file, the assets folder, the download cache, then one of the layer
// master's providers, asked again with a growing wait while the file does
// not arrive), places the picture in its owner (alignment, preserved ratio,
// original size), keeps the state pictures and posts its click actions. A
// layer widget made once the file is known draws the picture.
//
// Ownership: made by make_shared (makeUIImage) with the master and the owner,
// both held weakly; the widget is the image's. The drawing thread's.

#include <memory>
#include <string>

#include "ui/renders/UIRender.h"

namespace orvane {

class qvlLayerWidget;

class qvlUIImage : public qvlUIRender {
public:
    /// Requests a provider is asked for one source before the image waits
    /// for a new source.
    static constexpr int kMaxRequests = 5;

    qvlUIImage(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    /// Releases the widget.
    ~qvlUIImage() override;
    using qvlUIRender::updateLayout;

    // -- render operations
    /// The render's release, then the widget's.
    void releaseTexture() override;
    /// Reads an "image" (or "animatedImage") element; null: nothing.
    void parseAttributes(xmlNodePtr element) override;
    void renderContent() override { drawImage(); }
    qvlRect getExtraRect() override { return mImageRect; }
    /// A press or release inside goes to mouseClicked, unless the owner took
    /// the actions over (transferAction).
    bool mouseLeftButton(bool down, const qvlViewPoint& point) override;
    /// Notes whether the pointer is inside; never consumes the move.
    bool mouseMoved(const qvlViewPoint& point) override;
    /// Sets the widget's state and posts onClick (press) or onRelease
    /// (release after a press) behind "~setNeedsDisplay~".
    bool mouseClicked(const qvlViewPoint& point, bool down) override;
    bool isMouseOver() override;

    // -- the image's own operations
    /// A new widget for the picture at `path` in a frame of the rectangle's
    /// size; true when the picture loaded.
    virtual bool createWidget(const std::string& path, const qvlRect& rect, int rotation);
    /// Loads, places and draws the picture.
    virtual void drawImage();
    virtual bool setDownImage(const std::string& path);
    virtual bool setDisabledImage(const std::string& path);
    /// A widget exists and has loaded its picture.
    virtual bool hasImage();
    virtual void setRotation(float degrees) { mRotation = degrees; }
    virtual void setMouseOver(bool over) { mMouseOver = over; }
    /// Places the picture in the render's rectangle (every frame).
    virtual void updateLayout();
    /// Resolves the source and makes the widget once the file is known.
    virtual void loadImage();
    /// Gives the widget the down and disabled pictures, and the state that
    /// isDown and the enabled flag ask for.
    virtual void applyStateImages();
    /// The down (or up) look set from code; nothing before the picture loaded.
    void showDownState();
    void showUpState();

    const std::shared_ptr<qvlLayerWidget>& widget() const { return mWidget; }
    /// The source text; a new one starts its resolution afresh.
    void setSource(const std::string& source) { mSource = source; }
    /// Shows the picture of a local file, read again from the file even when
    /// it is the one shown (a download replaced it); nothing drawn while the
    /// file is missing.
    void setImageFile(const std::string& path);
    const std::string& source() const { return mSource; }
    /// Provider requests made for the current source.
    int requestCount() const { return mRequests; }

    qvlRect mImageRect;
    int mMargin = 0;
    bool mPreview = false;
    bool mDontUseTexture = false;
    std::string mLastSource;
    std::string mResolvedPath;
    bool mRetryPending = false;
    int mRetryCount = 0;
    int mMaxRetries = 2;
    std::string mOnClick, mOnRightClick, mOnRelease, mOnHold;
    float mHoldTriggerDelay = 0.4f;
    bool mTransferAction = false;
    float mRotation = 0;
    bool mPreserveRatio = false;
    bool mOriginalSize = false;
    std::string mAlign = "left";
    bool mIsDown = false;
    bool mToggle = false;
    std::string mDownImage;
    std::string mDisabledImage;
    bool mMouseOver = false;

protected:
    /// Asks a provider for the file (or checks on an outstanding request).
    void requestImage(const std::string& source);
    /// The owner's preview rotation for a preview image, else 0.
    int widgetRotation() const;

    std::string mSource;
    std::shared_ptr<qvlLayerWidget> mWidget;
    // The files the widget's down and disabled pictures came from.
    std::string mLoadedDown, mLoadedDisabled;

private:
    // The source the request counter belongs to, the requests made for it,
    // the checks allowed before the current request counts as lost, and
    // whether the provider was given up on until the source changes.
    std::string mRequestedSource;
    int mRequests = 0;
    int mAllowedChecks = 0;
    bool mGaveUp = false;
};

/// Where the download cache keeps the file of a URL or path: the temporary
/// folder, then the URL's host (or the path without its first part), its
/// folders (percent-decoded) and, unless `folderOnly`, the file name; the
/// folders are created. "" when a part is empty, ".", "..", or holds "\",
/// ":" or "/" once decoded, so nothing outside the cache is ever named.
std::string imageCachePath(const std::string& text, bool folderOnly);

/// A new image of the master for the owner.
std::shared_ptr<qvlUIImage> makeUIImage(const std::shared_ptr<qvlLayerMaster>& master,
                                        const std::shared_ptr<qvlUIObject>& owner);

} // namespace orvane
