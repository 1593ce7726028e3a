#pragma once

// The layer item that shows a picture at its position in a view: one image
// file, or the button-state images of a stem ("_up", "_down", "_over",
// "_disabled", each with an optional "_neutral" drawn underneath). Delete
// buttons, the watermark, asset children of boxes, image renders, scroll-bar
// and title-bar buttons and the annotation shapes are widgets.
//
// A widget keeps one texture per drawn picture (made on the first texture-mode
// draw of that picture, reused while the picture's drawing bitmap stays the
// same) and draws either a textured quad or raw pixels (glDrawPixels). Each
// picture keeps its own scaled drawing copy, rebuilt only when the drawn size
// or tint changes, so steady frames neither resample nor upload.
//
// Ownership: like every layer item (make_shared with its master, held weakly);
// the pictures and textures are the widget's. The drawing thread's: textures
// are made, bound and deleted on the thread whose context is current.

#include <memory>
#include <string>

#include "foundation/TextConv.h"
#include "tiles/PixelAccess.h"
#include "ui/layers/LayerItem.h"

namespace orvane {

class Bitmap;
class qvlOSBitmap;

/// A loaded picture and the drawing copy made from it.
struct qvlWidgetImage {
    std::shared_ptr<qvlOSBitmap> picture;
    ResampledBitmap drawing;
    int width() const;
    int height() const;
};

/// A texture name and the drawing bitmap it was filled from.
struct qvlWidgetTexture {
    unsigned name = 0; ///< 0: none
    std::shared_ptr<Bitmap> image;
};

class qvlLayerWidget : public qvlLayerItem {
public:
    enum State { kNoState = -1, kStateDown0 = 0, kStateUp = 1, kStateDown = 2, kStateOver = 3, kStateDisabled = 4 };

    explicit qvlLayerWidget(const std::shared_ptr<qvlLayerMaster>& master);
    ~qvlLayerWidget() override;

    // -- layer item operations
    /// Forgets the image name, drops both textures, then the item's release.
    void release() override;
    /// right = left + width, bottom = top + height; the position stays.
    void setOffset(int width, int height, bool move) override;
    /// The view and image rectangles from the position, the scaled frame and
    /// the draw offset (and the item's saved frame).
    void saveFrame(bool useProjected = false) override;
    /// Shows the over image; restoreState goes back to the state before.
    void enterOverState() override;
    void restoreState() override;
    /// State 1: the up image.
    void press() override;
    /// State 2: the down image.
    void unpress() override;
    bool hitTest(const qvlViewPoint& point) override;
    /// hitTest with the point in view coordinates (inView) or image coordinates.
    bool containsPoint(int x, int y, bool inView) override;
    bool isMouseOver() override { return mState == kStateOver; }
    bool isDown() override { return mState == kStateUp; }
    void repositionAfterDrag() override;
    void draw() override;
    void drawFrame() override;
    /// The appearance hook with true, instead of a redraw request.
    void updateAppearance() override { appearanceChanged(true); }

    // -- the widget's own operations
    /// Loads the picture `name`, or with `stateImages` the stem's state
    /// images, into the frame; a zero-width frame takes the picture's scaled
    /// size. False when a needed picture does not load (the pictures loaded
    /// so far stay, the state does not change).
    virtual bool loadStateImages(const qvlRect& frame, const std::string& name, bool stateImages, int rotation);
    /// With a current picture, the file becomes the down (setImageName) or the
    /// disabled picture (setImageName2); false without one or when it does not load.
    /// A picture made in memory becomes the up picture (no state change);
    /// false when the OS bitmap refuses it.
    bool loadPicture(const std::shared_ptr<Bitmap>& bitmap, bool makeDeviceBitmap);
    virtual bool setImageName(const std::string& file);
    virtual bool setImageName2(const std::string& file);
    int getWidth() const { return truncToInt(mFrame.right - mFrame.left); }
    int getHeight() const { return truncToInt(mFrame.bottom - mFrame.top); }
    /// Binds the slot's texture when it was made from `image`; otherwise
    /// makes a new one from the bitmap. False (slot empty) when the upload fails.
    virtual bool createTexture(qvlWidgetTexture& slot, const std::shared_ptr<Bitmap>& image, int width, int height);
    /// Draws the picture through the slot's texture, or as pixels, tinted.
    virtual void drawTexture(qvlWidgetTexture& slot, qvlWidgetImage& image, float red, float green, float blue);
    /// 1 up, 0 and 2 down, 3 over, 4 disabled; the same state does nothing.
    virtual void setState(int state);
    /// setState without asking for a redraw, for a frame that draws the
    /// widget next; false when the state was already this one.
    bool takeState(int state);
    void setStateDisabled() { setState(kStateDisabled); }
    /// Subclasses (annotations) redraw their label here.
    virtual void appearanceChanged(bool) {}

    int state() const { return mState; }
    const std::string& imageName() const { return mImageName; }
    bool hasCurrentImage() const { return bool(mCurrentImage); }
    /// The size of the current picture in pixels; 0 without one.
    int imageWidth() const { return mCurrentImage ? mCurrentImage->width() : 0; }
    int imageHeight() const { return mCurrentImage ? mCurrentImage->height() : 0; }
    /// The picture shown now (tests compare which file it came from).
    const std::shared_ptr<qvlWidgetImage>& currentImage() const { return mCurrentImage; }
    const std::shared_ptr<qvlWidgetImage>& stateImage(int state) const;
    const qvlWidgetTexture& mainTexture() const { return mMainTexture; }

    /// The frame grown about its centre by the master's display scale.
    qvlRect scaledFrame() const;
    /// The draw offset times the master's display scale.
    std::array<float, 2> scaledChildOffset() const;

    bool mMirrored = false;
    bool mTextureMode;
    float mBrightness = 1.0f;
    float mRotation = 0.0f; ///< degrees; drawn turned by minus this
    qvlRect mViewRect;      ///< written by saveFrame
    qvlRect mImageRect;     ///< written by saveFrame
    int mSavedState = kNoState;

protected:
    std::string mImageName;
    std::shared_ptr<qvlWidgetImage> mCurrentImage, mCurrentNeutral;
    std::shared_ptr<qvlWidgetImage> mUp, mDown, mOver, mDisabled;
    std::shared_ptr<qvlWidgetImage> mUpNeutral, mDownNeutral, mOverNeutral, mDisabledNeutral;
    qvlWidgetTexture mMainTexture, mNeutralTexture;
    int mState = kNoState;

private:
    void dropTexture(qvlWidgetTexture& slot, bool deleteName);
};

/// Loads the picture file (a case-insensitive match of its name when the
/// file itself is missing), turned by `rotation` degrees, into `slot`;
/// false for an empty name or a picture that does not load.
bool loadWidgetImage(const std::string& file, std::shared_ptr<qvlWidgetImage>& slot, int rotation);

/// A new widget for the master (std::make_shared), or the one a test's
/// widget maker makes (see ui/layers/Factories.h).
std::shared_ptr<qvlLayerWidget> makeLayerWidget(const std::shared_ptr<qvlLayerMaster>& master);

} // namespace orvane
