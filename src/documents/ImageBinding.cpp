// An image document's binding into its view's layer master, its channels,
// its FX state, substrate, print process, paper colour and second source:
// what the viewer's panels change on a set-up image.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "documents/ImageDocument.h"
#include "foundation/Logger.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/Bitmap.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// Held only while the set is stored or copied. Callers run the callback from their own copy, so a
// callback may itself call setImageViewCallbacks without blocking on this mutex.
std::mutex theCallbacksMutex;
ImageViewCallbacks theCallbacks;

const LogChannel kPrintProcessLog{"printProcess"};

/// A curve value as a 16-bit table sample: 0..255 times 256, NaN as 0, so
/// no server value wraps the sample.
std::uint16_t curveSample(float value)
{
    // Written as a negation because a comparison with NaN is false, which sends NaN here too.
    // Above zero, 1.5 gives 384, and 255 or more gives 65280.
    if (!(value > 0.0f)) return 0;
    return std::uint16_t(std::min(value, 255.0f) * 256.0f);
}

void writeSample(Bitmap& table, int x, int row, int sample, std::uint16_t value)
{
    // The index counts 16-bit units from the pixel's address, so the table must hold 16-bit
    // samples, as those of identityTable do.
    reinterpret_cast<std::uint16_t*>(table.pixel(x, row))[sample] = value;
}

/// A 4 x 16-bit table of 256 columns whose every sample starts as the
/// identity (column x holds x scaled to 16 bits).
std::unique_ptr<Bitmap> identityTable(int rows)
{
    auto table = std::make_unique<Bitmap>(256, rows, 4, 16);
    // Multiplying by 257 spreads a byte over the whole 16-bit range: column 128 holds 32896 and
    // column 255 holds 65535.
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < 256; ++x)
            for (int sample = 0; sample < 4; ++sample) writeSample(*table, x, row, sample, std::uint16_t(x * 257));
    return table;
}

} // namespace

void setImageViewCallbacks(ImageViewCallbacks callbacks)
{
    std::lock_guard lock(theCallbacksMutex);
    theCallbacks = std::move(callbacks);
}

ImageViewCallbacks imageViewCallbacks()
{
    std::lock_guard lock(theCallbacksMutex);
    return theCallbacks;
}

// ---------------------------------------------------------------------------
// The binding

