/*
 * Runs the measurement side panel: it lays out and draws the children, hands pointer events down,
 * switches the controls with the state of sensor, spot and certification, and turns pointer
 * positions on the image into a Lab read-out. Controls are looked up by id at each call and
 * skipped when absent, so the markup decides which of them exist. The choices are kept in
 * theMeasSettings() and theMeasSession(), which the control methods read again and let override
 * their arguments; a change of sensor or spot therefore has to be stored before the controls are
 * refreshed. Dialogs, set files and the patch strip are reached through a table of seams, copied
 * under a mutex and called after its release.
 */
#include "calibration/ui/measure/MeasPanel.h"

#include <mutex>

#include "calibration/ui/measure/MeasMarkup.h"
#include "calibration/ui/measure/MeasMeasure.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "calibration/ui/measure/MeasValues.h"
#include "devices/drivers/Instrument.h"
#include "documents/ImageDocument.h"
#include "documents/ImageViews.h"
#include "documents/SpotChannels.h"
#include "foundation/ApplicationServices.h"
#include "foundation/ColourLibraries.h"
#include "foundation/Dialogs.h"
#include "foundation/NamedLogger.h"
#include "foundation/Processes.h"
#include "foundation/TextConv.h"
#include "markup/UIObjectsLayer.h"
#include "session/ProofImage.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/DrawingPrimitives.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

std::string tr(const char* key) { return translateString(key); }

// Half-open on both axes: two rectangles sharing an edge never both claim a point, and one without
// width or height contains nothing.
bool inside(const qvlRect& r, double x, double y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// Empty when the group has no layer master or when the master's viewer is not a qvlViewer, so
// callers test the result.
std::shared_ptr<qvlViewer> viewerOf(const qvlUIGroup& group)
{
    const std::shared_ptr<qvlLayerMaster> master = group.getLayerMaster();
    return master ? std::dynamic_pointer_cast<qvlViewer>(master->getViewer()) : nullptr;
}

const myLogger& panelLog()
{
    static const myLogger channel = detail::namedLogger("qvlMeasPanel");
    return channel;
}

// Guards theSeams; the accessors copy or replace the whole table under it and hand out no
// reference.
std::mutex theSeamsMutex;
MeasPanelSeams theSeams;

} // namespace

// ---- seams -----------------------------------------------------------------------

MeasPanelSeams measPanelSeams()
{
    // The lock lasts for the whole body, but the defaults are only created here, not run, so no
    // dialog opens while the mutex is held.
    std::lock_guard lock(theSeamsMutex);
    // Defaults go into the copy, so theSeams keeps its blanks. Five entries are filled below;
    // others, such as fillMediaSetsList or markStripPatch, can stay empty and are tested by their
    // callers.
    MeasPanelSeams seams = theSeams;
    if (!seams.messageBox)
        seams.messageBox = [](const std::string& title, const std::string& text) { return messageBox(title, text, nullptr); };
    if (!seams.askYesNo)
        seams.askYesNo = [](const std::string& title, const std::string& text) { return askYesNo(title, text, nullptr); };
    if (!seams.alert)
        seams.alert = [](qvlViewer& viewer, const std::string& title, const std::string& text) {
            (void)viewer.layout().showAlertDialog(text, title, 340, 120, -1, -1, tr("OK"), "");
        };
    if (!seams.shellCommand) seams.shellCommand = [](const std::string& command) { return runShellCommand(command); };
    if (!seams.openFileDialog)
        seams.openFileDialog = [](const std::string& title, const std::string& extensions,
                                  std::vector<std::string>& chosen) {
            return openFileDialog(nullptr, title, chosen, extensions, "", false, false);
        };
    return seams;
}

// The table as installed, blanks included. Changing one entry starts from this copy: starting from
// measPanelSeams() would install the defaults as if they had been set on purpose.
MeasPanelSeams installedMeasPanelSeams()
{
    std::lock_guard lock(theSeamsMutex);
    return theSeams;
}

