// The frames of the images layout: background, cells, grid lines, veil,
// read-outs and overlays, the per-frame work that keeps loading images
// moving, and the short information boxes over the layout.

#include <GL/glew.h>

#include <algorithm>
#include <atomic>

#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "documents/LayoutViewDesktop.h"
#include "documents/ProgressObjects.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/UIScale.h"
#include "ui/text/Fonts.h"

namespace orvane {

namespace {

/// Counts the frames that animate the progress objects. Atomic only so that
/// two layouts painting at once do not race; no order is needed.
std::atomic<int> theFrameCounter{0};

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// Images that were never opened (fillers, a drag's placeholder) have no
/// set-up to step: stepping them would keep the layout asking for frames.
bool hasSource(const qvlImg& image) { return !image.filler && !image.cacheFolder.empty(); }

// Null when the image has no view; callers must test the result before looking at pendingTiles.
QVLImage* tiledImage(const qvlImg& image) { return image.imageView ? image.imageView->getImage() : nullptr; }

} // namespace

// Draws, swaps, then steps the images' set-ups. The GL turn is held to the end of the method, so
// renderLayers, reached through animateProgress and stepImages, takes a second turn inside this
// one; GLFrameTurn has to allow that on one thread.
void qvlImagesLayout::renderFrame()
{
    const platform::GLFrameTurn turn;
    // Set while a frame is being drawn. A call that arrives in that time swaps the buffers, clears
    // the flag and does not enter drawLayout a second time.
    if (skipDrawing) {
        swapBuffersGL();
        skipDrawing = false;
        return;
    }
    // Without a window or a current context the frame is dropped before skipDrawing is set, so the
    // next call still draws.
    if ((!desktopView && windowHandle == 0) || !makeCurrentContextGL()) return;
    // What other threads let go of the context's objects goes now, in it.
    if (owner) owner->releasePendingGL();
    skipDrawing = true;
    drawLayout();
    swapBuffersGL();
    notePresentedFrame();
    skipDrawing = false;
    animateProgress();
}

void qvlImagesLayout::drawLayout()
{
    if (desktopView) {
        const std::shared_ptr<DesktopLayoutWindow> w = desktopWindow();
        if (checkMemory(w.get())) return;
    }
    // glClear obeys the scissor box; one left over from an earlier draw would leave part of the
    // window uncleared.
    glDisable(GL_SCISSOR_TEST);
    // Tested before the hint below, so a full screen hint that falls due during a pause stays
    // pending until drawing resumes.
    if (viewerPauses().renderingPaused) {
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (fullScreenHintPending) {
        fullScreenHintPending = false;
        showFullScreenHint();
    }

    const double height = layoutArea.height(), width = layoutArea.width();
    qvlViewportRect* record = getViewport();
    // Rectangles are written top, left, bottom, right. For an area 1200 wide and 800 high with
    // only a top inset of 40, windowRect is {0, 0, 800, 1200} and innerArea is {40, 0, 800, 1200}.
    record->windowRect = {0, 0, height, width};
    innerArea = {gridInsets.top, gridInsets.left, height - gridInsets.bottom, width - gridInsets.right};
    record->rect = innerArea;

    const uiColor background = parseColor(getThemeColor(0));
    setGLViewportForRect(*record, record->windowRect);
    glClearColor(background.red, background.green, background.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // One copy serves the whole frame. grid.cells runs parallel to it, empty entries included, so
    // index i means the same image in both.
    const std::vector<std::shared_ptr<qvlImg>> entries = imagesSnapshot();
    const Grid grid = gridOver(entries, {0, 0, height, width});
    {
        // insertImage reads the cells on the main thread.
        PositionsGuard lock(*this);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i]) entries[i]->imageRect = grid.cells[i];
    }

    const std::shared_ptr<qvlImagesLayout> me = self();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::shared_ptr<qvlImg>& image = entries[i];
        if (!image) continue;
        // Claims an image that has no layout or another one. The reference is weak because the
        // layout already owns the image.
        if (image->owner.lock() != me) image->owner = me;
        const qvlRect cell = grid.cells[i];
        image->setImageRect(cell.top, cell.left, cell.bottom, cell.right);
        // Only in state 14 does the image draw itself. The last argument is true for list index 0,
        // which need not be the top left cell, as the list is in insertion order.
        if (image->setupState == 14) {
            currentDrawing = image;
            image->drawInLayout(int(cell.left), int(cell.top), i == 0);
        } else {
            image->drawInitialising(cell.top, cell.left, cell.bottom, cell.right);
        }
    }
    glPopAttrib();
    currentDrawing.reset();

