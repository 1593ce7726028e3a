/*
 * Builds the viewer, answers calls on its user interface groups, proof record and notes, and takes
 * it down again. Work on the layout goes mostly through myLayout, a port that by default is
 * OwnLayout, an adapter over this same viewer and its desktop view. Groups and layers are looked
 * up on each use, so a missing one turns a call into a no-op. The teardown has the steps
 * closeProof, releaseUI and destroyView; closeProof still needs the proof record that releaseUI
 * clears, so it has to come first.
 */
#include "viewer/Viewer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "colour/DisplayList.h"
#include "documents/ImageDocument.h"
#include "documents/LayoutOverlays.h"
#include "documents/LayoutViewDesktop.h"
#include "foundation/ApplicationServices.h"
#include "foundation/EndSaves.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadOwner.h"
#include "foundation/Timers.h"
#include "markup/UIGroup.h"
#include "platform/GLContext.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofNotes.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObject.h"
#include "viewer/DesktopView.h"
#include "viewer/DocumentImageView.h"
#include "viewer/detail/ViewerHosts.h"

namespace orvane {

namespace {

// The twelve groups the viewer builds, in the order releaseUI removes them.
const char* const kViewerGroups[] = {"imageContextMenu", "floatingBar", "thumbnails", "readOnlyThumbnails",
                                     "toolbar",          "extrabar",    "topLevel",   "infos",
                                     "channels",         "notes",       "signoffs",   "fx",          "meas"};

// Deletes the record's proof images, profiles and users.
void clearParameters(ViewerParameters& record)
{
    // Only these three lists are emptied; the record itself stays with whoever holds it. Raw
    // pointers to its images, such as currentProofImage, have to be dropped by the caller, as
    // releaseUI does.
    record.images.clear();
    record.profiles.clear();
    record.users.clear();
}

} // namespace

namespace {

// The GL view of one of the layout's images as the controls drive it.
class DesktopImageViewAdapter : public ViewerImageView {
public:
    // Both views are held by shared pointers, so they live at least as long as the adapter. The
    // object view may be null; adaptedView makes sure that the image view is not.
    DesktopImageViewAdapter(std::shared_ptr<QVLImageView_Desktop> view, std::shared_ptr<ObjectDocumentView> object)
        : myView(std::move(view)), myObject(std::move(object))
    {
    }
    float scale() override { return myView->getScale(); }
    float lifeSizeScale() override { return myView->dpiRatio; }
    void setZoom(float scale) override { (void)myView->setZoom(scale); }
    void setRelativeScale(float factor) override
    {
        // A factor of 1, of 0 or below 0 goes to setZoom as it is, so 1 asks for scale 1 and does
        // not mean "unchanged". Other factors multiply: at scale 0.5 a factor of 2 sets 1.0.
        if (factor == 1.0f || factor <= 0.0f)
            (void)myView->setZoom(factor);
        else
            (void)myView->setZoom(myView->getScale() * factor);
    }
    float rotation() override { return myView->rotation; }
    void setRotation(float degrees) override { myView->setRotation(degrees); }
    void setGamutCheckEnabled(bool on) override { myView->setGamutCheckEnabled(on); }
    void setTotalInkCoverageCheckEnabled(bool on, float limit) override
    {
        myView->setTotalInkCoverageCheckEnabled(on, limit);
    }
    void centerOn(double x, double y) override { myView->setCenter(x, y); }
    void setObjectScale(float scale) override
    {
        // An image without an object view ignores the scale.
        if (myObject) myObject->setSceneScale(scale);
    }

private:
    std::shared_ptr<QVLImageView_Desktop> myView;
    std::shared_ptr<ObjectDocumentView> myObject;
};

// The image's desktop view, none for another kind of view.
std::shared_ptr<ViewerImageView> adaptedView(const std::shared_ptr<qvlImg>& image)
{
    // A null image, another kind of view and a document whose view is not there yet all give null.
    // The adapter is made anew on each call, so two results for one image are different pointers.
    const auto document = image ? std::dynamic_pointer_cast<DesktopDocumentView>(image->imageView) : nullptr;
    if (!document || !document->view) return nullptr;
    return std::make_shared<DesktopImageViewAdapter>(document->view, image->getObjectView());
}

// The viewer's own images layout as the viewer drives it. The image views and
// the annotations come with the layout's views and the annotation layers.
class OwnLayout : public ViewerLayoutPort {
public:
    // Keeps a plain reference, because the viewer holds this port itself. A port kept elsewhere
    // must not be used once the viewer is gone.
    explicit OwnLayout(qvlViewer& viewer) : myViewer(viewer) {}
    // Any thread: the instance asks it to find the viewer's UI thread.
    std::shared_ptr<qvlLayerMaster> layerMaster() override { return myViewer.sharedLayerMaster(); }
    platform::TimerWindow window() override
    {
        // The handle is kept as a number, so it is widened to pointer size before it is turned
        // into the window type.
        return reinterpret_cast<platform::TimerWindow>(static_cast<std::uintptr_t>(myViewer.windowHandle));
    }
    int imageCount() override
    {
        // Empty entries do not count, while fillers do.
        int count = 0;
        for (const std::shared_ptr<qvlImg>& image : myViewer.imagesSnapshot()) count += image ? 1 : 0;
        return count;
    }
    std::optional<int> proofImageIdAt(int position) override
    {
        // An empty position gives no value, which the caller can tell apart from any id, 0
        // included.
        const std::shared_ptr<qvlImg> image = myViewer.findImageById(position);
        if (!image) return std::nullopt;
        return image->proofImageId;
    }
    std::shared_ptr<ViewerImageView> viewAt(int position) override
    {
        return adaptedView(myViewer.findImageById(position));
    }
    std::shared_ptr<ViewerImageView> currentView() override { return adaptedView(myViewer.getSelected()); }
    bool hasCurrentImage() override { return bool(myViewer.getSelected()); }
    std::shared_ptr<qvlLayerMaster> currentImageLayerMaster() override
    {
        // The image holds its layer master weakly, so the result is null when nothing is selected
        // and also when the master has already gone.
        const std::shared_ptr<qvlImg> image = myViewer.getSelected();
        return image ? image->layerMaster.lock() : nullptr;
    }
    // The image's annotations layer is the viewer's annotations of it when the
    // annotations area made it (the toolkit's bare layer is not).
    std::shared_ptr<ViewerAnnotations> currentImageAnnotations() override
    {
        const std::shared_ptr<qvlLayerMaster> master = currentImageLayerMaster();
        return master ? std::dynamic_pointer_cast<ViewerAnnotations>(master->getAnnotationsLayer()) : nullptr;
    }
    void clearSelectedImage() override
    {
        // The selection is changed under the same lock that guards the images' cells.
        myMutexLock lock(myViewer.positionsLock);
        myViewer.selected.reset();
    }
    bool isViewReady() override { return myViewer.isViewReady(); }
    void setSecondSource(int position, int second) override { (void)myViewer.setSecondSource(position, second); }
    void setImageShowMode(int position, const std::string& mode) override { myViewer.setImageShowMode(position, mode); }
    void setImageEffectColor(int position, const std::string& effect, const std::string& colour) override
    {
        myViewer.setImageEffectColor(position, effect, colour);
    }
    bool hasDesktopView() override { return bool(myViewer.desktopView); }
    void detachDesktopView() override
    {
        // Only the view's link to the layout is cut here; the view itself lives on until
        // dropDesktopView.
        if (myViewer.desktopView) myViewer.desktopView->setLayout(nullptr);
    }
    void dropDesktopView() override
    {
        // Layers go first, while the view still exists. The view then moves to myDropped, so the
        // viewer no longer has it when close runs, and it is destroyed only in releaseDroppedView.
        // destroyView makes this call with layoutLock held.
        if (!myViewer.desktopView) return;
        if (myViewer.layerMaster) myViewer.layerMaster->removeAllLayers();
        myDropped = std::move(myViewer.desktopView);
        myViewer.desktopView.reset();
        myDropped->close(true);
    }
    // The view itself goes outside layoutLock: its window takes it too.
    void releaseDroppedView() override { myDropped.reset(); }
    void clearWindowHandle() override { myViewer.setHandle(0); }
    void clearLayoutContainer() override { setMainLayerMaster(nullptr, mainResourcesFolder()); }
    // The qualified name calls the base class's version directly, past any override, so a viewer
    // method that forwards to this port cannot loop through here. The same holds for the other
    // calls written this way.
    void setNeedsDisplay() override { myViewer.qvlImagesLayout::setNeedsDisplay(); }
    void disableOverdraw() override { myViewer.qvlImagesLayout::disableOverdraw(); }
    void releaseOpenGL() override { myViewer.qvlImagesLayout::releaseOpenGL(); }
    void showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x, int y,
                         const std::string& label, const std::string& action) override
    {
        (void)myViewer.qvlImagesLayout::showAlertDialog(message, title, width, height, x, y, label, action);
    }
    void setDockInsets(float top, float left, float bottom, float right) override
    {
        // qvlRect is filled in the order top, left, bottom, right, the same as the parameters.
        myViewer.gridInsets = qvlRect{top, left, bottom, right};
        myViewer.qvlImagesLayout::setNeedsDisplay();
    }
    void setDesktopZOrder(bool top) override
    {
        if (myViewer.desktopView)
            (void)platform::setWindowZOrder(myViewer.desktopView->getWindowHandle(),
                                            top ? platform::ZOrder::top : platform::ZOrder::bottom);
    }
    std::optional<qvlRect> selectedImageRect() override
    {
        const std::shared_ptr<qvlImg> image = myViewer.getSelected();
        if (!image) return std::nullopt;
        return image->imageRect;
    }
    bool finishDesktopDrag() override
    {
        // The local copy keeps the view alive through the calls below.
        const std::shared_ptr<qvlLayoutViewDesktop> view = myViewer.desktopView;
        if (!view) return false;
        if (view->isMoving()) view->endMove();
        // Read before endResize, which ends the state it asks about. The result is true only for a
        // resize; ending a move alone gives false.
        const bool resizing = view->isResizing();
        view->endResize();
        return resizing;
    }
    std::string labLine() override { return myViewer.colorReadouts[0].getListStringLocked(0); }
    void copyLabToClipboard() override { myViewer.colorReadouts[0].copyLABInfoToClipboard(); }
    void desktopWindowChanged() override
    {
        if (myViewer.desktopView) myViewer.desktopView->onWindowChanged();
    }

private:
    qvlViewer& myViewer;
    std::shared_ptr<qvlLayoutViewDesktop> myDropped;
};

} // namespace

