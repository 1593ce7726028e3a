// The image document's set-up: a state machine that advances at most one
// state a frame (the layout's busy check calls stepSetup on every image each
// frame) from its profiles through the page's spot recalculation, the
// description, the provider and the image view to the channels, and waits
// where a download or the page has to answer.

#include "documents/ImageDocument.h"

#include <atomic>

#include "documents/InitializingOverlay.h"
#include "documents/SpotChannels.h"

#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "tiles/TileRenderer_GPU.h"
#include "tiles/TilesCaching.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// Guards both factories below. The getters return copies, so a caller runs a factory after the
// lock is gone, and a factory may itself call these functions without a deadlock.
std::mutex theFactoriesMutex;
ImageViewFactory theImageViewFactory;
ObjectViewFactory theObjectViewFactory;

// Source tiles asked for at a time: a frame's worth under way.
constexpr int kTilesUnderWay = 10;

} // namespace

void setImageViewFactory(ImageViewFactory factory)
{
    std::lock_guard lock(theFactoriesMutex);
    // Replaces the factory for views made from now on; image views that already exist are not
    // touched.
    theImageViewFactory = std::move(factory);
}

ImageViewFactory imageViewFactory()
{
    std::lock_guard lock(theFactoriesMutex);
    return theImageViewFactory;
}

void setObjectViewFactory(ObjectViewFactory factory)
{
    std::lock_guard lock(theFactoriesMutex);
    // An empty function is allowed here: createObjectView then reports false and the image view
    // does without an object view.
    theObjectViewFactory = std::move(factory);
}

ObjectViewFactory objectViewFactory()
{
    std::lock_guard lock(theFactoriesMutex);
    return theObjectViewFactory;
}

// ---------------------------------------------------------------------------
// The steps

bool qvlImg::stepSetup()
{
    // The result tells the layout whether this image is still busy: true while a step, a wait or a
    // new attempt is due, false once the channel colours are there or when the layout is gone.
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout) return false;
    // Ready, but busy until the view has given its channel colours.
    if (setupState == 14) return channelColors.empty() && awaitChannelColours(layout);
    // Done before the state is noted in "before", so that a first step which cannot start yet does
    // not count as progress and asks for no redraw.
    if (setupState == 0) setupState = 1;
    const int before = setupState;
    if (!setupProviderAndImage(layout)) {
        // A step that failed has left 15, which becomes 0 here, so the next call begins a whole
        // new attempt. A false from state 1, where the window or the folder is still missing,
        // leaves the state alone and is simply tried again.
        if (setupState == 15) setupState = 0;
        return true;
    }
    if (setupState != 14) {
        // A step that got on has the next one drawn at once; a wait for a
        // download or the page is the layout's to pace.
        if (setupState != before) redrawOwner();
        return true;
    }

    // Reached once in a run of the set-up, in the call whose step moved the state from 13 to 14.
    // Later calls end at the test for 14 near the top.
    enableOverdraw();
    if (spotUpdatePending || spotRevertPending) {
        // Cleared only now that the run is complete: state 3 needs the flags, and a run that fails
        // on the way keeps them, so the next attempt turns to the page again. A run made for spots
        // also skips the navigation and substrate work of the other branch.
        spotUpdatePending = spotRevertPending = false;
    } else {
        if (isSelectedImage(layout)) {
            setNavigationVisible(layout->navigationMenuSetting());
            callOutside([layout] { layout->updateImageControls(); });
        }
        if (const ProofImage* proof = findProofImage(layout); proof && !proof->substrateURL.empty())
            setSubstrateFromLibrary(proof->substrateName, proof->substrateURL, true);
    }
    callOutside([layout] {
        layout->applyHiddenChannels();
        layout->applyOpaqueChannels();
        layout->applyFxChannels();
    });
    resetProgressObject();
    // The object is missing when the layout's tile progress setting is off or the layout made
    // none.
    if (progress) progress->setShowPercentSign(false);
    return awaitChannelColours(layout);
}

