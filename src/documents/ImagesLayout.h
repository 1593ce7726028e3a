#pragma once

// The images of a proof that are on screen at the same time, laid out in a
// grid in one OpenGL window (qvlImagesLayout). The layout owns its image
// documents and their grid (LayoutPositions.h), the adapter to its desktop
// window (LayoutViewDesktop.h), the layer master that draws and routes the
// user-interface objects over the images, and paints the frames.
//
// The desktop viewer's viewer object derives from the layout; the slots
// marked as hooks do nothing here and are filled in by the viewer (panels,
// thumbnails, controls, the page's spot recalculation). A layout is always
// held by a shared pointer (the viewer is), so it hands out shared and weak
// pointers to itself; its operations that need them raise bad_weak_ptr
// otherwise.
//
// Threads: frames are painted on the viewer thread (window procedure and
// redraw requests), which runs the deferred actions between them as the
// view's UI thread (LayerMaster.h); deliveries change the layout on the main
// thread. The image list and the selection are guarded by
// positionsLock (LayoutPositions.h); layoutLock guards making and releasing
// the desktop view. The queries the images make while they hold their own
// lock (marked "any lock") take neither.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "documents/ColorReadout.h"
#include "documents/ImageViews.h"
#include "documents/LayoutOverlays.h"
#include "documents/LayoutPositions.h"
#include "foundation/CallPlace.h"
#include "foundation/Mutex.h"
#include "shell/ViewportRect.h"

namespace orvane {

struct ColorValue;
class ProofImage;
class ViewerParameters;
class qvlLayerMaster;
struct AlertDialogRequest;
class qvlLayoutViewDesktop;
class DesktopViewLayout;

/// The one-shot timer of the layout's window that brings the next frame
/// while images wait on a download or the page: that frame steps their
/// set-up and draws their "Initializing..." overlay.
inline constexpr unsigned kWaitingFrameTimer = 0x4F57;
inline constexpr unsigned kWaitingFrameDelayMs = 200;

class qvlImagesLayout : public qvlImagesLayoutPositions {
public:
    /// The toolkit's drawing of a view's layer master (renderLayersForView):
    /// (view, offscreen, x, y, width, height, watermark, offsetX, offsetY,
    /// originX, originY, zoom, dpi, matrix).
    using OverlayFunction = void (*)(const std::shared_ptr<ShellView>&, bool, int, int, int, int, bool, float, float,
                                     float, float, float, float, const float*);
    /// (target, selected image, x, y) for events inside the selected image.
    using ClickFunction =
        std::function<void(const std::shared_ptr<void>& target, const std::shared_ptr<qvlImg>& image, int x, int y)>;

    explicit qvlImagesLayout(ViewerInstancePtr instance = nullptr);
    /// With a layer master whose view still exists: the teardown first.
    ~qvlImagesLayout() override;

