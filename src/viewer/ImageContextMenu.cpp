/*
 * Builds the image context menu as plain data from a state record, and supplies the label and
 * clone-name helpers around it. Entries are appended in display order, and the state decides which
 * of them appear, which are enabled and which toggles are on. Nothing is carried out here: each
 * entry holds its action as text, with the image's id or location already written in as the
 * argument.
 */
#include "viewer/ImageContextMenu.h"

#include <algorithm>

#include "foundation/ApplicationServices.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

const char* const kD50Booth = "dStandard: D50";

contextMenuItem plain(const std::string& id, const char* label, const std::string& action, bool enabled)
{
    return contextMenuItem(id, translateString(label), action, enabled, true, "", "", "", false, 32);
}

// Passes true for enabled, so a toggle that must be greyed out has to be changed after it is
// built, as the white-point one below is.
contextMenuItem toggle(const std::string& id, const char* label, const std::string& action, bool on)
{
    return contextMenuItem(id, translateString(label), action, true, true, "toolbar/toggleOff.png",
                           "toolbar/toggleOn.png", "toolbar/toggleNone.png", on, 32);
}

} // namespace

// The match is exact: any other booth text, the empty one included, offers D50.
std::string simulateLabel(const std::string& booth)
{
    return translateString(booth == kD50Booth ? "Simulate D65" : "Simulate D50");
}

std::string switchTargetLabel(const std::string& booth)
{
    return translateString(booth == kD50Booth ? "Set Proof Target to D65" : "Set Proof Target to D50");
}

contextMenuParams imageContextMenuParams(const ImageMenuState& s)
{
    contextMenuParams menu;
    menu.id = "imageContextMenu";
    // The pointer arrives in view pixels, while the menu box is written in unscaled units.
    menu.box.x = std::to_string(ui::unscaleIntBy(s.x, s.uiScale));
    menu.box.y = std::to_string(ui::unscaleIntBy(s.y, s.uiScale));
    menu.box.width = "270";

    // While the spline editor is open, the entries that refresh, move, close, clone or split, and
    // the two white-point entries, are greyed out; the other toggles, the cache clearing and the
    // full-screen entry stay usable.
    const bool editorClosed = !s.splineEditorOpen;
    auto& items = menu.items;
    items.push_back(plain("", "Refresh Project", "refreshProjectFromMenu()", editorClosed));
    if (s.panelSelected == "channels" && !s.labLine.empty())
        items.push_back(plain("menuSaveLAB2CB", "Copy LAB info to Clipboard", "saveLABToClipboard()", true));
    items.push_back(toggle("menuNavigation", "Enable Navigation Window", "toggleNavigationFromMenu()",
                           s.navigationEnabled));
    items.push_back(toggle("menuThumbnails", "Enable Thumbnails Bar", "toggleThumbnailsBarFromMenu()",
                           s.thumbnailsBarEnabled));
    items.push_back(toggle("menuTilesProgress", "Enable Tiles Download Progress", "toggleTilesProgressFromMenu()",
                           s.tilesProgressEnabled));
    // With a single image there is nothing to reorder, and the menu does not offer to close it.
    if (s.imageCount > 1) {
        items.push_back(plain("", "Move File Position", "moveImgById(" + s.imageId + ")", editorClosed));
        items.push_back(plain("", "Close File", "removeImgById(" + s.imageId + ")", editorClosed));
    }
    if (!s.cloneRelation)
        items.push_back(plain("", "Clone Current Image", "cloneImgById(" + s.imageId + ")", editorClosed));
    // The settings' members that the toggles flip, so menu and views agree.
    items.push_back(toggle("menuImgBackgroundWhitePoint", "Use White Point For Background Color",
                           "toggleImgBackground()", s.imgBackgroundWhitePoint));
    items.push_back(toggle("menuImgHighlight", "Enable Current Image Highlight", "toggleImgHighlight()",
                           s.imgHighlightEnabled));
    if (s.fxMode && s.imageCount == 1)
        items.push_back(plain("menuFx", "Toggle 2D/FX Split View", "splitImgFxById(" + s.imageId + ")", editorClosed));
    items.push_back(plain("", "Clear Current Image Cache", "clearImageCache(" + s.imageLocation + ")", true));
    items.push_back(toggle("menuGLCaching", "Optimized Caching", "toggleGLTilesCaching(" + s.imageLocation + ")",
                           s.glCaching));
    items.push_back(toggle("menuGLAutoTile", "Preemptive Optimized Caching",
                           "toggleAutoGLTilesCaching(" + s.imageLocation + ")", s.autoGLTiling));
    contextMenuItem simulate = toggle("menuD65", "", "toggleSimulateOtherWhitePoint()", s.simulateOtherWhitePoint);
    // The label depends on the booth and simulateLabel has already translated it, so it replaces
    // the empty one given to the helper.
    simulate.label = simulateLabel(s.boothIlluminant);
    simulate.enabled = editorClosed;
    items.push_back(simulate);
    contextMenuItem target = plain("menuSwitchWP", "", "toggleSwitchProofWhitePoint()", editorClosed);
    target.label = switchTargetLabel(s.boothIlluminant);
    items.push_back(target);
    items.push_back(s.floating ? plain("", "Go Fullscreen Mode", "fullscreenViewer()", true)
                               : plain("", "Exit Fullscreen Mode", "restoreFloatingViewer()", true));
    return menu;
}

std::string glCachingMenuLabel(const std::string& label, int percent, int level)
{
    // Cutting at the first " (" lets the function be fed its own last result: "Optimized Caching
    // (40 % L=2)" with 55 and 3 becomes "Optimized Caching (55 % L=3)", and with percent 0
    // "Optimized Caching (loading...L=3)". The plain label must therefore not contain " (" itself,
    // or it would be shortened too.
    const std::string base = label.substr(0, label.find(" ("));
    if (percent == -1)
        return base;
    if (percent > 0)
        return base + " (" + std::to_string(percent) + " % L=" + std::to_string(level) + ")";
    return base + " (loading...L=" + std::to_string(level) + ")";
}

bool hasCloneRelation(const std::string& imageName, const std::vector<std::string>& folderImageNames)
{
    const std::string marker = " (Clone)";
    // The search starts at the second character, so a name that merely begins with the marker does
    // not count as a clone.
    if (imageName.size() > 1 && imageName.find(marker, 1) != std::string::npos)
        return true;
    const std::size_t dot = imageName.rfind('.');
    std::string cloneName = imageName;
    // The marker goes before the last dot, or at the end without one: "proof.v2.tif" looks for
    // "proof.v2 (Clone).tif", and "proof" for "proof (Clone)".
    cloneName.insert(dot == std::string::npos ? cloneName.size() : dot, marker);
    return std::find(folderImageNames.begin(), folderImageNames.end(), cloneName) != folderImageNames.end();
}

} // namespace orvane