bool qvlImg::awaitChannelColours(const std::shared_ptr<qvlImagesLayout>& layout)
{
    // Fills channelColors only while channelColorsDirty is set, which setupViews did in state 10.
    // An empty answer keeps the image busy, and stepSetup comes back here on its next call.
    refreshChannelColors();
    if (channelColors.empty()) return true;
    // Comes after the colours have arrived, so the panel is not opened again while the image still
    // waits for them.
    if (reopenPanel) callOutside([layout] { layout->togglePanel(layout->currentPanelName(), true); });
    return false;
}

bool qvlImg::setupProviderAndImage(const std::shared_ptr<qvlImagesLayout>& layout)
{
    // Carries out one state and returns. The usual path is 1, 2, 3, 5, 7, 8, 10, 11, 12, 13, 14,
    // with 4 added when the page recalculates spots and 6 when the description must be downloaded.
    // True means a step was done or is waiting, false that the set-up cannot go on now; the caller
    // compares states to tell a step from a wait.
    Guard guard(*this);
    auto fail = [&](const char* status = nullptr) {
        setupState = 15;
        // Must come before the overlay is released, because setStatusText does nothing without
        // one.
        if (status) setStatusText(status);
        releaseInitOverlay();
        return false;
    };
    switch (setupState) {
    case 0:
    case 1:
        owner = layout;
        if (!layout) return false;
        // Returns false without fail(), so the state stays at 1 and no failure is recorded; the
        // image may get its window and folder later.
        if (windowHandle == 0 || localFolder.empty()) return false;
        // The overlay has to exist before the later states, as they report their progress through
        // it.
        showInitializingOverlay();
        setupState = 2;
        return true;
    case 2:
        // Stays in state 2 and asks again on each call until the profiles are there.
        if (!loadProfiles()) {
            setStatusText("Loading Profiles...");
            return true;
        }
        setupState = 3;
        return true;
    case 3: {
        // At this point hasSpotChannels still describes the previous run, since setupViews resets
        // it only in state 10. A run without spot channels has nothing for the page to recalculate
        // and goes straight to 5. If both flags are set, the revert wins.
        const auto image = self();
        if (spotRevertPending && hasSpotChannels) {
            callOutside([layout, image] { layout->revertSpotsOnPage(image); });
        } else if (spotUpdatePending && hasSpotChannels) {
            callOutside([layout, image] { layout->updateSpotsOnPage(image); });
        } else {
            setupState = 5;
            return true;
        }
        setupState = 4;
        setStatusText("Recalculating Spot Colors...");
        return true;
    }
    case 4:
        // Until the layout reports the page's answer the state stays at 4 and the image stays
        // busy.
        if (layout->takeSpotsUpdated()) setupState = 5;
        return true;
    case 5:
    case 6:
        // State 5 is the first look and asks for the files at once; state 6 is the wait, which
        // asks again only when retryDue allows it. A description already on disk takes 5 to 7 with
        // no download.
        if (hasImageProperties()) {
            setupState = 7;
            setStatusText("Creating Image Provider...");
        } else if (setupState == 5 || retryDue("ImageProperties.xml")) {
            // A description that did not come is asked for again once its
            // pause is over, not left waiting for until a restart.
            checkImageFiles();
            setupState = 6;
            setStatusText("Downloading Properties...");
        }
        return true;
    case 7:
        // The views go before the provider: setupViews gives the image view a bare pointer to it,
        // which would dangle if the provider were destroyed first.
        releaseViews();
        provider.reset();
        flushTileCaches();
        provider = createImageProvider(cacheFolder);
        if (provider) {
            provider->setTileFolder(tileFolder);
            // Stays false both when open returns false and when it throws, so the two cases share
            // the clean-up below. After an exception two lines are printed, the exception's text
            // and then the provider's own last error.
            bool opened = false;
            try {
                opened = provider->open(localFolder, 2048, 2048);
            } catch (const std::exception& e) {
                debugPrint(stderr, "*** image provider of %s: %s\n", localFolder.c_str(), e.what());
            }
            if (opened) {
                setupState = 8;
                return true;
            }
            debugPrint(stderr, "*** image provider of %s: %s\n", localFolder.c_str(), provider->getLastError().c_str());
        }
        // Leaves neither views nor a half-opened provider behind for the next attempt.
        releaseViews();
        provider.reset();
        return fail();
    case 8:
        if (!createImageView()) return fail();
        // Goes to 10 directly, because createImageView has already tried to make the object view
        // as well.
        setupState = 10;
        setStatusText("Creating Image View...");
        return true;
    case 9:
        if (!createObjectView()) return fail();
        setupState = 14;
        setStatusText("Creating Object View...");
        return true;
    case 10:
        // setupViews has dropped the views and the provider itself if the provider did not suit
        // the view; the next attempt makes them anew in states 7 and 8.
        if (!setupViews()) return fail("Image Provider...failed");
        setupState = 11;
        // Announces the work of state 11, which runs only in the next call, so a frame can show
        // the text before that work begins.
        setStatusText(profileChannelNames.empty() ? "Setting Source Profile..."
                                                  : "Computing Spectral Map...Please Wait...");
        return true;
    case 11:
        if (!setupChannels()) return fail();
        setupState = 12;
        setStatusText("Setting Source Profile...Done");
        return true;
    case 12: {
        const auto image = self();
        // The print process is applied before the pre-render pass is started, so the pass does not
        // begin ahead of it.
        callOutside([layout, image] { layout->applyPrintProcessToImage(image); });
        checkRestartGLTilesCaching();
        setupState = 13;
        // The last use of the overlay in a run that succeeds; states 13 and 14 report no status.
        releaseInitOverlay();
        logToFile("viewer2.log", "***setupProviderAndImage done\n");
        return true;
    }
    case 13:
        // Runs after setupViews has set a zoom from the linked view or the layout, so values saved
        // by a restart win over both. The flag is cleared first and the values are applied once.
        if (imageView && viewValuesPending) {
            viewValuesPending = false;
            imageView->setZoom(savedView.zoom);
            imageView->setCenter(savedView.centerX, savedView.centerY);
            imageView->setRotation(savedView.rotation);
        }
        setupState = 14;
        return true;
    case 15:
        return false;
    default:
        return true;
    }
}

