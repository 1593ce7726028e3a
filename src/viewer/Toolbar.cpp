// The viewer's toolbar: one "toolbar" group along the bottom edge, written
// with the markup writer, replaced whole by every build, and the small
// operations that change its objects afterwards.

#include <algorithm>
#include <cstdio>

#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// Object and group attributes travel as text, so a bool is spelled out here. toggleLock() and
// toggleLinkImages() compare against the same "true" when they read a state back.
const char* flag(bool value) { return value ? "true" : "false"; }

// One image button of the toolbar: the writer's defaults for the bar.
struct Button {
    const char* id;
    const char* source;
    const char* down;
    const char* disabled;
    const char* onClick;
    const char* tooltip;
    bool toggle = false;
    // Side length of the button: addButton() passes it as both width and height.
    int image = 34;
    // Positions are text, unlike the size, and may be negative: the CPU button uses "-16".
    const char* x = "0";
    const char* y = "2";
    bool visible = true;
    const char* onHold = "held()";
    bool maskOverPrevious = false;
    // When set, addButton() passes a fixed label setup and ignores the two label fields below.
    bool label = false;
    int labelFontSize = 11;
    const char* labelColor = "black";
};

// Widens byte by byte, so it suits ASCII text only: a UTF-8 sequence of two bytes would come out
// as two characters. The cast through unsigned char stops sign extension where char is signed, so
// byte 0xE9 gives 0x00E9 and not 0xFFE9. The pointer must not be null; an empty string gives an
// empty result.
std::u16string wide(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

void addButton(uiBuilder& builder, const Button& b)
{
    // The labelled form, used by the calibrate button, carries a label named "countDown"; the
    // plain form passes empty label texts. The arguments are positional and the two calls differ
    // only from the flag after b.visible onwards, so a change to the shared part belongs in both.
    if (b.label)
        builder.addImageButtonW(true, wide(b.id), wide(b.source), wide(b.down), wide(b.disabled), wide(b.onClick),
                                wide(b.onHold), wide(b.tooltip), b.toggle, wide(b.x), wide(b.y), b.image, b.image,
                                b.visible, true, u"countDown", u"", 19, 4, 12, u"black", true, b.maskOverPrevious,
                                0.4f);
    else
        builder.addImageButtonW(true, wide(b.id), wide(b.source), wide(b.down), wide(b.disabled), wide(b.onClick),
                                wide(b.onHold), wide(b.tooltip), b.toggle, wide(b.x), wide(b.y), b.image, b.image,
                                b.visible, false, u"", u"", 0, 0, b.labelFontSize, wide(b.labelColor), false,
                                b.maskOverPrevious, 0.4f);
}

// Asks for the full width with the last flag set, while the fixed spacers in buildToolbar() pass a
// plain width and false. Several of these in the row split the spare room, which keeps the button
// clusters apart at any window width.
void dynamicSpacer(uiBuilder& builder) { builder.addSpacerW(u"100%", u"0", true); }

// Both compare masks use this one picker setup, differing only in id and in the handler that
// receives the chosen colour. It starts hidden, and the matching button's hold action names the
// call that shows it.
uiColorPickerParams maskColourPicker(const char* id, const char* onSelected)
{
    uiColorPickerParams picker;
    picker.id = id;
    picker.horizontal = true;
    picker.y = writerInt(6);
    picker.width = 208;
    picker.height = 28;
    picker.cornerSize = 6;
    picker.color = "rgba(20%,20%,20%,80%)";
    picker.swatchBorderColor = "black";
    picker.onSelected = onSelected;
    picker.swatchWidth = 16;
    picker.swatchHeight = 16;
    picker.colors = {"red", "green", "blue", "cyan", "magenta", "yellow", "orange", "white", "black", "grey"};
    picker.visible = false;
    picker.dismissOnClick = true;
    return picker;
}

// The toolbar's spacers: a box that takes room in the row; a dynamic one
// shares out what the row leaves. The objects layer knows no such kind of
// its own, so the viewer registers it on its layer.
class ToolbarSpacer : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;
    // The base class reads the box itself, and its result is returned unchanged. The text is then
    // parsed a second time just for the "dynamic" attribute, so a failure there leaves the spacer
    // fixed without failing the load.
    bool loadFromMarkup(const std::string& text) override
    {
        const bool loaded = qvlUIObjectRect::loadFromMarkup(text);
        myXmlDoc doc(text);
        // Text that doesn't parse has no document, hence no root, and the loop below doesn't run.
        const xmlNodePtr root = doc.document ? xmlDocGetRootElement(doc.document) : nullptr;
        // Only the first HBox or VBox directly under the root counts. Text nodes and other
        // elements before it are skipped, and a later box is never looked at.
        for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE &&
                (xmlStrEqual(child->name, BAD_CAST "HBox") || xmlStrEqual(child->name, BAD_CAST "VBox"))) {
                myDynamic = readBoolAttribute(child, "dynamic", false);
                break;
            }
        return loaded;
    }
    bool isDynamic() const override { return myDynamic; }

