/*
 * Builds the effects side panel from markup, feeds its controls, and applies their changes to the
 * object view of the viewer's selected image. buildFXHeaderMarkup registers the group factories,
 * creates the panel and then its header, and fills the sliders and lists; the mouse handlers offer
 * events to the header before the panel. Actions coming back from the markup arrive by name in
 * fxPanelActions, which passes them to the handlers for curvature, gloss, opacity, environment,
 * control mode and render mode. The handlers keep no view of their own: they look up the panel and
 * the selected image's view on every call, so a missing one turns the call into a no-op or a
 * default value.
 */
#include "channels/effects/FxPanel.h"

#include <cstdio>
#include <sstream>

#include "channels/ChannelsPanel.h"
#include "documents/FxEnvironments.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/FolderListing.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupSnippets.h"
#include "markup/UIObjectsLayer.h"
#include "panels/InfoPanel.h"
#include "panels/PanelFrame.h"
#include "panels/PanelRows.h"
#include "session/ProofImage.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/UIObjectRect.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

constexpr int kWidth = 450;
constexpr int kHeader = 78;
// The controls' start (78 in the view) inside the panel's rectangle, which
// begins 2 below the header.
constexpr int kControls = kHeader - (kHeader + 2);
// Measured from the top of fxBox, like the label positions. The radio group starts at 88 and is 60
// high, so it ends at 148 and the metallic rows begin 8 below it.
constexpr int kMetallicStart = 156;
// Serves as both the text and the data of its list entry. It holds no slash, which is how
// selectFxEnvironment tells it from a folder path.
constexpr const char* kImport = "[Import Environment...]";
// These strings are the combo's entries and also the names handed to setRenderModeName, so they
// are left untranslated. The first is the mode a newly built panel starts in.
const char* const kEffectModes[] = {"Substrate Only", "Ink Only", "Substrate And Ink"};

std::string tr(const char* key) { return translateString(key); }