void qvlImg::restartSetup()
{
    // Only marks the set-up as not begun. The present views and provider stay until state 7
    // replaces them, which is why the zoom, centre and rotation can still be read here.
    Guard guard(*this);
    saveViewValues();
    setupState = 0;
    // Forgets the pauses of the last run, so that they do not hold back the downloads of this one.
    myRetries.clear();
}

void qvlImg::saveViewValues()
{
    Guard guard(*this);
    // Without a view the values saved earlier stay, together with their flag, so a second restart
    // before the new view exists does not lose them.
    if (!imageView) return;
    const std::array<double, 2> centre = imageView->getCenter();
    savedView.centerX = float(centre[0]);
    savedView.centerY = float(centre[1]);
    savedView.zoom = imageView->getZoom();
    savedView.rotation = imageView->getRotation();
    viewValuesPending = true;
}

void qvlImg::setSpotUpdatePending(bool pending)
{
    Guard guard(*this);
    // Only notes the wish. State 3 acts on it, so it has to be set before the set-up passes that
    // state.
    spotUpdatePending = pending;
}

void qvlImg::setSpotRevertPending(bool pending)
{
    Guard guard(*this);
    // Read in state 3 as well, ahead of the update flag.
    spotRevertPending = pending;
}

void qvlImg::setStatusText(const std::string& text)
{
    // Silently ignored when there is no overlay, so the states can report without a check of their
    // own.
    if (initOverlay) initOverlay->setStatusText(text);
}

void qvlImg::showInitializingOverlay()
{
    Guard guard(*this);
    // A restart can find the overlay of an unfinished run still up; it is released before a new
    // one takes the same id.
    releaseInitOverlay();
    const auto layout = owner.lock();
    const std::shared_ptr<qvlLayerMaster> master = layout ? layout->getUILayerMaster() : nullptr;
    // No layer master means no overlay, and the set-up goes on without one.
    if (!master) return;
    // An id of its own: images that set up side by side each keep theirs
    // (one id would have the layer release the earlier image's overlay).
    if (overlayId.empty()) {
        static std::atomic<unsigned> counter{0};
        // The first image gets "initializeObject1", the next "initializeObject2". The id is kept
        // over restarts, and the atomic counter never gives two images the same number.
        overlayId = "initializeObject" + std::to_string(++counter);
    }
    initOverlay = makeInitializingOverlay(master, overlayId);
}

