// The pre-rendered tile cache as an image document and its layout switch
// it: the cache on for large multichannel images, the view's pre-render
// pass made and restarted, the menu toggles, the cache cleared.

#include <cstdio>
#include <filesystem>

#include "documents/ImageDocument.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "session/ViewerParameters.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "tiles/TilesCaching.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// What a pass sees of its image document; holds the document weakly.
class DocumentCachingOwner : public TilesCachingOwner {
public:
    // Weak because the document owns this object through myCachingOwner; a strong pointer back
    // would keep both alive for good. Each method locks it for the length of one call and gives a
    // neutral answer, such as 0, false or null, once the document is gone.
    explicit DocumentCachingOwner(std::weak_ptr<qvlImg> image) : myImage(std::move(image)) {}

    int requestedCount() override
    {
        const auto image = myImage.lock();
        return image ? image->requestedCount() : 0;
    }
    void requestTile(const std::string& localPath) override
    {
        if (const auto image = myImage.lock()) image->requestTile(localPath);
    }
    bool hasLayerMaster() override
    {
        const auto image = myImage.lock();
        // Looks only at the document's own weak pointer, without locking the master.
        return image && !image->layerMaster.expired();
    }
    void setNeedsDisplay() override
    {
        if (const auto master = layerMaster()) master->setNeedsDisplay();
    }
    void setNeedsDisplayLater() override
    {
        if (const auto master = layerMaster()) master->setNeedsDisplayLater();
    }
    bool showAlert(const std::string& message) override
    {
        const auto image = myImage.lock();
        const auto layout = image ? image->owner.lock() : nullptr;
        // False tells the pass that no layout was there to take the message.
        if (!layout) return false;
        layout->showAlertDialog(message, "Orvane", 300, 120, -1, -1, "OK", "");
        return true;
    }
    void setAutoTile(bool on) override
    {
        // Sets the flag alone; a pass that is running is neither stopped nor started by it.
        if (const auto image = myImage.lock()) image->glAutoTile = on;
    }
    QVLImage* getImage() override
    {
        const auto image = myImage.lock();
        // A bare pointer that the view owns, so it has to be asked for again after the views may
        // have been released.
        return image && image->imageView ? image->imageView->getImage() : nullptr;
    }
    std::shared_ptr<TilesCachingProgress> makeProgress() override;
    std::array<double, 4> progressRect(bool useLayoutRect) override
    {
        const auto image = myImage.lock();
        if (!image) return {};
        // A copy, so whatever the layout writes through the pointer below leaves the document's
        // own rectangle as it was.
        qvlRect rect = image->imageRect;
        if (useLayoutRect)
            if (const auto layout = image->owner.lock()) layout->onThumbnailsChanged(&rect);
        // The order is top, left, bottom, right, the same that setIcon takes and that drawPercent
        // passes on.
        return {rect.top, rect.left, rect.bottom, rect.right};
    }

private:
    std::shared_ptr<qvlLayerMaster> layerMaster()
    {
        const auto image = myImage.lock();
        return image ? image->layerMaster.lock() : nullptr;
    }

    std::weak_ptr<qvlImg> myImage;
};

// The layout's progress object as the pass drives it.
class PassProgress : public TilesCachingProgress {
public:
    // The overlay must not be null, as the methods use it unchecked; makeProgress makes sure of
    // that.
    explicit PassProgress(std::shared_ptr<ImageProgressOverlay> overlay) : myOverlay(std::move(overlay)) {}
    void setIcon(double top, double left, double bottom, double right) override
    {
        myOverlay->setIcon(top, left, bottom, right);
    }
    void setShowDownloadIcon(bool show) override { myOverlay->setShowDownloadIcon(show); }
    void setShowPercentSign(bool show) override { myOverlay->setShowPercentSign(show); }
    void setValue(int value) override { myOverlay->setValue(value); }
    void setEnabled(bool enabled) override { myOverlay->setEnabled(enabled); }
    void drawPercent(const std::array<double, 4>& r) override { myOverlay->drawPercent({r[0], r[1], r[2], r[3]}); }
    void release() override { myOverlay->release(); }

private:
    std::shared_ptr<ImageProgressOverlay> myOverlay;
};