// The classic locale keeps the decimal point a dot whatever global locale is set; a comma, as in
// 0,5, would not suit a property value that is read back as a number.
std::string numberText(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not, so two rectangles that share an edge never both claim a point on it.
bool inside(const qvlRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// Gives null for a null master as well as for a viewer of another type, so callers have one case
// to test.
std::shared_ptr<qvlViewer> viewerBehind(const std::shared_ptr<qvlLayerMaster>& master)
{
    return master ? std::dynamic_pointer_cast<qvlViewer>(master->getViewer()) : nullptr;
}

// The y given here is in the panel's coordinates, not those of fxBox. The shared markup builder
// works on wide strings, hence the conversion there and back.
std::string scroller(const char* id, int y, const char* action)
{
    return wideToUtf8String(zoomScrollerMarkup(utf8ToWideString(id), u"toolbar/but_zoomthumb.png",
                                               u"toolbar/but_zoomthumb_down.png", u"toolbar/but_zoomout.png",
                                               u"toolbar/but_zoomin.png", utf8ToWideString(action), u"100%-280",
                                               utf8ToWideString(std::to_string(y)), 270, 16, false));
}

std::string resetButton(const char* id, int y, const char* action, const char* tooltip)
{
    return wideToUtf8String(toolbarButtonMarkup(true, utf8ToWideString(id), u"toolbar/reset.png",
                                                u"toolbar/reset_selected.png", u"toolbar/reset_disabled.png",
                                                utf8ToWideString(action), u"held()", utf8ToWideString(tr(tooltip)),
                                                false, u"100%-55", utf8ToWideString(std::to_string(y)), 17, 17,
                                                true, false, u"", u"", 0, 0, 11, u"white", false, false));
}

// Each button carries its translated caption as data too, and selectFxViewControl compares against
// the same translation. Changing one side alone would make the object choice unrecognisable. The
// two buttons are 28 high at 0 and 28, which fills 56 of the box's 60; the first starts selected.
std::string viewControlRadio(int y)
{
    std::string out = "<root type='radio'><HBox id='fxViewControl' onChanged='fxViewControlSelected(?*)' "
                      "x='100%-280' y='" +
                      std::to_string(y) +
                      "' width='250' height='60' color='rgba(25%,25%,25%,100%)' visible='true'></HBox>";
    const char* labels[] = {"Control Object", "Control Camera"};
    for (int i = 0; i < 2; ++i)
        out += "<radioButton x='10' y='" + std::to_string(28 * i) +
               "' width='140' height='28' color='white' text='" + escapeAttribute(tr(labels[i])) + "' data='" +
               escapeAttribute(tr(labels[i])) +
               "' centerVertically='true' onIcon='toolbar/radio_on.png' offIcon='toolbar/radio_off.png' selected='" +
               (i == 0 ? "true" : "false") + "'></radioButton>";
    return out + "</root>";
}

// Looks the panel up by its group id, so the panel has to exist before the header's markup is
// parsed for this link to be found. Returns null when no viewer stands behind the master.
std::shared_ptr<qvlUIGroup> makeFXHeader(const std::shared_ptr<qvlLayerMaster>& master)
{
    const std::shared_ptr<qvlViewer> viewer = viewerBehind(master);
    if (!viewer) return nullptr;
    auto header = std::make_shared<qvlFXHeader>(master);
    header->panel = std::dynamic_pointer_cast<qvlFXPanel>(viewer->findUIGroup("fx"));
    return header;
}

std::shared_ptr<qvlUIGroup> makeFXPanel(const std::shared_ptr<qvlLayerMaster>& master)
{
    const std::shared_ptr<qvlViewer> viewer = viewerBehind(master);
    if (!viewer) return nullptr;
    auto panel = std::make_shared<qvlFXPanel>(master);
    // The selection and the proof are taken once, at creation. The feature's handlers ask the
    // viewer for the current selection instead of reading fxImage.
    panel->fxImage = viewer->getSelected();
    panel->proofImage = viewer->currentProofImage;
    return panel;
}

} // namespace

// ---- the panel ------------------------------------------------------------------------

qvlFXPanel::~qvlFXPanel()
{
    // The panel holds its header strongly while the header locks its link back to the panel before
    // each use, so the pair forms no ownership cycle and dropping this pointer is enough.
    header.reset();
    fxImage.reset();
}

void qvlFXPanel::arrangeChildren() { arrangeSidePanel(*this); }

// Common path for the mouse overrides. The kinds are 0 for a left press, 1 for a left release, 4
// for a right press, and anything else for a move. The result says whether the event was consumed.
bool qvlFXPanel::handleMouseEvent(int kind, const qvlViewPoint& point)
{
    const std::shared_ptr<qvlViewer> viewer = viewerBehind(getLayerMaster());
    if (!viewer) return false;
    // The qualified calls run the base group's handling directly. An ordinary virtual call on the
    // panel would land in its own override, which calls handleMouseEvent again without end.
    const auto offer = [&](qvlUIGroup& group) {
        switch (kind) {
        case 0: return group.qvlUIGroup::mouseLeftButton(true, point);
        case 1: return group.qvlUIGroup::mouseLeftButton(false, point);
        case 4: return group.qvlUIGroup::mouseRightButton(true, point);
        default: return group.qvlUIGroup::mouseMoved(point);
        }
    };
    // The header comes before the lock test, so its own controls still answer while the image is
    // locked.
    if (header && offer(*header)) return true;
    const bool onPanel = inside(getRect(), point.x, point.y);
    // With a locked proof image, an event over the panel stops here with an alert and never
    // reaches the controls. Events outside the rectangle pass on to the ordinary handling below.
    if (onPanel && viewer->currentProofImage && viewer->currentProofImage->locked) {
        viewer->alertImageLocked();
        return true;
    }
    if (offer(*this)) return true;
    // Releases, moves and right presses over the panel are consumed even when no control took
    // them, so they do not fall through to what lies beneath. An untaken left press is reported as
    // unhandled.
    return onPanel && kind != 0;
}

bool qvlFXPanel::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    return handleMouseEvent(pressed ? 0 : 1, point);
}