void qvlImg::releaseInitOverlay()
{
    if (!initOverlay) return;
    // The member is emptied before release() runs, so a call that comes back here meanwhile finds
    // nothing to release twice.
    const auto overlay = std::move(initOverlay);
    initOverlay.reset();
    overlay->release();
}

// Tests only that the file is there; its content is not looked at until the provider opens the
// folder.
bool qvlImg::hasImageProperties() { return fileExists(localFolder + "/ImageProperties.xml"); }

// ---------------------------------------------------------------------------
// Views

TileFetchFunction qvlImg::tileSourceFunction()
{
    // The pre-render pass's request of source tiles: ten under way at most.
    const std::weak_ptr<TilesCachingOwner> weak = cachingOwner();
    // Keeps the owner weakly, so a view that holds this function does not prolong the owner's
    // life. The lock is taken anew on each request.
    return [weak](const std::shared_ptr<void>&, const std::vector<std::string>& tiles) {
        tilesCaching::downloadTile(weak.lock(), &tiles, kTilesUnderWay);
    };
}

bool qvlImg::createImageView()
{
    Guard guard(*this);
    // Old views are released even when no new one can be made, so a false result leaves the
    // document with neither view.
    releaseViews();
    const auto layout = owner.lock();
    const ImageViewFactory factory = imageViewFactory();
    if (!layout || !factory) return false;
    imageView = factory(layout->getViewerInstance());
    if (!imageView) return false;
    imageView->setSupportFolder(resourcesFolder);
    imageView->setPaperWhiteBackground(layout->paperWhiteBackgroundSetting());
    // The result is ignored on purpose of the flow: an image view works alone, and each later use
    // of objectView in this function checks it for null.
    createObjectView();
    // A first value from before the colour space check; setupViews sets sourceProfilePath in its
    // place in state 10.
    imageView->setSourceProfilePath(unswappedSourceProfilePath);
    imageView->setProofingCondition(paperColor, false);
    imageView->setLayout(layout, true);
    if (objectView) objectView->setLayout(layout, true);
    imageView->setRendererProfile(defaultProfileName, defaultProfileName.empty() ? 3 : rendererIntent);
    // One function serves both views, so their requests go through the same owner and the same
    // limit.
    const TileFetchFunction fetch = tileSourceFunction();
    imageView->setTileSource(self(), fetch);
    if (objectView) objectView->setTileSource(self(), fetch);
    imageView->attachDocument(self(), layout);
    return true;
}

bool qvlImg::createObjectView()
{
    Guard guard(*this);
    // Also saves the state of the old object view, if its master is still live, for the restore at
    // the end of this function.
    releaseObjectView();
    const auto layout = owner.lock();
    const ObjectViewFactory factory = objectViewFactory();
    if (!layout || !factory) return false;
    objectView = factory(layout->getViewerInstance(), resourcesFolder);
    if (!objectView) return false;
    objectView->setLayerMaster(layout, resourcesFolder);
    objectView->attachDocument(self());
    objectView->setCacheFolder(cacheFolder);
    // The folder is made before the view is pointed at it a few lines below.
    createFolder(cacheFolder, "FxLabel");
    createFolder(cacheFolder, "FxBack");
    objectView->setLabelFolder(cacheFolder + "/" + "FxLabel");
    objectView->setLabelsChanged();
    // Last, because the saved state creates an object again and the view should have its master,
    // document and folders by then.
    restoreObjectViewState();
    return true;
}

void qvlImg::saveObjectViewState()
{
    if (!objectView) return;
    // Never cleared in these functions, so the same state can be restored into more than one later
    // view.
    savedObjectView.set = true;
    savedObjectView.state = objectView->getState();
}