    // ---- slots (hooks the viewer fills in unless said otherwise) ----
    std::shared_ptr<qvlImg> openImage(int cellIndex, int proofIndex, const std::string& url) override;
    const qvlRect* getGridInfo() override { return &gridInsets; }
    /// The teardown: callbacks, window, images, layer master.
    virtual void disableOverdraw();
    virtual void closeLayoutSelection() {}
    virtual void refreshNotesPanel() {}
    virtual void onLayoutCleared() {}
    virtual std::string getBaseURL() { return baseURL; }
    /// The image's context menu at the pointer (view pixels).
    virtual void buildImageContextMenu(const std::shared_ptr<qvlImg>& /*image*/, int /*x*/, int /*y*/) {}
    virtual void addImageNote(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void refreshDisplayState() {}
    virtual void initOpenGL();
    virtual void releaseOpenGL();
    /// A redraw on the next idle pass (the layer master's). Any lock.
    virtual void setNeedsDisplay();
    /// False while rendering is paused or without a desktop view; else the window's answer.
    virtual bool isUIBusy();
    virtual void setNeedsDisplayLater();
    /// Paints one frame; a request that comes while one is drawn only swaps.
    virtual void renderFrame();
    /// The progress animation, then the images' set-up steps; another frame
    /// is asked for while busy: at once while there is work, after
    /// kWaitingFrameDelayMs while images only wait on a download or the page.
    virtual bool animateProgress();
    /// Steps every image's set-up once; true while any image or the UI has work.
    virtual bool isBusy();
    /// What one step of every image's set-up came to.
    enum class SetupStep { done, waiting, working };
    SetupStep stepImages();
    virtual bool renderLayers();
    virtual bool finishRender();
    virtual void onIdle() {}
    virtual void updateViewport();
    virtual void updateObjectView();
    virtual void resize(int width, int height);
    /// True without a desktop view (whatever context is current draws).
    virtual bool makeCurrentContextGL();
    virtual void swapBuffersGL();
    /// One frame's drawing: background, cells, grid lines, veil, read-outs, overlays.
    virtual void drawLayout();
    virtual void drawOverlays();
    /// The selected image's pre-render progress, then the menu label.
    virtual void drawCachingProgress();
    /// Copies the "thumbnails" group's rectangle when there is one.
    virtual bool onThumbnailsChanged(qvlRect* /*rect*/) { return false; }
    virtual void onThumbnailSelected(const std::shared_ptr<qvlImg>& /*image*/) {}
    /// Mouse events of the window: the layer master's objects first.
    virtual void onMouseEvent(int type, int x, int y, int screenX, int screenY);
    /// The selected image's view's answer; false without one.
    virtual bool onKey(int key);
    /// The selection moves, the side panel opens for the new image.
    void selectImage(const std::shared_ptr<qvlImg>& image) override;
    /// The viewer's channels panel forgets its two remembered channels.
    virtual void resetChannelSelections() {}
    /// The viewer no longer restores its saved view on the next image.
    virtual void clearViewRestoreFlag() {}
    virtual void setPendingCommand(const std::string& /*command*/) {}
    virtual bool canProceed() { return true; }
    virtual void openEmailDialog() {}

    // ---- what the images ask of the layout ----
    /// Queues the action on the layer master; dropped without one. Any lock.
    virtual void addDelayedAction(const std::string& action);
    virtual bool hasLayerMaster();
    /// The cells again within the layout (an image's paper changed).
    virtual void computeCellRects(const ColorValue& paper);
    /// The alert dialog with one button, its height grown by 20 a line
    /// break and 20 more; answers 0. A second one while it is open changes
    /// nothing. Any thread: the dialog is built on the view's UI thread, at
    /// once when called there.
    virtual int showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x,
                                int y, const std::string& okLabel, const std::string& okAction);
    /// The same with the message as its one line, wrapping down to the
    /// buttons, its height grown by 20 a line break; both buttons and an id.
    int showAlertDialogWithActions(const std::string& id, const std::string& message, const std::string& okAction,
                                   const std::string& cancelAction, const std::string& title, int width, int height,
                                   int x, int y, const std::string& okLabel);
    int buildAlertDialog(const AlertDialogRequest& request);
    /// The layer master of the layout's UI layer; none without one.
    virtual std::shared_ptr<qvlLayerMaster> getUILayerMaster() { return layerMaster; }
    /// layerMaster for any thread: a copy taken under a short lock of its
    /// own, which the UI thread updates wherever it sets or drops the master.
    std::shared_ptr<qvlLayerMaster> sharedLayerMaster() const;
    /// The layout's view rectangle.
    virtual qvlRect getViewRect() { return getViewport()->rect; }
    /// A new progress object on the UI layer master; none without one.
    virtual std::shared_ptr<ImageProgressOverlay> createProgressObject();
    /// The open session; null without one. Any lock; the session is the
    /// viewer's record, whose owner the viewer checks (a call from another
    /// thread is reported at `where`).
    virtual ViewerParameters* getViewerParameters(orvane::CallPlace /*where*/ = orvane::CallPlace::current())
    {
        return nullptr;
    }
    /// The session's proof image at that index, or none.
    virtual ProofImage* getProofImage(int proofIndex);
    /// The display id the window records. Any lock.
    virtual int getDisplayId();
    /// The page has answered a spot recalculation; taking the flag clears it.
    virtual bool takeSpotsUpdated() { return false; }
    virtual bool navigationMenuSetting() { return false; }
    virtual bool paperWhiteBackgroundSetting() { return false; }
    virtual bool tilesProgressSetting() { return false; }
    /// The viewer's current side panel ("" for none).
    virtual std::string currentPanelName() { return {}; }
    virtual void setCPUIndicatorVisible(bool /*visible*/) {}
    virtual void togglePanel(const std::string& /*name*/, bool /*open*/) {}
    virtual void updateFileStatus(bool /*first*/, bool /*second*/) {}
    virtual void applyHiddenChannels() {}
    virtual void applyOpaqueChannels() {}
    virtual void applyFxChannels() {}
    virtual void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void refreshChannelsPanel() {}
    /// Asks the page to recalculate (or revert) the image's spot colours; the
    /// page answers through spotsUpdatedCallback.
    virtual void updateSpotsOnPage(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void revertSpotsOnPage(const std::shared_ptr<qvlImg>& /*image*/) {}
    /// The viewer's calibrate-button light for its selected display.
    virtual void updateCalibrateButtonLight() {}
    /// The viewer's panels laid out again after a resize.
    virtual void layoutPanels() {}

    // ---- linked views and dropped thumbnails ----
    /// Copies the image's view to the others when image linking is on.
    virtual void syncLinkedImages(const std::shared_ptr<qvlImg>& image);
    /// The selected image's view state; valid only with linking on and two
    /// images or more.
    LinkedViewState getLinkedViewState();
    /// Opens the URL in the drop target's cell and selects it; empty
    /// without a drop target.
    std::shared_ptr<qvlImg> commitDropTarget(const std::string& url, int proofIndex);
    void clearDropTarget();

    // ---- what an image's drawing binding, drawing and mouse ask of it ----
    /// The layout's images (the selection frame shows from two on). Any lock.
    virtual int imageCount();
    /// Menu settings: the selection frame of the selected image.
    virtual bool imageHighlightSetting() { return false; }
    /// The viewer shows the selected image's 3D (FX) view.
    virtual bool fxViewOn() { return false; }
    /// A viewing environment of that name is installed under the session's
    /// server folder or is the user's own (FxEnvironments.h).
    bool fxEnvironmentExists(const std::string& name);
    /// Drops the viewer's rendered tiles (and the optimised cache) of a proof image.
    virtual void invalidateRenderedTiles(const std::string& /*imageLocation*/) {}
    /// Releases the layout's two progress objects.
    virtual void hideProgress();
    /// Both released, then a new one as the second (or the first) with the
    /// 256 x 256 icon; the second one animates every frame.
    void showProgress(bool second);
    void showDownloadProgress() { showProgress(true); }
    /// The first progress object as the percentage done of work the layout
    /// waits on (made when there is none; the second, downloads', stays).
    /// Viewer thread.
    void showProgressPercent(int percent);
    /// Releases the first progress object only.
    void hideProgressPercent();
    virtual void setShowPanel(int /*panel*/, bool /*show*/) {}
    virtual void setObjectAttribute(const std::string& /*object*/, const std::string& /*attribute*/,
                                    const std::string& /*value*/)
    {
    }
    virtual void removeGroup(const std::string& /*name*/) {}
    virtual void alertImageRequiresSpot() {}
    virtual void alertSelectOriginalImage() {}
    /// The colour read-out is set (any of its three values is not -1). Any lock.
    virtual bool colorReadoutSet() { return colorPatchLab() != std::array<float, 3>{-1, -1, -1}; }
    /// The patch's Lab as last set (-1s: none). Any thread.
    std::array<float, 3> colorPatchLab() const;
    /// Draws the read-out's colour patch over the image being drawn.
    virtual void drawColorPatch(const std::shared_ptr<qvlImg>& /*image*/) { drawColorPatch(); }

    // ---- the pre-rendered tile cache ----
    /// Deletes the "rendered" folder of the image folder `name` under the
    /// session's image cache, then restarts the selected image's pass. The
    /// name must be one path component and the cache root absolute.
    virtual void clearImageOptimizedCache(const std::string& name);
    /// The context menu's "menuGLAutoTile" and "menuGLCaching" on the selected image.
    void toggleGLAutoTile(const std::string& command);
    void toggleGLCaching(const std::string& command);
    /// The viewer's (qvlViewer): the open context menu closed, an entry of
    /// a UI group selected or cleared, the caching entry's label.
    virtual void closeContextMenu() {}
    virtual void setMenuEntrySelected(const std::string& /*group*/, const std::string& /*entry*/, bool /*on*/) {}
    virtual void updateGLCachingMenuLabel(int /*percent*/, int /*level*/) {}
    /// The viewer's: builds a group document in its UI layer (with its
    /// action callback), sets a group's attribute, shows several displays.
    virtual void createGroupFromMarkup(const std::string& /*markup*/) {}
    virtual void setGroupAttribute(const std::string& /*group*/, const std::string& /*attribute*/,
                                   const std::string& /*value*/)
    {
    }
    virtual bool showsSeveralDisplays() { return false; }

    // ---- colour patches ----
    struct ColorPatch {
        float L = -1, a = -1, b = -1;
        float c = -1, m = -1, y = -1, k = 1;
        std::string channel;
    };
    /// Stores the patch as a whole; nothing is redrawn.
    void setColorPatch(const ColorPatch& patch);
    /// Fills the current viewport with the patch's display colour, then the overlays.
    void drawColorPatch();
    /// The display colour (0 to 1) of the patch's ink at 100 % and of its
    /// ink percentages, through the selected image's renderer; black without one.
    std::array<float, 3> makeColorPatch(const std::string& channel);
    std::array<float, 3> makePaperColorPatch(const std::array<float, 4>& cmyk);
    /// After a frame reached the screen (renderFrame calls it after the swap):
    /// the patch that frame drew is the one on screen.
    void notePresentedFrame();
    /// False while the patch set last has not yet reached the screen in a
    /// whole frame; a layout that never presented a frame (drawn into a
    /// framebuffer) has nothing to wait for.
    bool colorPatchPresented() const;

    // ---- the image list ----
    /// Opens the image at url (relative: after the base URL); false for an empty URL.
    bool loadImageURL(const std::shared_ptr<qvlImg>& image, int proofIndex, const std::string& url);
    /// The URL itself with "http://", "https://" or "file://", else base URL + url.
    std::string resolveURL(const std::string& url);
    void setImageShowMode(int cellIndex, const std::string& mode);
    void setImageEffectColor(int cellIndex, const std::string& effect, const std::string& colour);
    bool setSecondSource(int cellIndex, int secondCellIndex);
    void refreshFileStatus(const std::shared_ptr<qvlImg>& image, int value);
    bool isViewReady();
    /// The layer master's viewport record while it and its view live, else the layout's own.
    qvlViewportRect* getViewport();
    /// Cell rectangles of the list's entries within (top, left, bottom, right),
    /// relative to its corner; the images' views take their cells' sizes.
    std::vector<qvlRect> computeCellRects(double top, double left, double bottom, double right);

    // ---- user-interface actions ----
    void removeGroupAction(const std::string& groupId);
    void setCallbackWithOwner(ClickFunction function, const std::shared_ptr<void>& target);

    // ---- window and OpenGL ----
    /// Makes the desktop view once: full screen on the display or floating.
    void createDesktopView(int displayIndex, bool fullScreen);
    /// The layer master of the window with its annotations and UI-objects layers.
    void buildLayoutContainer();
    void setHandle(platform::WindowHandle handle);
    bool showDesktopView();
    void destroyDesktopView();
    void setGraphicContext(platform::WindowHandle dc);
    void setDesktopOffset(double x, double y);
    /// Closes every image and every notification.
    void clearContents();

    // ---- information boxes ----
    /// A quick notification over the layout (a factory's when one is set).
    void showImageInfo(const InfoBox& box);
    /// Closes and drops the first entry that is the notification.
    void removeNotification(const std::shared_ptr<LayoutNotification>& notification);
    void dismissNotifications();
    /// A small box next to (x, y); side "left", "right", "top", "bottom" or "".
    void showTooltipText(double x, double y, const std::string& text, const std::string& side);
    void showFullScreenHint();

    /// The layout as its desktop window, its window procedure and its
    /// images' views see it; one for the layout's life.
    std::shared_ptr<DesktopViewLayout> desktopViewLayout();

    // ---- LayoutDownloads ----
    std::shared_ptr<LayoutImage> drawingImage() override;

    // ---- fields ----
    /// Used whenever the layer master's view is gone. rect is the drawing
    /// rectangle, windowRect the full one, hidden: painters leave the GL
    /// viewport alone.
    qvlViewportRect ownViewport;
    std::shared_ptr<ImageProgressOverlay> progressA, progressB;
    /// The number showProgressPercent last gave the first one.
    int shownPercent = -1;
    std::shared_ptr<qvlLayoutViewDesktop> desktopView;
    myMutex layoutLock;
    std::shared_ptr<qvlLayerMaster> layerMaster;
    /// Publishes layerMaster to sharedLayerMaster; after each change of it.
    void publishLayerMaster();
    std::string baseURL;
    OverlayFunction overlayCallback = nullptr;
    ClickFunction clickCallback;
    std::weak_ptr<void> clickTarget;
    bool fullScreenHintPending = false;
    bool fullScreen = false;
    std::string resourcesFolder;
    std::shared_ptr<qvlImg> currentDrawing;
    std::string defaultCmykProfile = "CGATS21_CRPC6.icc";
    std::int32_t defaultProfileIntent = 3;
    /// Top, left, bottom, right insets of the grid inside the layout.
    qvlRect gridInsets;
    /// The layout inside the insets, rewritten by every frame.
    qvlRect innerArea;
    std::array<float, 2> desktopOffset{0, 0};
    /// While set renderFrame only swaps and clears it.
    bool skipDrawing = false;
    /// The whole layout in window pixels (0, 0, height, width).
    qvlRect layoutArea;
    /// Each measures the frame just drawn.
    std::array<qvlColorReadout, 3> colorReadouts;
    /// The patch: set by actions on the view's UI thread, drawn by the
    /// frame's thread, which need not be the same, so read and written under
    /// patchMutex only.
    mutable std::mutex patchMutex;
    std::array<float, 3> patchLab{-1, -1, -1};
    std::array<float, 4> patchCMYK{-1, -1, -1, 1};
    std::string patchChannelName;
    /// Counts the patches set, the one the last frame drew and the one on
    /// screen; frames may be painted off the main loop's thread.
    std::atomic<std::uint32_t> patchSetCount{0};
    std::atomic<std::uint32_t> patchDrawnCount{0};
    std::atomic<std::uint32_t> patchPresentedCount{0};
    std::atomic<bool> presentsFrames{false};
    std::vector<std::shared_ptr<LayoutNotification>> notifications;
    /// The desktop rectangle the desktop window last gave.
    qvlRect desktopRect;
    /// The viewer's: its selected display and saved floating rectangle.
    int selectedDisplayIndex = 0;
    qvlRect savedFloatingRect;

private:
    std::shared_ptr<DesktopViewLayout> myDesktopViewLayout;
    std::mutex myDesktopViewLayoutMutex;
    mutable std::mutex mySharedMasterMutex;
    std::shared_ptr<qvlLayerMaster> mySharedMaster;

protected:
    std::shared_ptr<qvlImg> makeCellImage() override;
    void updateCellRects() override;
    std::shared_ptr<qvlImagesLayout> self();
    /// The grid of a frame over the entries: cell rectangles within
    /// `inner` (empty entries get none), row and column steps.
    struct Grid {
        std::vector<qvlRect> cells;
        int rows = 0, columns = 0;
        float rowStep = 0, columnStep = 0;
    };
    Grid gridOver(const std::vector<std::shared_ptr<qvlImg>>& entries, const qvlRect& inner) const;
    /// Whether the images pan and zoom together: the viewer's setting (the
    /// viewer answers); a layout of its own moves them alone.
    virtual bool linkingOn() { return false; }
    /// The image shows its 3D view instead of its image view.
    bool showsObjectView(const std::shared_ptr<qvlImg>& image);
    /// The image's view as a linked-view record; not valid without a tiled image.
    static LinkedViewState linkedViewOf(const std::shared_ptr<qvlImg>& image);
    /// The desktop view's window, or none.
    std::shared_ptr<class DesktopLayoutWindow> desktopWindow();
};

/// The process-wide user-interface context the viewer's action handlers and
/// lists read: the layout container's layer master and resources folder.
void setMainLayerMaster(const std::shared_ptr<qvlLayerMaster>& master, const std::string& resourcesFolder);
std::shared_ptr<qvlLayerMaster> mainLayerMaster();
std::string mainResourcesFolder();
/// The desktop offset last given to any layout.
std::array<float, 2> lastDesktopOffset();

} // namespace orvane
