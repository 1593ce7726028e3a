// The top-level panel (the transparent full-window group "topLevel" that
// holds what floats over everything) and the viewer's top-level actions:
// window state, display shortcuts, image operations by image id, cache
// clearing and the context menu's toggles.

#include <algorithm>
#include <filesystem>
#include <functional>

#include "colour/DisplayList.h"
#include "documents/ImageDocument.h"
#include "documents/LayoutViewDesktop.h"
#include "foundation/Base64.h"
#include "foundation/Path.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "session/WebServiceCall.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "viewer/ImageViewCallbacks.h"
#include "viewer/ImageViewGL.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerFeatures.h"
#include "viewer/ViewerLaunch.h"

namespace fs = std::filesystem;

namespace orvane {

namespace {

// cloneImage puts this mark between name and extension, and showSourceBesideClone searches for it
// to get back to the source's name. Both depend on the same text, the leading space included.
constexpr const char* kCloneMark = " (Clone)";

/// A group over the whole window that adds nothing of its own.
class qvlTopLevelPanel : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
};

/// The name before and the extension from its last ".".
std::pair<std::string, std::string> splitImageName(const std::string& name)
{
    // The dot stays with the extension, so joining the two parts gives the name back:
    // "cover.v2.pdf" becomes "cover.v2" and ".pdf". A name without a dot comes back whole, with an
    // empty extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

/// A cache name below the cache folder: relative, and no empty, "." or ".." step.
bool isCacheName(const std::string& name)
{
    // Tests on the whole name come first. A NUL byte is refused because a path handed on as a C
    // string would end there, short of the rest of the name.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // Walks the name one step at a time. "a/b" yields "a" and "b" and is accepted; "a//b" has an
    // empty step in the middle, "a/" has one after its last slash, and "a/../b" fails at its
    // second step.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        // Without a further slash the step runs to the end of the name, and passing the check on
        // that last step accepts the whole name.
        const std::string step = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (step.empty() || step == "." || step == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

void deleteFolderAnnounced(const std::string& folder)
{
    // The path is written out before the deletion starts, so the log names the folder even when
    // the deletion does not finish.
    debugPrint(stderr, "deleteFolderAtPath:%s\n", folder.c_str());
    deleteFolderTree(folder);
}

} // namespace

// ---- the top-level panel ----------------------------------------------------------

void qvlViewer::createTopLevelPanel()
{
    // The type has to be known to the layer before the markup below names it. Without a layer
    // nothing is registered, and the later calls find no layer either and do nothing.
    if (const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer())
        layer->registerGroupType("topLevel", [](const std::shared_ptr<qvlLayerMaster>& master) {
            return std::shared_ptr<qvlUIGroup>(std::make_shared<qvlTopLevelPanel>(master));
        });
    // A repeated call replaces the panel: the old group goes first, so the id keeps naming a
    // single group.
    if (findUIGroup("topLevel")) removeGroup("topLevel");
    // The content is a markup document of its own. It is base64 encoded below so that its quotes
    // and angle brackets can sit inside an attribute of the outer markup.
    const std::string content =
        "<root><HBox x='0' y='0' width='100%' height='100%' clip='false' mouseEventsOnInvisible='true' "
        "visible='true' backgroundVisible='false' renderChildrenOnly='true' fadeEffect='false' "
        "color='rgba(0%,0%,0%,100%)'/></root>";
    const std::string markup = std::string("<root>") + "<groupBox id='" + "topLevel" + "' content='" +
                               base64Encode(content) + "' type='" + "topLevel" + "'/>" + "</root>";
    (void)createGroupFromMarkup(markup, true);
    // These look the group up by its id, so they can only follow its creation. If no group was
    // made they change nothing.
    setGroupAttribute("topLevel", "opacity", "255");
    setGroupAttribute("topLevel", "priority", "6");
}

// ---- the actions ------------------------------------------------------------------

bool qvlViewer::topLevelActions(const std::string& name, const std::vector<std::string>& args)
{
    // The actions that take one argument; reported and refused without it.
    using Run = std::function<void(qvlViewer&, const std::string&)>;
    // The table is built on the first call and shared by all viewers, so its entries capture
    // nothing and are given the viewer. Numbers go through atoi, which gives 0 for text that does
    // not start with a number: "abc" acts as display 0.
    static const std::pair<const char*, Run> kWithArgument[] = {
        {"removeGroup", [](qvlViewer& v, const std::string& a) { v.removeGroup(a); }},
        {"cancelAlert", [](qvlViewer& v, const std::string& a) { v.removeGroupAction(a); }},
        {"restartViewer", [](qvlViewer& v, const std::string& a) { v.restartViewer(std::atoi(a.c_str())); }},
        {"displaysCombo.changedTo",
         [](qvlViewer& v, const std::string& a) {
             const int n = std::atoi(a.c_str());
             // The index is kept in two places: currentDisplayIndex is what
             // identifySelectedDisplay uses, and the copy in config goes with the settings.
             // restartViewer keeps the same pair in step.
             v.featuresPort->refreshCalibrateStatus(n);
             v.currentDisplayIndex = n;
             v.config.lastSelectedDisplayIndex = n;
             v.featuresPort->updateSelfCalibrationControls();
         }},
        {"calibrateStatusDisplayChanged",
         [](qvlViewer& v, const std::string& a) { v.featuresPort->refreshCalibrateStatus(std::atoi(a.c_str())); }},
        {"displayPluginsCombo.changedTo",
         [](qvlViewer& v, const std::string& a) { v.featuresPort->fillDisplayPluginsCombo(std::atoi(a.c_str())); }},
        {"setManageDisplayToggle",
         [](qvlViewer& v, const std::string& a) { v.featuresPort->desktopConfigDisplayState(std::atoi(a.c_str())); }},
        {"selectImgById", [](qvlViewer& v, const std::string& a) { v.selectImageById(a); }},
        {"moveImgById", [](qvlViewer& v, const std::string& a) { v.showFloatingThumb(a); }},
        {"removeImgById", [](qvlViewer& v, const std::string& a) { v.removeImageById(a); }},
        {"cloneImgById", [](qvlViewer& v, const std::string& a) { v.cloneImage(a); }},
        {"splitImgFxById", [](qvlViewer& v, const std::string& a) { v.splitImageView(a); }},
        {"clearImageCache", [](qvlViewer& v, const std::string& a) { v.clearImageCache(a, false); }},
        {"toggleGLTilesCaching", [](qvlViewer& v, const std::string& a) { v.toggleGLCaching(a); }},
        {"toggleAutoGLTilesCaching", [](qvlViewer& v, const std::string& a) { v.toggleGLAutoTile(a); }},
    };
    using Plain = std::function<void(qvlViewer&)>;
    // These actions take no argument; whatever was passed along with the name is ignored.
    static const std::pair<const char*, Plain> kPlain[] = {
        {"closeContextMenu", [](qvlViewer& v) { v.closeContextMenu(); }},
        // Busy makes the viewer thread leave its loop; the wait ends when it
        // lets the render lock go.
        {"exitViewer", [](qvlViewer& v) {
             if (v.owner) v.owner->waitForRenderIdle();
         }},
        {"maximizeViewer", [](qvlViewer& v) { v.maximizeViewer(); }},
        {"minimizeViewer", [](qvlViewer& v) { v.minimizeWindow(); }},
        {"fullscreenViewer", [](qvlViewer& v) { v.fullscreenViewer(); }},
        {"restoreFloatingViewer", [](qvlViewer& v) {
             // The flag is set here because restoreFloatingViewer does not set it itself;
             // fullscreenViewer sets it in the same way before it calls that method.
             v.rebuildThumbnailsOnWindowChange = true;
             v.restoreFloatingViewer();
         }},
        {"identifySelectedDisplay", [](qvlViewer& v) {
             // Marks the display chosen last, through the combo or restartViewer. The second
             // argument asks for the drawing, and stopIdentify takes it away by deleting what the
             // layer master owns.
             if (v.layerMaster) v.layerMaster->drawIdImage(v.currentDisplayIndex, true);
         }},
        {"stopIdentify", [](qvlViewer& v) {
             if (v.layerMaster) v.layerMaster->deleteOwnedObjects();
         }},
        {"saveDesktopConfig", [](qvlViewer& v) { v.featuresPort->applyDesktopConfig(); }},
        {"openDesktopConfig", [](qvlViewer& v) { v.featuresPort->openDesktopConfigDialog(); }},
        {"loadMatchingProfiles", [](qvlViewer& v) { v.featuresPort->loadManagedDisplayProfiles(true, true); }},
        {"cancelDesktopConfig", [](qvlViewer& v) {
             // Cancelling also undoes the edits: the list of unmanaged displays goes back to its
             // backup copy.
             v.removeDesktopConfigButtons();
             v.config.unmanagedDisplays = v.config.unmanagedDisplaysBackup;
         }},
        {"toggleImgHighlight", [](qvlViewer& v) { v.setImageHighlightMenu(); }},
        {"toggleImgBackground", [](qvlViewer& v) { v.setImageBackgroundMenu(); }},
        {"toggleSimulateOtherWhitePoint", [](qvlViewer& v) { v.toggleSimulateOtherWhitePoint(); }},
        {"toggleSwitchProofWhitePoint", [](qvlViewer& v) {
             // The alert is closed before the switch is made. When none is up, removeGroup finds
             // nothing and the switch still happens.
             v.removeGroup("alertDialogLast");
             v.toggleSwitchProofWhitePoint();
         }},
        {"saveLABToClipboard", [](qvlViewer& v) { v.saveLABToClipboardFromMenu(); }},
        {"refreshProjectFromMenu", [](qvlViewer& v) { v.refreshProjectFromMenu(); }},
        {"toggleNavigationFromMenu", [](qvlViewer& v) { v.toggleNavigationFromMenu(); }},
        {"toggleThumbnailsBarFromMenu", [](qvlViewer& v) { v.toggleThumbnailsBarFromMenu(); }},
        {"toggleTilesProgressFromMenu", [](qvlViewer& v) { v.toggleTilesProgressFromMenu(); }},
    };
    // The first match ends the search, so a name entered in both tables would run from this one.
    for (const auto& [action, run] : kWithArgument)
        if (name == action) {
            // A known action without its argument returns false, just as an unknown name does; the
            // difference is the report. An empty string counts as an argument.
            if (args.empty()) {
                reportMissingArguments();
                return false;
            }
            // Arguments after the first are ignored.
            run(*this, args[0]);
            return true;
        }
    for (const auto& [action, run] : kPlain)
        if (name == action) {
            run(*this);
            return true;
        }
    return false;
}

// ---- images by id -----------------------------------------------------------------

std::shared_ptr<qvlImg> qvlViewer::findImageByIdText(const std::string& id)
{
    // Empty entries and fillers are passed over, so a filler's id finds nothing. If two images
    // share an id the first one wins. Callers have to expect null, since ids arrive as text from
    // the actions.
    for (const std::shared_ptr<qvlImg>& image : imagesSnapshot())
        if (image && !image->filler && image->idText == id) return image;
    return nullptr;
}

// While the spline editor is open the selection stays as it is, but the image bar is made fully
// transparent in either case. An unknown id leaves the selection alone too.
void qvlViewer::selectImageById(const std::string& id)
{
    if (!isSplineEditorOpen())
        if (const std::shared_ptr<qvlImg> image = findImageByIdText(id)) static_cast<qvlImagesLayout&>(*this).selectImage(image);
    setGroupAttribute("imagebar", "opacity", "0");
}

// Removes the image, hands the selection on if it was the selected one, and then looks at whether
// the effects panel still has anything to show.
void qvlViewer::removeImageById(const std::string& id)
{
    closeContextMenu();
    const std::shared_ptr<qvlImg> image = findImageByIdText(id);
    if (image) {
        // Asked before the removal, because afterwards the selection need no longer name this
        // image.
        const bool wasSelected = getSelected() == image;
        removeImage(image);
        updateLinkImagesButton();
        if (wasSelected) {
            // Position 0 is preferred, but when it is empty or its image has no view, position 1
            // is taken instead. If position 1 is empty, the selection stays as removeImage left
            // it.
            std::shared_ptr<qvlImg> next = findImageById(0);
            if (!next || !next->imageView) next = findImageById(1);
            if (next) static_cast<qvlImagesLayout&>(*this).selectImage(next);
        }
    } else {
        updateLinkImagesButton();
    }
    // In effects mode, once no image has fxOn, panel 0 is shown and the toggle is switched off.
    // This runs for an unknown id as well, since it looks only at the images still there.
    if (fxMode) {
        bool effects = false;
        for (const std::shared_ptr<qvlImg>& other : imagesSnapshot()) effects = effects || (other && other->fxOn);
        if (!effects) {
            setShowPanel(0, true);
            setObjectAttribute("fxtoggle", "selected", "false");
        }
    }
}

// The menu closes even when the id is unknown; the drag flag is touched only for an image that
// exists.
void qvlViewer::showFloatingThumb(const std::string& id)
{
    closeContextMenu();
    // The dragged thumbnail itself is the thumbnail bar's; until it is there
    // the image stays in its cell, so a drag that cannot end loses nothing.
    if (findImageByIdText(id)) draggingFloatingThumb = false;
}

// Nothing in the layout changes here. The method works out the clone's name and asks the web
// service for the copy, handing "refreshProof()" to the call.
void qvlViewer::cloneImage(const std::string& id)
{
    closeContextMenu();
    const std::shared_ptr<qvlImg> image = findImageByIdText(id);
    const ViewerParameters* record = proofParameters();
    if (!image || !record) return;
    // The proof image is looked up by its id rather than by its index, and the same id goes to the
    // service as inProofImageID.
    const ProofImage* proof = findProofImageById(record, image->proofImageId);
    if (!proof) return;
    auto [name, ext] = splitImageName(proof->name);
    // Cutting at an earlier mark keeps marks from piling up: both "cover.pdf" and "cover
    // (Clone).pdf" give "cover (Clone).pdf". Text between the mark and the extension is dropped as
    // well.
    if (const std::size_t mark = name.find(kCloneMark); mark != std::string::npos) name.resize(mark);
    const std::string newName = name + kCloneMark + ext;
    webServiceCall call(owner, "S_cloneProofImage", "refreshProof()", "", true);
    call.addIntParam("inProofID", record->proofID, false);
    call.addIntParam("inProofImageID", image->proofImageId, false);
    // A string literal whatever the name holds (quotes, backslashes).
    call.addParam("newImageName", newName, true);
    call.addTicketParam("securityTicket");
    call.execute();
}

namespace {

/// The second image of a split or a clone's source goes below the first when
/// the layout is at least as wide as high, else beside it.
void placeSecond(qvlViewer& viewer, const std::shared_ptr<qvlImg>& first, const std::shared_ptr<qvlImg>& second)
{
    // An area of 1600 by 900 puts the second image at row 1, column 0; one of 900 by 1600 puts it
    // at row 0, column 1. A square counts as wide.
    const bool wide = viewer.layoutArea.width() >= viewer.layoutArea.height();
    {
        // All four values change under one hold of the lock, so a reader holding it cannot find
        // the pair half placed. The block ends the hold before the grid and the cell rectangles
        // are worked out.
        myMutexLock lock(viewer.positionsLock);
        first->row = 0;
        first->column = 0;
        second->row = wide ? 1 : 0;
        second->column = wide ? 0 : 1;
    }
    viewer.normaliseGrid();
    static_cast<qvlImagesLayout&>(viewer).selectImage(first);
    viewer.computeCellRects(first->paperColor);
    viewer.updateLinkImagesButton();
}

} // namespace

// With a single image shown that is a clone by its name, looks for its source in the record and
// opens it at position 1. The clone keeps the first cell and the selection.
void qvlViewer::showSourceBesideClone()
{
    const ViewerParameters* record = proofParameters();
    if (imageCount() != 1 || !record) return;
    const std::shared_ptr<qvlImg> first = findImageById(0);
    const ProofImage* proof = first ? findProofImageById(record, first->proofImageId) : nullptr;
    if (!proof) return;
    const auto [name, ext] = splitImageName(proof->name);
    // The mark is searched for in the part before the extension; a name without it is no clone and
    // nothing is opened.
    const std::size_t mark = name.find(kCloneMark);
    if (mark == std::string::npos) return;
    // "cover (Clone).pdf" leads to "cover.pdf", the reverse of what cloneImage does.
    const std::string source = name.substr(0, mark) + ext;
    for (std::size_t k = 0; k < record->images.size(); ++k) {
        const ProofImage* other = record->images[k].get();
        // The folder has to match too, because the same name may occur in several folders of one
        // proof.
        if (!other || other->folderID != proof->folderID || other->name != source) continue;
        // The loop index goes to openImage as the image's place in the record. The first match
        // ends the search even if opening it gave no image.
        if (const std::shared_ptr<qvlImg> second = openImage(1, int(k), other->imageLocation))
            placeSecond(*this, first, second);
        return;
    }
}

// Shows the single open image a second time next to itself. The id is not used, as there is just
// one image it could mean; with more images, or no record, nothing happens beyond closing the
// menu.
void qvlViewer::splitImageView(const std::string& /*id*/)
{
    closeContextMenu();
    if (imageCount() != 1 || !proofParameters()) return;
    restoreLayoutPositions = false;
    const std::shared_ptr<qvlImg> first = findImageById(0);
    const ProofImage* proof = first ? getProofImage(first->proofIndex) : nullptr;
    if (!proof) return;
    // The same proofIndex and location as the first image are passed, so both cells show one proof
    // image. closeSplitView later recognises such a pair by its shared cache folder.
    if (const std::shared_ptr<qvlImg> second = openImage(1, first->proofIndex, proof->imageLocation)) {
        placeSecond(*this, first, second);
        // The first image's 3D view builds its object again for its new cell.
        if (const std::shared_ptr<ObjectDocumentView> view = first->getObjectView()) view->setBend(view->getBend());
    }
}

// Returns true only when it closed a view, so the caller can tell whether there was a split to
// end.
bool qvlViewer::closeSplitView()
{
    std::vector<std::shared_ptr<qvlImg>> shown;
    for (const std::shared_ptr<qvlImg>& image : imagesSnapshot())
        if (image && !image->filler) shown.push_back(image);
    // Fillers were left out of the list, so two real images are needed. Sharing a cache folder
    // makes them two views of one image; two images with different folders are left alone.
    if (shown.size() != 2 || shown[0]->cacheFolder != shown[1]->cacheFolder) return false;
    // The selected view stays and the other one goes. When neither is selected, the first is
    // closed.
    const std::shared_ptr<qvlImg> other = shown[0] == getSelected() ? shown[1] : shown[0];
    // Removal goes by idText and takes the first match, so the two views need different ids for
    // the right one to go.
    removeImageById(other->idText);
    return true;
}

// ---- the cache -------------------------------------------------------------------

void qvlViewer::clearImageCache(const std::string& name, bool keepTiles)
{
    // The folders under the cache go by name, while the second half works on the selected image,
    // whichever that is. With keepTiles the two TIF folders stay and the remaining steps still
    // run.
    debugPrint(stderr, "clear image cache:%s\n", name.c_str());
    const ViewerParameters* record = proofParameters();
    // Without a record the root is empty, which makes the check below refuse any name.
    const std::string root = record ? record->tempFolder : std::string();
    // The name comes from the server: only a folder below the cache is cleared.
    const bool allowed = isCacheName(name) && !root.empty() && root.front() == '/';
    // An empty name is refused as well, but without a message.
    if (!allowed && !name.empty()) debugPrint(stderr, "clear image cache refused:%s\n", name.c_str());
    if (!keepTiles && allowed) deleteSomeCachedFilesAtStartup();
    // The menu closes before the refusal returns, so it does not stay open over an action that did
    // nothing.
    closeContextMenu();
    if (!allowed) return;
    // The name is appended directly, so tempFolder has to end in a slash: "/tmp/x/" and "a/b" give
    // "/tmp/x/a/b/".
    const std::string folder = root + name + "/";
    if (!keepTiles) {
        deleteFolderAnnounced(folder + "TIF/");
        deleteFolderAnnounced(folder + "TIF_cmyk/");
    }
    clearImageOptimizedCache(name);
    if (const std::shared_ptr<qvlImg> image = getSelected()) {
        // The comparison is case-sensitive, so ".CIE" matches and ".cie" does not. Only files
        // lying directly in the image's folder are looked at; subfolders are not entered.
        static const char* const kMade[] = {".xml", ".CIE", ".jpg", ".tif"};
        std::error_code error;
        // Given an error_code, the iterator's constructor does not throw for a folder that cannot
        // be opened; the loop then simply has no entries.
        for (const fs::directory_entry& entry : fs::directory_iterator(image->cacheFolder, error)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file(error) && std::find(std::begin(kMade), std::end(kMade), ext) != std::end(kMade))
                fs::remove(entry.path(), error);
        }
        const std::shared_ptr<ObjectDocumentView> objectView = image->getObjectView();
        // An image without an object view gives an empty folder name, and the loop below is
        // skipped.
        const std::string objectFolder = objectView ? objectView->labelFolder() : std::string();
        if (!objectFolder.empty())
            for (const fs::directory_entry& entry : fs::directory_iterator(objectFolder, error))
                if (entry.path().extension() == ".tif") fs::remove(entry.path(), error);
        if (const std::shared_ptr<QVLImageViewGL> view = documentGLView(*image))
            if (QVLImage* shown = view->getImage(); shown && shown->getRenderer()) shown->getRenderer()->deleteSpectralTiff();
        // The files are deleted before the set-up starts again, so it cannot pick up the old ones.
        image->restartSetup();
        const ProofImage* proof = getProofImage(image->proofIndex);
        // After the restart the substrate is set again from the proof, if the proof names one.
        if (proof && !proof->substrateName.empty())
            image->setSubstrateFromLibrary(proof->substrateName, proof->substrateURL, true);
        image->checkRestartGLTilesCaching();
    }
    // Runs even when no image is selected, but not after a refused name.
    featuresPort->restartImageSetup();
}

// A smaller step than clearImageCache: the selected image's renderer drops its caches, and neither
// the set-up nor the substrate is touched. An image without a GL view or a renderer is passed
// over.
void qvlViewer::invalidateRenderedTiles(const std::string& name)
{
    clearImageOptimizedCache(name);
    if (const std::shared_ptr<qvlImg> image = getSelected())
        if (const std::shared_ptr<QVLImageViewGL> view = documentGLView(*image))
            if (QVLImage* shown = view->getImage(); shown && shown->getRenderer()) {
                // The textures of the tiles go in the view's context, in the frame turn.
                const QVLImageViewGL::CurrentContext current = view->currentContextFor("invalidateRenderedTiles");
                // The object above lives to the end of this block, so the context is held for the
                // whole flush.
                shown->getRenderer()->flushAllCaches();
            }
}

// ---- the window -------------------------------------------------------------------

void qvlViewer::maximizeViewer()
{
    // Works as a toggle, so the next call undoes this one. The state comes from the flag kept
    // here, not from asking the window.
    if (!desktopView) return;
    if (maximized) {
        desktopView->restore();
        maximized = false;
    } else {
        desktopView->maximize();
        maximized = true;
    }
}

void qvlViewer::minimizeWindow()
{
    if (!desktopView) return;
    desktopView->minimize();
    // Clearing the flag means that maximizeViewer, called after a minimise, maximises the window
    // instead of restoring it.
    maximized = false;
    minimized = true;
}

// Also a toggle: a viewer that is not floating goes back to its floating window. The thumbnails
// flag is set before the branch, so it covers both directions.
void qvlViewer::fullscreenViewer()
{
    rebuildThumbnailsOnWindowChange = true;
    if (!config.isFloating()) {
        restoreFloatingViewer();
        return;
    }
    if (!desktopView) return;
    closeContextMenu();
    fullScreenHintPending = true;
    // The setting and the flag change before the window moves, so the new state is in place when
    // onWindowChanged and updateFloatingBar run.
    config.setFloating(false);
    fullScreen = true;
    // With several displays -1 is passed instead of one display's index; a single display {2}
    // gives 2, and an empty list gives 0.
    desktopView->setOnDisplay(config.displays.size() > 1 ? -1 : (config.displays.empty() ? 0 : config.displays[0]));
    desktopView->onWindowChanged();
    featuresPort->updateFloatingBar();
}

void qvlViewer::restoreFloatingViewer()
{
    // Unlike the other window actions this one needs the OS window to exist as well, and without
    // it the floating setting is not changed.
    if (!desktopView || !desktopView->getOSWindow()) return;
    config.setFloating(true);
    fullScreen = false;
    desktopView->setViewFloatingDefault(0);
    desktopView->onWindowChanged();
    featuresPort->updateFloatingBar();
}

// Moves the viewer to display n, either as a centred floating window or over the whole display,
// and brings the settings and controls in line with it.
void qvlViewer::restartViewer(int n)
{
    if (!desktopView) return;
    // The window is hidden until the move and the panel changes are done, so the steps in between
    // do not show.
    desktopView->showWindow(false);
    if (config.isFloating())
        desktopView->setViewFloatingCenter(n);
    else
        desktopView->setOnDisplay(n);
    // The combo exists only while the calibration status group is up; its text is brought in line
    // with the display just chosen.
    if (const std::shared_ptr<qvlUIGroup> status = findUIGroup("calibrateStatus"))
        if (const auto combo = status->findObject("displaysCombo")) combo->setProperty("text", std::to_string(n));
    config.lastSelectedDisplayIndex = n;
    currentDisplayIndex = n;
    featuresPort->updateCalibrateButtonLight();
    desktopView->raiseWindow();
    // The stored panel is read with the current one as the default, so a missing setting reopens
    // what was selected.
    togglePanel(config.getText("viewerState:panelSelected", config.panelSelected), true);
    hideActivePopup();
    requestRedraw();
    desktopView->showWindow(true);
    // Saved after the display index is set above, so the written settings carry n.
    config.save(true, true);
    featuresPort->removeCalibrateStatusDialog();
    closeLayoutSelection();
    featuresPort->loadManagedDisplayProfiles(false, true);
}

void qvlViewer::notifyPrimaryDisplay()
{
    // The X window of a desktop view takes no such notice.
}

// ---- the context menu's toggles ----------------------------------------------------

namespace {

// Brings a button in line with a setting that has already changed. With the menu closed, or an id
// that is no button, nothing happens and the setting still holds.
void selectMenuButton(qvlViewer& viewer, const std::string& id, bool on)
{
    const std::shared_ptr<qvlUIGroup> menu = viewer.findUIGroup("imageContextMenu");
    if (!menu) return;
    if (const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(menu->findObject(id))) button->setSelected(on);
}

} // namespace

void qvlViewer::setImageHighlightMenu()
{
    // The setting the menu shows and the layout's frames read.
    config.imgHighlightEnabled = !config.imgHighlightEnabled;
    selectMenuButton(*this, "menuImgHighlight", config.imgHighlightEnabled);
    requestRedraw();
}

void qvlViewer::setImageBackgroundMenu()
{
    // Flipped first, because the button and the views below all take the new value.
    config.imgBackgroundWhitePoint = !config.imgBackgroundWhitePoint;
    selectMenuButton(*this, "menuImgBackgroundWhitePoint", config.imgBackgroundWhitePoint);
    for (const std::shared_ptr<qvlImg>& image : imagesSnapshot()) {
        const std::shared_ptr<QVLImageViewGL> view = image ? documentGLView(*image) : nullptr;
        if (!view) continue;
        // Both the view's default and its present background are set, so the two agree. Images
        // without a GL view are skipped.
        view->paperWhiteDefault = config.imgBackgroundWhitePoint;
        (void)view->setBackground(config.imgBackgroundWhitePoint ? "paperwhite" : "neutral");
    }
    requestRedraw();
}

void qvlViewer::removeDesktopConfigButtons()
{
    const std::shared_ptr<qvlUIGroup> top = findUIGroup("topLevel");
    if (!top) return;
    // Objects that are not there are skipped, so this may run when the buttons were never shown.
    for (const char* id : {"desktopConfig", "desktopConfigLowBorder", "desktopConfigSave", "desktopConfigCancel"})
        if (const auto object = top->findObject(id)) top->removeObject(object);
}

} // namespace orvane