// The parts are handed a viewer still under construction that no shared pointer owns yet, so they
// must not ask for sharedViewer here. Members are initialised in the order of their declaration,
// so myHosts has to be declared ahead of mySidePanels and myCommands, which dereference it.
qvlViewer::qvlViewer(ViewerInstancePtr instance)
    : qvlImagesLayout(std::move(instance)), myLayout(std::make_shared<OwnLayout>(*this)),
      myPanels(std::make_shared<ViewerPanelParts>()), myHosts(std::make_unique<ViewerHosts>(*this)),
      mySidePanels(std::make_unique<SidePanels>(config, *myHosts)), myCommands(std::make_unique<ViewerCommands>(*myHosts))
{
    // Access to the proof record is checked against the instance's owner, or against the main loop
    // for a viewer made without an instance. setParameters gives each new record the same owner.
    myRecordCheck.follow(owner ? owner->sharedRecordOwner() : mainLoopRecordOwner());
    makeViewerCacheFolder();
    notesUserFilter = translateString("All");
    signoffsUserFilter = translateString("All");
    resetDisplayProfileState();
}

qvlViewer::~qvlViewer()
{
    // Its parts let go of the main loop's objects (the floating bar, the
    // profiles widget's helper): its teardown waits for every thread that
    // holds it, so its last hold goes on the main loop.
    checkOnMainLoop("the viewer's end");
    // What it published last is of a proof nobody has open any more.
    withdrawEndSave(this);
    // The edit timer and the flash stop before the panels let go of their parts, so neither ticks
    // into something already released.
    deletePendingTimer();
    stopCompareFlash();
    myPanels->removeFloatingBar();
    myPanels->releaseInfoHelper();
    myPanels->resetCalibrationConnections();
}