bool qvlFXPanel::mouseRightButton(bool pressed, const qvlViewPoint& point)
{
    // A right release is the group's alone.
    return pressed ? handleMouseEvent(4, point) : qvlUIGroup::mouseRightButton(false, point);
}

bool qvlFXPanel::mouseMoved(const qvlViewPoint& point) { return handleMouseEvent(2, point); }

// An index of -1 means that no special channel is chosen and greys out the metallic rows; any
// other value enables them.
void qvlFXPanel::setSpecialChannel(int index)
{
    specialChannel = index;
    enableMetallicControls(index != -1);
}

// The combo and sliders are objects of the panel itself, while their captions are children of
// fxBox, so the two sets are reached in different ways. Anything not found is skipped.
void qvlFXPanel::enableMetallicControls(bool on)
{
    const std::string value = on ? "true" : "false";
    for (const char* id : {"effectsCombo", "fxSpotGlossSlider", "fxSpotOpacitySlider"})
        if (getObject(id)) setObjectProperty(id, "enabled", value);
    if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(getObject("fxBox")))
        for (const char* id : {"effectsLabel", "spotGlossLabel", "spotOpacityLabel"})
            box->setChildProperty(id, "enabled", value);
}

qvlRect qvlFXHeader::getRectInView() const
{
    const std::shared_ptr<qvlFXPanel> owner = panel.lock();
    if (!owner) return qvlUIGroup::getRect();
    // Without its header the panel answers with the group's own rectangle.
    std::shared_ptr<qvlUIGroup> kept;
    // Swapping detaches the header without releasing it, so it stays alive while the panel
    // measures itself. It has to be put back before returning, or the panel would lose its header.
    kept.swap(owner->header);
    const qvlRect rect = owner->getRect();
    owner->header = std::move(kept);
    return rect;
}

// ---- helpers ---------------------------------------------------------------------------

std::vector<int> visibleChannelIndices(const std::vector<std::string>& names, const std::vector<bool>& hidden)
{
    std::vector<int> shown;
    bool anyHidden = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i < hidden.size() && hidden[i]) anyHidden = true;
        else shown.push_back(int(i));
    }
    return anyHidden ? shown : std::vector<int>{};
}

// Scans the installed folder first, so when both roots hold a folder of the same name the
// installed one is kept and the user's is skipped. Names are compared exactly, case included. An
// empty root is passed over.
std::vector<FxEnvironment> findFxEnvironments(const std::string& installed, const std::string& user)
{
    std::vector<FxEnvironment> found;
    const auto scan = [&found](const std::string& root) {
        if (root.empty()) return;
        for (const FolderEntry& entry : listFolder(root, nullptr, true)) {
            const auto dir = entry.find("isDir");
            const auto name = entry.find("filename");
            // An entry without an isDir field is let through; just an explicit "false" rules it
            // out. The search for environment.tiff then decides whether it is an environment.
            if (name == entry.end() || (dir != entry.end() && dir->second == "false")) continue;
            std::string path = joinPath(root, name->second);
            // The folders come from Windows, whose names ignore case.
            if (findFileIgnoringCase(joinPath(path, "environment.tiff")).empty()) continue;
            bool listed = false;
            for (const FxEnvironment& e : found) listed = listed || e.name == name->second;
            if (listed) continue;
            while (!path.empty() && path.back() == '/') path.pop_back();
            // The path is stored without trailing slashes because selectFxEnvironment takes what
            // follows the last slash as the name; a path ending in one would give an empty name.
            found.push_back({name->second, path});
        }
    };
    scan(installed);
    scan(user);
    return found;
}

// The two vectors are parallel. Where data is shorter than texts, the entry's text stands in as
// its data.
std::string comboListItems(const std::vector<std::string>& texts, const std::vector<std::string>& data)
{
    // Folder names need not be UTF-8; the markup must be.
    const auto text = [](const std::string& raw) { return escapeAttribute(wideToUtf8String(utf8ToWideString(raw))); };
    std::string out = "<root>";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += "<listItem color='dark grey' height='22' text='" + text(texts[i]) + "' data='" +
               text(i < data.size() ? data[i] : texts[i]) + "' textColor='white'/>";
    return out + "</root>";
}

