#pragma once

// The OpenGL view of one proof image. It owns the tiled image it shows
// (QVLImage, with its renderer; the provider stays the image document's),
// the view geometry (origin, zoom, rotation, centring offsets), a GL context
// of its own or the viewer's (external), and the callbacks through which
// mouse events and overlays reach its owner. A frame hands the geometry to
// the image's tile drawing, lets the overlay callback draw the annotations,
// outlines the image and steps the pre-render pass.
//
// The desktop views (DesktopView.h), the measurement patch window and the
// floating widgets' windows derive from it. Views are made with make_shared
// and refer to themselves weakly.
//
// Threads: one view is used by the thread that draws it (the viewer thread;
// the patch window's threads take its paint lock). The view takes no lock of
// its own; its GL work outside a frame holds the process's frame turn
// (currentContextFor), and a frame holds it for the whole frame.
// Every message goes to the debugger output (debugPrint).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "shell/ViewerPorts.h"
#include "spectral/ColorValue.h"

namespace orvane {

class qvlViewerInstance;
class qvlLayerMaster;
class qvlOSWindow;
class QVLImage;
class QVLImageProvider;
class TileRenderer;
class Bitmap;
class tilesCaching;
struct tilesCachingSettings;

/// The root of the viewer's shared objects: a view the shell and the layer
/// masters know (ShellView) that can hand out shared pointers to itself.
class qvlViewerObject : public ShellView, public std::enable_shared_from_this<qvlViewerObject> {
public:
    ~qvlViewerObject() override = default;
};

/// The visible part of the image as getViewRectEx reports it.
struct ViewRectEx {
    double x = 0, y = 0, width = 0, height = 0;                 ///< origin (image pixels) and view size
    double adjustedX = 0, adjustedY = 0, adjustedWidth = 0, adjustedHeight = 0; ///< without the margins
    float zoom = 0;
    double marginX = 0, marginY = 0;                            ///< pixels beside and above the image
};

class QVLImageViewGL : public qvlViewerObject {
public:
    /// (view, off-screen, overlay rectangle x, y, width, height, overlay
    /// flag, offset x, offset y, origin x, visible top, zoom, overlay
    /// resolution, view matrix): the layer master's renderLayersForView fits.
    using OverlayCallback =
        std::function<void(const std::shared_ptr<ShellView>& view, bool offscreen, int x, int y, int width, int height,
                           bool flag, float offsetX, float offsetY, float originX, float top, float zoom, float dpi,
                           const float* matrix)>;
    /// (context, type, x, y, screen x, screen y, -1).
    using EventCallback = std::function<void(void* context, int type, int x, int y, int screenX, int screenY, int)>;
    /// (its integer, its shared context, type, x, y, screen x, screen y, -1).
    using SharedEventCallback = std::function<void(int value, const std::shared_ptr<void>& context, int type, int x,
                                                   int y, int screenX, int screenY, int)>;
    /// (owner, type, x, y, screen x, screen y).
    using MouseCallback = std::function<void(const std::shared_ptr<void>& owner, int type, int x, int y, int screenX,
                                             int screenY)>;
    /// (user value, x, y) of the window's new position.
    using MoveCallback = std::function<void(std::intptr_t user, int x, int y)>;
    /// (owner, the provider's failed tiles).
    using FailedTilesCallback =
        std::function<void(const std::shared_ptr<void>& owner, const std::vector<std::string>& tiles)>;
    /// (source, the tiles the last frame found missing): fetches them.
    using TileFetchFunction =
        std::function<void(const std::shared_ptr<void>& source, const std::vector<std::string>& tiles)>;

    explicit QVLImageViewGL(std::shared_ptr<qvlViewerInstance> owner);
    /// Clears the callbacks, deletes the image, the context and the pass.
    ~QVLImageViewGL() override;
    QVLImageViewGL(const QVLImageViewGL&) = delete;
    QVLImageViewGL& operator=(const QVLImageViewGL&) = delete;

