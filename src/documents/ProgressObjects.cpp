/*
 * Draws a progress display, made of icons and a centred number, and a text box that can take
 * itself away after a time. The progress display works out its layout from the given rectangle at
 * each draw, so icons loaded once follow a changing size. The notification owns its timer, the
 * timer reaches it only weakly, and expiry asks the layout for a repaint and then for removal.
 * Both classes use the text field they derive from to show their text.
 */
#include "documents/ProgressObjects.h"

#include <GL/glew.h>

#include <cmath>

#include "documents/ImagesLayout.h"
#include "foundation/Timers.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/renders/UIImage.h"

namespace orvane {

namespace {

qvlRect square(double top, double left, double side)
{
    return {top, left, top + side, left + side};
}

// An icon is returned even when its asset path does not resolve; createWidget is then skipped.
std::shared_ptr<qvlUIImage> loadIcon(const std::shared_ptr<qvlLayerMaster>& master, const std::string& name,
                                     const qvlRect& rect)
{
    std::shared_ptr<qvlUIImage> icon = makeUIImage(master, nullptr);
    const std::string source = master->resourcesFolder() + "/assets/toolbar/" + name;
    icon->setSource(source);
    icon->mGeometry.setFixedRect(rect, false);
    icon->updateLayout();
    std::string path;
    if (icon->resolveAssetPath(source, path)) icon->createWidget(path, rect, 0);
    return icon;
}

void drawIcon(qvlUIImage& icon, const qvlRect& rect)
{
    icon.mGeometry.setFixedRect(rect, false);
    icon.draw();
}

// The notification's timer holds it weakly: a strong reference would keep
// the notification, and with it the ticking timer, alive for ever.
struct ExpiryTarget {
    std::weak_ptr<qvlQuickNotification> notification;
};

} // namespace

// For a 400 x 200 rectangle at (0, 0) and the value 50 with percent sign, d is 16: the progress
// icon is 64 square at top 68, left 168, the download icon 16 square at top 108, left 192, and the
// text spans 88 to 104 down and 176 to 224 across.
ProgressPlacement placeProgress(const qvlRect& rect, int value, bool showPercentSign)
{
    const double W = rect.right - rect.left, H = rect.bottom - rect.top;
    ProgressPlacement p;
    // The unit drops sharply past 300: width 300 gives 37, width 301 gives 12. Below a width of 8
    // it is 0 and the rectangles collapse to no size.
    const int d = W > 300 ? int(W / 25) : int(W * 0.125);
    p.unit = d;
    p.text = std::to_string(value) + (showPercentSign ? "%" : "");
    const double tw = double(d) * double(p.text.size());
    const double iconTop = rect.top + H / 2 - 2.0 * d, iconLeft = rect.left + W / 2 - 2.0 * d;
    p.progressIcon = square(iconTop, iconLeft, 4.0 * d);
    p.downloadIcon = square(iconTop + 2.5 * d, iconLeft + 2.0 * d - double(d / 2), d);
    const double top = (H - d) / 2 + rect.top - double(d / 4), left = (W - tw) / 2 + rect.left;
    p.textRect = {top, left, top + d, left + tw};
    return p;
}

// ---------------------------------------------------------------------------
// progressObject

progressObject::progressObject(const std::shared_ptr<qvlLayerMaster>& master,
                               const std::shared_ptr<qvlUIObject>& owner)
    : qvlUITextField(master, owner)
{
}

progressObject::~progressObject()
{
    progressObject::release();
}

bool progressObject::setIcon(double top, double left, double bottom, double right)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // Without a layer master the icons already loaded stay as they are.
    if (!master) return false;
    if (progressIcon) progressIcon->releaseTexture();
    if (downloadIcon) downloadIcon->releaseTexture();
    progressIcon = loadIcon(master, "progress.png", {top, left, bottom, right});
    // For a 64 x 64 rectangle at (0, 0) the download icon starts at top 40, left 24. These
    // rectangles serve for loading; drawPercent sets new ones before it draws.
    const double downloadTop = top + (0.5 + 0.125) * (bottom - top),
                 downloadLeft = left + (right - left) / 2 - 8;
    downloadIcon = loadIcon(master, "download.png", square(downloadTop, downloadLeft, 16));
    return true;
}