// ---- the feature -----------------------------------------------------------------------

std::shared_ptr<qvlFXPanel> EffectsPanelFeature::getFXPanel()
{
    const auto v = viewer();
    if (!v || !v->getUILayer()) return nullptr;
    return std::dynamic_pointer_cast<qvlFXPanel>(v->findUIGroup("fx"));
}

// Follows the viewer's present selection, so a control acts on whichever image is selected when it
// is used, even if the panel was built for another.
std::shared_ptr<ObjectDocumentView> EffectsPanelFeature::objectView()
{
    const auto v = viewer();
    const std::shared_ptr<qvlImg> image = v ? v->getSelected() : nullptr;
    return image ? image->getObjectView() : nullptr;
}

float EffectsPanelFeature::sliderValue(const std::string& id)
{
    const auto panel = getFXPanel();
    return panel ? toFloat(panel->getObjectProperty(id, "value")) : 0.0f;
}

void EffectsPanelFeature::setSlider(const std::string& id, float value)
{
    if (const auto panel = getFXPanel())
        if (panel->getObject(id)) panel->setObjectProperty(id, "value", numberText(value));
}

// Replaces any existing panel. Without a current proof image it returns before removing anything,
// so an existing panel then stays as it was.
void EffectsPanelFeature::buildFXHeaderMarkup()
{
    const auto v = viewer();
    if (!v || !v->currentProofImage) return;
    const ProofImage& proof = *v->currentProofImage;
    v->removeGroup("fx");
    if (const auto layer = v->getUILayer()) {
        // The types must be registered before the markup is parsed, since the group boxes below
        // refer to these factories by type name.
        layer->registerGroupType("FXHeader", makeFXHeader);
        layer->registerGroupType("FXPanel", makeFXPanel);
        registerChannelItemType(*layer);
    }

    // Labels sit in fxBox, whose top is the controls' start.
    std::string labels = labelTextFieldMarkup("sourceProfileLabel", 10, tr("Source Profile:")) +
                         labelTextFieldMarkup("environmentLabel", 36, tr("Environment:")) +
                         labelTextFieldMarkup("curvatureLabel", 62, tr("Curvature:")) +
                         labelTextFieldMarkup("controlLabel", 88, tr("Control:"));
    // Of each labelled combo just the combo part is used; the captions are written separately into
    // labels so that they become children of fxBox, where they can be enabled and disabled by id.
    const LabeledComboMarkup source =
        labeledComboMarkup("sourceProfilesCombo", kControls + 10, tr("Source Profile:"), "sourceProfileRow", {}, {},
                           "sourceProfilesCombo.changedTo");
    const LabeledComboMarkup environment =
        labeledComboMarkup("viewEnvironmentCombo", kControls + 36, tr("Environment:"), "environmentRow", {kImport},
                           {kImport}, "viewEnvironmentCombo.changedTo");

    // The metallic rows.
    int rowCursor = kMetallicStart;
    std::string metallic;
    const std::vector<std::string> modes(std::begin(kEffectModes), std::end(kEffectModes));
    const LabeledComboMarkup effects = labeledComboMarkup("effectsCombo", kControls + rowCursor, tr("Metallic Effect:"),
                                                          "effectsRow", modes, modes, "effectsCombo.changedTo");
    labels += labelTextFieldMarkup("effectsLabel", rowCursor, tr("Metallic Effect:"));
    rowCursor += 26;
    metallic += panelObject64("scroller", "fxSpotGlossSlider",
                              scroller("fxSpotGlossSlider", kControls + rowCursor, "fxSpotGlossSlider()"));
    // The caption sits slightly higher than its slider: at 180 inside fxBox, which is 178 in the
    // panel, against 180 for the slider.
    labels += labelTextFieldMarkup("spotGlossLabel", rowCursor - 2, tr("Spot Gloss:"));
    rowCursor += 26;
    metallic += panelObject64("scroller", "fxSpotOpacitySlider",
                              scroller("fxSpotOpacitySlider", kControls + rowCursor, "fxSpotOpacitySlider()"));
    labels += labelTextFieldMarkup("spotOpacityLabel", rowCursor - 2, tr("Spot Opacity:"));
    rowCursor += 26;
    metallic += effects.combo;

    const std::string body =
        "<root><VBox x='100%-450' y='0' width='450' height='100%-0' cornerSize='10' clip='true' visible='true' "
        "shadow='on' shadowSize='8' color='rgba(50%,50%,50%,60%)' fadeEffect='true'><scrollBar x='0' y='0' "
        "width='16' height='100%' sticky='true' orientation='vertical' range='10000' align='center' "
        "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' "
        "upArrow='toolbar/arrow_up_small.png' upArrowLit='toolbar/arrow_up_small_lit.png' "
        "downArrow='toolbar/arrow_down_small.png' downArrowLit='toolbar/arrow_down_small_lit.png'/></VBox></root>";
    const std::string box = "<root><VBox visible='true' x='100%-450' y='" + std::to_string(kControls) +
                            "' width='450' height='278' shadow='off' color='dark grey'/>" + labels + "</root>";
    // With the cursor at 234 this strip starts at 232 and is 34 high, ending at 266. The channel
    // rows start at 270, which leaves a gap of 4.
    const std::string low = "<root><HBox visible='true' x='100%-450' y='" + std::to_string(kControls + rowCursor) +
                            "' width='450' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/></root>";

    // The nested markup is Base64-encoded so that its quotes and angle brackets can travel inside
    // a single-quoted attribute.
    std::string doc = "<root><groupBox id='fx' content='" + base64Encode(body) + "' type='FXPanel'/>";
    doc += channelItemsMarkup(*v, kControls + rowCursor + 38);
    doc += panelObject64("rect", "fxBox", box) + panelObject64("rect", "lowButtonsBoxFX", low);
    doc += panelObject64("scroller", "fxCurveSlider", scroller("fxCurveSlider", kControls + 62, "fxCurveSlider()"));
    doc += panelObject64("button", "resetFxCurve",
                         resetButton("resetFxCurve", kControls + 61, "resetFxCurve()", "Reset Curvature"));
    doc += panelObject64("radio", "fxViewControl", viewControlRadio(kControls + 88));
    doc += panelObject64("button", "resetFxControl",
                         resetButton("resetFxControl", kControls + 108, "resetFxControl()", "Reset Orientation"));
    doc += metallic + environment.combo + source.combo + "</root>";
    // Goes on only if the parsed group really is the effects panel. The steps after this point
    // depend on it, and the refresh helpers find it through the viewer.
    const auto panel = std::dynamic_pointer_cast<qvlFXPanel>(v->createGroupFromMarkup(doc, true));
    if (!panel) return;
    // The channel rows were created from markup along with the other children, so they are
    // collected by type and initialised together.
    std::vector<std::shared_ptr<qvlChannelItem>> rows;
    for (const auto& child : panel->children())
        if (const auto row = std::dynamic_pointer_cast<qvlChannelItem>(child)) rows.push_back(row);
    initialiseChannelItems(*v, rows);
    // Density is hidden on the channel rows alone; other rectangle objects among the children,
    // such as fxBox, are left untouched by the test on mKind.
    for (const auto& child : panel->children())
        if (const auto row = std::dynamic_pointer_cast<qvlUIObjectRect>(child); row && child->mKind == "channelItem")
            row->setChildProperty("density", "visible", "false");

    // Created after the panel, because the header's factory looks up the group "fx".
    const std::string headerMarkup = "<root>" + v->buildPanelHeader("FXHeader", kWidth, kHeader, proof.name, "fx") + "</root>";
    const std::shared_ptr<qvlUIGroup> header = v->createGroupFromMarkup(headerMarkup, true);
    // Strong link from panel to header here, weak link back on the next line. Setting the back
    // link again makes sure it points at this panel, not at whatever the factory found.
    panel->header = header;
    if (const auto fxHeader = std::dynamic_pointer_cast<qvlFXHeader>(header)) fxHeader->panel = panel;
    v->clearFilterDropdown(header);

    applyPanelsLock(*v, *panel, "fx");

    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("effectsCombo"))) {
        combo->selectItemById(kEffectModes[0], false);
        combo->setEnabled(true);
    }
    // The combo has just been set to the first mode, so the view is set to match. A rebuild
    // therefore drops a mode chosen earlier.
    if (const auto view = objectView()) view->setRenderModeName(kEffectModes[0]);
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("viewEnvironmentCombo")))
        combo->setEnabled(true);

    panel->createBackground();
    panel->requestLayout();
    // The sliders take their values from the view, so bend, gloss and opacity survive a rebuild,
    // unlike the render mode.
    refreshFxCurveSlider();
    refreshFxSpotGlossSlider();
    refreshFxSpotOpacitySlider();
    listFXEnvironments();
    v->layoutPanels();
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("sourceProfilesCombo")))
        fillSourceProfileCombo(*v, *combo);
    // This comes after the combo was enabled above and so has the last word: the metallic rows
    // stay disabled until setSpecialChannel receives an index other than -1.
    panel->enableMetallicControls(false);
    if (v->getSelected()) downloadCompanySubstratesManifest();
    debugPrint(stderr, "effects panel built for %s\n", proof.name.c_str());
}