    // ---- context --------------------------------------------------------------
    /// True when the view's context is current afterwards.
    virtual bool makeCurrent();
    /// Swaps the buffers of the paint drawable and leaves no context current.
    virtual void releaseCurrent();
    /// The view's context current for GL work outside a frame: it holds the
    /// frame turn from before the context is made current until it goes,
    /// and then puts back what was current before (platform::GLCurrentScope).
    /// False, with makeCurrentFor's line, when the context does not come.
    class CurrentContext {
    public:
        CurrentContext(QVLImageViewGL& view, const char* operation) : myMade(view.makeCurrentFor(operation)) {}
        CurrentContext(const CurrentContext&) = delete;
        CurrentContext& operator=(const CurrentContext&) = delete;
        explicit operator bool() const& { return myMade; }
        // A temporary would give the turn back before the GL work it was for.
        explicit operator bool() const&& = delete;

    private:
        platform::GLCurrentScope myScope;
        bool myMade;
    };
    CurrentContext currentContextFor(const char* operation) { return CurrentContext(*this, operation); }
    /// The own context: made on the context window (created with
    /// GLFormat::basic), cleared to white, with the 2-D projection.
    virtual bool createContext();
    virtual void deleteContext();
    virtual platform::GLContextHandle getGLContext() { return glContext; }
    /// The context whose objects the own one shares; all our contexts share
    /// one group, so it is only kept.
    virtual void setGLContext(platform::GLContextHandle context) { shareContext = context; }
    /// The drawable of the paint in progress.
    virtual void setDC(platform::WindowHandle dc) { deviceContext = dc; }

    // ---- frames ---------------------------------------------------------------
    /// draw at the draw window's client size.
    virtual bool drawFrame();
    /// Draws one frame into the viewport at (x, y); false while a further
    /// frame would draw more (tiles queued to be coloured), true once every
    /// tile was there or the ones left queued failed to colour twice running.
    virtual bool draw(int x, int y);
    /// Paints a frame now if it can (own context, updates on, an image).
    virtual void updateGL();
    virtual void invalidate() { updateGL(); }
    /// Repaint requests; a plain view has no window to ask.
    virtual void requestRedraw();
    virtual void invalidateWindow();
    /// Re-fits in fit mode and has the UI layer update its objects.
    virtual void onResize();
    virtual void setViewSize(double width, double height);
    virtual void setOrigin(double x, double y);
    virtual void showWindow(bool show);

    // ---- image ------------------------------------------------------------------
    QVLImage* getImage() const { return image.get(); }
    TileRenderer* getRenderer() const;
    QVLImageProvider* getProvider() const;
    /// Drops image, third-choice event callback, context and pass.
    virtual void releaseImage();
    /// Lets the image go where its textures can be freed: with a context of
    /// the view current (taken for it and let go again when the thread had
    /// none), else on the drawing thread's next frame.
    void dropImage();
    virtual qvlOSWindow* getOSWindow() { return nullptr; }
    virtual platform::WindowHandle getWindowHandle() { return contextWindow; }
    /// The display (list index) that holds the view's window.
    virtual int getMonitorIndex() = 0;
    virtual void recreateColorSpace() {}
    virtual void setNoImageBackground(bool) {}
    /// Hands the two range values (the third and fourth arguments) to the renderer.
    virtual void setRendererRange(int, int, int width, int height);
    /// Display DPI over the image's DPI.
    virtual void updateDPI();

    // ---- geometry ---------------------------------------------------------------
    /// Offsets, origin x, visible top (image pixels) and zoom.
    std::array<double, 5> getViewGeometry() const;
    float getScale() const { return zoom; }
    float getPhysicalScale() const { return zoom / dpiRatio; }
    /// Origin then view size.
    std::array<double, 4> getOriginAndSize() const { return {originX, originY, viewWidth, viewHeight}; }
    /// Negative: fit; 0: physical size; else that zoom. False without an image.
    bool setZoom(float z);
    /// 1: zoom 1; 0: physical size; negative: fit; else a factor.
    bool zoomBy(float factor);
    bool setPhysicalZoom(float factor);
    /// The image point shown at the view's centre.
    void setCenter(double x, double y);
    void setRotation(float degrees);
    /// A drag of (dx, dy) window pixels.
    void panBy(double dx, double dy);
    void clampOrigin();
    ViewRectEx getViewRectEx(bool fit) const;