void qvlImg::restoreObjectViewState()
{
    if (!objectView || !savedObjectView.set) return;
    objectView->setState(savedObjectView.state, "Label", "Foil");
    // Uses the second part of the state just restored, so it follows setState.
    objectView->createObject(savedObjectView.state.second);
}

void qvlImg::releaseViews()
{
    Guard guard(*this);
    const auto master = layerMaster.lock();
    // The master can outlive the shell view it draws in; it is used here only while both exist.
    const bool masterLive = master && master->view.lock();
    if (masterLive) {
        // Actions queued for the old view are dropped before the view goes, so that none of them
        // runs against a released one.
        master->clearDelayedActions();
        if (const auto layer = master->getUIObjectsLayer()) layer->removeNavigation();
    }
    if (imageView) {
        const ShellViewRef view = imageView->shellView();
        // Another image may have put its own view into the master meanwhile; that one is left in
        // place.
        if (masterLive && master->getImageView() == view) master->setImageView(nullptr);
        const auto layout = owner.lock();
        ViewerInstancePtr instance = layout ? layout->getViewerInstance() : nullptr;
        // With the layout gone the view still knows its instance, so it can be taken off the
        // instance's list either way.
        if (!instance && view) instance = view->instance.lock();
        // The instance lets go of the view before the image is released, so it no longer lists a
        // view without an image.
        if (instance && view) instance->removeImageView(view);
        imageView->releaseImage();
        imageView.reset();
    }
    // Outside the branch above, because an object view can be left over without an image view.
    releaseObjectView();
}

void qvlImg::releaseObjectView()
{
    Guard guard(*this);
    if (!objectView) return;
    const auto master = layerMaster.lock();
    const ShellViewRef view = objectView->shellView();
    // The state is kept only while the view still draws for a live master;
    // the view itself goes in any case, or its masters would outlive it.
    if (master && master->view.lock()) {
        // Has to come before releaseImage() and reset(), as the state is read from the view
        // itself.
        saveObjectViewState();
        if (master->getImageView() == view) master->setImageView(nullptr);
    }
    const auto layout = owner.lock();
    ViewerInstancePtr instance = layout ? layout->getViewerInstance() : nullptr;
    if (!instance && view) instance = view->instance.lock();
    if (instance && view) instance->removeImageView(view);
    objectView->releaseImage();
    objectView.reset();
}

void qvlImg::flushTileCaches()
{
    Guard guard(*this);
    if (TileRenderer* renderer = getTileRenderer()) {
        renderer->clearMissingTileList();
        renderer->flushAllCaches();
    }
    // Happens without a renderer too: requests noted for the old tiles must not keep the new
    // set-up from asking for the same ones.
    clearRequested();
}

bool qvlImg::setupViews()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout || !imageView || !provider) return false;
    // More than 12 samples per pixel turn the GPU programs off: 12 still uses them, 13 does not.
    // This is decided before the view is set up with the provider.
    setGPUProgramsDisabled(provider->getSamplesPerPixel() > 12 || cpuRenderingForced());
    // The view gets a bare pointer and the document keeps the ownership, so the provider may be
    // reset only after releaseViews(), as in the failure branch here.
    if (!imageView->setupWithImageProvider(provider.get(), profileChannelNames.size() < 4)) {
        releaseViews();
        provider.reset();
        return false;
    }
    const bool selected = isSelectedImage(layout);
    if (selected) updateCPUIndicator();
    const ColorValue paper = paperColor;
    callOutside([layout, paper] { layout->computeCellRects(paper); });
    // The linked view counts for one set-up only. It is marked invalid after use, and the next run
    // takes its zoom from the layout instead.
    if (linkedView.valid) {
        applyLinkedViewState();
        linkedView.valid = false;
    } else {
        const auto image = self();
        callOutside([layout, image] { layout->updateZoomMode(image); });
    }
    imageView->setSourceProfilePath(sourceProfilePath);
    if (TileRenderer* renderer = getTileRenderer())
        renderer->setFolderIfExists(getTempFolder(myPath(sourceProfileURL).host(), false));
    checkEnableGLTilesCaching();
    imageView->refreshProvider();
    // A switch of tile sets here keeps the tiles on disk: the provider was
    // made afresh in the step before, with empty caches.
    bool first = false, second = false;
    checkColorSpaces(&first, &second, false);
    if (selected) callOutside([layout, first, second] { layout->updateFileStatus(first, second); });
    channelNames = imageView->getChannelNames();
    isRealCMYK = provider->isRealCMYK();
    hasSpotChannels = false;
    // Makes refreshChannelColors ask the new view for its colours.
    channelColorsDirty = true;
    refreshChannelsPanel = false;
    // Both lists get one entry for each channel name, so an index into the names is valid in them
    // as well.
    channelValues.assign(channelNames.size(), -1.0f);
    channelBits.assign(channelNames.size(), false);
    return true;
}