void setMeasPanelSeams(MeasPanelSeams seams)
{
    std::lock_guard lock(theSeamsMutex);
    // Replaces the whole table; entries left empty in the argument lose what was installed before.
    theSeams = std::move(seams);
}

void tellMeasUser(qvlViewer* viewer, const std::string& title, const std::string& text)
{
    // The local copy keeps the functions alive during the calls even if the table is replaced
    // meanwhile.
    const MeasPanelSeams seams = measPanelSeams();
    // The alert inside the viewer is the fallback for a message box that reports notShown. Without
    // a viewer the text is then dropped.
    if (seams.messageBox(title, text) == DialogShown::notShown && viewer) seams.alert(*viewer, title, text);
}

bool mediaSetChosen()
{
    const std::string& path = theMeasSession().mediaSetPath;
    // The path can also hold the selector's "None" label, which is compared in its translated
    // form.
    return !path.empty() && path != tr("None");
}

bool spotChosen()
{
    const std::string& name = theMeasSettings().currentSpotName;
    // "SHOW PROOF" is a choice in its own right but not a spot, so setAdaptControls keeps checking
    // and applying disabled for it.
    return !name.empty() && name != tr("None") && name != tr("SHOW PROOF");
}

// ---- the header ---------------------------------------------------------------

qvlMeasHeader::~qvlMeasHeader() { panel.reset(); }

void qvlMeasHeader::arrangeChildren()
{
    if (!mDocument) return;
    mArranged = true;
    const qvlRect rect = getRectInView();
    setGeometry(rect.top, rect.left, rect.bottom, rect.right, false);
    // Read back after setGeometry, so the children are placed in the new rectangle and not the
    // previous one.
    const qvlRect own = getRect();
    for (const std::shared_ptr<qvlUIObject>& child : mChildren) child->setParentRect(own, false);
}

qvlRect qvlMeasHeader::getRectInView() const { return panelHeaderRectInView(*this, panel.lock()); }

qvlRect panelHeaderRectInView(const qvlUIGroup& header, const std::shared_ptr<qvlPanel>& panel)
{
    if (!panel) {
        // The qualified call reaches the group's own rectangle whatever the header's class
        // overrides.
        qvlRect rect = header.qvlUIGroup::getRect();
        // The bottom moves before the top is zeroed, because it needs the old top: top 40 and
        // bottom 70 become 0 and 30, the same height.
        rect.bottom -= double(float(rect.top));
        rect.top = 0;
        return rect;
    }
    // Without its header the panel reports the group's own rectangle.
    std::shared_ptr<qvlUIGroup> kept;
    // While out of the panel the header is kept alive by this pointer, which matters because the
    // header itself can be the caller. It has to go back before any return, or the panel would
    // stay without one.
    kept.swap(panel->header);
    const qvlRect rect = panel->getRect();
    panel->header = std::move(kept);
    return rect;
}

// ---- the panel ------------------------------------------------------------------

qvlMeasPanel::qvlMeasPanel(const std::shared_ptr<qvlLayerMaster>& master) : qvlPanel(master)
{
    // The settings are shared, so building a panel also resets the index an earlier panel left
    // there.
    theMeasSettings().selectedSpotIndex = -1;
}

qvlMeasPanel::~qvlMeasPanel()
{
    // By now weak references to this panel have expired, which is why setPointerCallback also
    // accepts an expired clickTarget.
    setPointerCallback(false);
    if (header) {
        // Emptied before it is released, because the UI layer can hold the header too and letting
        // go of this pointer need not destroy it.
        header->clear();
        header.reset();
    }
}

std::shared_ptr<qvlViewer> qvlMeasPanel::viewer() const { return viewerOf(*this); }

void qvlMeasPanel::readAttributes()
{
    if (header) header->readAttributes();
    // Calls the group's version directly, passing over qvlPanel.
    qvlUIGroup::readAttributes();
}