    // ---- mouse and keys ----------------------------------------------------------
    virtual void setEventCallback(EventCallback function, void* context);
    virtual void setEventCallbackA(SharedEventCallback function, int value, std::shared_ptr<void> context);
    virtual void setEventCallbackB(SharedEventCallback function, int value, std::shared_ptr<void> context);
    /// The owner's function for every mouse event (callback B).
    void setMouseCallback(std::shared_ptr<void> owner, MouseCallback function);
    /// Types 0 left down, 1 left up or leave, 2 move, 4 right down; true
    /// when the UI layer took it.
    virtual bool handleMouse(int type, int x, int y, int screenX, int screenY);
    /// handleMouse's offer to the UI layer: true when it took the event.
    virtual bool offerMouseToLayers(int type, int x, int y);
    virtual void setFlag(bool on) { forwardRightClick = on; }
    virtual bool getFlag() const { return forwardRightClick; }
    /// A typed key; the view itself handles none.
    virtual bool onKey(int) { return false; }

    // ---- tile sources and the pre-render pass -------------------------------------
    /// Where the tiles a frame finds missing are fetched.
    void setTileSource(std::shared_ptr<void> source, TileFetchFunction fetch);
    void createTilesCaching(const tilesCachingSettings& settings);
    void releaseTilesCaching();
    void stepTilesCaching(int level);
    void drawTilesCachingProgress();
    const std::shared_ptr<tilesCaching>& getTilesCaching() const { return caching; }

    // ---- colour set-up ----------------------------------------------------------
    /// "neutral", "paperwhite", "white", "transparent", "#rrggbb",
    /// "rgb(r%,g%,b%)", "rgba(r%,g%,b%,a)"; other texts shorter than 7
    /// characters give white, longer ones are refused.
    bool setBackground(const std::string& text);
    virtual void setVisible(bool on);
    /// Makes the image for the provider (not owned); `useGPU` reaches the
    /// image's renderer choice (false: the hybrid renderer colours on the CPU).
    bool setupWithImageProvider(QVLImageProvider* provider, bool useGPU);
    void refreshChannelNames();
    /// The image's source profile (with the paper-white variant applied by
    /// the caller), an optional simulation profile (empty: none) and the intent.
    virtual bool setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation,
                                                int intent);
    void setPaperColor(const ColorValue& paper, bool apply);
    void setProofingCondition(const ColorValue& paper, bool apply) { setPaperColor(paper, apply); }
    /// The profile to use for the paper: a copy with the paper's white, or
    /// the profile itself when there is no paper or the copy fails.
    std::string makePaperWhiteDisplayProfile(const std::string& profile);
    void setViewChannels(const std::vector<int>& channels);
    /// Table 0: the primary (CMYK-to-CMYK) curves; 1: the extra channels'
    /// (spot-to-spot). The renderer copies the bitmap.
    bool setTransferCurves(const Bitmap& curves, int table);
    /// Applies the tables set while the context was another thread's.
    void takePendingTransferCurves();
    void setGamutCheckEnabled(bool on);
    void setTotalInkCoverageCheckEnabled(bool on, float limit);
    void setSimulatedWhitePoint(const std::vector<float>& from, const std::vector<float>& to, float value);
    /// Red, green and blue gains of the other-white-point simulation (1, 1, 1: none).
    void setSimulationGains(float red, float green, float blue);
    /// One map per channel: "CSSColor" "#RRGGBB", "R", "G", "B" (0 to 1).
    std::vector<std::map<std::string, std::string>> getChannelColors();

