// The image context menu of the viewer: built from the viewer's state at the
// pointer, and the entries' state updates while it is open.

#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/ViewerParameters.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "viewer/ImageContextMenu.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Every lookup in this file goes through this id, so it has to match the id of the group that
// createWidgetGroup makes from imageContextMenuParams. With another id, entryLabel finds no row
// and the opacity set after building reaches no menu.
const char* const kMenu = "imageContextMenu";

// The "label" text field of a menu entry, if the menu is open.
std::shared_ptr<qvlUITextField> entryLabel(qvlViewer& viewer, const std::string& entry)
{
    const std::shared_ptr<qvlUIGroup> menu = viewer.findUIGroup(kMenu);
    const auto row = menu ? std::dynamic_pointer_cast<qvlUIObjectRect>(menu->getObject(entry)) : nullptr;
    // A closed menu, an unknown entry and an entry that is no rectangle row all end here, so
    // callers need only one null check.
    if (!row) return nullptr;
    // The menu writer leaves the row's text field its default id.
    if (std::shared_ptr<qvlUITextField> label = row->getObjectById("label")) return label;
    return row->getObjectAt(0);
}

} // namespace

// Collects the names of all images in the image's folder and lets hasCloneRelation judge them
// against its own name. The answer is false without an image, without a proof or when the record
// has no image with that id.
bool qvlViewer::isCloneOrHasClone(const std::shared_ptr<qvlImg>& image)
{
    const ViewerParameters* record = proofParameters();
    const ProofImage* proof = image && record ? findProofImageById(record, image->proofImageId) : nullptr;
    if (!proof) return false;
    std::vector<std::string> folder;
    // Empty slots of the record are skipped. The image's own name is in the list too, since it
    // shares its own folder id.
    for (const std::unique_ptr<ProofImage>& other : record->images)
        if (other && other->folderID == proof->folderID) folder.push_back(other->name);
    return hasCloneRelation(proof->name, folder);
}

// Gathers the whole state first and builds the menu from that copy, so an open menu does not
// follow later changes by itself: the toggles below update its entries one by one. `image` may be
// null, as when nothing is selected.
void qvlViewer::buildImageContextMenu(const std::shared_ptr<qvlImg>& image, int x, int y)
{
    ImageMenuState state;
    state.x = x;
    state.y = y;
    state.uiScale = ui::uiScale();
    state.imageCount = imageCount();
    state.cloneRelation = isCloneOrHasClone(image);
    state.splineEditorOpen = isSplineEditorOpen();
    state.floating = config.floating;
    state.fxMode = fxMode;
    state.panelSelected = config.panelSelected;
    state.labLine = layout().labLine();
    state.navigationEnabled = config.navigationObjectEnabled;
    state.thumbnailsBarEnabled = config.thumbnailsBarEnabled;
    state.tilesProgressEnabled = config.tilesDownloadProgressEnabled;
    state.imgBackgroundWhitePoint = config.imgBackgroundWhitePoint;
    state.imgHighlightEnabled = config.imgHighlightEnabled;
    // Without an image these fields keep the defaults of ImageMenuState, and the menu is still
    // built.
    if (image) {
        state.imageId = image->idText;
        state.glCaching = image->isGLCachingEnabled();
        state.autoGLTiling = image->isAutoTileEnabled();
        state.simulateOtherWhitePoint = image->getSimulateOtherWhitePoint();
    }
    // The location comes from the viewer's current proof image, not from the `image` argument.
    if (currentProofImage) state.imageLocation = currentProofImage->imageLocation;
    if (const ViewerParameters* proof = proofParameters()) state.boothIlluminant = proof->getViewBoothIlluminant();

    const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer();
    if (!layer) return;
    // When the group is not created there is nothing to show, so neither the opacity nor the
    // redraw is asked for.
    if (!layer->createWidgetGroup(imageContextMenuParams(state))) return;
    // Fully visible at once, without fading in.
    setGroupAttribute(kMenu, "opacity", "255");
    requestRedraw();
}

// Works for an entry of any group, not just the context menu. A button takes the state itself and
// returns early, without the redraw request at the end; a missing group or entry changes nothing
// but still asks for that redraw.
void qvlViewer::setMenuEntrySelected(const std::string& groupId, const std::string& entry, bool on)
{
    const std::shared_ptr<qvlUIGroup> menu = findUIGroup(groupId);
    const std::shared_ptr<qvlUIObject> object = menu ? menu->getObject(entry) : nullptr;
    if (const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(object)) {
        button->setSelected(on);
        return;
    }
    // A menu row shows its toggle state in its icon's down picture.
    if (const auto row = std::dynamic_pointer_cast<qvlUIObjectRect>(object))
        for (const std::shared_ptr<qvlUIImage>& icon : row->mImages) {
            // The flag goes first, because applyStateImages takes no argument and has to find the
            // new state in the icon.
            icon->mIsDown = on;
            icon->applyStateImages();
        }
    requestRedraw();
}