private:
    bool myDynamic = false;
};

} // namespace

// Works in three stages: read the role, mode and display into flags, write the whole bar as markup
// in left-to-right order, then swap the group in and restore its state. The flags are read once,
// so a changed role or view mode shows only after another build.
void qvlViewer::buildToolbar()
{
    // Stands in when no role is known, so the permission reads below need no null check. It has to
    // live as long as role, which may point at it.
    RolePermissions none;
    const RolePermissions* role = getRolePermissions();
    if (!role) role = &none;
    const bool compare = viewMode == "compare";
    const bool booth = role->CanConnectViewbooth;
    debugPrint(stderr, "showBooth=%d\n", int(booth));
    debugPrint(stderr, "enableBooth=%d\n", int(booth));
    const ViewerParameters* proof = proofParameters();
    debugPrint(stderr, "mRequireCalibration=%d, mUserCanConnectViewbooth=%d, getViewboothPrefConnection=%s\n",
               int(proof && proof->requireCalibration), int(booth),
               proof ? proof->getBoothConnection().c_str() : "");

    // Compare mode drops these tools whatever the role allows. A role with CanCompareFile gets
    // canCompare true in page view and false in compare mode. Email and the booth buttons depend
    // on the role alone.
    const bool canCompare = role->CanCompareFile && !compare;
    const bool gamut = role->CanViewGamutWarning && !compare;
    const bool tic = role->CanViewTICWarning && !compare;
    const bool print = role->CanPrintReports && !compare;
    const bool download = role->CanDownloadFiles && !compare;
    const bool managed = !compare && hasManagedDisplay();
    const bool fx = !compare && fxDatabasePath();

    uiBuilder builder;
    uiGroupParams group;
    group.id = "toolbar";
    // The offset and the height must agree for the bar to end at the window's bottom edge: in a
    // window 900 high it starts at 860 and takes 40.
    group.box.y = "100%-40";
    group.box.width = "100%";
    group.box.height = "40";
    group.box.visible = true;
    // Only a starting value: setToolbarLocked() at the end of the build sets it from the stored
    // lock.
    group.box.fadeEffect = true;
    group.strip.color = "rgba(10%,10%,10%,100%)";
    group.strip.shadow = true;
    group.omitStrip = false;
    group.needsAutomaticHorizontalAlignment = true;
    group.returnTrueIfContainsMouseOnMoveEvent = true;
    builder.writeGroup(group);

    Button dock{"dockLock", "toolbar/but_dock_unlocked.png", "toolbar/but_dock_locked.png",
                "toolbar/but_dock_locked.png", "toggleLock()", "Lock/Unlock Toolbars"};
    dock.toggle = true;
    dock.image = 32;
    addButton(builder, dock);
    Button refresh{"refresh", "toolbar/but_refresh.png", "toolbar/but_refresh_down.png",
                   "toolbar/but_refresh_down.png", "refreshProof()", "Refresh Project Session"};
    refresh.image = 32;
    addButton(builder, refresh);
    dynamicSpacer(builder);
    Button gpu{"GPU", "toolbar/GPU.png", "toolbar/GPU.png", "toolbar/GPU.png", "nothing()", "GPU Mode Enabled"};
    gpu.image = 32;
    addButton(builder, gpu);
    // Written visible like the GPU button; the "visible" attribute set after the group is created
    // hides it.
    Button cpu{"CPU", "toolbar/CPU.png", "toolbar/CPU.png", "toolbar/CPU.png", "nothing()", "CPU Mode Only"};
    cpu.image = 32;
    cpu.x = "-16";
    addButton(builder, cpu);
    dynamicSpacer(builder);

    Button link{"linkImages", "toolbar/link.png", "toolbar/link_lit.png", "toolbar/link_lit_disabled.png",
                "toggleLinkImages()", "Link/Unlink Images"};
    link.toggle = true;
    addButton(builder, link);
    addButton(builder, {"firstPage", "toolbar/but_first_page.png", "toolbar/but_first_page_selected.png",
                        "toolbar/but_first_page_disabled.png", "firstPage()", "Open First File/Page"});
    addButton(builder, {"previousFile", "toolbar/but_nav_farleft.png", "toolbar/but_nav_farleft_disabled.png",
                        "toolbar/but_nav_farleft_disabled.png", "previousFile()", "Open Previous File"});
    addButton(builder, {"previousPage", "toolbar/but_nav_left.png", "toolbar/but_nav_left_disabled.png",
                        "toolbar/but_nav_left_disabled.png", "previousPage()", "Open Previous Page"});
    builder.addSpacerW(u"1", u"0", false);
    // The id "goto" is what gotoField() looks up later, inside an object called "gotoBox".
    // Renaming it here would make updateGotoBox() and setGotoBoxEnabled() do nothing.
    builder.addInputBox(true, "goto", true, 3, "3", "7", 35, 22, false, "1", "1", "goToPage(?*)", "goToPage(?*)", 4,
                        13, "white", "rgba(20%,20%,20%,0%)", "center");
    builder.addSpacerW(u"35", u"0", false);
    addButton(builder, {"nextPage", "toolbar/but_nav_right.png", "toolbar/but_nav_right_disabled.png",
                        "toolbar/but_nav_right_disabled.png", "nextPage()", "Open Next Page"});
    addButton(builder, {"nextFile", "toolbar/but_nav_farright.png", "toolbar/but_nav_farright_disabled.png",
                        "toolbar/but_nav_farright_disabled.png", "nextFile()", "Open Next File"});
    addButton(builder, {"lastPage", "toolbar/but_last_page.png", "toolbar/but_last_page_selected.png",
                        "toolbar/but_last_page_disabled.png", "lastPage()", "Open Last File/Page"});
    dynamicSpacer(builder);

    addButton(builder, {"rotate", "toolbar/but_rotate.png", "toolbar/but_rotate_lit.png",
                        "toolbar/but_rotate_disabled.png", "rotate()", "Rotate 90"});
    addButton(builder, {"fit", "toolbar/but_fit.png", "toolbar/but_fit_lit.png", "toolbar/but_fit_disabled.png",
                        "fit()", "Scale To Best Fit"});
    // Starts hidden, yet is written so that it has its place in the row.
    Button lifeSize{"lifeSize", "toolbar/but_actualsize.png", "toolbar/but_actualsize_lit.png",
                    "toolbar/but_actualsize_disabled.png", "lifeSize()", "Scale To Life Size"};
    lifeSize.visible = false;
    addButton(builder, lifeSize);
    builder.addScroller(true, "zoomSlider", "toolbar/but_zoomthumb.png", "toolbar/but_zoomthumb_down.png",
                        "toolbar/but_zoomout.png", "toolbar/but_zoomin.png", "zoomSlider()", "0", "11", 250, 16, true,
                        0);
    dynamicSpacer(builder);

    // Both branches give the button the id "calibrate", so setLoadingProfileButton() can enable or
    // disable either one. Only a managed display also gets the loading sign and the OMI indicator,
    // which is why later lookups of those two must accept null.
    if (!compare) {
        if (managed) {
            Button calibrate{"calibrate", "toolbar/but_calib_red.png", "toolbar/but_calib_red_lit.png",
                             "toolbar/but_calib_disabled.png", "calibrate()", "Calibrate"};
            calibrate.label = true;
            addButton(builder, calibrate);
            // Left visible in the markup; setLoadingProfileButton(false) at the end of the build
            // hides it until a profile loads.
            Button loading{"loadingProfileButton", "warning.tif", "toolbar/forbid.png", "toolbar/forbid.png",
                           "loadingProfile()", "Profile Loading, please wait..."};
            loading.image = 16;
            loading.maskOverPrevious = true;
            loading.labelFontSize = 0;
            loading.labelColor = "";
            addButton(builder, loading);
            // Starts hidden; showOMIIndicator() turns it on.
            Button omi{"OMIenabled", "toolbar/OMI.png", "toolbar/OMI.png", "toolbar/OMI.png", "dummy()", "OMI enabled"};
            omi.image = 16;
            omi.y = "0";
            omi.visible = false;
            omi.maskOverPrevious = true;
            omi.labelFontSize = 0;
            omi.labelColor = "";
            addButton(builder, omi);
        } else {
            Button calibrate{"calibrate", "toolbar/but_calib_info.png", "toolbar/but_calib_info_lit.png",
                             "toolbar/but_calib_disabled.png", "calibrate()", "Calibrate"};
            calibrate.label = true;
            addButton(builder, calibrate);
        }
    }
    if (fx) {
        Button fxToggle{"fxtoggle", "toolbar/but_fx.png", "toolbar/but_fx_lit.png", "toolbar/but_fx_disabled.png",
                        "toggleFX()", "FX/3D mode"};
        fxToggle.toggle = true;
        fxToggle.y = "1";
        addButton(builder, fxToggle);
    }
    if (tic) {
        Button b{"tic", "toolbar/but_tic.png", "toolbar/but_tic_lit.png", "toolbar/but_tic_disabled.png", "tic()",
                 "Show Total Ink Warning Mask"};
        b.toggle = true;
        addButton(builder, b);
    }
    if (gamut) {
        Button b{"gamut", "toolbar/but_gamut.png", "toolbar/but_gamut_lit.png", "toolbar/but_gamut_disabled.png",
                 "gamut()", "Show Gamut Warning Mask"};
        b.toggle = true;
        addButton(builder, b);
    }
    if (!compare) {
        Button measure{"measureButton", "toolbar/but_measure_lg.png", "toolbar/but_measure_lg_selected.png",
                       "toolbar/but_measure_lg_disabled.png", "toggleMeasureNote()",
                       "Measure Tool. Hold To Change Units"};
        measure.toggle = true;
        measure.onHold = "showMeasureUnits()";
        addButton(builder, measure);

        uiRadioParams units;
        units.id = "measureUnits";
        units.horizontal = true;
        units.visible = false;
        units.x = "0";
        units.y = "4";
        units.width = "310";
        units.height = 28;
        units.cornerSize = 4;
        units.color = "rgba(30%,30%,30%,80%)";
        units.textColor = "rgba(100%,100%,100%,100%)";
        units.onChanged = "measureUnitsChanged(?*)";
        units.labels = {"Pixels", "Inches", "Millimeters", "Centimeters"};
        // The data handed to the change handler equals the labels, the same words the stored
        // "measurementsUnit" is matched against below. Translating the labels alone would need the
        // data kept separately.
        units.data = units.labels;
        const std::shared_ptr<qvlLayerMaster> master = layout().layerMaster();
        const std::string unit = master ? master->getGlobalProperty("measurementsUnit", "Pixels") : "Pixels";
        const auto at = std::find(units.labels.begin(), units.labels.end(), unit);
        // The position in the list is the selection: "Millimeters" gives 2. A stored unit that
        // isn't in the list falls back to 0, "Pixels", as does a missing layer master.
        units.selection = at == units.labels.end() ? 0 : int(at - units.labels.begin());
        builder.addRadio(units);
    }
    // Either the hidden compare button or a spacer goes here, not both. In compare mode canCompare
    // is false, so the spacer is written.
    if (canCompare) {
        Button b{"compareBut", "toolbar/but_compare_mode.png", "toolbar/but_compare_lit.png",
                 "toolbar/but_compare_disabled.png", "startCompareMode()", "Compare Images"};
        b.toggle = true;
        b.visible = false;
        addButton(builder, b);
    } else {
        dynamicSpacer(builder);
    }
    if (print)
        addButton(builder, {"print", "toolbar/but_print.png", "toolbar/but_print_selected.png",
                            "toolbar/but_print_disabled.png", "openPrintDialog()", "Print"});
    if (download)
        addButton(builder, {"download4Print", "toolbar/but_download_arrow.png",
                            "toolbar/but_download_arrow_selected.png", "toolbar/but_download_arrow_disabled.png",
                            "download4Print()", "Download For Print"});
    if (role->CanSendEmail)
        addButton(builder, {"email", "toolbar/but_mail.png", "toolbar/but_mail_down.png",
                            "toolbar/but_mail_disabled.png", "openEmailDialog()", "Email"});
    if (compare) {
        Button flash{"compareFlash", "toolbar/but_flash_comparison.png", "toolbar/but_flash_comparison_down.png",
                     "toolbar/but_flash_comparison_disabled.png", "compareFlash()", "Start Flash Comparison"};
        flash.toggle = true;
        addButton(builder, flash);
        Button different{"compareDifferent", "toolbar/but_mask_differences.png",
                         "toolbar/but_mask_differences_down.png", "toolbar/but_mask_differences_disabled.png",
                         "compareDiff()", "Show Pages Difference Mask. Hold To Change Mask Color"};
        different.toggle = true;
        different.onHold = "showCompareDiffColorPicker()";
        addButton(builder, different);
        // Written straight after its button, so the picker follows that button in the row; the
        // similarity pair below keeps the same order.
        builder.addColorPicker(maskColourPicker("colorDiffPicker", "colorDiffPicked(?*)"));
        Button similar{"compareSimilar", "toolbar/but_mask_similar.png", "toolbar/but_mask_similar_down.png",
                       "toolbar/but_mask_similar_disabled.png", "compareSimilar()",
                       "Show Pages Similarity Mask. Hold To Change Mask Color"};
        similar.toggle = true;
        similar.onHold = "showCompareSimilarColorPicker()";
        addButton(builder, similar);
        builder.addColorPicker(maskColourPicker("colorSimilarPicker", "colorSimilarPicked(?*)"));
    }
    if (booth) {
        dynamicSpacer(builder);
        // These three buttons are one control with three faces: setBoothButtons() leaves a single
        // one visible. The visibility written here lasts only until the call with state 2 after
        // the build, which shows boothProof.
        Button bright{"boothBright", "toolbar/but_booth_bright.png", "toolbar/but_booth_bright.png",
                      "toolbar/but_booth_bright_disabled.png", "boothDim()", "Hard Copy Proofing Mode"};
        bright.toggle = true;
        addButton(builder, bright);
        Button dim{"boothDim", "toolbar/but_booth_dim.png", "toolbar/but_booth_dim.png",
                   "toolbar/but_booth_dim_disabled.png", "boothProof()", "Dim Light Mode"};
        dim.toggle = true;
        dim.visible = false;
        addButton(builder, dim);
        Button proof{"boothProof", "toolbar/proofLight.png", "toolbar/proofLight.png",
                     "toolbar/but_booth_bright_disabled.png", "boothBright()", "Monitor Proofing"};
        proof.toggle = true;
        proof.visible = false;
        addButton(builder, proof);

        uiToggleButtonParams uv;
        uv.enabled = booth;
        // Taken from the configuration, so the UV choice survives a rebuild of the bar.
        uv.selected = config.uvOn;
        uv.id = "boothUV";
        uv.onClick = "toggleUV()";
        uv.x = "0";
        uv.y = "8";
        uv.width = 25;
        uv.height = 25;
        uv.visible = true;
        uv.needsAlignment = true;
        uv.hasLabel = true;
        uv.labelId = "uv";
        uv.labelText = "uv";
        uv.labelX = 0;
        uv.labelY = -10;
        uv.labelFontSize = 9;
        uv.labelColor = "white";
        uv.labelBold = false;
        builder.addUVButton(uv);
    }
    if (compare) {
        dynamicSpacer(builder);
        addButton(builder, {"goBack", "toolbar/but_nav_center.png", "toolbar/but_nav_center_selected.png",
                            "toolbar/but_nav_center_disabled.png", "goBack()",
                            "Exit Compare Mode. Return To Page View"});
    }
    // Closes the document; the text is read for the new group only after this.
    builder.finish();

    // Has to come before the group is created, because the markup just written holds spacers and
    // the layer can build them only once the type is registered. Registering on each build covers
    // a layer that has been replaced since the last one.
    if (const std::shared_ptr<qvlUIObjectsLayer> layer = getUILayer())
        layer->registerObjectType("spacer", [](const std::shared_ptr<qvlLayerMaster>& master) {
            return std::make_shared<ToolbarSpacer>(master, nullptr);
        });
    // The old bar goes first, since the new one uses the same group and object ids.
    removeGroup("toolbar");
    (void)createGroupFromMarkup(builder.documentText(), true);

    // A new group knows only what its markup says, so state kept elsewhere is applied from here
    // on. These calls find their objects by id and must follow the group's creation.
    setObjectAttribute("CPU", "visible", "false");
    setToolbarLocked(config.toolbarLocked);
    setObjectAttribute("linkImages", "selected", flag(config.imagesSynchEnabled));
    if (booth) setBoothButtons(2);
    setLoadingProfileButton(false);
    // Set last, when the group and its restored state are both in place.
    toolbarBuilt = true;
}