void qvlImg::applyLinkedViewState()
{
    Guard guard(*this);
    // Leaves linkedView.valid as it is; setupViews clears it.
    if (!imageView || !linkedView.valid) return;
    float factor = 1, inverse = 1;
    QVLImage* image = imageView->getImage();
    if (linkedView.referenceWidth != 0 && linkedView.referenceHeight != 0 && image) {
        // Scales between the reference image and this one by their widths. With a width of 8000
        // against a reference of 4000 the factor is 2: a centre at 1000, 500 moves to 2000, 1000
        // and a scale of 1 becomes a zoom of 0.5, so the same detail shows at the same size. A
        // missing reference or image leaves both factors at 1.
        factor = float(image->fullWidth) / float(linkedView.referenceWidth);
        inverse = factor != 0 ? 1 / factor : 1;
    }
    if (linkedView.fitted) {
        // A fitted view has no centre to carry over; only the rotation below is applied to it.
        imageView->setZoom(-1.0f);
    } else {
        imageView->setZoom(linkedView.scale * inverse);
        imageView->setCenter(linkedView.centerX * factor, linkedView.centerY * factor);
    }
    imageView->setRotation(linkedView.rotation);
    checkRestartGLTilesCaching();
}

bool qvlImg::setupChannels()
{
    Guard guard(*this);
    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    if (!image) return false;
    applyChannelOrder();
    TileRenderer* renderer = image->getRenderer();
    // Every channel starts visible and keeps that where no renderer can say otherwise.
    channelVisible.assign(channelNames.size(), true);
    for (std::size_t i = 0; i < channelNames.size(); ++i)
        channelVisible[i] = renderer ? renderer->isChannelSelected(int(i)) : true;
    // Five or more channels count as having spots. This line only sets the flag; setupViews has
    // cleared it for this run.
    if (channelNames.size() > 4) hasSpotChannels = true;
    simulatedChannelNames.clear();
    image->getSimulatedChannelNames(simulatedChannelNames);
    if (profileChannelNames.size() > 3) {
        // The two counts have different sources: with six channel names and four profile names the
        // image gets 6 and the renderer 4.
        image->channelCount = std::int32_t(channelNames.size());
        image->channelNames = channelNames;
        if (renderer) renderer->imageChannelCount = std::int32_t(profileChannelNames.size());
    }
    if (renderer) renderer->channelWeights = channelValues;
    // Without a source profile the views keep the profile they have.
    if (!sourceProfilePath.empty()) {
        imageView->setProfileAndSimulationProfile(sourceProfilePath, secondProfilePath, renderingIntent);
        if (objectView) objectView->setProfileAndSimulationProfile(sourceProfilePath, secondProfilePath, renderingIntent);
    }
    if (renderer) {
        // The renderer gets its own copies of these lists, so a later change of the document's
        // lists must be handed over again.
        renderer->setChannelOrder(channelOrderText);
        renderer->profileChannelIndices.assign(channelIndexList.begin(), channelIndexList.end());
        renderer->channelNames = channelNames;
        renderer->profileChannelNames = profileChannelNames;
    }
    return true;
}

