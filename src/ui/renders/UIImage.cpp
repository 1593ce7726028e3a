/*
 * Shows one picture from the assets, the local cache or a provider that fetches it. drawImage
 * drives everything: loadImage resolves the source to a file, or requestImage asks a provider and
 * checks for the file on later draws; createWidget then loads it, and updateLayout fits it into
 * the box. mSource is what is wanted, mLastSource what was last looked up, and mResolvedPath the
 * file that belongs to it; comparing them keeps the lookups from running on every draw. Mouse
 * events switch the widget's state and queue action text on the layer master.
 */
#include "ui/detail/Release.h"
#include "ui/renders/UIImage.h"

#include <vector>

#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "foundation/PercentDecode.h"
#include "markup/AttributeValues.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObject.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

// The search may match at position 0 only, so the rest of the text is not scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "file:///a/b.png" and "file://a/b.png" name a/b.png on Windows; here only
// "file://" goes, so an absolute path stays absolute, and a doubled leading
// slash of the three-slash form with an absolute path counts once.
std::string withoutFileScheme(std::string text)
{
    if (!startsWith(text, "file://")) return text;
    text.erase(0, 7);
    while (text.size() > 1 && text[0] == '/' && text[1] == '/') text.erase(0, 1);
    return text;
}

bool isFile(const std::string& path) { return !path.empty() && myPath(path).isFile(); }

// A piece of a cached path that stays inside the folder it is put in.
bool safePiece(const std::string& piece)
{
    // Pieces are tested after percent-decoding, when an encoded "%2F" or "%2E%2E" has turned into
    // a real separator or parent folder.
    return !piece.empty() && piece != "." && piece != ".." && piece.find_first_of("/\\:") == std::string::npos &&
           piece.find('\0') == std::string::npos;
}

} // namespace