void qvlMeasPanel::arrangeChildren()
{
    // The children keep the places of their markup.
    if (!mDocument) return;
    mArranged = true;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // Without a master there is no parent rectangle to fill, so the group keeps its own.
    const qvlRect parent = master ? getParentRect() : qvlUIGroup::getRect();
    setGeometry(parent.top, parent.left, parent.bottom, parent.right, true);
    if (header) {
        const qvlRect own = qvlUIGroup::getRect();
        header->setGeometry(own.top, own.left, own.bottom, own.right, true);
    }
    mNeedsLayout = false;
}

void qvlMeasPanel::draw() { drawSidePanel(*this); }

bool qvlMeasPanel::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    return sidePanelMouseButton(*this, pressed, point);
}

bool qvlMeasPanel::mouseMoved(const qvlViewPoint& point) { return sidePanelMouseMoved(*this, point); }

void drawSidePanel(qvlPanel& panel)
{
    // A fully transparent panel skips layout as well as drawing, so its geometry stays as it was
    // until it is shown again.
    if (panel.getAlpha() == 0) return;
    const std::shared_ptr<qvlViewer> viewer = viewerOf(panel);
    if (!viewer) return;
    const qvlRect view = panel.getParentRect();
    panel.setGeometry(view.top, view.left, view.bottom, view.right, false);
    panel.arrangeChildren();
    panel.mNeedsLayout = false;
    panel.saveRect();
    // Taken after the fit to the parent and the arrangement, so background, children and header
    // share one up-to-date rectangle.
    const qvlRect R = panel.qvlUIGroup::getRect();

    if (panel.background) {
        panel.background->setParentRect(R, false);
        // A locked panel is drawn opaque. Otherwise the panel's alpha (0 to 255) scales the
        // colour's own: 128 with a colour alpha of 0.5 gives about 0.25, and the 0.75 factor below
        // makes that about 0.19.
        const float alpha = viewer->config.panelLocked ? 1.0f : panel.getAlpha() / 255.0f * panel.mColor.alpha;
        const uiColor colour{panel.mColor.red, panel.mColor.green, panel.mColor.blue, alpha};
        panel.background->drawRoundedRect(R, colour, colour, 0.75f * alpha, 10, float(panel.mShadowSize),
                                          kDrawFill | kDrawBorder | kDrawShadow);
    }
    panel.drawChildren(R, true);
    if (panel.getAlpha() != 0 && panel.header) {
        panel.header->setGeometry(R.top, R.left, R.bottom, R.right, false);
        panel.header->draw();
    }
}

bool sidePanelMouseButton(qvlPanel& panel, bool pressed, const qvlViewPoint& point)
{
    const std::shared_ptr<qvlViewer> viewer = viewerOf(panel);
    if (!panel.getLayer() || !viewer) return false;
    // The header comes before the lock test, so its controls keep working over a locked proof
    // image.
    if (panel.header && panel.header->mouseLeftButton(pressed, point)) return true;
    const bool onContent = inside(panel.getRect(), point.x, point.y);
    if (onContent && viewer->currentProofImage && viewer->currentProofImage->locked) {
        // Press and release are both swallowed, but the press alone raises the alert, so one click
        // shows it once.
        if (pressed)
            if (const auto alert = measPanelSeams().alertImageLocked) alert(*viewer);
        return true;
    }
    if (panel.qvlUIGroup::mouseLeftButton(pressed, point)) return true;
    // A release over the content that no child took is still consumed; an untaken press is
    // reported as unhandled.
    return !pressed && onContent;
}

bool sidePanelMouseMoved(qvlPanel& panel, const qvlViewPoint& point)
{
    // Both calls are made before the results are joined. Writing them straight into the || would
    // keep the move from the children whenever the header took it.
    const bool byHeader = panel.header && panel.header->mouseMoved(point);
    const bool byGroup = panel.qvlUIGroup::mouseMoved(point);
    return byHeader || byGroup;
}

// ---- lookup ------------------------------------------------------------------------