// Maps a bend of -1 to 1 onto a slider position of 0 to 1. A flat bend of 0 gives 0.5 and a bend
// of 0.5 gives 0.75. It must stay the inverse of onFxCurveSlider.
void EffectsPanelFeature::refreshFxCurveSlider()
{
    const auto view = objectView();
    setSlider("fxCurveSlider", view ? (view->getBend() + 1.0f) * 0.5f : 0.5f);
}

void EffectsPanelFeature::refreshFxSpotGlossSlider()
{
    const auto view = objectView();
    setSlider("fxSpotGlossSlider", view ? view->getSpotGloss() : 0.0f);
}

void EffectsPanelFeature::refreshFxSpotOpacitySlider()
{
    const auto view = objectView();
    setSlider("fxSpotOpacitySlider", view ? view->getSpotOpacity() : 0.0f);
}

void EffectsPanelFeature::listFXEnvironments()
{
    const auto view = objectView();
    const auto panel = getFXPanel();
    const auto combo = panel ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject("viewEnvironmentCombo"))
                             : nullptr;
    // Without an object view the combo keeps the single import entry it was built with.
    if (!view || !combo) return;
    const std::string user = userFxEnvironmentsFolder();
    // Creates the user's folder ahead of the scan so there is a place for environments to be put.
    // The result is ignored, because a failure need not stop the installed ones from being listed.
    if (!user.empty()) (void)createFolder(user);
    const std::string installed = installedFxEnvironmentsFolder(view->dataFolder());
    std::vector<std::string> texts, data;
    for (const FxEnvironment& e : findFxEnvironments(installed, user)) {
        texts.push_back(e.name);
        data.push_back(e.path);
    }
    // The import entry goes after the environments and is present even when none were found, so
    // the list is never empty.
    texts.push_back(kImport);
    data.push_back(kImport);
    combo->setText(comboListItems(texts, data));
    combo->updateList();
    std::string names;
    for (const std::string& text : texts) names += (names.empty() ? "" : ", ") + text;
    debugPrint(stderr, "effects panel environments: %s\n", names.c_str());
    // An index past the list is its first entry.
    combo->selectIndex(texts.size() > 1 ? 1 : 0, false);
}