    const float innerHeight = float(innerArea.height()), innerWidth = float(innerArea.width());
    const bool lines = grid.rows > 0 || grid.columns > 0;
    // glPushAttrib does not save the matrices, hence the separate glPushMatrix calls. With both
    // matrices at identity, vertices are given straight in the viewport's -1 to 1 range.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The size test also guards the divisions in vertex when the insets use up the whole area.
    if (lines && innerWidth > 0 && innerHeight > 0) {
        setGLViewportForRect(*record, innerArea);
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.5f, 0.5f, 0.5f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glLineWidth(1);
        // y is not turned: the first row's line lies on the viewport's lower
        // edge. Half a pixel in, so that the edge lines land on the first row
        // and column rather than between them and the window's border.
        const auto vertex = [&](double x, double y) {
            // Maps pixels to -1 to 1: with an inner width of 800, x = 0 gives 2 * 0.5 / 800 - 1 =
            // -0.99875 and x = 400 gives 0.00125.
            glVertex2d(2 * (x + 0.5) / innerWidth - 1, 2 * (y + 0.5) / innerHeight - 1);
        };
        glBegin(GL_LINES);
        for (int i = 0; i < grid.rows; ++i) {
            vertex(innerArea.left, i * grid.rowStep);
            vertex(innerArea.right, i * grid.rowStep);
        }
        for (int j = 0; j < grid.columns; ++j) {
            vertex(innerArea.left + j * grid.columnStep, 0);
            vertex(innerArea.left + j * grid.columnStep, innerArea.bottom);
        }
        glEnd();
    }
    if (veiled) {
        glDisable(GL_TEXTURE_2D);
        // The grid lines left the polygon mode at GL_LINE, in which the quad would be a mere
        // outline.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 0.5f);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(1, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();

    for (qvlColorReadout& readout : colorReadouts) readout.measure(3);
    onThumbnailSelected(getSelected());
    // drawOverlays passes this rectangle to the percentages, which are placed in the whole layout
    // and not in the inset grid.
    record->rect = record->windowRect;
    drawOverlays();
}

void qvlImagesLayout::drawOverlays()
{
    if (overlayCallback) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        if (const std::shared_ptr<LayoutDownloads> me = LayoutDownloads::weak_from_this().lock()) {
            // LayoutDownloads and ShellView are separate bases of the layout, so the pointer has
            // to go through the full type to get from one to the other.
            const std::shared_ptr<ShellView> view = std::static_pointer_cast<qvlImagesLayout>(me);
            // The frame the layers draw in is the whole layout.
            overlayCallback(view, false, 0, 0, truncToInt(layoutArea.width()), truncToInt(layoutArea.height()),
                            !canProceed(), 0, 0, 0, 0, 1.0f, 72.0f, kIdentity);
        }
        for (const auto& notification : notifications) notification->draw();
        glPopAttrib();
    }
    drawCachingProgress();
    const qvlRect rect = getViewport()->rect;
    if (progressA) progressA->drawPercent(rect);
    if (progressB) progressB->drawPercent(rect);
}

bool qvlImagesLayout::animateProgress()
{
    if (progressB) {
        // fetch_add returns the count before the increment, hence the + 1. The integer division
        // moves the value once in ten frames: counts 1 to 9 give 0, count 10 gives 1.
        const int step = (theFrameCounter.fetch_add(1, std::memory_order_relaxed) + 1) / 10;
        for (const auto& progress : {progressA, progressB}) {
            if (!progress) continue;
            progress->setShowPercentSign(false);
            progress->setValue(step);
            progress->setEnabled(true);
        }
        if (step != 0) setNeedsDisplay();
    }
    const SetupStep step = stepImages();
    // A download that does not come must not keep the view drawing: while
    // images only wait, their next look is a timer's frame away.
    const bool waitLonger = step == SetupStep::waiting && windowHandle != 0 &&
                            platform::setWindowTimerOnce(windowHandle, kWaitingFrameTimer, kWaitingFrameDelayMs);
    // Also reached when images only wait but there is no window handle or the timer could not be
    // set; the next look then has to come from an ordinary frame.
    if (step != SetupStep::done && !waitLonger && layerMaster) {
        layerMaster->setNeedsDisplay();
        layerMaster->setNeedsDisplayLater();
    }
    return step != SetupStep::done;
}