std::shared_ptr<qvlViewer> makeSharedViewer(const ViewerInstancePtr& instance)
{
    // The feature parts are added here and not in the constructor, so a qvlViewer made directly
    // has none of them.
    const auto viewer = std::make_shared<qvlViewer>(instance);
    // Made once the viewer is shared: a part may keep it weakly.
    for (ViewerFeaturePart& part : makeViewerFeatureParts(*viewer)) viewer->addFeaturePart(std::move(part));
    return viewer;
}

void installViewerFactory()
{
    // The present services are read, one entry is replaced and the whole set is written back,
    // which keeps the other entries.
    ViewerServices services = viewerServices();
    services.makeSharedViewer = [](const ViewerInstancePtr& instance) -> ShellViewerRef {
        return makeSharedViewer(instance);
    };
    setViewerServices(std::move(services));
}

std::shared_ptr<qvlViewer> qvlViewer::sharedViewer()
{
    // shared_from_this gives the base type, hence the cast. It throws when no shared pointer owns
    // the viewer, so code that may run during construction or destruction uses weakViewer.
    return std::static_pointer_cast<qvlViewer>(qvlImagesLayout::shared_from_this());
}

std::weak_ptr<qvlViewer> qvlViewer::weakViewer()
{
    // Locking first gives the cast a live object. During construction and destruction the lock
    // fails and the result is empty, which callers such as createGroupFromMarkup rely on to do
    // nothing.
    const std::shared_ptr<LayoutDownloads> self = qvlImagesLayout::weak_from_this().lock();
    if (!self) return {};
    return std::static_pointer_cast<qvlViewer>(self);
}

void qvlViewer::setLayoutPort(std::shared_ptr<ViewerLayoutPort> port)
{
    // Passing null puts the viewer's own layout back, so myLayout is never empty and is used
    // without a check.
    myLayout = port ? std::move(port) : std::make_shared<OwnLayout>(*this);
}