namespace {

// The toolbar group while its calibrate button has parts of its own.
std::shared_ptr<qvlUIGroup> toolbarWithCalibrateButton(const std::shared_ptr<qvlUIObjectsLayer>& layer)
{
    // Gives null when the layer, the group or the button is missing, and also when the button
    // exists but holds no images, texts, rectangles or children. Callers can therefore treat a
    // returned group as having a usable "calibrate" object.
    const std::shared_ptr<qvlUIGroup> toolbar = layer ? layer->getGroup("toolbar") : nullptr;
    const auto button = toolbar ? std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar->findObject("calibrate")) : nullptr;
    if (!button || (button->mImages.empty() && button->mTextFields.empty() && button->mRects.empty() &&
                    button->mChildObjects.empty()))
        return nullptr;
    return toolbar;
}

} // namespace

// While a profile loads the sign is shown and the calibrate button is disabled; afterwards both
// are reversed. Without a filled calibrate button nothing happens.
void qvlViewer::setLoadingProfileButton(bool loading)
{
    const std::shared_ptr<qvlUIGroup> toolbar = toolbarWithCalibrateButton(getUILayer());
    if (!toolbar) return;
    if (const std::shared_ptr<qvlUIObject> sign = toolbar->findObject("loadingProfileButton"))
        sign->setVisible(loading);
    // Needs no null check, as the helper returned the group only after finding this object.
    toolbar->findObject("calibrate")->setEnabled(!loading);
    toolbar->requestLayout();
}