// Maps a source to its place in the temp folder. For host "h" and path "/a/b.png?w=2" the folder
// is the temp folder for "h/a" and the file is "b.png". An empty result means that the source has
// no usable place there.
std::string imageCachePath(const std::string& text, bool folderOnly)
{
    // The query goes first, so slashes inside it do not become folders. Sources that differ only
    // in their query share one cached file.
    std::string rest = text.substr(0, text.find_first_of("?#"));
    std::string host;
    if (startsWith(rest, "http") && rest.find("://") != std::string::npos) {
        rest.erase(0, rest.find("://") + 3);
        const std::size_t end = rest.find_first_of("/\\");
        host = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        // A port's colon becomes "_" in the folder name; nothing else of the
        // host may leave the cache.
        if (host.empty() || host == "." || host == ".." || host.find('\0') != std::string::npos) return {};
    } else if (const std::size_t first = rest.find_first_of("/\\"); first != std::string::npos) {
        rest.erase(0, first + 1); // a drive or the first folder of a path
    }

    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = rest.find_first_of("/\\", at);
        // Splitting comes before decoding, so an encoded slash stays within its piece and
        // safePiece can reject it. A trailing slash yields an empty last piece, which means no
        // file name; at least one piece is always added, so back() is valid.
        pieces.push_back(percentDecode(rest.substr(at, end == std::string::npos ? std::string::npos : end - at)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    const std::string fileName = pieces.back();
    pieces.pop_back();
    std::string sub = host;
    for (const std::string& piece : pieces) {
        // One bad piece voids the whole path. A doubled slash does so too, because the piece
        // between is empty.
        if (!safePiece(piece)) return {};
        if (!sub.empty()) sub += '/';
        sub += piece;
    }
    // A bad file name does not matter when only the folder is wanted.
    if (!fileName.empty() && !safePiece(fileName) && !folderOnly) return {};
    const std::string folder = sub.empty() ? getTempFolder() : getTempFolder(sub, false);
    // The name is appended without a separator, so the folder text has to end in one.
    return folderOnly ? folder : folder + fileName;
}

std::shared_ptr<qvlUIImage> makeUIImage(const std::shared_ptr<qvlLayerMaster>& master,
                                        const std::shared_ptr<qvlUIObject>& owner)
{
    return std::make_shared<qvlUIImage>(master, owner);
}

qvlUIImage::qvlUIImage(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIRender(master, owner)
{
}

qvlUIImage::~qvlUIImage()
{
    if (mWidget) mWidget->release();
}

void qvlUIImage::releaseTexture()
{
    qvlUIRender::releaseTexture();
    detail::releaseItem(mWidget);
}

void qvlUIImage::parseAttributes(xmlNodePtr element)
{
    if (!element) return;
    mId = readTextAttribute(element, "id", "");
    mOnClick = readTextAttribute(element, "onClick", "");
    mOnRightClick = readTextAttribute(element, "onRightClick", "");
    mOnRelease = readTextAttribute(element, "onRelease", "");
    mOnHold = readTextAttribute(element, "onHold", "");
    mHoldTriggerDelay = readFloatAttribute(element, "holdTriggerDelay", 0.4f, 1.0f);
    mTransferAction = readBoolAttribute(element, "transferAction", false);
    mMargin = readScaledIntAttribute(element, "margin", 0, 1);
    mGeometry.margin = mMargin;
    mSource = readTextAttribute(element, "source", "");
    // "source64" counts only when "source" is missing or empty.
    if (mSource.empty()) mSource = base64Decode(readTextAttribute(element, "source64", ""));
    mDownImage = readTextAttribute(element, "down", "");
    mDisabledImage = readTextAttribute(element, "disabled", "");
    mDontUseTexture = readBoolAttribute(element, "dontusetexture", false);
    mPreserveRatio = readBoolAttribute(element, "preserveRatio", false);
    mOriginalSize = readBoolAttribute(element, "originalSize", false);
    mAlign = readTextAttribute(element, "align", "left");
    mIsDown = readBoolAttribute(element, "isDown", false);
    mToggle = readBoolAttribute(element, "toggle", false);
    setVisible(readBoolAttribute(element, "visible", true));
    setEnabled(readBoolAttribute(element, "enabled", true));
    setOpacity(readIntAttribute(element, "opacity", 255, 1));
    setTooltip(readTextAttribute(element, "tooltip", ""), readTextAttribute(element, "tooltipPos", ""));
    mPreview = readTextAttribute(element, "origin", "") == "renderPreview";
    mGeometry.readXmlAttributes(element);
    // This places the box only; fitting the picture into it waits for drawImage, when its size is
    // known.
    qvlUIRender::updateLayout(getLayoutRect(), false);
}

bool qvlUIImage::hasImage() { return mWidget && mWidget->hasCurrentImage(); }

void qvlUIImage::updateLayout()
{
    // A fixed rectangle wins over alignment, margin and picture size. Its width alone tells
    // whether one is set.
    if (mGeometry.fixedRect.width() != 0) {
        mImageRect = mGeometry.fixedRect;
        mGeometry.absoluteRect = mImageRect;
        return;
    }
    const qvlRect L = getLayoutRect();
    mGeometry.parentRect = L;
    mGeometry.update(false);
    const qvlRect& a = mGeometry.absoluteRect;
    // These are copies, because absoluteRect is overwritten at the end.
    double x = a.left, y = a.top, w = a.width(), h = a.height();
    if (mAlign == "left" || mAlign == "relative")
        x = L.left + mMargin;
    else if (mAlign == "right")
        x = L.right - w - mMargin;
    else if (mAlign == "center")
        x = L.left + (L.right - L.left) * 0.5 - w * 0.5;
    else if (mAlign == "vertical")
        y = L.top + (L.bottom - L.top) * 0.5 - h * 0.5;

    if (mWidget && mWidget->hasCurrentImage()) {
        const double pw = mWidget->imageWidth(), ph = mWidget->imageHeight();
        if (mOriginalSize) {
            w = pw;
            h = ph;
        } else if (mPreserveRatio) {
            // Compares the picture's proportions with the box's. In a 200 by 100 box, a 400 by 100
            // picture becomes 50 high and moves down 25, while a 100 by 100 one keeps its size and
            // moves right 50. A zero height counts as ratio 1.
            const double r = ph == 0 ? 1 : pw / ph;
            const double b = h == 0 ? 1 : w / h;
            if (r > b && r != 0) {
                const double fitted = w / r;
                y += (h - fitted) / 2;
                h = fitted;
            } else if (r < b && r != 0) {
                const double fitted = r * h;
                x += (w - fitted) / 2;
                w = fitted;
            }
        }
    }
    mImageRect = {y, x, y + h, x + w};
    // The geometry now holds the picture's own place, not the whole box.
    mGeometry.absoluteRect = mImageRect;
}

int qvlUIImage::widgetRotation() const
{
    if (!mPreview) return 0;
    const std::shared_ptr<qvlUIObject> owner = getOwner();
    return owner ? truncToInt(owner->mPreviewRotation) : 0;
}

void qvlUIImage::loadImage()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (mSource.empty() || !master) return;
    std::string p = mSource;
    bool resolved = false;
    // mLastSource holds the text without its file scheme, so a source that has one is compared
    // again after stripping. An unchanged source skips the file lookups.
    if (p != mLastSource) {
        p = withoutFileScheme(p);
        if (p != mLastSource) {
            std::string path;
            // Assets come before the cache, and the cache is tried only for sources that start
            // with "http".
            if (resolveAssetPath(p, path)) {
                resolved = true;
            } else if (startsWith(p, "http")) {
                const std::string cached = imageCachePath(p, false);
                if (isFile(cached)) {
                    path = myPath(cached).fullPath();
                    resolved = true;
                }
            }
            if (resolved) {
                // A new source shows its own picture: the old one's widget goes.
                if (mWidget && path != mResolvedPath) detail::releaseItem(mWidget);
                mLastSource = p;
                mResolvedPath = path;
            }
        }
    }
    // A pending request comes back here on each draw to check for its file. After requestImage
    // gives up, mLastSource still equals the source and nothing is pending, so no new request
    // starts.
    if (!resolved && (p != mLastSource || p.empty() || mRetryPending)) {
        requestImage(p);
        return;
    }
    // An animated image has frames instead of a widget: loaded is loaded.
    if (!mWidget && !hasImage() && !mResolvedPath.empty() &&
        createWidget(mResolvedPath, mImageRect, widgetRotation()))
        applyStateImages();
}

void qvlUIImage::setImageFile(const std::string& path)
{
    checkUIThread();
    detail::releaseItem(mWidget);
    // Setting both makes the source count as already looked up, so the next draw goes straight to
    // loading the file. If the file does not exist, mResolvedPath is empty and nothing loads.
    mSource = mLastSource = path;
    mResolvedPath = isFile(path) ? myPath(path).fullPath() : std::string();
    mRetryPending = false;
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
}

void qvlUIImage::requestImage(const std::string& p)
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    // The limits belong to one source; another one starts with a fresh count.
    if (p != mRequestedSource) {
        mRequestedSource = p;
        mRequests = 0;
        mGaveUp = false;
    }
    const bool settled = !mResolvedPath.empty() && p == mLastSource && !mRetryPending;
    if (!settled) {
        // A request still pending for the previous source is dropped, so the new one can be asked
        // for in this same call.
        if (p != mLastSource) mRetryPending = false;
        mLastSource = p;
        if (mRetryPending) {
            // The first request counts as lost on its (retries + 2)th check,
            // each later one after twice as many checks; after the last the
            // image waits for a new source instead of asking for ever.
            if (mRetryCount++ > mAllowedChecks - 2) {
                mRetryPending = false;
                if (mRequests >= kMaxRequests) {
                    mGaveUp = true;
                    // With no path left, neither the check below nor loadImage tries to load a
                    // file.
                    mResolvedPath.clear();
                } else {
                    // Forgetting the source makes the next loadImage start over with assets and
                    // cache before asking again, so a picture that has reached the cache by then
                    // is found there.
                    mLastSource.clear();
                }
            }
        } else if (!mGaveUp) {
            std::string path;
            bool asked = false;
            if (mPreview) {
                const auto& provider = master->previewProvider();
                // The locked pointer keeps the provider's owner alive during the call.
                if (const std::shared_ptr<void> providerOwner = provider.owner.lock(); provider.function && providerOwner) {
                    path = provider.function(providerOwner, p, 100, 100, 0, 1);
                    mMaxRetries = 1;
                    asked = true;
                }
            } else {
                const auto& provider = master->imageFetchProvider();
                if (const std::shared_ptr<void> providerOwner = provider.owner.lock(); provider.function && providerOwner) {
                    // The provider is given the cache folder that loadImage searches for the same
                    // source.
                    path = provider.function(providerOwner, p, imageCachePath(p, true), 1);
                    mMaxRetries = 2;
                    asked = true;
                }
            }
            // Without a usable provider nothing is counted or pending, and the same source is not
            // asked for again on the next draw.
            if (asked) {
                ++mRequests;
                // The shift doubles the patience with each request: 4, 8, 16 checks for a fetched
                // picture, 3, 6, 12 for a preview.
                mAllowedChecks = (mMaxRetries + 2) << (mRequests - 1);
                // This file may not exist yet; the test below looks for it on this and each later
                // check.
                mResolvedPath = path;
                mRetryPending = true;
                mRetryCount = 0;
                master->setNeedsDisplay();
            }
        }
    }
    // A file that is already there is shown in the same call. One that exists but does not load
    // leaves the request pending, so a later check tries again.
    if (isFile(mResolvedPath) && createWidget(mResolvedPath, mImageRect, widgetRotation())) {
        applyStateImages();
        if (const std::shared_ptr<qvlUIObject> owner = getOwner()) owner->renderLoaded(this);
        mRetryPending = false;
    }
}

bool qvlUIImage::createWidget(const std::string& path, const qvlRect& given, int rotation)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    if (mWidget) mWidget->release();
    // These paths describe the old widget. Kept, they would make applyStateImages skip loading the
    // same pictures into the new one.
    mLoadedDown.clear();
    mLoadedDisabled.clear();
    mWidget = makeLayerWidget(master);
    if (!mWidget) return false;
    if (mDontUseTexture) mWidget->mTextureMode = false;
    mWidget->setLayerMaster(master);
    mWidget->setFrameInsets(getViewportRect()->rect);
    const qvlRect rect = mOriginalSize ? qvlRect{} : given;
    // The widget gets just a size, moved to the origin; drawImage sets the position. On failure
    // the widget stays without a picture, which keeps loadImage from reading the same file again
    // on every draw.
    if (!mWidget->loadStateImages({0, 0, rect.bottom - rect.top, rect.right - rect.left}, path, false, rotation))
        return false;
    master->setNeedsDisplay();
    return true;
}