void progressObject::drawPercent(const qvlRect& rect)
{
    const ProgressPlacement p = placeProgress(rect, value, showPercentSign);
    setGLViewportForRect(*getViewportRect(), rect);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(0.2f, 0.2f, 0.9f, 0.9f);
    if (progressIcon) {
        progressIcon->setOpacity(200);
        drawIcon(*progressIcon, p.progressIcon);
    }
    if (showDownloadIcon && downloadIcon) drawIcon(*downloadIcon, p.downloadIcon);

    // The object is itself the text field, so each draw overwrites its geometry, font size, colour
    // and opacity; values set on it beforehand do not last.
    mGeometry.setFixedRect(p.textRect, false);
    mFontSize = p.unit;
    mOpaque = false;
    mSpacing = 0;
    mBackgroundMargin = 0;
    setTextColor(1, 1, 1, 1);
    mWeight = "normal";
    mAlign = "center";
    setOpacity(200);
    setText(p.text);
    qvlUITextField::draw();
    // Blending ends up off whatever its state was before the call.
    glDisable(GL_BLEND);
}

// Can run more than once, as the destructor runs it again: the icon pointers are null by then and
// are skipped.
void progressObject::release()
{
    if (progressIcon) progressIcon->releaseTexture();
    if (downloadIcon) downloadIcon->releaseTexture();
    progressIcon.reset();
    downloadIcon.reset();
    qvlUITextField::releaseTexture();
}

// ---------------------------------------------------------------------------
// qvlQuickNotification

qvlQuickNotification::qvlQuickNotification(const std::shared_ptr<qvlLayerMaster>& master,
                                           std::weak_ptr<qvlImagesLayout> layout)
    : qvlUITextField(master, nullptr), myLayout(std::move(layout))
{
}

qvlQuickNotification::~qvlQuickNotification() = default;

void qvlQuickNotification::show(const InfoBox& box)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    mGeometry.setFixedRect(box.rect, false);
    mOpaque = true;
    mBackgroundMargin = 3;
    mSpacing = 0;
    mFontSize = box.fontSize;
    mWeight = "normal";
    mColor = box.textColour;
    mBackgroundColor = box.background;
    mBorderColor = box.border;
    mAlign = "center";
    mCornerSize = box.cornerSize;
    mBorderSize = 1;
    mShadowSize = 5;
    createBackgroundBox();
    setText(box.text);
    setOpacity(box.opacity);
    // Zero seconds starts no timer, so the box stays until something else removes it.
    if (box.seconds == 0) return;
    const int milliseconds = int(box.seconds * 1000);
    // Throws bad_weak_ptr for a notification no shared pointer holds.
    const auto target = std::make_shared<ExpiryTarget>(
        ExpiryTarget{std::static_pointer_cast<qvlQuickNotification>(qvlUIRender::shared_from_this())});
    timer = std::make_unique<TimerRecord>(
        reinterpret_cast<TimerWindow>(static_cast<std::uintptr_t>(master->viewWindowHandle())), milliseconds,
        [](const std::shared_ptr<ExpiryTarget>& t) {
            // The lock fails once the notification is gone. Otherwise it keeps the notification
            // alive until expire returns, even if the layout drops the last other reference.
            if (const auto notification = t->notification.lock()) expire(notification);
        },
        target);
    timer->start();
}

void qvlQuickNotification::expire(const std::shared_ptr<qvlQuickNotification>& notification)
{
    // A window timer ticks on: this one is to fire once.
    if (notification->timer) notification->timer->stop();
    // Without a layer master or a layout, expiry ends with the timer stopped and no repaint or
    // removal requested.
    if (!notification->getLayerMaster()) return;
    const std::shared_ptr<qvlImagesLayout> layout = notification->myLayout.lock();
    if (!layout) return;
    layout->setNeedsDisplay();
    layout->removeNotification(notification);
}

} // namespace orvane