// More than a query: each call moves the set-ups on and renders layers, so asking twice does the
// work twice.
bool qvlImagesLayout::isBusy() { return stepImages() != SetupStep::done; }

// Gives each opened image one step and sums up. working outranks waiting: with one image waiting
// for a download and another changing state, the answer is working and frames keep coming.
qvlImagesLayout::SetupStep qvlImagesLayout::stepImages()
{
    bool working = false, waiting = false;
    for (const auto& image : imagesSnapshot()) {
        if (!image || !hasSource(*image)) continue;
        const int before = image->setupState;
        if (image->stepSetup()) {
            // A set-up that stays where it was waits on a download or the
            // page; one still to give its channel colours takes frames.
            if (image->setupState == before && before != 14)
                waiting = true;
            else
                working = true;
        } else if (QVLImage* tiled = tiledImage(*image); tiled && !tiled->pendingTiles.empty()) {
            working = true;
        }
    }
    if (renderLayers()) working = true;
    return working ? SetupStep::working : waiting ? SetupStep::waiting : SetupStep::done;
}

bool qvlImagesLayout::renderLayers()
{
    const std::shared_ptr<qvlLayerMaster> master = layerMaster;
    if (!master) return false;
    const platform::GLFrameTurn turn;
    makeCurrentContextGL();
    bool result = master->processTextureRequests();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    for (const auto& image : imagesSnapshot()) {
        if (!image || !image->imageView || image->setupState != 14) continue;
        // Each ready image's master is served even when result is already true; a short-circuited
        // condition would pass over the later ones.
        if (const auto own = image->layerMaster.lock())
            if (own->processTextureRequests()) result = true;
    }
    // stepImages looked at pendingTiles before this, so tiles rendered here already count as work
    // and get a further frame to appear in.
    finishRender();
    glPopAttrib();
    return result;
}

bool qvlImagesLayout::finishRender()
{
    for (const auto& image : imagesSnapshot()) {
        if (!image || !image->imageView || image->setupState != 14 || image->layerMaster.expired()) continue;
        QVLImage* tiled = tiledImage(*image);
        if (tiled && !tiled->pendingTiles.empty()) tiled->renderPendingTiles();
    }
    return true;
}

// --- information boxes --------------------------------------------------------------

void qvlImagesLayout::showImageInfo(const InfoBox& box)
{
    if (!layerMaster) return;
    const NotificationFactory factory = notificationFactory();
    // The default box gets the layout weakly: the layout holds its boxes in notifications, and a
    // strong pointer back would make a cycle.
    std::shared_ptr<LayoutNotification> notification =
        factory ? factory(layerMaster)
                : std::make_shared<qvlQuickNotification>(layerMaster, std::weak_ptr<qvlImagesLayout>(self()));
    if (!notification) return;
    notifications.push_back(notification);
    notification->show(box);
}

void qvlImagesLayout::removeNotification(const std::shared_ptr<LayoutNotification>& notification)
{
    const auto at = std::find(notifications.begin(), notifications.end(), notification);
    if (at == notifications.end()) return;
    const std::shared_ptr<LayoutNotification> last = *at; // it may be the caller's only reference
    // Erased before close, so that a close which calls back in here finds nothing and returns at
    // once.
    notifications.erase(at);
    last->close();
}

// --- progress objects ------------------------------------------------------------

std::shared_ptr<ImageProgressOverlay> qvlImagesLayout::createProgressObject()
{
    const std::shared_ptr<qvlLayerMaster> master = getUILayerMaster();
    if (!master) return nullptr;
    return std::make_shared<progressObject>(master, nullptr);
}

void qvlImagesLayout::showProgress(bool second)
{
    hideProgress();
    std::shared_ptr<ImageProgressOverlay> made = createProgressObject();
    if (!made) return;
    (second ? progressB : progressA) = made;
    made->setIcon(0, 0, 256, 256);
}