// The new text is worked out from the label's present text, so the label must still hold what an
// earlier call or the menu builder wrote. With the menu closed nothing happens.
void qvlViewer::updateGLCachingMenuLabel(int percent, int level)
{
    if (const std::shared_ptr<qvlUITextField> label = entryLabel(*this, "menuGLCaching"))
        label->setText(glCachingMenuLabel(label->getText(), percent, level));
}

void qvlViewer::toggleNavigationFromMenu()
{
    // The old state is read once and the setting is written last, so the menu tick, the layer and
    // the setting all follow the same value.
    const bool wasOn = config.navigationObjectEnabled;
    setMenuEntrySelected(kMenu, "menuNavigation", !wasOn);
    if (const std::shared_ptr<qvlImg> image = getSelected())
        if (const std::shared_ptr<qvlLayerMaster> master = image->layerMaster.lock())
            if (const std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer()) {
                // Only the layer of the selected image's master gains or loses the navigation
                // object. The master is held weakly by the image and may be gone, in which case
                // this step is skipped.
                if (wasOn)
                    layer->removeNavigation();
                else
                    (void)layer->createNavigation(image->serverFolder + "/icon.jpg");
            }
    // The setting flips even when no image or layer was there to act on.
    config.navigationObjectEnabled = !wasOn;
}

void qvlViewer::toggleThumbnailsBarFromMenu()
{
    // The setting changes before the other two calls: the tick is drawn from it, and the docked
    // groups are laid out again with the new value in place.
    config.thumbnailsBarEnabled = !config.thumbnailsBarEnabled;
    setMenuEntrySelected(kMenu, "menuThumbnails", config.thumbnailsBarEnabled);
    updateDockedGroups();
}

void qvlViewer::toggleTilesProgressFromMenu()
{
    config.tilesDownloadProgressEnabled = !config.tilesDownloadProgressEnabled;
    setMenuEntrySelected(kMenu, "menuTilesProgress", config.tilesDownloadProgressEnabled);
}

namespace {
// The white point the proof switches to from its booth illuminant; empty for
// a colour temperature, which stays as it is.
std::string otherWhitePoint(const std::string& illuminant)
{
    // The whole text must match, prefix included: "dStandard: D50" gives "D65", while a plain
    // "D50" gives the empty string and so no switch.
    if (illuminant == "dStandard: D50") return "D65";
    if (illuminant == "dStandard: D65") return "D50";
    return {};
}
} // namespace

void qvlViewer::toggleSwitchProofWhitePoint()
{
    // The menu closes even when there turns out to be no proof or no other white point to switch
    // to.
    closeContextMenu();
    ViewerParameters* proof = proofParameters();
    if (!proof) return;
    const std::string target = otherWhitePoint(proof->getViewBoothIlluminant());
    if (target.empty()) return;
    proof->switchWhitePoint(target);
    // Read again after the switch, since the labels must describe the new illuminant and not the
    // one `target` was derived from.
    const std::string illuminant = proof->getViewBoothIlluminant();
    if (getSelected() && findUIGroup(kMenu)) {
        if (const auto label = entryLabel(*this, "menuD65")) label->setText(simulateLabel(illuminant));
        if (const auto label = entryLabel(*this, "menuSwitchWP")) label->setText(switchTargetLabel(illuminant));
    }
    panels().updateCalibrateButtonLight();
    menuState[1] = true;
    loadManagedDisplayProfiles(true, true);
}

// Makes the same switch as toggleSwitchProofWhitePoint, but sets the other menuState slot and goes
// on to a calibration instead of loading the display profiles here. The missing-profile alert is
// removed in any case, even if no switch follows.
void qvlViewer::switchProofWhitePointAndCalibrate()
{
    closeContextMenu();
    removeGroup("alertDialogMissingProfile");
    ViewerParameters* proof = proofParameters();
    if (!proof) return;
    const std::string target = otherWhitePoint(proof->getViewBoothIlluminant());
    if (target.empty()) return;
    proof->switchWhitePoint(target);
    menuState[0] = true;
    // The calibration is queued as a layout action by its command text, not called from here, so
    // this method returns before it starts.
    addLayoutDelayedAction("calibrateSelectedMonitor()");
}

void qvlViewer::saveLABToClipboardFromMenu()
{
    closeContextMenu();
    layout().copyLabToClipboard();
}

void qvlViewer::refreshProjectFromMenu()
{
    closeContextMenu();
    refreshProof();
}

} // namespace orvane