std::shared_ptr<qvlUIObjectButton> qvlMeasPanel::findButtonById(const std::string& id) const
{
    // Searches direct children only, and the first match decides: an object marked "button" that
    // is not a qvlUIObjectButton gives null and ends the search.
    for (const std::shared_ptr<qvlUIObject>& child : mChildren)
        if (child->mKind == "button" && child->mId == id) return std::dynamic_pointer_cast<qvlUIObjectButton>(child);
    return nullptr;
}

std::shared_ptr<qvlUITextField> qvlMeasPanel::findFieldById(const std::string& id) const
{
    // Fields sit one level deeper than buttons, inside rectangle children, so each rectangle is
    // asked in turn and other children are skipped.
    for (const std::shared_ptr<qvlUIObject>& child : mChildren)
        if (const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(child))
            if (const auto field = std::dynamic_pointer_cast<qvlUITextField>(rect->findRenderById(id))) return field;
    return nullptr;
}

// ---- value rows and the read-out strip ---------------------------------------------

void qvlMeasPanel::showValues(float L, float a, float b)
{
    const std::string prefix = theMeasSettings().measureIntoMeasured ? "measured" : "adapted";
    const std::shared_ptr<qvlUITextField> xyz = findFieldById(prefix + "XYZ");
    // The XYZ field stands for the whole row: without it the Lab and delta E fields are left alone
    // too.
    if (!xyz) return;
    const measValueTexts texts = measValueRowTexts(L, a, b, referenceLab);
    xyz->setText(texts.xyz);
    if (const auto lab = findFieldById(prefix + "LAB")) lab->setText(texts.lab);
    if (const auto dE = findFieldById(prefix + "DeltaE")) dE->setText(texts.deltaE);
}

void qvlMeasPanel::setLabInfo(const std::string& text)
{
    const auto field = findFieldById("lab");
    if (!field) return;
    const std::string shown = tr("Lab:") + " " + text;
    // The pointer read-out comes here on each callback; stopping at an unchanged text saves the
    // field update and a log line.
    if (shown == field->getText()) return;
    field->setText(shown);
    panelLog().print("measurement panel read-out: %s\n", shown.c_str());
}

void qvlMeasPanel::showChannelValues(const std::vector<std::string>& names, const std::vector<std::string>& values)
{
    // Names and values pair up by index and the shorter list ends the loop. A field whose channel
    // is not listed keeps its earlier text.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (const auto field = findFieldById(names[i])) field->setText(values[i]);
}

// ---- controls -------------------------------------------------------------------------

void qvlMeasPanel::setMeasureControls(bool e, bool c)
{
    const measSettings& settings = theMeasSettings();
    // Without a sensor both arguments are overridden, so callers may ask for enabled controls
    // without checking first.
    if (settings.currentSensorName.empty()) e = c = false;
    const bool calibrate = sensorNeedsCalibration();
    if (const auto measure = findButtonById("measureButton")) {
        measure->setEnabled(e);
        // Pending calibration comes first, so the button shows as CALIBRATE even in certification
        // mode, where it is otherwise hidden. In the last case only the label changes; visibility
        // stays as setCertificationMode left it.
        if (calibrate) {
            measure->setLabelText(tr("CALIBRATE"));
            measure->setVisible(true);
        } else if (settings.certificationMode) {
            measure->setVisible(false);
        } else {
            measure->setLabelText(tr("MEASURE"));
        }
    }
    if (const auto adapt = findButtonById("measureAdaptButton")) adapt->setEnabled(false);
    if (const auto cancel = findButtonById("cancelMeasureButton")) {
        cancel->setEnabled(c);
        cancel->setVisible(c);
    }
    // A certification needs a set with patches and a calibrated sensor.
    if (const auto certify = findButtonById("certifyButton"))
        certify->setEnabled(e && mediaSetChosen() && theMeasSession().referenceCount > 0 && !calibrate);
}