void qvlImagesLayout::showProgressPercent(int percent)
{
    // A new object gets a frame even if its number equals the last one shown. For 40, 40, 41 on a
    // new object, frames are asked for at the first 40 and at 41.
    const bool made = !progressA;
    if (made) {
        std::shared_ptr<ImageProgressOverlay> object = createProgressObject();
        if (!object || !object->setIcon(0, 0, 256, 256)) return;
        progressA = std::move(object);
    }
    progressA->setShowPercentSign(true);
    progressA->setEnabled(true);
    // A frame for each new number only: the work it counts needs the CPU.
    if (made || percent != shownPercent) setNeedsDisplay();
    shownPercent = percent;
    progressA->setValue(percent);
}

void qvlImagesLayout::hideProgressPercent()
{
    const std::shared_ptr<ImageProgressOverlay> progress = std::move(progressA);
    progressA.reset();
    if (progress) progress->release();
    setNeedsDisplay();
}

void qvlImagesLayout::hideProgress()
{
    for (std::shared_ptr<ImageProgressOverlay>* slot : {&progressA, &progressB}) {
        const std::shared_ptr<ImageProgressOverlay> progress = std::move(*slot);
        slot->reset();
        if (progress) progress->release();
    }
}

void qvlImagesLayout::dismissNotifications()
{
    for (const auto& notification : notifications) notification->close();
    notifications.clear();
}

void qvlImagesLayout::showTooltipText(double x, double y, const std::string& text, const std::string& side)
{
    const int size = ui::uiScaleInt(10);
    const std::u16string wide = utf8ToUtf16(text);
    const double w = double(measureTextWidth(getCachedFont(size, false, false), wide.c_str(), true)) + 6;
    double left = x, top = y;
    if (side == "left") {
        left = x - w;
    } else if (side == "right") {
        left = x + w;
    } else if (side == "top") {
        // The box is size + 6 high, so starting size + 16 above y leaves a gap of 10, as much as
        // "bottom" leaves below.
        top = y - (size + 16);
    } else if (side == "bottom") {
        top = y + 10;
    } else if (side.empty()) {
        // With no side given, the box goes below the point in the window's top quarter and above
        // it elsewhere. At size 10 in a window 800 high from 0, y = 100 gives top 119, and y = 500
        // gives top 476 and a lower edge at 492.
        const qvlRect& full = getViewport()->windowRect;
        top = y < full.top + full.height() / 4 ? y + 17 : y - (size + 16);
        if (left > full.right - w) left = full.right - w;
        top = std::max(top, full.top) + 2;
    }
    // One tooltip at a time; this also closes other information boxes, such as the full screen
    // hint.
    dismissNotifications();
    InfoBox box;
    box.rect = {top, left, top + size + 6, left + w};
    box.text = text;
    box.fontSize = size;
    box.textColour = {0.1f, 0.1f, 0.1f, 1};
    box.background = {1, 1, 0.6f, 1};
    box.border = {0.5f, 0.5f, 0.5f, 1};
    box.opacity = 242;
    box.seconds = 3.0f;
    box.cornerSize = 0;
    showImageInfo(box);
}

void qvlImagesLayout::showFullScreenHint()
{
    const double h = layoutArea.height() - gridInsets.top - gridInsets.bottom;
    const double w = layoutArea.width() - gridInsets.left - gridInsets.right;
    InfoBox box;
    // 25 and 300 are half of the box's 50 by 600. In 1200 by 800 without insets it spans 300 to
    // 900 across and 375 to 425 down.
    const double top = gridInsets.top + h / 2 - 25, left = gridInsets.left + w / 2 - 300;
    box.rect = {top, left, top + 50, left + 600};
    box.text = "Press ESC to exit the Full Screen mode";
    box.fontSize = 30;
    box.textColour = {0.2f, 0.2f, 0.2f, 1};
    box.background = {1, 1, 1, 0.4f};
    box.border = {0.2f, 0.2f, 0.2f, 0.6f};
    box.opacity = 200;
    box.seconds = 5.0f;
    box.cornerSize = 16;
    showImageInfo(box);
}

} // namespace orvane