    // ---- pixel information and rendering into a file -------------------------
    /// The channel values at image pixel (x, y), as pixel-description markup or as name=value lines.
    std::string getPixelInfoMarkup(int x, int y, bool markup);
    /// Renders the whole image, with the overlays unless told otherwise,
    /// into a TIFF or JPEG file.
    bool renderIntoFile(const std::string& path, int width, int height, int* percentDone, bool withOverlays = true);

    // ---- state ------------------------------------------------------------------
    std::shared_ptr<qvlViewerInstance> owner;
    bool externalContext = false;
    platform::WindowHandle drawWindow = 0;
    platform::WindowHandle contextWindow = 0;
    platform::WindowHandle deviceContext = 0;
    platform::GLContextHandle glContext = 0;
    platform::GLContextHandle shareContext = 0;
    std::unique_ptr<QVLImage> image;

    double originX = 0, originY = 0;
    double viewWidth = 0, viewHeight = 0;
    float zoom = 0;
    float requestedZoom = 0;
    bool fitMode = false;
    float dpiRatio = 1.0f;
    float rotation = 0;
    int imageOffset[2] = {0, 0};
    float minimumMargin[2] = {0, 0};
    float zoomAnchor[2] = {0, 0};
    std::array<float, 16> viewMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool visible = true;
    bool updatesEnabled = true;
    bool overlayFlag = false;
    double overlayRect[4] = {0, 0, 0, 0};
    bool forwardRightClick = false;
    bool paintPending = false;
    /// The tiles the last frame left queued.
    std::vector<std::string> lastPendingTiles;
    /// Transfer tables set while another thread had the context: the next
    /// frame takes them (set on a thread that does not hold the context).
    std::mutex pendingTransferLock;
    std::unique_ptr<Bitmap> pendingTransfer[2];

    std::string background;
    float clearColour[4] = {0, 0, 0, 0};
    bool paperWhiteDefault = true;
    std::string resourceFolder = "Resources";
    std::string rendererOptions;
    int rendererKind = 3;
    std::string frameColourText;
    std::vector<std::string> channelNames;
    ColorValue paperColor;
    std::string displayProfilePath;
    std::string simulationProfile;
    int intent = 3;
    /// The profile the caller last gave, which each paper's copy starts from.
    std::string sourceProfilePath;

    OverlayCallback overlayCallback;
    MoveCallback moveCallback;
    std::intptr_t moveUserValue = 0;
    FailedTilesCallback failedTilesCallback;
    std::shared_ptr<void> failedTilesOwner;

protected:
    /// The margins a frame leaves around the image at the current zoom.
    void frameMargins(int& horizontal, int& vertical) const;
    /// The frame's matrix for the image rotation, about the image point at the view centre.
    void rebuildViewMatrix();
    /// The client size of the draw window (0 without one).
    bool drawWindowClientSize(double& width, double& height) const;
    /// "*****Cannot Set Current contex: <name>\n" when the context does not come.
    /// Inside a frame, which holds the frame turn itself.
    bool makeCurrentFor(const char* operation);


    EventCallback eventCallback;
    void* eventContext = nullptr;
    SharedEventCallback eventCallbackA;
    int eventValueA = 0;
    std::shared_ptr<void> eventContextA;
    SharedEventCallback eventCallbackB;
    int eventValueB = 0;
    std::shared_ptr<void> eventContextB;
    std::shared_ptr<void> tileSource;
    TileFetchFunction tileFetch;
    std::shared_ptr<tilesCaching> caching;
    bool applyingPaper = false;

private:
    void drawOutline(int horizontal, int vertical);
    void drawOverlayForFileTile(TileRenderer& renderer);
};

/// Each channel of the image alone at 100 % through the renderer, as
/// "CSSColor", "R", "G" and "B"; the renderer's channel state is given back.
/// Empty when the provider and the renderer know no channel count.
std::vector<std::map<std::string, std::string>> probeChannelColors(TileRenderer& renderer, QVLImageProvider* provider);

} // namespace orvane