void qvlViewer::addFeaturePart(ViewerFeaturePart part)
{
    featuresPort->add(std::move(part.features));
    myPanels->add(std::move(part.panels));
}

void qvlViewer::makeViewerCacheFolder()
{
    imageCacheFolder = getTempFolder("viewer_cache");
    myPath folder(imageCacheFolder + "/");
    (void)folder.createFolders();
}

// The argument is the GPU mode and not the visibility: true hides the indicator and false shows
// it.
void qvlViewer::setCPUIndicatorVisible(bool gpuMode) { setObjectAttribute("CPU", "visible", gpuMode ? "false" : "true"); }

void qvlViewer::onSpotsUpdated() { spotsUpdated = true; }
void qvlViewer::download4PrintURLReady(const std::string& /*url*/) {}

namespace {
// The shell's handle on the current proof image.
class CurrentProofImage : public ShellProofImage {
public:
    CurrentProofImage(std::shared_ptr<ViewerParameters> owner, ProofImage* image)
        : myOwner(std::move(owner)), myImage(image)
    {
    }
    void setImageLocked(bool locked) override { myImage->setImageLocked(locked); }
    void onNewNoteAdded(int noteId) override { myImage->onNewNoteAdded(noteId); }

private:
    std::shared_ptr<ViewerParameters> myOwner; // keeps the record the image lives in
    // Not owned: it points to an image of the record held above.
    ProofImage* myImage;
};
} // namespace

std::shared_ptr<ShellProofImage> qvlViewer::currentImage()
{
    // Null means that there is no proof or no current image. Each call makes a new handle, which
    // keeps the record it was made from even if the viewer moves on to another.
    const std::shared_ptr<ViewerParameters>& record = sharedParameters();
    if (!record || !currentProofImage) return nullptr;
    return std::make_shared<CurrentProofImage>(record, currentProofImage);
}

ServerPrefs* qvlViewer::getServerPrefs(orvane::CallPlace where)
{
    // The caller's place is handed on, so the record's check refers to the caller and not to this
    // line. The result points into the record and must not be kept past it.
    ViewerParameters* record = proofParameters(where);
    return record ? &record->serverPrefs : nullptr;
}

void qvlViewer::setParameters(std::shared_ptr<ViewerParameters> record, orvane::CallPlace where)
{
    // The thread is checked before anything changes. The new record then follows the viewer's
    // owner, so both are held to the same rule; null just lets the present record go.
    myRecordCheck(where);
    if (record) record->followOwner(myRecordCheck.owner());
    myParameters = std::move(record);
}

ShellLayerMasterRef qvlViewer::layoutLayerMaster() { return myLayout->layerMaster(); }

void qvlViewer::addLayoutDelayedAction(const std::string& action)
{
    // Without a layer master the action is dropped, not kept for later.
    if (const std::shared_ptr<qvlLayerMaster> master = myLayout->layerMaster()) master->addDelayedAction(action);
}

void qvlViewer::replaceReadOnlyParameters(ViewerParametersRef fresh)
{
    myRecordCheck();
    // The old record is emptied before it is let go, so its images, profiles and users go now,
    // whoever else still holds it. The fresh record therefore has to be a different one, or it
    // would arrive empty.
    if (mySecondaryParameters) clearParameters(*mySecondaryParameters);
    mySecondaryParameters = std::move(fresh);
}

void qvlViewer::loadCurrentImageNotes()
{
    // Needs both a current proof image and an annotations layer that can take notes; with either
    // missing nothing is loaded and no frame is asked for.
    const std::shared_ptr<ViewerAnnotations> annotations = myLayout->currentImageAnnotations();
    if (!currentProofImage || !annotations) return;
    loadImageNotes(*currentProofImage, *annotations);
    // Notes that went away leave nothing to ask for the frame that shows it.
    if (const std::shared_ptr<qvlLayerMaster> master = myLayout->currentImageLayerMaster()) master->setNeedsDisplay();
}

void qvlViewer::createNotesPanel()
{
    // A refresh of the notes rebuilds their panel only where it shows.
    if (config.panelSelected == "notes" || findUIGroup("notes")) panels().buildPanel("notes");
}

void qvlViewer::refreshNotesPanel()
{
    // While an annotation is being edited the commit is skipped, so a refresh does not disturb the
    // markup being drawn. startImageAnnotation sets that flag and endImageNoteEdit clears it.
    if (!annotationEditing && findUIGroup("notes")) panels().perform("commitAllNotes", {});
}

// Only the id is passed on, as text, so the panel has to find the note by it.
void qvlViewer::addNoteItem(qvlProofNote& /*note*/, int id) { panels().perform("addNoteItem", {std::to_string(id)}); }

