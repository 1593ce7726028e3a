#pragma once

// One image of an open proof as the desktop viewer shows it (qvlImg). The
// images layout makes one per grid cell and proof image. The document
// fetches the image's description, spot definitions, profiles and tiles
// into its cache folder through the downloader it derives from (the files
// come back through the layout), checks and swaps its source profile,
// orders its channels against the profile's colorants and steps through its
// set-up once per frame until its image view shows it.
//
// Ownership: always held by a shared pointer (makeSharedImg). The layout
// owns its images; the document owns its views, overlays and provider, and
// sees its owner and layer master through weak pointers.
//
// Threads: the viewer thread runs the set-up (stepSetup) and the drawing;
// the panel actions (restartSetup, setProfileURLs, setRenderingIntent, the
// spot requests) run on the view's UI thread, the download deliveries on the
// main thread. One
// document lock serialises them: taken for one set-up step, one state
// operation or one delivery, after the layout's positionsLock where both
// are held, and never held over a download request, a page call or a call
// into the owner: those are queued while it is held and made as it is
// released. rgbTransform is used and replaced under it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <lcms2.h>

#include "documents/ImageViews.h"
#include "documents/ImagesLayout.h"
#include "documents/LayoutDownloads.h"
#include "platform/GLContext.h"
#include "platform/NativeWindow.h"
#include "shell/ViewportRect.h"
#include "spectral/ColorValue.h"
#include "tiles/ImageProvider.h"

namespace orvane {

class ProofImage;
class TileRenderer;
class TilesCachingOwner;
class qvlLayerMaster;

class qvlImg : public LayoutImage {
public:
    explicit qvlImg(const std::shared_ptr<qvlImagesLayout>& owner);
    ~qvlImg() override;

    // ---- downloader slots ----
    ViewerInstancePtr getLayoutMember() override;
    std::shared_ptr<LayoutDownloads> getLayout() override;
    ShellLayerMasterRef getLayerMaster() override;
    /// The URL is the server's tile folder + "/TIF" + the tile's place,
    /// whatever tile folder the image stores in.
    void requestTile(std::string localTilePath) override;
    void requestFile(std::string url) override;
    void requestProfile(std::string url) override;
    bool tileDownloaded(std::string url, std::string tempPath, bool store, std::string* outPath) override;
    bool profileDownloaded(std::string url, std::string tempPath, bool store) override;
    bool fileDownloaded(std::string url, std::string tempPath, std::string localPath, bool store) override;
    void fileDownloadFailed(std::string url) override;
    void onDownloadComplete(qvlBrowserDownloadObject* request, std::string url, std::string tempPath) override;
    std::string getTileFolder() override;
    bool completePending(std::string path) override;

    // ---- LayoutImage ----
    std::shared_ptr<LayoutDownloads> owningLayout() override;
    void imagePropertiesDownloaded(std::string localPath) override;
    void spotDefinitionsDownloaded(std::string localPath) override;

    // ---- the document ----
    /// Gives the document its source (the layout's loadImageURL) and
    /// restarts its set-up. False for an empty URL, one with a ".." step, or
    /// an http URL whose cache folder would lie outside the temporary folder.
    bool setSource(const std::string& url, const std::string& resourcesFolder, const std::string& defaultProfileName,
                   int rendererIntent, bool clone);
    /// Releases what ties the image to views and layers; again does nothing more.
    virtual void detach();
    void setProofImageId(std::int32_t id);
    TileRenderer* getTileRenderer();
    std::shared_ptr<ObjectDocumentView> getObjectView();
    bool isSetupBusy();
    /// The layer master's viewport record while the master and its view
    /// live, else the image's own; the caller may write into it.
    qvlViewportRect* getViewportRect();
    qvlRect getCurrentStatusRect();

    // ---- image files ----
    void checkImageFiles();
    void backupImageProperties();
    void useCMYKTiles(const std::string& propertiesPath, bool reload);
    void useRGBTiles(const std::string& propertiesPath, bool reload);
    void readProofImageProfiles();
    /// The proof image's profile choices and colour settings into the
    /// document (its colour set-up marked for renewal).
    void applyProofImageSettings() { readProofImageProfiles(); }
    /// The first view's display settings back into the document.
    void restoreDisplaySettings() { saveViewValues(); }
    /// The source profile's inks (CMYK or 5 to 8 colours) at full strength
    /// on the display, into channelColorsRGB.
    void channelsColorsRGB(const std::string& profilePath, int channelCount);
    /// Each colour is C, M, Y, K in percent; three display values 0..255
    /// per colour go to rgbOut (untouched for 0, 0, 0, 0).
    void convertColorsCMYK2RGB(const std::vector<std::array<float, 4>>& colours, float* rgbOut);