// Takes the folder name from the path: "/fx/Studio" gives "Studio". Data without a slash, such as
// the import entry, leaves the environment unchanged.
void EffectsPanelFeature::selectFxEnvironment(const std::string& data)
{
    const std::size_t slash = data.find_last_of('/');
    if (slash == std::string::npos) return;
    if (const auto view = objectView()) view->setEnvironmentName(data.substr(slash + 1));
}

void EffectsPanelFeature::onFxCurveSlider()
{
    const float value = sliderValue("fxCurveSlider");
    // The middle of the slider means no bend: 0.5 gives 0, 0.75 gives 0.5 and 0 gives -1.
    if (const auto view = objectView()) view->setBend((value - 0.5f) * 2.0f);
}

void EffectsPanelFeature::onFxSpotGlossSlider()
{
    const float value = sliderValue("fxSpotGlossSlider");
    if (const auto view = objectView()) view->setSpotGloss(value);
}

void EffectsPanelFeature::onFxSpotOpacitySlider()
{
    const float value = sliderValue("fxSpotOpacitySlider");
    if (const auto view = objectView()) view->setSpotOpacity(value);
}

// Compares with the translated caption, since that is what the radio buttons carry as data. Any
// other text selects the scene interactor.
void EffectsPanelFeature::selectFxViewControl(const std::string& text)
{
    const auto view = objectView();
    if (!view) return;
    if (text == tr("Control Object")) view->selectObjectInteractor();
    else view->selectSceneInteractor();
}