// Does for any image of the layout what loadCurrentImageNotes does for the selected one. The
// image's notes are loaded as a whole, not just one of them.
void qvlViewer::addImageNote(const std::shared_ptr<qvlImg>& image)
{
    if (!image) return;
    const ProofImage* proof = findProofImageById(proofParameters(), image->proofImageId);
    // The locked pointer keeps the master alive while the notes are loaded and the redraw is asked
    // for.
    const std::shared_ptr<qvlLayerMaster> master = image->layerMaster.lock();
    const auto annotations =
        master ? std::dynamic_pointer_cast<ViewerAnnotations>(master->getAnnotationsLayer()) : nullptr;
    if (!proof || !annotations) return;
    loadImageNotes(*proof, *annotations);
    master->setNeedsDisplay();
}

// ---- page callbacks ---------------------------------------------------------

void qvlViewer::onLoginStatus(const std::string& status)
{
    // An empty status and "valid" pass silently. Any other text is shown as the alert's message,
    // with a button that runs exitViewer().
    if (status.empty() || status == "valid") return;
    // The text goes to the alert as data: its builder escapes what it writes.
    myLayout->showAlertDialog(status, "Orvane", 400, 200, -1, -1, "QUIT", "exitViewer()");
}

void qvlViewer::onNotifyCloseProof()
{
    deletePendingTimer();
    const ViewerParameters* proof = proofParameters();
    // The page is told only when a signoff was added; for proof 12 the call reads
    // "closeProof(12,1);". Clearing the flag keeps a second close from sending it again.
    if (proof && signoffAdded) {
        const std::string script = "closeProof(" + std::to_string(proof->proofID) + ",1);";
        (void)callJavaScriptV6(script.c_str());
        signoffAdded = false;
    }
}

// ---- teardown ---------------------------------------------------------------

// The teardown's steps let go of GL objects and contexts, and of image
// documents whose frames take their locks inside the frame turn: each step
// holds the turn first, as a frame does.

void qvlViewer::closeProof()
{
    const platform::GLCurrentScope gl;
    dbLog("closing proof\n");
    // Comes first because it needs the proof's id, and the record is cleared later in releaseUI.
    onNotifyCloseProof();
    // The layout is marked as closing before its downloads are stopped.
    myLayout->setClosing();
    myLayout->stopDownloads();
    if (myLayout->hasDesktopView()) {
        // Done while the view is still attached to the layout, and ahead of the save below. It
        // applies only to a viewer that is not floating.
        if (!config.floating) myLayout->setDesktopWindowState(true);
        myLayout->detachDesktopView();
    }
    config.save(true, true);
    // Saved now as the end's copy would be: an end from here on has nothing
    // newer of this viewer's to write.
    withdrawEndSave(this);
    // Forgetting the last composition lets publishEndSave publish again. Otherwise unchanged
    // settings would compare equal to it, and the save withdrawn above would not come back.
    myPublishedSave.reset();
    setSpecialRenderFlags4Termination();
    calibrationStatus.clear();
    myLayout->clearLayoutContainer();
    pauseAllTimers();
    // The toolkit's function may not be installed, so it is tested before the call.
    if (const ToolkitServices toolkit = toolkitServices(); toolkit.closeAllInputWindows) toolkit.closeAllInputWindows();
    myLayout->clearSelectedImage();
    // Puts the display profile state back to what the constructor sets, so the next proof starts
    // as in a new viewer.
    resetDisplayProfileState();
    dbLog("done with closing proof\n");
}

void qvlViewer::publishEndSave()
{
    // Composes the settings files in memory without writing them; the result may be empty, and
    // then whatever was published before stays in force.
    std::optional<viewerConfigFiles> files = config.composeFiles(true, true);
    // An idle pass changes nothing, and most passes change no setting: only
    // a new composition replaces the one published.
    if (!files || files == myPublishedSave) return;
    // The copy for later comparison is taken before the next line moves the contents away. The
    // published function owns its files and does not touch the viewer, so it does not depend on
    // the viewer's state when it runs.
    myPublishedSave = files;
    orvane::publishEndSave(this, [files = std::move(*files)] { writeViewerConfigFiles(files); });
}

void qvlViewer::releaseUI()
{
    const platform::GLCurrentScope gl;
    myLayout->clearPendingDownloads();
    // The images are deleted first, and the raw pointer to the current one is cleared right after,
    // since it would point at a deleted image.
    deleteProofImages(proofParameters());
    currentProofImage = nullptr;
    // A viewer closed while flashing must not tick on into a released UI.
    stopCompareFlash();
    requestRedraw();
    // Groups that were never built are simply not found, so the list may name more than the viewer
    // shows.
    for (const char* id : kViewerGroups) removeGroup(id);
    myPanels->releasePanels();
    if (const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer()) layer->removeNavigation();
    myLayout->disableOverdraw();
    // The lists are emptied before the viewer's hold on the record is dropped, so the contents go
    // even if another holder keeps the record. From here on proofParameters gives null.
    if (ViewerParameters* proof = proofParameters()) {
        clearParameters(*proof);
        setParameters(nullptr);
    }
}