void qvlMeasPanel::setAdaptControls(bool e, bool c)
{
    // Without a real spot there is nothing to check or apply, so the caller's wishes are
    // overridden as in setMeasureControls.
    if (!spotChosen()) e = c = false;
    if (const auto check = findButtonById("checkButton")) check->setEnabled(e);
    if (const auto apply = findButtonById("adaptAndApplyButton")) apply->setEnabled(e);
    if (const auto cancel = findButtonById("cancelAdaptButton")) {
        cancel->setEnabled(c);
        cancel->setVisible(c);
    }
}

void qvlMeasPanel::setCertificationMode(bool on)
{
    // Stored before the seams are called, so whatever they run already reads the new mode, as does
    // the next setMeasureControls.
    theMeasSettings().certificationMode = on;
    // Goes through getObject and not findButtonById because the ids below also name selectors,
    // boxes and a label.
    const auto show = [this](const std::string& id, bool visible) {
        if (const std::shared_ptr<qvlUIObject> object = getObject(id)) object->setVisible(visible);
    };
    show("measureButton", !on);
    show("measureAdaptButton", false);
    show("cancelMeasureButton", false);
    show("sensorsCombo", true);
    show("measuredBox", true);
    show("checkButton", false);
    show("adaptAndApplyButton", !on);
    // Idle: no CANCEL over the button it stands in for.
    show("cancelAdaptButton", false);
    show("adaptedBox", !on);
    show("spotColorsCombo", !on);
    show("certifyLabel", on);
    show("mediaSetsCombo", on);
    show("mediaSetsToleranceCombo", on);
    show("certifyButton", on);
    show("cancelCertifyButton", false);
    const MeasPanelSeams seams = measPanelSeams();
    if (on) {
        if (seams.fillMediaSetsList) seams.fillMediaSetsList(*this, "", true);
        selectComboText("mediaSetsToleranceCombo", floatToString(theMeasSession().tolerance, -1) + ".0");
    } else if (seams.removePatchStrip) {
        seams.removePatchStrip(*this);
    }
}

void qvlMeasPanel::endCertificationRun()
{
    // Enabling is only a request: setMeasureControls still disables certifying if the sensor now
    // needs calibration or the set has no patches.
    setMeasureControls(true, false);
    if (const auto certify = getObject("certifyButton")) certify->setVisible(true);
    if (const auto cancel = getObject("cancelCertifyButton")) cancel->setVisible(false);
    if (const auto patch = getObject("mediaSetPatch")) removeObject(patch);
    measSession& session = theMeasSession();
    session.markEnded();
    session.keepSensorPrompt = true;
    const MeasPanelSeams seams = measPanelSeams();
    if (seams.markStripPatch) seams.markStripPatch(*this, 0, true);
    // Set back before showCurrentPatch, which is given no index of its own.
    session.step = 0;
    if (seams.showCurrentPatch) seams.showCurrentPatch(*this);
    const std::shared_ptr<instrument>& driver = theMeasSettings().currentInstrument;
    // Parking is limited to built-in sensors; other instruments are left as they are.
    if (driver && driver->isBuiltInSensor()) driver->parkSensor();
}

// Unlike endCertificationRun this leaves the measure controls, the step and the sensor prompt
// untouched.
void qvlMeasPanel::endCorrelationRun()
{
    if (const auto certify = getObject("certifyButton")) certify->setVisible(true);
    if (const auto cancel = getObject("cancelCertifyButton")) cancel->setVisible(false);
    if (const auto patch = getObject("mediaSetPatch")) removeObject(patch);
    theMeasSession().markEnded();
    // Replaces the run's last patch on the viewer with one of -1 values and no name.
    if (const std::shared_ptr<qvlViewer> v = viewer()) v->setColorPatch({-1, -1, -1, -1, -1, -1, -1, ""});
}