void EffectsPanelFeature::updateFxVisibleChannels()
{
    const auto v = viewer();
    if (!v || !v->currentProofImage) return;
    const std::shared_ptr<qvlImg> image = v->getSelected();
    const auto view = image ? image->getObjectView() : nullptr;
    if (!view) return;
    std::vector<bool> hidden;
    // Built in the order of channelNames, so that position i in hidden describes channel i when
    // the visible indices are worked out.
    for (const std::string& name : image->channelNames) hidden.push_back(v->currentProofImage->isHiddenChannel(name));
    view->setVisibleChannels(visibleChannelIndices(image->channelNames, hidden));
}

void EffectsPanelFeature::setFxChannelColor(int index)
{
    if (const auto v = viewer()) v->applyObjectViewChannelColour(index);
}

// Returns true when the name belongs to this panel, even if no view was there to act on. An
// unknown name gives false, as does a missing argument, which is also reported.
bool EffectsPanelFeature::fxPanelActions(const std::string& name, const Args& args)
{
    // A name has to be in one of these two lists and also have a branch below. Listed without a
    // branch, it would be reported as handled yet do nothing; with a branch but unlisted, it would
    // never get that far.
    static const char* const kWithArgument[] = {"fxViewControlSelected", "viewEnvironmentCombo.changedTo",
                                                "substrateCombo.changedTo", "shapesCombo.changedTo",
                                                "effectsCombo.changedTo"};
    static const char* const kPlain[] = {"fxCurveSlider", "fxSpotGlossSlider", "fxSpotOpacitySlider",
                                         "resetFxControl", "resetFxCurve"};
    bool known = false, needsArgument = false;
    for (const char* n : kPlain) known = known || name == n;
    for (const char* n : kWithArgument)
        if (name == n) known = needsArgument = true;
    if (!known) return false;
    if (needsArgument && args.empty()) {
        qvlViewer::reportMissingArguments();
        return false;
    }
    const std::string argument = args.empty() ? std::string() : args.front();
    if (name == "fxCurveSlider") onFxCurveSlider();
    else if (name == "fxSpotGlossSlider") onFxSpotGlossSlider();
    else if (name == "fxSpotOpacitySlider") onFxSpotOpacitySlider();
    else if (name == "resetFxControl") {
        if (const auto view = objectView()) view->resetNavigation();
    } else if (name == "resetFxCurve") {
        if (const auto view = objectView()) view->setBend(0.0f);
        // The bend was changed behind the slider's back, so the slider is read again from the view
        // and returns to the middle.
        refreshFxCurveSlider();
    } else if (name == "fxViewControlSelected") selectFxViewControl(argument);
    else if (name == "viewEnvironmentCombo.changedTo") selectFxEnvironment(argument);
    else if (name == "substrateCombo.changedTo") {
        // A refused substrate is logged, and the action still counts as handled.
        if (const auto view = objectView())
            if (!view->setSubstrate(argument)) std::fprintf(stderr, "setSubstrate(%s) Failed\n", argument.c_str());
    } else if (name == "shapesCombo.changedTo") {
        if (const auto view = objectView()) (void)view->selectPart(argument);
    } else if (name == "effectsCombo.changedTo") {
        if (const auto view = objectView()) view->setRenderModeName(argument);
    }
    return true;
}

} // namespace orvane