    // ---- profiles ----
    /// True when every profile is local and the source profile is checked.
    bool loadProfiles();
    std::string getCustomProfileURL();
    std::string getOutputIntentProfileURL();
    void readProfileChannels(const std::string& profilePath);
    void computeChannelOrder();
    void applyChannelOrder();
    void setProfileURLs(const std::string& sourceURL, const std::string* secondURL, bool restart);
    void setRenderingIntent(int intent, bool apply);
    void checkColorSpaces(bool* outA, bool* outB, bool value);
    bool isThreeSampleImage();
    void createRGBToSourceTransform();
    void convertRGBTile(const std::string& path);

    // ---- set-up ----
    /// One state a frame; true while busy.
    virtual bool stepSetup();
    bool setupProviderAndImage(const std::shared_ptr<qvlImagesLayout>& owner);
    void restartSetup();
    void saveViewValues();
    void setStatusText(const std::string& text);
    void releaseInitOverlay();
    bool hasImageProperties();
    void releaseViews();
    void releaseObjectView();
    void saveObjectViewState();
    void restoreObjectViewState();
    void flushTileCaches();
    bool createImageView();
    bool createObjectView();
    bool setupViews();
    bool setupChannels();
    void applyLinkedViewState();
    void refreshChannelColors();
    /// The swatches of spots, and of channels the source profile has no ink
    /// for, from the renderer's channel colours.
    void takeRenderedInkColours();
    void resetProgressObject();
    void releaseProgressObject();
    void updateCPUIndicator();
    /// The channels panel's spot requests, made before its restartSetup.
    void setSpotUpdatePending(bool pending);
    void setSpotRevertPending(bool pending);

    // ---- drawing binding, channels, effects, substrate, print process ----
    /// Binds the image into its view's layer master (made on first use)
    /// and fills the master's callback slots.
    virtual void enableOverdraw();
    /// Clears every slot enableOverdraw filled but the download slot.
    virtual void disableOverdraw();
    virtual void setNavigationVisible(bool show);
    /// Out-of-range indices change nothing.
    void setChannelVisible(int index, bool visible);
    bool isChannelVisible(int index);
    /// The channel names a colorant that no image channel carries.
    bool isChannelUnused(int index);
    /// Exactly "Red", "Green", "Blue" in that order.
    bool isRGBChannelSet();
    void pushChannelValues();
    /// Refused (with the viewer's alert) in the FX view for an image
    /// without spot channels and for a clone.
    void setFXState(bool on);
    /// Shown as under the proof's other white point; applied at once
    /// through the installed applier (the viewer's).
    void setSimulateOtherWhitePoint(bool flag);
    bool getSimulateOtherWhitePoint() const { return simulateOtherWhitePoint; }
    virtual void setSubstrateFromLibrary(const std::string& name, const std::string& url, bool apply);
    /// A new print process drops the image's optimised tile cache.
    void onPrintProcessChanged(const std::string& name);
    /// One tone curve of a print process: selectors -1 none, 0 every
    /// channel, else a channel counted from 1; 256 values of 0..255.
    struct TransferCurve {
        int primary = -1;
        int extra = -1;
        std::array<float, 256> curve{};
    };
    void setTransferCurves(const std::vector<TransferCurve>& entries);
    /// Exchanges two channels of the channel order.
    void swapChannels(unsigned p, unsigned q);
    void deselectAnnotations();
    /// The other image of a compare; its tiles reach the renderer through
    /// compareTexture. False while the image has no renderer to give it to.
    bool setSecondSource(const std::shared_ptr<qvlImg>& second);
    /// The second image's output texture of a tile; 0 once it has gone.
    std::uint32_t compareTexture(const std::string& tile);
    void setPaperColor(const ColorValue& colour, bool apply);
    void releaseOwnerProgress();