void qvlViewer::showOMIIndicator(bool on)
{
    const std::shared_ptr<qvlUIGroup> toolbar = toolbarWithCalibrateButton(getUILayer());
    if (!toolbar) return;
    if (const std::shared_ptr<qvlUIObject> omi = toolbar->findObject("OMIenabled")) {
        // Visibility follows the argument, but the object stays disabled either way: it is an
        // indicator, not a button.
        omi->setVisible(on);
        omi->setEnabled(false);
    }
    toolbar->requestLayout();
}

// The argument is ignored; the update is for the viewer's own current display index.
void qvlViewer::updateCalibrateButtonForCurrentDisplay(int)
{
    featuresPort->updateCalibrateButtonForDisplay(currentDisplayIndex, false);
}

void qvlViewer::onViewboothSelected(bool ready) { panels().perform("viewboothSelected", {ready ? "1" : "0"}); }

void qvlViewer::requestRedraw() { layout().setNeedsDisplay(); }

// Locked means the bars don't fade, so fadeEffect is the inverse of lock. Besides the toolbar
// button this serves buildToolbar() and setBarsHidden(), which pass the stored value to apply it
// again.
void qvlViewer::setToolbarLocked(bool lock)
{
    requestRedraw();
    config.toolbarLocked = lock;
    setObjectAttribute("dockLock", "selected", flag(lock));
    setGroupAttribute("toolbar", "fadeEffect", flag(!lock));
    // The thumbnails bar follows the lock only from two images up. With one image or none it is
    // made fully transparent and its fading is switched off, even when the toolbar is locked.
    if (getProofImageCount(proofParameters()) >= 2) {
        setGroupAttribute("thumbnails", "fadeEffect", flag(!lock));
    } else {
        setGroupAttribute("thumbnails", "fadeEffect", "false");
        setGroupAttribute("thumbnails", "opacity", "0");
    }
    // Runs after the attribute changes, so it works with the bars' new state.
    updateDockedGroups();
}