void qvlImg::enableOverdraw()
{
    // Can run again for the same view: the master is then kept and its callbacks and properties
    // are simply set anew. Without an image view it returns at once and binds nothing.
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!imageView) return;
    std::shared_ptr<qvlLayerMaster> master = layerMaster.lock();
    const auto image = self();
    // A master's view is set before the instance lists it and never again:
    // other threads read it while they look their own view's master up. One
    // made for an earlier view of this image is not taken over.
    if (master && master->view.lock() != imageView->shellView()) master.reset();
    if (master) {
        master->logger().print("in Img enableOverdraw\n");
    } else {
        const ViewerInstancePtr instance = layout ? layout->getViewerInstance() : nullptr;
        if (!instance) return;
        // The cast gives null for a master of another type. The function then ends before
        // layerMaster is assigned, so no half-made binding is left behind.
        master = std::dynamic_pointer_cast<qvlLayerMaster>(
            instance->addImageView(imageView->shellView(), "viewerLayout", int(windowHandle)));
        if (!master) return;
        layerMaster = master;
        master->logger().print("in new Img enableOverdraw\n");
        master->createAnnotationsLayer(int(windowHandle));
        master->createUIObjectsLayer(int(windowHandle));
        // Reached only for a newly made master, so enabling again on the same view adds no second
        // note. The call waits until this document's lock is released, and the captured shared
        // pointers keep layout and image alive until then.
        callOutside([layout, image] { layout->addImageNote(image); });
    }
    imageView->attachLayerMaster(master);

    if (const auto annotations = master->getAnnotationsLayer()) {
        const std::shared_ptr<void> view = imageView;
        // The callback set is fetched at each call rather than captured, so callbacks installed
        // after the binding take effect without binding again. An unset one gives an empty result
        // or does nothing.
        annotations->setPixelInfoCallback(view, [](const std::shared_ptr<void>& owner, int x, int y, bool wrap) {
            const auto callbacks = imageViewCallbacks();
            return callbacks.pixelInfo ? callbacks.pixelInfo(owner, x, y, wrap) : std::string();
        });
        annotations->setClipboardCallback(view, [](const std::shared_ptr<void>& owner, const std::string& text) {
            if (const auto callbacks = imageViewCallbacks(); callbacks.copyToClipboard)
                callbacks.copyToClipboard(owner, text);
        });
        // The note tool is given the image as its owner, while the pixel and clipboard callbacks
        // above are given the view; each installed callback must cast to the matching type.
        annotations->setNoteToolCallback(image, [](const std::shared_ptr<void>& owner, const std::string& markupId,
                                                   const std::string& type) {
            if (const auto callbacks = imageViewCallbacks(); callbacks.noteTool) callbacks.noteTool(owner, markupId, type);
        });
    }

    master->setImageFetchProvider(layout, [](const std::shared_ptr<void>& owner, const std::string& path,
                                             const std::string& folder, int) {
        return layoutDownloadCallback(std::static_pointer_cast<LayoutDownloads>(owner), path, folder);
    });
    // Actions of an image's own objects have no receiver of their own.
    master->setActionCallback(layout, [](const std::shared_ptr<void>&, const char*, int, int) {});
    master->setPreviewProvider(image, [](const std::shared_ptr<void>& owner, const std::string& path, int width,
                                         int height, int a, int b) {
        const auto callbacks = imageViewCallbacks();
        return callbacks.saveAsTiff ? callbacks.saveAsTiff(owner, path, width, height, a, b) : std::string();
    });
    master->setVisibleAreaProvider(image, [](const std::shared_ptr<void>& owner) {
        const auto callbacks = imageViewCallbacks();
        return callbacks.visibleArea ? callbacks.visibleArea(owner) : std::vector<double>();
    });
    master->setVisibleAreaSetter(image, [](const std::shared_ptr<void>& owner, double x, double y, double width,
                                           double height) {
        if (const auto callbacks = imageViewCallbacks(); callbacks.showArea) callbacks.showArea(owner, x, y, width, height);
    });
    master->setFourthViewCallback(image, [](const std::shared_ptr<void>& owner) {
        // The owner handed over above was a qvlImg pointer, so casting back from void restores the
        // type it was stored as. The layout is looked up through it at call time, and a layout
        // that is gone ends the call quietly.
        const auto moved = std::static_pointer_cast<qvlImg>(owner);
        if (const auto layout = moved->owner.lock()) layout->syncLinkedImages(moved);
    });
    master->setMainThreadEventCallback(layout, [](const std::shared_ptr<void>& owner) {
        static_cast<void>(std::static_pointer_cast<qvlImagesLayout>(owner)->isUIBusy());
    });

    master->setResourcesFolder(resourcesFolder);
    const double dpi = provider ? double(provider->getResolution()) : 72.0;
    debugPrint(stderr, "SAVING DPI=%f\n", dpi);
    // The property is passed as text with six decimals; without a provider it reads "72.000000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", dpi);
    master->setGlobalProperty("imageDPI", text);

    // This also takes the navigation away: it is shown only when the layout's setting is on and
    // this image is the selected one, and in every other case the call removes it.
    setNavigationVisible(layout && layout->navigationMenuSetting() && isSelectedImage(layout));
    master->logger().print("out of Img enableOverdraw\n");
}