    // ---- drawing in the layout and the mouse ----
    void setImageRect(double top, double left, double bottom, double right);
    /// Draws the cell whose top-left corner is (x, y) of the window.
    virtual void drawInLayout(int x, int y, bool withColorPatch);
    virtual void drawInitialising(double top, double left, double bottom, double right);
    /// Types 0 press, 1 release, 2 move, 4 right press; true when handled.
    bool handleMouse(int type, int x, int y, int screenX, int screenY);
    /// The image leaves its cell for another.
    void deactivate();
    void setupSpotChannels();
    /// Spot channel `index`'s name and the definitions file its renderer
    /// reads; false for a channel that is not a spot or an image without
    /// definitions.
    bool spotChannelDefinitions(int index, std::string& name, std::string& definitions);
    /// The renderer's spot definitions changed on disk: it reads them again,
    /// the spots are set up on the next frame and their colours read back
    /// (with rebuildPanel the channels panel is made from them).
    void spotDefinitionsChanged(bool rebuildPanel);
    /// The channel colours are read back on the next frame.
    void channelColoursChanged(bool rebuildPanel);
    /// The channel's colour as last read back from the view; false while a
    /// read-back is due (an index out of range gives an empty colour).
    bool readBackChannelColour(int index, ChannelColor& colour);
    /// A channel's display colour into the document's colour lists;
    /// out-of-range indices change nothing.
    void setChannelDisplayColour(int index, float red, float green, float blue, float alpha);
    /// A channel's new name and display colour (0 to 1) into the document's
    /// lists, its colour list grown to hold it; an index past the channel
    /// names changes nothing.
    void renameChannel(int index, const std::string& name, double red, double green, double blue);

    /// The "Initializing..." overlay on the owner's UI layer, in place of
    /// the previous one; none without a layout or its UI layer master.
    virtual void showInitializingOverlay();
    /// A progress object of the image (the spot-colour update's), drawn
    /// over it; none without a layout or its UI layer master.
    void showProgress();
    void hideProgress();
    /// Only while the image has its progress object; with redraw and a
    /// value not 0 the owner redraws.
    void setProgressValue(int value, bool showPercentSign, bool redraw);

    // ---- the pre-rendered tile cache ----
    /// Switches the cache on for a large image of more than three samples.
    virtual void checkEnableGLTilesCaching();
    /// Makes and starts the view's pre-render pass while glAutoTile is set
    /// (a running pass is left alone).
    virtual void checkRestartGLTilesCaching();
    void restartGLTilesCaching(bool on);
    /// The renderer's cache flag; its folder localFolder/rendered either way.
    void enableRenderedTileCache(bool enable);
    bool isGLCachingEnabled();
    bool isAutoTileEnabled() const { return glAutoTile; }
    /// What the pass sees of this document; lives as long as it.
    std::shared_ptr<TilesCachingOwner> cachingOwner();

    // ---- fields (declaration order of the document) ----
    std::shared_ptr<ImageDocumentView> imageView;
    std::shared_ptr<ObjectDocumentView> objectView;
    std::weak_ptr<qvlLayerMaster> layerMaster;
    qvlViewportRect viewport;
    using LinkedView = LinkedViewState;
    LinkedView linkedView;
    std::int32_t proofIndex = 0;
    std::int32_t cellIndex = -1;
    std::int32_t row = 0, column = 0;
    std::int32_t proofImageId = -1;
    std::unique_ptr<QVLImageProvider> provider;
    std::string resourcesFolder;
    bool spotUpdatePending = false, spotRevertPending = false;
    qvlRect imageRect;
    platform::WindowHandle windowHandle = 0;
    std::string defaultProfileName;
    std::int32_t rendererIntent = 3;
    std::int32_t renderingIntent = 3;
    std::string sourceProfileURL, secondProfileURL;
    bool sourceProfileMissing = false;
    ColorValue paperColor;
    std::string idText;
    bool dragging = false;
    float lastDragX = 0, lastDragY = 0;
    std::weak_ptr<qvlImagesLayout> owner;
    std::weak_ptr<qvlImg> secondImage;
    bool showSecondImage = false, dropTarget = false, filler = false;
    bool filesDownloading = false;
    bool reopenPanel = false;
    bool channelColorsDirty = false, refreshChannelsPanel = false, spotChannelsPending = false;
    bool isRealCMYK = false;
    std::vector<bool> channelVisible;
    std::vector<std::string> channelNames;
    std::vector<std::string> profileChannelNames;
    std::vector<ChannelColor> channelColors;
    /// The swatch of each channel's ink as the proof draws it at full strength:
    /// the first profileInkColours through the source profile, the others
    /// (and spots) the renderer's own solids, taken with channelColors.
    std::vector<std::map<std::string, std::string>> channelColorsRGB;
    int profileInkColours = 0;
    std::vector<std::string> simulatedChannelNames;
    /// Not kept in settings or layout files: a reopened proof starts without.
    bool simulateOtherWhitePoint = false;
    std::vector<std::int32_t> channelOrderMap;
    std::vector<float> channelValues;
    std::vector<bool> channelBits;
    bool hasSpotChannels = false;
    std::string sourceProfilePath;
    std::string customProfilePath;
    std::string outputIntentProfilePath;
    std::string unswappedSourceProfilePath;
    std::string secondProfilePath;
    std::string channelOrderText;
    std::vector<std::int32_t> channelIndexList, unmatchedColorants;
    bool fxOn = false;
    bool missingProfileAlerted = false;
    std::string printProcessName;
    bool glAutoTile = false;
    std::int32_t sourceColorClass = 0, customColorClass = 0;
    cmsHTRANSFORM rgbTransform = nullptr;
    std::string tileFolder = "/TIF";
    struct SavedView {
        float centerX = 0, centerY = 0, zoom = 0, rotation = 0;
    } savedView;
    bool viewValuesPending = false;
    std::shared_ptr<ImageProgressOverlay> imageProgress;
    std::shared_ptr<ImageProgressOverlay> progress;
    std::int32_t setupState = 0;
    /// The last frame painted the image through its renderer with every tile
    /// it shows coloured (the drawing thread's).
    bool drawnWhole = false;
    std::shared_ptr<ImageStatusOverlay> initOverlay;
    /// The overlay's object id in the UI layer, given at the first overlay.
    std::string overlayId;
    bool usesShaders = false;
    struct SavedObjectView {
        bool set = false;
        ObjectDocumentView::State state;
    } savedObjectView;
    bool substrateRestartFlag = false, restartRequested = false, profileStepFlag = false;

