/*
 * Connects the callbacks of the image layers to the desktop view: pixel read-out, clipboard, note
 * events, saving as TIFF, and reading or setting the visible area. The layers hand over untyped
 * pointers, which the installed lambdas cast back before calling the typed functions; those find
 * the GL view behind a document and do nothing, or answer empty, when there is none. Beside these
 * stand file helpers and a single splash window, whose operations share one mutex.
 */
#include "viewer/ImageViewCallbacks.h"

#include <cmath>
#include <mutex>

#include "colour/DisplayList.h"
#include "documents/ImageDocument.h"
#include "documents/ImagesLayout.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerInstance.h"
#include "tiles/DisplayOverlay.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/ViewPoint.h"
#include "viewer/DocumentImageView.h"
#include "viewer/ImageViewGL.h"

namespace orvane {

namespace {

/// 0, 90, 180 or 270.
int quarterTurns(float degrees)
{
    // Rounds to whole degrees and wraps into 0 to 359, so -90 gives 270 and 450 gives 90. Other
    // angles pass through: 45 stays 45, and the callers, which test for 90, 180 and 270, then
    // treat the image as unturned.
    int r = int(std::lround(degrees)) % 360;
    if (r < 0) r += 360;
    return r;
}

// The one splash window; only the operations below make and delete it.
std::mutex theSplashMutex;
std::unique_ptr<qvlDisplayID> theSplash;
// Kept after the splash is hidden, so splashShown still reports the last centre along with false.
float theSplashCentre[2] = {0, 0};

// The layers hold the document's view as the owner of the read-out and
// value slots.
std::shared_ptr<QVLImageViewGL> desktopGLView(const std::shared_ptr<void>& view)
{
    // The void pointer carries no type to check, so it must have been made from a shared_ptr to
    // ImageDocumentView. Only the step down to the desktop class is checked, and another kind of
    // view gives null.
    const std::shared_ptr<ImageDocumentView> document = std::static_pointer_cast<ImageDocumentView>(view);
    const auto* desktop = dynamic_cast<const DesktopDocumentView*>(document.get());
    return desktop ? desktop->view : nullptr;
}

} // namespace

std::shared_ptr<QVLImageViewGL> documentGLView(const qvlImg& image)
{
    const auto* desktop = dynamic_cast<const DesktopDocumentView*>(image.imageView.get());
    return desktop ? desktop->view : nullptr;
}

void imageViewNoteToolCallback(const std::shared_ptr<qvlImg>& image, const std::string& event,
                               const std::string& value)
{
    // The image holds its layout weakly; once the layout is gone the event is dropped. Actions are
    // queued on the layout, not run inside the callback.
    const std::shared_ptr<qvlImagesLayout> layout = image ? image->owner.lock() : nullptr;
    if (!layout) return;
    if (event == "creationComplete") {
        // Here the value tells what kind of note was finished; in the "selected" branch it is the
        // id of the note to open.
        if (value == "tempExclusive") {
            layout->addDelayedAction("toggleMeasureNote()");
        } else {
            layout->addDelayedAction("untoggleOrRetoggleNoteIcons()");
            layout->addDelayedAction("untoggleMeasureTool()");
        }
    } else if (event == "selected" && value != "tempExclusive") {
        // The measuring note is no note of the panel's: selecting a measure
        // opens nothing.
        layout->addDelayedAction("selectNoteWithIDandCenter(" + value + ")");
    }
}

std::string imageViewPixelInfoCallback(const std::shared_ptr<QVLImageViewGL>& view, int x, int y, bool markup)
{
    if (!view) return {};
    const std::shared_ptr<qvlViewerInstance> instance = view->instance.lock();
    const std::shared_ptr<qvlLayerMaster> master =
        instance ? std::dynamic_pointer_cast<qvlLayerMaster>(instance->getLayerMaster(view)) : nullptr;
    // Turns the pointer position into the projected one that the pixel look-up takes. Without an
    // instance or layer master, the point is built with a null master.
    const qvlViewPoint point(float(x), float(y), true, true, master);
    return view->getPixelInfoMarkup(int(point.projX), int(point.projY), markup);
}

std::vector<double> imageViewVisibleAreaCallback(const std::shared_ptr<qvlImg>& image)
{
    const std::shared_ptr<QVLImageViewGL> view = image ? documentGLView(*image) : nullptr;
    const QVLImage* shown = view ? view->getImage() : nullptr;
    // A zero size or scale would end up as a divisor below, so the answer is empty instead.
    if (!shown || shown->fullWidth == 0 || shown->fullHeight == 0 || view->getScale() == 0) return {};
    const ViewRectEx rect = view->getViewRectEx(false);
    const double z = rect.zoom;
    if (z == 0) return {};
    const int r = quarterTurns(shown->rotation);
    const double vw = rect.width / z, vh = rect.height / z;
    double D = shown->fullWidth, E = shown->fullHeight;
    // From here on, D and E are the width and height of the image as it appears on screen, after
    // the turn.
    if (r == 90 || r == 270) std::swap(D, E);
    double x = rect.x, y = rect.y;
    if (r == 90) {
        // The view's origin describes an unturned box of vw x vh; the turned box shares its
        // centre, so its corner lies s further in x and s less in y. For a 4000 x 3000 image
        // turned by 90 at zoom 1, an 800 x 600 view with origin (500, 300) has s = 100, which
        // gives x = 200 and y = 4000 - 600 - 600 = 2800.
        const double s = (vw - vh) / 2;
        x = rect.y - s;
        y = int(E) - vh - (s + rect.x);
    } else if (r == 270) {
        const double s = (vw - vh) / 2;
        x = int(D) - vw - (rect.y - s);
        y = s + rect.x;
    } else if (r == 180) {
        x = int(D) - vw - rect.x;
        y = int(E) - vh - rect.y;
    }
    // Left, bottom, width and height as fractions of the turned image, with the bottom counted
    // upwards from the image's lower edge, then the physical scale and the angle. The example
    // above gives about 0.067, 0.15, 0.267 and 0.15. The first four are what
    // imageViewSetVisibleAreaCallback takes, so the two must change together.
    return {x / D, 1 - (y + vh) / E, vw / D, vh / E, double(view->getPhysicalScale()), double(r)};
}

void imageViewSetVisibleAreaCallback(const std::shared_ptr<qvlImg>& image, double fx, double fy, double fw,
                                     double fh)
{
    const std::shared_ptr<QVLImageViewGL> view = image ? documentGLView(*image) : nullptr;
    const QVLImage* shown = view ? view->getImage() : nullptr;
    if (!shown || shown->fullWidth == 0 || shown->fullHeight == 0) return;
    const int r = quarterTurns(shown->rotation);
    double D = shown->fullWidth, E = shown->fullHeight;
    if (r == 90 || r == 270) std::swap(D, E);
    // Undoes the fractions: m is the left edge, v the top edge counted downwards, o and t the size
    // of the area. The size only helps to place the origin; the zoom is left as it is.
    const double m = D * fx, o = D * fw, t = E * fh, s = (o - t) / 2, v = (1 - fy) * E - t;
    double ox = m, oy = v;
    if (r == 90) {
        // The inverse of the 90 degree case in imageViewVisibleAreaCallback: m = 200, v = 2800, t
        // = 600 and s = 100 lead back to the origin (500, 300).
        ox = int(E) - t - v - s;
        oy = s + m;
    } else if (r == 270) {
        const double p = int(D) - o - m;
        ox = v - s;
        oy = p + s;
    } else if (r == 180) {
        ox = int(D) - o - m;
        oy = int(E) - t - v;
    }
    view->setOrigin(ox, oy);
    if (const std::shared_ptr<qvlImagesLayout> layout = image->owner.lock()) layout->setNeedsDisplay();
}

std::string saveViewAsTiff(const std::shared_ptr<qvlImg>& image, const std::string& name, int width, int height)
{
    const std::shared_ptr<QVLImageViewGL> view = image ? documentGLView(*image) : nullptr;
    if (!view || image->cacheFolder.empty() || width <= 0 || height <= 0) return {};
    // The name comes from markup: one file name, never a path.
    const std::string file = safeFileNameComponent(myPath(name).fileName());
    if (file.empty()) return {};
    const std::string path = image->cacheFolder + "/" + file;
    // The image alone: the layers over it (the navigator among them) stay out.
    return view->renderIntoFile(path, width, height, nullptr, false) ? path : std::string();
}

std::string findImageFile(const std::shared_ptr<qvlImg>& image, const std::string& name)
{
    if (!image) return {};
    const std::string path = image->cacheFolder + "/" + name;
    // With an extension, the file itself must exist. Without one, "scan" is found if "scan.tif" is
    // there, yet the path returned ends in "scan".
    if (!myPath(path).extension().empty()) return myPath(path).isFile() ? path : std::string();
    // A tile set's name: the answer is the name itself once its TIFF is there.
    return myPath(path + ".tif").isFile() ? path : std::string();
}

void copyTextToClipboard(const std::shared_ptr<QVLImageViewGL>& view, const std::string& text)
{
    if (!view) return;
    // A view drawing in an external context uses the window it draws into; otherwise it uses its
    // own.
    const platform::WindowHandle window = view->externalContext ? view->drawWindow : view->getWindowHandle();
    (void)platform::setClipboardText(window, text);
}

bool copyFileBytes(const std::string& source, const std::string& destination, bool overwrite)
{
    // A destination that already exists counts as success and keeps its content, so true does not
    // mean that bytes were copied.
    if (!overwrite && fileAccessUtf8(destination.c_str(), 0) != -1) return true;
    // copyFile takes the destination first, the reverse of this function's order.
    return copyFile(destination.c_str(), source.c_str());
}

void emptyViewCallback() {}

void splashShow(const std::string& path, int displayId)
{
    std::lock_guard lock(theSplashMutex);
    // The old splash is hidden and destroyed before the new one is made, all under one lock, so
    // the other splash operations never meet a half-replaced window.
    if (theSplash) {
        theSplash->setVisible(false);
        theSplash.reset();
    }
    const DisplayRect rect = getDisplayRectFromIndexTopDown(getDisplayIndexFromID(displayId));
    theSplash = std::make_unique<qvlDisplayID>(1);
    // The middle of the chosen display in desktop coordinates: a display from 1920 to 3840 gives
    // 2880.
    theSplashCentre[0] = float((rect.left + rect.right) / 2);
    theSplashCentre[1] = float((rect.top + rect.bottom) / 2);
    (void)theSplash->showImage(path, theSplashCentre[0], theSplashCentre[1]);
    theSplash->setVisible(true);
    (void)theSplash->redraw();
}

void splashSetAlpha(int alpha)
{
    std::lock_guard lock(theSplashMutex);
    if (theSplash) theSplash->setAlpha(alpha);
}

void splashHide()
{
    std::lock_guard lock(theSplashMutex);
    if (!theSplash) return;
    theSplash->setVisible(false);
    theSplash.reset();
}

bool splashShown(float* centreX, float* centreY)
{
    std::lock_guard lock(theSplashMutex);
    // Either pointer may be null when the caller wants only the answer.
    if (centreX) *centreX = theSplashCentre[0];
    if (centreY) *centreY = theSplashCentre[1];
    return bool(theSplash);
}

std::string tempFolderPath(const std::string& text, bool isFile) { return getTempFolder(text, isFile); }

void installImageViewCallbacks()
{
    // Starts from the callbacks already installed, so members not assigned below keep their
    // values.
    ImageViewCallbacks callbacks = imageViewCallbacks();
    callbacks.pixelInfo = [](const std::shared_ptr<void>& view, int x, int y, bool wrap) {
        const std::shared_ptr<QVLImageViewGL> gl = desktopGLView(view);
        return gl ? imageViewPixelInfoCallback(gl, x, y, wrap) : std::string();
    };
    callbacks.copyToClipboard = [](const std::shared_ptr<void>& view, const std::string& text) {
        if (const std::shared_ptr<QVLImageViewGL> gl = desktopGLView(view)) copyTextToClipboard(gl, text);
    };
    callbacks.noteTool = [](const std::shared_ptr<void>& image, const std::string& markupId, const std::string& type) {
        // The layers pass the id before the type, while the function takes the event first, so the
        // two are swapped here.
        imageViewNoteToolCallback(std::static_pointer_cast<qvlImg>(image), type, markupId);
    };
    // The layers' path is used as a file name only, since saveViewAsTiff writes into the image's
    // cache folder; the last two numbers are ignored.
    callbacks.saveAsTiff = [](const std::shared_ptr<void>& image, const std::string& path, int width, int height, int,
                              int) { return saveViewAsTiff(std::static_pointer_cast<qvlImg>(image), path, width, height); };
    callbacks.visibleArea = [](const std::shared_ptr<void>& image) {
        return imageViewVisibleAreaCallback(std::static_pointer_cast<qvlImg>(image));
    };
    callbacks.showArea = [](const std::shared_ptr<void>& image, double x, double y, double width, double height) {
        imageViewSetVisibleAreaCallback(std::static_pointer_cast<qvlImg>(image), x, y, width, height);
    };
    setImageViewCallbacks(std::move(callbacks));
}

} // namespace orvane