void qvlImg::refreshChannelColors()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    // Cheap to call each frame: it does nothing unless new colours are wanted.
    if (!layout || !channelColorsDirty || !imageView) return;
    std::vector<ChannelColor> colours = imageView->getChannelColors();
    // A view that has no colours yet is asked again on the next frame.
    if (colours.empty()) return;
    channelColors = std::move(colours);
    // Reads channelColors, so it has to follow the assignment above.
    takeRenderedInkColours();
    // The flag is copied and both are cleared before the layout is called, so a request for new
    // colours made during that call is kept for the next round.
    const bool rebuildPanel = refreshChannelsPanel;
    channelColorsDirty = false;
    refreshChannelsPanel = false;
    // An image that is not selected keeps its new colours but leaves the panel alone, which shows
    // the selected one.
    if (!isSelectedImage(layout)) return;
    if (rebuildPanel)
        callOutside([layout] { layout->refreshChannelsPanel(); });
    else
        callOutside([layout] { layout->addDelayedAction("checkRefreshChannelsPanel()"); });
}

void qvlImg::takeRenderedInkColours()
{
    Guard guard(*this);
    // Red, green and blue tiles shown for a CMYK source are no inks of the profile.
    const bool profileInks = !isRGBChannelSet();
    // Only grows the list, so swatches already set from the profile stay.
    if (channelColorsRGB.size() < channelColors.size()) channelColorsRGB.resize(channelColors.size());
    for (std::size_t i = 0; i < channelColors.size(); ++i) {
        const bool spot = i < channelNames.size() && isImageSpotChannel(*this, int(i), channelNames[i]);
        // With profileInkColours at 4 and a spot as fifth channel, indexes 0 to 3 keep their
        // swatches and index 4 takes the drawn colour. For an RGB channel set all of them take the
        // drawn colours.
        if (profileInks && !spot && int(i) < profileInkColours) continue;
        const ChannelColor& drawn = channelColors[i];
        ChannelColor& swatch = channelColorsRGB[i];
        // Emptied first, so that a part the drawn colour lacks does not survive from the old
        // swatch.
        swatch.clear();
        for (const char* key : {"R", "G", "B"})
            if (const auto at = drawn.find(key); at != drawn.end()) swatch[key] = at->second;
    }
}

void qvlImg::resetProgressObject()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    // Comes before the setting is checked, so turning the tile progress off also removes an object
    // that is already shown.
    releaseProgressObject();
    if (!layout || !layout->tilesProgressSetting()) return;
    progress = layout->createProgressObject();
    if (!progress) return;
    progress->setIcon(0, 0, 256, 256);
    progress->setShowDownloadIcon(true);
}

void qvlImg::showProgress()
{
    Guard guard(*this);
    // Kept apart from the tile progress: imageProgress is made and released by this pair of
    // methods alone in this code, and a second call replaces the first object.
    hideProgress();
    const auto layout = owner.lock();
    if (!layout) return;
    imageProgress = layout->createProgressObject();
    if (!imageProgress) return;
    imageProgress->setIcon(0, 0, 256, 256);
    imageProgress->setShowDownloadIcon(false);
}

void qvlImg::hideProgress()
{
    Guard guard(*this);
    if (!imageProgress) return;
    // Same order as for the overlay: the member is empty before the object is told to go.
    const auto object = std::move(imageProgress);
    imageProgress.reset();
    object->release();
}

void qvlImg::setProgressValue(int value, bool showPercentSign, bool redraw)
{
    Guard guard(*this);
    if (!imageProgress) return;
    imageProgress->setShowPercentSign(showPercentSign);
    imageProgress->setValue(value);
    imageProgress->setEnabled(true);
    // A value of 0 is stored but asks for no redraw of its own.
    if (redraw && value != 0) redrawOwner();
}

void qvlImg::releaseProgressObject()
{
    if (!progress) return;
    // Moved out before the release, so a nested call ends at the check above.
    const auto object = std::move(progress);
    progress.reset();
    object->release();
}

void qvlImg::updateCPUIndicator()
{
    Guard guard(*this);
    TileRenderer* renderer = getTileRenderer();
    // No renderer counts as no shaders. The value is stored even when there is no layout to tell.
    usesShaders = renderer && renderer->usesShaders();
    if (const auto layout = owner.lock()) {
        const bool shaders = usesShaders;
        callOutside([layout, shaders] { layout->setCPUIndicatorVisible(shaders); });
    }
}

} // namespace orvane