    /// Milliseconds of a steady clock: when a failed profile or description
    /// may be asked for again. Tests give their own.
    static void setRetryClock(std::function<std::int64_t()> clock);

protected:
    /// The document lock: a holder of the outermost guard makes the calls
    /// queued while it was held as it releases it. The frame turn comes
    /// before the lock, as a frame takes it before the documents' locks:
    /// work under the lock may do GL (an image view's colours), which holds
    /// the turn.
    class Guard {
    public:
        explicit Guard(qvlImg& document);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::optional<platform::GLFrameTurn> myTurn;
        qvlImg& myDocument;
    };
    /// Queues a call to make once the document lock is released (at once
    /// when it is not held).
    void callOutside(std::function<void()> call);
    std::shared_ptr<qvlImg> self();

private:
    /// A failed fetch: asked for again once `notBefore` has passed.
    struct Retry {
        std::int64_t notBefore = 0;
        std::int64_t delay = 0;
        bool waiting = false;
    };
    /// No failure waits for its pause (taking a pause that is over).
    bool mayAskAgain(const std::string& key);
    /// A failure's pause is over (and taken).
    bool retryDue(const std::string& key);
    void noteFailure(const std::string& key);
    void noteArrival(const std::string& key);
    void sendThroughLayout(const std::string& kind, const std::string& url, bool withOwnerType);
    /// The owner's redraw, once the lock is released.
    void redrawOwner();
    bool isSelectedImage(const std::shared_ptr<qvlImagesLayout>& owner);
    ProofImage* findProofImage(const std::shared_ptr<qvlImagesLayout>& owner);
    std::string localProfilePath(const std::string& url) const;
    TileFetchFunction tileSourceFunction();
    std::shared_ptr<TilesCachingOwner> myCachingOwner;
    /// The end of the set-up once the channel colours are there; true while
    /// they are not.
    bool awaitChannelColours(const std::shared_ptr<qvlImagesLayout>& layout);

    std::recursive_mutex myLock;
    int myLockDepth = 0;
    std::vector<std::function<void()>> myOutside;
    std::map<std::string, Retry> myRetries;
};

using qvlImgRef = std::shared_ptr<qvlImg>;

/// A document in one shared allocation, owned by `owner`'s layout.
std::shared_ptr<qvlImg> makeSharedImg(const std::shared_ptr<qvlImagesLayout>& owner);

/// What setSimulateOtherWhitePoint applies the stored flag with; nothing
/// until the viewer installs its own.
using OtherWhitePointApplier = std::function<void(qvlImg& image)>;
void setOtherWhitePointApplier(OtherWhitePointApplier applier);

} // namespace orvane