// Reads the state the toggle button now shows instead of inverting the stored one, which keeps the
// setting in step with the button.
void qvlViewer::toggleLock() { setToolbarLocked(getObjectAttribute("dockLock", "selected") == "true"); }

// Hiding leaves config.toolbarLocked alone, so showing the bars again can restore the lock, and
// the thumbnails rule with it, through setToolbarLocked(). That call also updates the docked
// groups, hence the early return.
void qvlViewer::setBarsHidden(bool hidden)
{
    barsHidden = hidden;
    requestRedraw();
    if (!hidden) {
        setToolbarLocked(config.toolbarLocked);
        return;
    }
    // Fading is switched off before the opacity is set to 0, for both groups.
    setGroupAttribute("toolbar", "fadeEffect", "false");
    setGroupAttribute("thumbnails", "fadeEffect", "false");
    setGroupAttribute("toolbar", "opacity", "0");
    setGroupAttribute("thumbnails", "opacity", "0");
    updateDockedGroups();
}

namespace {
// The field sits one level down, within the box and not directly in the toolbar. A missing
// toolbar, box or field gives null, which both callers take as nothing to do, so they may run
// before the bar is built.
std::shared_ptr<qvlUITextField> gotoField(qvlViewer& viewer)
{
    const std::shared_ptr<qvlUIGroup> toolbar = viewer.findUIGroup("toolbar");
    if (!toolbar) return nullptr;
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar->getObject("gotoBox"));
    return box ? box->getObjectById("goto") : nullptr;
}
} // namespace