void qvlUIImage::applyStateImages()
{
    if (!getLayerMaster() || !mWidget) return;
    // A disabled box asks for this every frame: a picture already loaded
    // from the same file is not read again.
    std::string path;
    // The path is remembered only once the picture has loaded, so a failed one is tried again at
    // the next call.
    if (!mDownImage.empty() && resolveAssetPath(mDownImage, path) && path != mLoadedDown && setDownImage(path))
        mLoadedDown = path;
    if (!mDisabledImage.empty() && resolveAssetPath(mDisabledImage, path) && path != mLoadedDisabled &&
        setDisabledImage(path))
        mLoadedDisabled = path;
    if (mIsDown) mWidget->unpress();
    // Set after the down state, so for a disabled image this is the last state applied.
    if (!isEnabled()) mWidget->setStateDisabled();
}

bool qvlUIImage::setDownImage(const std::string& path)
{
    checkUIThread();
    return hasImage() && mWidget->setImageName(path);
}

bool qvlUIImage::setDisabledImage(const std::string& path)
{
    checkUIThread();
    return hasImage() && mWidget->setImageName2(path);
}

void qvlUIImage::showDownState()
{
    checkUIThread();
    if (hasImage()) mWidget->unpress();
}

void qvlUIImage::showUpState()
{
    checkUIThread();
    if (hasImage()) mWidget->press();
}