void qvlViewer::destroyView()
{
    const platform::GLCurrentScope gl;
    std::fprintf(stderr, "locking in qvlViewer::destroyView()\n");
    {
        // The viewer thread's loop reads the desktop view under this lock.
        myMutexLock lock(layoutLock);
        myLayout->dropDesktopView();
    }
    myLayout->releaseDroppedView();
    std::fprintf(stderr, "locking out qvlViewer::destroyView()\n");
    logToFile("viewer2.log", "qvlImagesLayout::setHandle=%x\n", 0u);
    // The handle is cleared after the view has closed, so the layout's window() no longer names a
    // window that is gone.
    myLayout->clearWindowHandle();
    requestRedraw();
    // Comes last, when the view and its layers have already been dropped.
    myLayout->releaseOpenGL();
}

// ---- UI groups --------------------------------------------------------------

std::shared_ptr<qvlUIObjectsLayer> qvlViewer::getUILayer()
{
    // Fetched anew on each call and not stored, since the layer master can go away during
    // teardown. The group functions below all accept null here.
    const std::shared_ptr<qvlLayerMaster> master = myLayout->layerMaster();
    return master ? master->getUIObjectsLayer() : nullptr;
}

std::shared_ptr<qvlUIGroup> qvlViewer::findUIGroup(const std::string& id)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer();
    return layer ? layer->getGroup(id) : nullptr;
}

std::shared_ptr<qvlUIGroup> qvlViewer::createGroupFromMarkup(const std::string& markup, bool flag)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer();
    // An unowned viewer (being destroyed) builds nothing.
    const std::shared_ptr<qvlViewer> self = weakViewer().lock();
    if (!layer || !self) return nullptr;
    // The viewer is handed over as the owner and comes back to uiActionCallback as an untyped
    // pointer. It has to be passed as a qvlViewer pointer, as the cast there expects exactly that
    // type; a pointer to a base class could give a wrong address.
    return layer->CreateGroup(markup, flag, self, &qvlViewer::uiActionCallback);
}

void qvlViewer::uiActionCallback(const std::shared_ptr<void>& owner, const std::shared_ptr<qvlUIGroup>& /*group*/)
{
    // The owner was handed in as the viewer itself.
    if (owner) static_cast<qvlViewer*>(owner.get())->layoutPanels();
}

// An id without a group, or a viewer without a layer, changes nothing, so callers need not check
// first.
void qvlViewer::removeGroup(const std::string& id)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer();
    if (!layer) return;
    if (const std::shared_ptr<qvlUIGroup> group = layer->getGroup(id)) layer->removeGroup(group);
}

void qvlViewer::closeContextMenu()
{
    // Removes whatever group the layer holds as its current one; it is not looked up by the
    // context menu's id.
    const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer();
    if (layer) layer->removeCurrentGroup();
}

void qvlViewer::setGroupAttribute(const std::string& group, const std::string& name, const std::string& value)
{
    // A group that is not there is skipped silently, so a misspelt id shows no error. The same is
    // true of setObjectAttribute.
    if (const std::shared_ptr<qvlUIGroup> found = findUIGroup(group)) found->setProperty(name, value);
}

std::shared_ptr<qvlUIObject> qvlViewer::findObjectAnywhere(const std::string& id)
{
    const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer();
    if (!layer) return nullptr;
    // The layer's own search comes first and the toolbar group is asked only when that finds
    // nothing, so an id used in both places means the layer's object.
    if (std::shared_ptr<qvlUIObject> object = layer->findObject(id)) return object;
    const std::shared_ptr<qvlUIGroup> toolbar = layer->getGroup("toolbar");
    return toolbar ? toolbar->findObject(id) : nullptr;
}

void qvlViewer::setObjectAttribute(const std::string& object, const std::string& name, const std::string& value)
{
    if (const std::shared_ptr<qvlUIObject> found = findObjectAnywhere(object)) found->setProperty(name, value);
}

std::string qvlViewer::getObjectAttribute(const std::string& object, const std::string& name)
{
    const std::shared_ptr<qvlUIObject> found = findObjectAnywhere(object);
    // A missing object and an empty property both give an empty string; callers cannot tell them
    // apart.
    return found ? found->getProperty(name) : std::string();
}

void qvlViewer::resetGroupState(const std::string& group)
{
    // Only the flag changes; the group stays in the layer.
    if (const std::shared_ptr<qvlUIGroup> found = findUIGroup(group)) found->mVisibleState = false;
}