void qvlViewer::updateGotoBox(int page)
{
    if (const std::shared_ptr<qvlUITextField> field = gotoField(*this)) field->setText(std::to_string(page));
}

void qvlViewer::setGotoBoxEnabled(bool enabled)
{
    if (const std::shared_ptr<qvlUITextField> field = gotoField(*this)) {
        // Editing and the enabled state are separate switches and are set together; the texture is
        // marked dirty so that the field is drawn anew.
        field->mEditable = enabled;
        field->setEnabled(enabled);
        field->setTextureDirty(true);
    }
}

// The state is an index into ids: 1 shows boothBright and hides the other two. A value outside 0
// to 2 changes nothing, where letting it through would hide all three.
void qvlViewer::setBoothButtons(int state)
{
    if (state < 0 || state > 2) return;
    const std::shared_ptr<qvlUIGroup> toolbar = findUIGroup("toolbar");
    if (!toolbar) return;
    const char* const ids[] = {"boothDim", "boothBright", "boothProof"};
    for (int i = 0; i < 3; ++i)
        if (const std::shared_ptr<qvlUIObject> button = toolbar->getObject(ids[i])) button->setVisible(i == state);
}

// Lists the visible objects in child order as "id left,top,width,height", parted by single spaces,
// for example "rotate 376,2,34,34 fit 410,2,34,34". The result is empty without a toolbar or when
// no object qualifies.
std::string qvlViewer::toolbarObjectBoxes()
{
    const std::shared_ptr<qvlUIGroup> toolbar = findUIGroup("toolbar");
    if (!toolbar) return {};
    std::string text;
    for (const std::shared_ptr<qvlUIObject>& child : toolbar->children()) {
        if (child->mId.empty() || !child->isVisible() || child->mKind == "spacer") continue;
        const qvlRect r = child->getBounds();
        // Objects that have no area yet, such as before a layout, are left out.
        if (r.width() <= 0 || r.height() <= 0) continue;
        char box[160];
        // The leading space is written only once text has content. An entry, space included, is
        // cut at 159 characters, so ids need to stay short.
        std::snprintf(box, sizeof box, "%s%s %d,%d,%d,%d", text.empty() ? "" : " ", child->mId.c_str(),
                      truncToInt(r.left), truncToInt(r.top), truncToInt(r.width()), truncToInt(r.height()));
        text += box;
    }
    return text;
}

void qvlViewer::logToolbarObjectBoxes()
{
    const std::string boxes = toolbarObjectBoxes();
    // Logs only a changed layout, which keeps repeated calls from filling the log. An empty list
    // is skipped without being remembered, so the same boxes coming back after a rebuild aren't
    // logged again.
    if (boxes.empty() || boxes == loggedToolbarBoxes) return;
    loggedToolbarBoxes = boxes;
    const myLogger log(myLoggerSettings{"toolbar", {}, true, {}, 0});
    log.print("toolbar objects: %s\n", boxes.c_str());
}

// Like toggleLock(), takes the new state from the button. Only linking updates the image layout;
// unlinking leaves the images where they are.
void qvlViewer::toggleLinkImages()
{
    config.imagesSynchEnabled = getObjectAttribute("linkImages", "selected") == "true";
    if (config.imagesSynchEnabled) layout().updateImageLayoutRect();
}

} // namespace orvane