void qvlImg::disableOverdraw()
{
    Guard guard(*this);
    // Must run while the view and the master are still set, because setNavigationVisible does
    // nothing without them. This is why detach calls disableOverdraw before it releases the views.
    setNavigationVisible(false);
    const auto master = layerMaster.lock();
    if (!master) return;
    if (const auto annotations = master->getAnnotationsLayer()) {
        annotations->setPixelInfoCallback(nullptr, nullptr);
        annotations->setClipboardCallback(nullptr, nullptr);
        annotations->setNoteToolCallback(nullptr, nullptr);
    }
    master->setActionCallback(nullptr, nullptr);
    // The master calls this callback under the same lock from the main thread.
    master->eventLock().lock(false, {});
    master->logger().print("clear setMainThreadEventCallback in qvlImg::disableOverdraw()\n");
    // With the event lock held no call of this callback is in progress, and the next one finds it
    // cleared. Clearing it outside the lock could take the callback away in the middle of a call.
    master->setMainThreadEventCallback(nullptr, nullptr);
    master->eventLock().unlock({});
    master->setVisibleAreaProvider(nullptr, nullptr);
    master->setVisibleAreaSetter(nullptr, nullptr);
    master->setFourthViewCallback(nullptr, nullptr);
    master->setPreviewProvider(nullptr, nullptr);
}

void qvlImg::setNavigationVisible(bool show)
{
    Guard guard(*this);
    const auto master = layerMaster.lock();
    // Also reached from enableOverdraw and disableOverdraw with their Guard still held, so the
    // document's lock has to admit the same thread again.
    if (!imageView || !master) return;
    const auto objects = master->getUIObjectsLayer();
    if (!objects) return;
    if (show)
        objects->createNavigation(serverFolder + "/icon.jpg");
    else
        objects->removeNavigation();
}

// ---------------------------------------------------------------------------
// Channels

void qvlImg::setChannelVisible(int index, bool visible)
{
    Guard guard(*this);
    // An index outside the list is ignored; the list is not extended here.
    if (index < 0 || std::size_t(index) >= channelVisible.size()) return;
    channelVisible[std::size_t(index)] = visible;
    if (!imageView) return;
    // The view gets the complete list of shown channels, not the single change. With channels 0
    // and 2 shown, hiding 2 sends just 0, and hiding the last one sends an empty list.
    std::vector<int> shown;
    for (std::size_t i = 0; i < channelVisible.size(); ++i)
        if (channelVisible[i]) shown.push_back(int(i));
    imageView->setViewChannels(shown);
    checkRestartGLTilesCaching();
}

bool qvlImg::isChannelVisible(int index)
{
    Guard guard(*this);
    return index >= 0 && std::size_t(index) < channelVisible.size() && channelVisible[std::size_t(index)];
}

bool qvlImg::isChannelUnused(int index)
{
    Guard guard(*this);
    // Going through unsigned turns a negative index into a very large one (-1 becomes 4294967295),
    // so the single upper bound below refuses it as well.
    const auto at = std::size_t(unsigned(index));
    // Only the first six characters count and case matters: "unused 2" matches, "Unused" and
    // "unus" do not.
    return at < channelNames.size() && channelNames[at].compare(0, 6, "unused") == 0;
}

bool qvlImg::isRGBChannelSet()
{
    Guard guard(*this);
    // Number, order and spelling must all match, so a fourth channel or a swap of two of these
    // makes it false.
    return channelNames == std::vector<std::string>{"Red", "Green", "Blue"};
}

void qvlImg::pushChannelValues()
{
    Guard guard(*this);
    if (TileRenderer* renderer = getTileRenderer()) renderer->channelWeights = channelValues;
}

void qvlImg::swapChannels(unsigned p, unsigned q)
{
    // Exchanges two channels in the order letters and in the names, then passes both on to the
    // renderer and the image. For Cyan, Magenta, Yellow with no order yet, swapping 0 and 2 gives
    // "cba" and Yellow, Magenta, Cyan.
    Guard guard(*this);
    std::vector<std::string> names = channelNames;
    // The first swap starts from the identity order, one letter for each channel from 'a',
    // starting over after 'z'. A stored order is used as it stands.
    if (channelOrderText.empty())
        for (std::size_t i = 0; i < channelNames.size(); ++i) channelOrderText += char('a' + i % 26);
    if (p >= channelOrderText.size() || q >= channelOrderText.size()) return;
    // The letters may outnumber the names (an order kept from another image).
    if (p >= channelNames.size() || q >= channelNames.size()) return;
    std::swap(channelOrderText[p], channelOrderText[q]);
    names[q] = channelNames[p];
    names[p] = channelNames[q];
    channelNames = names;

    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    // Names and letters are already swapped in the document at this point. Without an image there
    // is nothing to invalidate, and the flags at the end stay as they were.
    if (!image) return;
    const auto layout = owner.lock();
    if (const ProofImage* proof = findProofImage(layout)) {
        // Copied because the queued call runs only after the lock is released, when the proof
        // pointer may no longer hold.
        const std::string location = proof->imageLocation;
        callOutside([layout, location] { layout->invalidateRenderedTiles(location); });
    }
    if (TileRenderer* renderer = image->getRenderer()) {
        renderer->setChannelOrder(channelOrderText);
        renderer->channelNames = channelNames;
    }
    image->channelNames = channelNames;
    image->channelOrder = channelOrderText;
    if (image->provider) image->provider->setChannelNames(channelNames);
    channelColorsDirty = true;
    refreshChannelsPanel = true;
    spotChannelsPending = true;
}