void qvlViewer::registerActionCallback(ActionCallback callback)
{
    // Registration needs the master and a shared viewer, so a call made from the constructor would
    // register nothing.
    const std::shared_ptr<qvlLayerMaster> master = myLayout->layerMaster();
    const std::shared_ptr<qvlViewer> self = weakViewer().lock();
    if (!master || !self) return;
    // The master keeps the owner weakly: its callback keeps no closed viewer alive.
    master->setActionCallback(std::shared_ptr<void>(self), std::move(callback));
}

// ---- accessors --------------------------------------------------------------

RolePermissions* qvlViewer::getRolePermissions()
{
    // The result points into the proof record: it is null without a proof and must not be kept
    // past it.
    ViewerParameters* proof = proofParameters();
    return proof ? &proof->permissions : nullptr;
}

// Answers whether the database is there, not where. It is false without a proof, without the right
// to use effects, or when the folder does not exist.
bool qvlViewer::fxDatabasePath()
{
    const RolePermissions* role = getRolePermissions();
    if (!role || !role->CanUseFx || !proofParameters()) return false;
    // The slash is added here: a temp folder "/tmp/p" is checked as "/tmp/p/FX/Database".
    return myPath(fxDatabaseFolder() + "/FX/Database").exists();
}

std::string qvlViewer::fxDatabaseFolder()
{
    const ViewerParameters* proof = proofParameters();
    return proof ? proof->tempFolder : std::string();
}

void qvlViewer::showQuickAlert(const std::string& text, int width)
{
    // The box is placed at the last mouse position, or at a default point without a layer master.
    const qvlViewPoint at = layerMaster ? layerMaster->lastMousePoint() : qvlViewPoint{};
    InfoBox box;
    // The order is top, left, bottom, right. With the mouse at x 100, y 50 and a width of 200, the
    // box runs from 46 to 70 in height and from 100 to 300 across.
    box.rect = {at.y - 4.0, double(at.x), at.y - 4.0 + 24.0, double(at.x) + width};
    box.text = text;
    box.fontSize = 14;
    box.textColour = {0.2f, 0.2f, 0.2f, 1.0f};
    box.background = {0.0f, 1.0f, 1.0f, 1.0f};
    box.border = {0.2f, 0.2f, 0.2f, 1.0f};
    box.opacity = 250;
    box.seconds = 2.0f;
    box.cornerSize = 0;
    showImageInfo(box);
}

void qvlViewer::applyObjectViewChannelColour(int channel)
{
    const std::shared_ptr<qvlImg> image = getSelected();
    const std::shared_ptr<ObjectDocumentView> view = image ? image->getObjectView() : nullptr;
    // The channel is tested against 0 before it is cast to an unsigned type, and against the
    // number of colours after.
    if (!view || channel < 0 || std::size_t(channel) >= image->channelColors.size()) return;
    const ChannelColor& colour = image->channelColors[std::size_t(channel)];
    // A component missing from the colour counts as 0, so a colour that holds only "R" reaches the
    // view with no green or blue.
    const auto value = [&colour](const char* key) {
        const auto at = colour.find(key);
        return at == colour.end() ? 0.0f : toFloat(at->second);
    };
    view->setChannelColour(channel, value("R"), value("G"), value("B"));
}

bool qvlViewer::hasManagedDisplay()
{
    const RolePermissions* role = getRolePermissions();
    // Without the right to calibrate no display counts as managed, whatever the lists say.
    if (!role || !role->CanCalibrateMonitor) return false;
    const CalibratorServices calibrator = calibratorServices();
    // The calibrator may not be installed; the list is then empty and each display goes by the
    // name "unknown".
    const std::vector<std::string> names = calibrator.displays ? calibrator.displays() : std::vector<std::string>();
    for (const std::int32_t index : config.displays) {
        // The calibrator's names: an index past its list is its first display.
        const std::string name = names.empty()                                ? std::string("unknown")
                                 : index >= 0 && index < std::int32_t(names.size()) ? names[std::size_t(index)]
                                                                              : names.front();
        // One display missing from the unmanaged list is enough. With the names "A" and "B",
        // display 1 and "B" on that list, the answer is false; take "B" off and it is true. No
        // displays at all also gives false.
        if (!viewerConfig::stringListContains(config.unmanagedDisplays, name)) return true;
    }
    return false;
}

void qvlViewer::resetDisplayProfileState()
{
    // Called by the constructor and by closeProof, so nothing pending is carried over to the next
    // proof.
    pendingDisplayProfile.clear();
    pendingDisplayProfileState = -1000;
    // The booth's last answer was about the proof that closed.
    viewBoothFlags[0] = false;
}

// ---- notes ------------------------------------------------------------------