std::shared_ptr<TilesCachingProgress> DocumentCachingOwner::makeProgress()
{
    const auto image = myImage.lock();
    const auto layout = image ? image->owner.lock() : nullptr;
    if (!layout) return nullptr;
    std::shared_ptr<ImageProgressOverlay> overlay = layout->createProgressObject();
    // Null when the layout gives no progress object, so the caller must be ready to work without
    // one.
    return overlay ? std::make_shared<PassProgress>(std::move(overlay)) : nullptr;
}

const LogChannel& enableLog()
{
    // Built at the first call and shared from then on.
    static const LogChannel log("checkEnableGLTilesCaching");
    return log;
}

// One component of a path: no separator, not "." or "..", not empty.
bool isOneComponent(const std::string& name)
{
    // "job12" passes, while "..", "a/b" and an empty name do not. The zero character is refused
    // too, since it would end the path early wherever that is read as a C string.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::shared_ptr<qvlImg> selectedDocument(qvlImagesLayout& layout)
{
    // Null both when nothing is selected and when the selected image is of another type.
    return std::dynamic_pointer_cast<qvlImg>(layout.selectedImage());
}

} // namespace

// ---------------------------------------------------------------------------
// The image document

std::shared_ptr<TilesCachingOwner> qvlImg::cachingOwner()
{
    // Made at the first request and kept, so the tile source and the pre-render pass share one
    // owner. self() needs the document to be held by a shared_ptr already, which rules out a call
    // from its constructor.
    if (!myCachingOwner) myCachingOwner = std::make_shared<DocumentCachingOwner>(self());
    return myCachingOwner;
}

bool qvlImg::isGLCachingEnabled()
{
    const TileRenderer* renderer = getTileRenderer();
    return renderer && renderer->tileCachingEnabled;
}

void qvlImg::enableRenderedTileCache(bool enable)
{
    TileRenderer* renderer = getTileRenderer();
    if (!renderer) return;
    renderer->tileCachingEnabled = enable;
    // The folder name "rendered" is also spelled out in clearImageOptimizedCache, so the two must
    // change together.
    renderer->createGLTilesCacheFolder(localFolder + "/rendered");
}

void qvlImg::checkEnableGLTilesCaching()
{
    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    if (!image || !image->provider) return;
    // Four samples at 7000 by 5000 turn the cache on; 6999 by 6999 does not, nor do three samples
    // at any size. This method never turns the cache off.
    const int spp = image->provider->getSamplesPerPixel();
    char line[128];
    std::snprintf(line, sizeof line, "image ssp=%d, width=%d, height=%d\n", spp, image->fullWidth, image->fullHeight);
    enableLog().warn(line);
    // Three samples colour fast enough; large ink images are worth keeping.
    if (spp > 3 && (image->fullWidth > 6999 || image->fullHeight > 6999)) {
        enableLog().warn("will create secondary cache\n");
        enableRenderedTileCache(true);
    }
}

void qvlImg::checkRestartGLTilesCaching()
{
    if (!imageView || !getTileRenderer() || !provider || !glAutoTile) return;
    if (const std::shared_ptr<tilesCaching> pass = imageView->getTilesCaching()) {
        // A running pass is left to go on, so repeated calls do no harm. One that has ended is
        // stopped and replaced by a new pass with the settings of the present provider.
        if (pass->running) return;
        pass->stop();
    }
    tilesCachingSettings settings;
    settings.owner = cachingOwner();
    settings.cacheFolder = cacheFolder;
    settings.level = provider->getLevel();
    imageView->createTilesCaching(settings);
    // Asked for again because createTilesCaching does not hand the new pass back here, and there
    // may be none.
    if (const std::shared_ptr<tilesCaching> pass = imageView->getTilesCaching()) pass->start();
}