void qvlMeasPanel::chooseSensor(const std::string& chosen, bool keep)
{
    measSettings& settings = theMeasSettings();
    // The old instrument is disconnected while the settings still refer to it. The comparison uses
    // the label as chosen: "None" differs from the stored empty name, so it disconnects an
    // instrument that is still present.
    if (chosen != settings.currentSensorName && !keep && settings.currentInstrument)
        settings.currentInstrument->disconnect();
    const std::string name = chosen == tr("None") ? std::string() : chosen;
    // Stored before connecting, because createSelectedInstrument is passed no name. It also stays
    // after a failed attempt, so a stored name does not prove a connection. Selecting the same
    // sensor again skips the disconnect and goes straight to another attempt.
    settings.currentSensorName = name;
    theMeasSession().sensorName = name;
    bool e = false;
    if (name.empty()) {
        e = false;
    } else if (keep) {
        e = true;
    } else if (createSelectedInstrument(resourcesFolder())) {
        panelLog().print("measurement panel: %s connected\n", name.c_str());
        // A connection cut short by the viewer's end is no sensor fault, so it brings neither the
        // log line nor the message.
        e = true;
    } else if (!cutShortByTheViewersEnd("instrument's connection")) {
        panelLog().print("measurement panel: %s did not connect\n", name.c_str());
        tellMeasUser(viewer().get(), tr("Sensor connection error"), tr("Connect the sensor properly\nand select it again."));
    }
    setMeasureControls(e, false);
}

void qvlMeasPanel::setEmptyChoicePrompt(const std::string& comboId, const std::string& emptyChoice,
                                        const std::string& prompt)
{
    if (const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(getObject(comboId)))
        combo->setLabelSubstitute(emptyChoice, prompt);
}

void qvlMeasPanel::selectComboText(const std::string& comboId, const std::string& text)
{
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(getObject(comboId));
    // The list's own look-up takes its first row for a text it lacks.
    if (!combo || combo->indexOfItem(text) < 0) return;
    combo->selectItemById(text, false);
    if (const auto row = combo->getSelectedItem()) combo->setLabelText(row->getText());
}

// ---- the pointer read-out ----------------------------------------------------------

void qvlMeasPanel::setPointerCallback(bool install)
{
    // The group's clear lets the master go; the viewer that took the
    // callback is remembered for its withdrawal.
    std::shared_ptr<qvlViewer> v = install ? viewer() : myCallbackViewer.lock();
    // A second withdrawal finds no remembered viewer and does nothing.
    if (!v) return;
    if (!install) {
        // Only the panel that installed it withdraws it.
        if (v->clickTarget.expired() || v->clickTarget.lock().get() == static_cast<void*>(this))
            v->setCallbackWithOwner(nullptr, nullptr);
        // Forgotten even when another panel's callback was left in place, since this panel has
        // nothing more to withdraw.
        myCallbackViewer.reset();
        return;
    }
    // Empty until a shared_ptr owns the panel, so an install from the constructor would have no
    // effect; install after the panel has been created and handed to its owner.
    const std::shared_ptr<qvlUIGroup> self = weak_from_this().lock();
    if (!self) return;
    v->setCallbackWithOwner(&qvlMeasPanel::onImagePointer, std::static_pointer_cast<qvlMeasPanel>(self));
    myCallbackViewer = v;
}