// ---------------------------------------------------------------------------
// Effects, substrate, print process

void qvlImg::setFXState(bool on)
{
    Guard guard(*this);
    const auto layout = owner.lock();
    // The check applies only while the layout's effects view is on. It then refuses an image
    // without spot channels and a clone, even for a call that passes false; with the view off the
    // value is stored as given.
    if (layout && layout->fxViewOn()) {
        const ProofImage* proof = findProofImage(layout);
        // Lack of spot channels takes precedence: a clone without them gets the spot alert, not
        // the one about selecting the original image.
        const bool refusedForSpots = !hasSpotChannels;
        if (refusedForSpots || (proof && proof->isClone)) {
            callOutside([layout, refusedForSpots] {
                layout->setShowPanel(0, true);
                layout->setObjectAttribute("fxtoggle", "selected", "false");
                if (refusedForSpots)
                    layout->alertImageRequiresSpot();
                else
                    layout->alertSelectOriginalImage();
            });
            on = false;
        }
    }
    fxOn = on;
}

void qvlImg::setSubstrateFromLibrary(const std::string&, const std::string& url, bool apply)
{
    Guard guard(*this);
    const auto layout = owner.lock();
    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    if (!apply || !image || !layout) return;
    // An empty url stays empty, and the image is then given an empty substrate folder. Otherwise
    // "matte" becomes the session's server address followed by "/substrates/matte".
    std::string folder = url;
    if (!folder.empty()) {
        const ViewerParameters* session = layout->getViewerParameters();
        folder = (session ? session->serverURL : std::string()) + "/substrates/" + url;
    }
    // The new folder is set before the paper textures and the loaded substrate are released, so
    // what is loaded after the release is looked up under the new folder and not the old one.
    image->setSubstrate(folder);
    TileRenderer* renderer = image->getRenderer();
    if (renderer) renderer->clearPaperTextures();
    image->releaseSubstrate();
    if (renderer) renderer->deleteLRUTile();
}

void qvlImg::onPrintProcessChanged(const std::string& name)
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout) return;
    // The first name an image receives is only recorded, since nothing was cached under another
    // process before it. The cache is cleared when one non-empty name gives way to a different
    // one; repeating the same name costs nothing.
    if (!printProcessName.empty() && printProcessName != name) {
        if (const ProofImage* proof = findProofImage(layout)) {
            kPrintProcessLog.logger().print("clearing image optimized cache after print process change\n");
            const std::string location = proof->imageLocation;
            callOutside([layout, location] { layout->clearImageOptimizedCache(location); });
        }
    }
    printProcessName = name;
}