void qvlUIImage::drawImage()
{
    if (!isVisible()) return;
    // Loading comes before the layout because the layout uses the picture's size.
    loadImage();
    if (!mWidget) return;
    updateLayout();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    mWidget->setFrame(mImageRect, false, false);
    mWidget->setFrameInsets(getViewportRect()->rect);
    mWidget->setPosition(qvlViewPoint(float(mImageRect.left), float(mImageRect.top), false, false, master), false);
    mWidget->setDisplayed(mOpacity);
    // A rotation of 0 leaves the widget's own value alone.
    if (mRotation != 0) mWidget->mRotation = mRotation;
    mWidget->draw();
}

bool qvlUIImage::mouseLeftButton(bool down, const qvlViewPoint& point)
{
    if (!isVisible() || !isEnabled() || !containsPoint(point)) return false;
    // With transferAction and a living owner, the image does not take the button and returns
    // false.
    if (mTransferAction && getOwner()) return false;
    return mouseClicked(point, down);
}

bool qvlUIImage::mouseMoved(const qvlViewPoint& point)
{
    // A hidden or disabled image keeps its last value; isMouseOver tests visibility again itself.
    if (isVisible() && isEnabled()) mMouseOver = containsPoint(point);
    return false;
}

bool qvlUIImage::mouseClicked(const qvlViewPoint& point, bool down)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !isEnabled() || !isVisible()) return false;
    // A release without an earlier press on this image is ignored.
    if (!down && !mPressed) return false;
    mPressed = down;
    if ((mOnClick.empty() && mOnRelease.empty()) || !containsPoint(point)) return false;
    if (mWidget) {
        if (mToggle) {
            // A toggle changes on the press and keeps its state through the release; an ordinary
            // image is down only between the two.
            if (down) mWidget->setState(mWidget->state() != qvlLayerWidget::kStateDown ? qvlLayerWidget::kStateDown
                                                                                        : qvlLayerWidget::kStateUp);
        } else {
            mWidget->setState(down ? qvlLayerWidget::kStateDown : qvlLayerWidget::kStateUp);
        }
    }
    const std::string& action = down ? mOnClick : mOnRelease;
    // The prefix is sent even when this half of the click has no action, as with a press on an
    // image that has only onRelease.
    master->addDelayedAction("~setNeedsDisplay~" + expandRenderAction(shared_from_this(), action, getInfoText()));
    return true;
}

bool qvlUIImage::isMouseOver()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // The flag dates from the last move event, and the image may have moved since, so the last
    // pointer position is tested against its present place.
    return isVisible() && mMouseOver && master && containsPoint(master->lastMousePoint());
}

} // namespace orvane