void qvlMeasPanel::onImagePointer(const std::shared_ptr<void>& owner, const std::shared_ptr<qvlImg>& image, int x,
                                  int y)
{
    if (!owner || !image || !image->imageView) return;
    // Valid because setPointerCallback registers the owner as a qvlMeasPanel; registering another
    // type with this callback would break the cast.
    auto& panel = *static_cast<qvlMeasPanel*>(owner.get());
    // The converted point serves the pixel look-up below, while x and y stay in view coordinates
    // for the read-out.
    qvlViewPoint point(float(x), float(y), false, false, image->layerMaster.lock());
    point.toImageCoordinates();
    const std::shared_ptr<qvlImagesLayout> layout = image->owner.lock();
    if (!layout) return;

    // The read-out reads the back buffer, bottom row first. The flip goes
    // by the layout's inner area: a zoomed image's own rectangle runs past
    // the window and would send the request off it.
    const qvlRect S = layout->innerArea;
    const qvlRect& G = layout->gridInsets;
    // With S.top 50, S.bottom 850, G.bottom 30 and y 100 this is 800 + 30 - 52 = 778; one pixel
    // further down gives 777.
    const float readY = float((S.bottom - S.top) + G.bottom - (double(y) - S.top + 2));
    qvlColorReadout& readout = layout->colorReadouts[0];
    // A negative display index becomes 0 before the conversion, which would otherwise turn -1 into
    // a huge unsigned number.
    readout.addPoint(float(x), readY, std::uint32_t(std::max(layout->selectedDisplayIndex, 0)));

    std::vector<std::string> names, values;
    std::optional<std::array<float, 3>> expected;
    // A shown patch supplies its own Lab as the reference. Otherwise the reference is derived from
    // the channels under the pointer, and there may be none.
    const bool patchShown = layout->colorReadoutSet();
    if (!patchShown) {
        const ImageViewCallbacks callbacks = imageViewCallbacks();
        const std::string info = callbacks.pixelInfo
                                     ? callbacks.pixelInfo(std::shared_ptr<void>(image->imageView),
                                                           truncToInt(point.x), truncToInt(point.y), false)
                                     : std::string();
        const auto channels = parsePixelInfoLines(info);
        for (const auto& [name, value] : channels) {
            names.push_back(name);
            values.push_back(value);
        }
        expected = expectedLabOfInkedChannel(channels);
    } else {
        expected = layout->colorPatchLab();
    }
    if (expected) {
        readout.setReference((*expected)[0], (*expected)[1], (*expected)[2], true);
    } else {
        // With nothing to compare against, delta E is switched off under the read-out's lock. The
        // lock ends with this block, before getListStringLocked is called.
        myMutexLock hold(readout.lock);
        readout.showDeltaE = false;
    }
    // Fetched after the reference or the delta E switch is set, so the line matches this pointer
    // position.
    const std::string line = readout.getListStringLocked(0);

    // The lists are filled only when no patch is shown; under a patch the channel fields keep
    // their last texts.
    if (!patchShown) panel.showChannelValues(names, values);
    panel.setLabInfo(line);
}

// ---- the image's spots ----------------------------------------------------------------

void qvlMeasPanel::appendImageSpots()
{
    const std::shared_ptr<qvlViewer> v = viewer();
    if (!v) return;
    const std::shared_ptr<qvlImg> image = v->getSelected();
    if (!image) return;
    measSession& session = theMeasSession();
    // Counted before the spots are added, so it covers the set's patches alone: 24 patches and 3
    // spots give a count of 24, with the spots at indices 24 to 26. Image spots alone therefore do
    // not enable certifying. Calling this again without first restoring the lists would count the
    // earlier spots as set patches.
    session.referenceCount = std::int32_t(session.targetLab.size());
    for (const measSpotEntry& spot : imageSpotEntries(*image)) {
        float lab[3] = {0, 0, 0};
        float devices[4] = {-1, -1, -1, -1};
        bool fromReference = false;
        const std::string colour = nameBeforeSeparator(spot.name);
        // A spot whose name does not parse as values is left out altogether, so the added entries
        // can be fewer than the image's spots.
        if (!parseSeparatedValues(colour, lab, &fromReference, devices)) continue;
        // Device values count only when the parser reports them as coming from a reference;
        // otherwise all four go back to -1, whatever it wrote there.
        if (!fromReference) devices[0] = devices[1] = devices[2] = devices[3] = -1;
        // The four lists grow together, since one index stands for the same patch in each; a step
        // added here must not skip just one of them.
        session.deviceValues.push_back({devices[0], devices[1], devices[2], devices[3]});
        session.targetLab.push_back({lab[0], lab[1], lab[2]});
        session.displayRGB.push_back(spot.rgb);
        session.patchNames.push_back(colour);
    }
}

} // namespace orvane