void qvlImg::restartGLTilesCaching(bool on)
{
    // Set first, because checkRestartGLTilesCaching returns at once while the flag is off.
    glAutoTile = on;
    if (on) {
        enableRenderedTileCache(true);
        checkRestartGLTilesCaching();
    } else if (imageView) {
        // Turning off resets the pass only; the renderer's tile cache stays enabled.
        if (const std::shared_ptr<tilesCaching> pass = imageView->getTilesCaching()) pass->reset();
    }
}

// ---------------------------------------------------------------------------
// The layout

void qvlImagesLayout::clearImageOptimizedCache(const std::string& name)
{
    std::fprintf(stderr, "clear image optimized cache:%s\n", name.c_str());
    closeContextMenu();
    ViewerParameters* parameters = getViewerParameters();
    const std::string root = parameters ? parameters->tempFolder : std::string();
    // Without a name the path would lead to a folder directly under the root, and without a root
    // to one outside the cache.
    if (name.empty() || root.empty()) return;
    // The name comes from the server: the delete must stay inside the cache.
    if (!isOneComponent(name) || !std::filesystem::path(root).is_absolute()) {
        std::fprintf(stderr, "clear image optimized cache refused:%s\n", name.c_str());
        return;
    }
    // The name is appended directly, so the normalized root has to end in a separator. With a root
    // of /tmp/cache/ and the name job12 the path is /tmp/cache/job12/rendered/.
    const std::string path = normalizeFolderPath(root) + name + "/rendered/";
    std::fprintf(stderr, "deleteFolderAtPath:%s\n", path.c_str());
    shellFileOperation(path);
    // Has an effect only while the selected image has glAutoTile on and no pass running.
    if (const auto image = selectedDocument(*this)) image->checkRestartGLTilesCaching();
}

void qvlImagesLayout::toggleGLAutoTile(const std::string&)
{
    const auto image = selectedDocument(*this);
    if (!image) return;
    // Worked out before the call, which changes the flag; the menu entry then shows the same
    // value.
    const bool on = !image->glAutoTile;
    image->restartGLTilesCaching(on);
    setMenuEntrySelected("imageContextMenu", "menuGLAutoTile", on);
}

void qvlImagesLayout::toggleGLCaching(const std::string&)
{
    const auto image = selectedDocument(*this);
    if (!image) return;
    const TileRenderer* renderer = image->getTileRenderer();
    const bool on = renderer ? !renderer->tileCachingEnabled : true;
    // Switches only the renderer's cache; glAutoTile and the pass keep their state.
    image->enableRenderedTileCache(on);
    setMenuEntrySelected("imageContextMenu", "menuGLCaching", on);
}

void qvlImagesLayout::drawCachingProgress()
{
    bool autoTile = false;
    int percent = 0, level = 0;
    bool noted = false;
    if (const auto image = selectedDocument(*this); image && image->imageView) {
        const std::shared_ptr<tilesCaching> pass = image->imageView->getTilesCaching();
        // Only a running pass draws, but the percentage and level below are also taken from one
        // that has ended, so the menu label keeps its last figures.
        if (pass && pass->running) pass->drawProgress(false);
        // The 3D view's label export while the view is shown.
        if (const auto object = image->getObjectView(); object && image->fxOn && fxViewOn())
            if (const std::shared_ptr<tilesCaching> exporting = object->getTilesCaching(); exporting && exporting->running)
                exporting->drawProgress(false);
        autoTile = image->glAutoTile;
        if (pass) {
            percent = pass->percentDone;
            level = pass->currentLevel;
            noted = true;
        }
    }
    // A pass at 40 percent of level 2 gives 40 and 2 with auto tiling on, and -1 and 2 with it
    // off. Without a pass the label gets -1 and 0.
    updateGLCachingMenuLabel(autoTile && noted ? percent : -1, noted ? level : 0);
}

} // namespace orvane