void qvlImg::setTransferCurves(const std::vector<TransferCurve>& entries)
{
    Guard guard(*this);
    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    TileRenderer* renderer = image ? image->getRenderer() : nullptr;
    if (!renderer || entries.empty()) return;
    const int kind = renderer->mapKind;
    // Goes on for map kinds 2 and 4 to 8; for every other kind the view keeps the tables it has.
    if (kind != 2 && (kind < 4 || kind > 8)) return;
    const int samples = image->provider ? image->provider->getSamplesPerPixel() : 0;

    // Each table is made only when an entry needs it and starts as the identity, so channels that
    // no entry names pass through unchanged. When two entries name the same channel, the later one
    // wins.
    std::unique_ptr<Bitmap> primary, extra;
    for (const TransferCurve& entry : entries) {
        // -1 means the entry has no primary channel, 0 means all four, and 1 to 4 pick samples 0
        // to 3. Only row 0 is written; the other seven rows keep the identity.
        if (entry.primary != -1) {
            if (!primary) primary = identityTable(8);
            for (int j = 0; j < 4; ++j)
                if (entry.primary == 0 || entry.primary == j + 1)
                    for (int x = 0; x < 256; ++x) writeSample(*primary, x, 0, j, curveSample(entry.curve[x]));
        }
        if (entry.extra != -1) {
            // Half the channels beyond the first four, rounded up; kind 6 counts every channel.
            // Seven samples give 2 rows (3 * 0.5 = 1.5), or 4 rows for kind 6 (7 * 0.5 = 3.5).
            // With four samples or fewer the other kinds get no row, and the entry's extra part is
            // skipped.
            const int rows = int(std::ceil((samples + (kind == 6 ? 4 : 0) - 4) * 0.5));
            if (rows <= 0) continue;
            if (!extra) extra = identityTable(rows);
            // The channel number, counted from 1, of row 0, sample 0. With first = 5, channel 10
            // lands in row 1, sample 1 (1 + 4 + 5); with first = 1, channel 6 lands there. An
            // entry of 0 writes them all.
            const int first = kind == 6 ? 1 : 5;
            for (int r = 0; r < rows && r < extra->height; ++r)
                for (int k = 0; k < 4; ++k)
                    if (entry.extra == 0 || entry.extra == k + 4 * r + first)
                        for (int x = 0; x < 256; ++x) writeSample(*extra, x, r, k, curveSample(entry.curve[x]));
        }
    }
    // imageView needs no test here, because the renderer checked above was reached through it. A
    // table that no entry called for is not sent, so the view's earlier one stays.
    if (primary) imageView->setTransferCurves(*primary, 0);
    if (extra) imageView->setTransferCurves(*extra, 1);
}

void qvlImg::deselectAnnotations()
{
    const auto master = layerMaster.lock();
    if (!master) return;
    if (const auto annotations = master->getAnnotationsLayer()) annotations->deselectAll();
}

// ---------------------------------------------------------------------------
// Compare, paper, progress

bool qvlImg::setSecondSource(const std::shared_ptr<qvlImg>& second)
{
    Guard guard(*this);
    // Stored even when there is no renderer yet and the call returns false. compareTexture reads
    // it afresh for each tile, so a later change of the second image is picked up there.
    secondImage = second;
    TileRenderer* renderer = getTileRenderer();
    if (!renderer) return false;
    // Held weakly: the renderer belongs to this image's own view.
    const std::weak_ptr<qvlImg> weak = self();
    return renderer->setSecondSource(
        [weak](const std::string& tile) -> std::uint32_t {
            // After this image is gone the callback answers 0, the same value compareTexture gives
            // when it has no texture.
            const auto image = weak.lock();
            return image ? image->compareTexture(tile) : 0;
        },
        nullptr, this);
}

std::uint32_t qvlImg::compareTexture(const std::string& tile)
{
    // 0 stands for no texture: an empty tile name, a second image that is gone, or one without a
    // renderer.
    if (tile.empty()) return 0;
    const auto second = secondImage.lock();
    TileRenderer* renderer = second ? second->getTileRenderer() : nullptr;
    return renderer ? renderer->getOutputTextureID(tile) : 0;
}

void qvlImg::setPaperColor(const ColorValue& colour, bool apply)
{
    Guard guard(*this);
    paperColor = colour;
    // The colour is remembered in every case, but the condition is switched on only when the
    // caller asks for it, the view has an image and a source profile is known. Otherwise the view
    // gets the colour with the condition off.
    if (imageView) imageView->setProofingCondition(colour, apply && imageView->getImage() && !sourceProfilePath.empty());
}

void qvlImg::releaseOwnerProgress()
{
    // Called directly and not through callOutside, since no Guard is taken here.
    if (const auto layout = owner.lock()) layout->hideProgress();
}

} // namespace orvane