void qvlViewer::startImageAnnotation(const std::string& kind, const std::string& id, float red, float green,
                                     float blue, float alpha)
{
    const std::shared_ptr<qvlLayerMaster> master = myLayout->currentImageLayerMaster();
    // Drawing needs a selected image and an annotations layer that can take notes; otherwise the
    // call does nothing and the flag below stays as it was.
    if (!myLayout->hasCurrentImage() || !master || !myLayout->currentImageAnnotations()) return;
    master->startAnnotation(id, kind, uiColor{red, green, blue, alpha});
    // Set once the annotation has started. It holds back refreshNotesPanel until endImageNoteEdit.
    annotationEditing = true;
}

void qvlViewer::deleteCurrentImageNote(const std::string& markupId)
{
    // Markup ids are text: a note's number, as in rebuildNoteMarkup, or a fixed one such as
    // "tempExclusive" in resetMeasureButton.
    if (const std::shared_ptr<ViewerAnnotations> annotations = myLayout->currentImageAnnotations())
        if (myLayout->hasCurrentImage()) annotations->deleteMarkup(markupId);
}

void qvlViewer::setEditedImageNote(const std::string& markupId, bool flag)
{
    if (const std::shared_ptr<ViewerAnnotations> annotations = myLayout->currentImageAnnotations())
        if (myLayout->hasCurrentImage()) annotations->setEditedMarkup(markupId, flag);
}

void qvlViewer::endImageNoteEdit(qvlProofNoteBase* note)
{
    if (!myLayout->hasCurrentImage()) return;
    if (const std::shared_ptr<qvlLayerMaster> master = myLayout->currentImageLayerMaster())
        if (myLayout->currentImageAnnotations()) {
            // The annotation is finished before the note is updated, because updateNoteMarkup
            // copies the shapes from the annotations layer into the note. A null note ends the
            // edit without storing anything.
            master->finishCurrentAnnotation();
            if (note) updateNoteMarkup(note);
        }
    annotationEditing = false;
}

qvlProofNoteBase* qvlViewer::updateNoteMarkup(qvlProofNoteBase* note)
{
    // Returns the note it was given in every case, so the result does not tell whether its markup
    // was rebuilt.
    const std::shared_ptr<ViewerAnnotations> annotations = myLayout->currentImageAnnotations();
    if (!note || !myLayout->hasCurrentImage() || !annotations) return note;
    rebuildNoteMarkup(*note, *annotations);
    return note;
}

void rebuildNoteMarkup(qvlProofNoteBase& note, ViewerAnnotations& annotations)
{
    // The layer knows the shapes under the note's number as text. A note without a node there
    // keeps its markup as it is.
    const std::optional<std::string> node = annotations.nodeMarkup(std::to_string(note.NoteID));
    if (!node) return;
    // Read before the markup is replaced, since the comment is stored inside it and would be lost.
    const std::string comment = note.getMarkupElementText("text", "markup");
    // The node's markup, re-dumped with indentation, replaces the shapes; the
    // written comment is put back.
    xmlDocPtr doc = xmlReadMemory(node->data(), int(node->size()), nullptr, "UTF-8", XML_PARSE_NONET);
    // Markup that cannot be parsed leaves the note unchanged.
    if (!doc) return;
    xmlChar* dump = nullptr;
    int size = 0;
    // libxml allocates the dump and hands it to the caller, so it is copied into the note and then
    // freed with xmlFree, apart from the document.
    xmlDocDumpFormatMemoryEnc(doc, &dump, &size, "UTF-8", 1);
    if (dump) {
        note.markupXML.assign(reinterpret_cast<const char*>(dump), std::size_t(size));
        xmlFree(dump);
    }
    xmlFreeDoc(doc);
    // Runs even when no dump was made; the comment then goes back into the markup it was read
    // from.
    note.setMarkupElementText(comment, "text", "markup");
}

void qvlViewer::deselectCurrentImageAnnotations()
{
    if (const std::shared_ptr<ViewerAnnotations> annotations = myLayout->currentImageAnnotations())
        if (myLayout->hasCurrentImage()) annotations->deselectAll();
}

void qvlViewer::deletePendingTimer()
{
    // Called from closeProof and again from the destructor, so a timer already gone has to be
    // accepted. It is stopped before the viewer lets go of it.
    if (!notesEditTimer) return;
    notesEditTimer->stop();
    notesEditTimer.reset();
}

void qvlViewer::resetMeasureButton()
{
    // Leaves measuring: the button goes off, the temporary markup is deleted, and the edit ends
    // with a null note so that nothing is stored.
    setObjectAttribute("measureButton", "selected", "false");
    deleteCurrentImageNote("tempExclusive");
    endImageNoteEdit(nullptr);
}

} // namespace orvane
