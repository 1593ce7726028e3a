/*
 * Keeps a process-wide list of named makers and lets any number of parts answer as one port.
 * Makers are registered first; makeViewerFeatureParts then runs them for a viewer, and the parts
 * reach ViewerFeatureParts and ViewerPanelParts through add. Every forwarded call runs one of two
 * loops over the parts in the order they were added: toEvery visits them all, untilTaken stops at
 * the first true. A port's list is never changed in place, since add swaps in a grown copy, so the
 * loops run without holding a lock.
 */
#include "viewer/ViewerFeatureRegistry.h"

#include <utility>

namespace orvane {

namespace {

// One registry row. The name occurs once in the list, because registering it again changes the row
// it already has.
struct Registered {
    std::string name;
    // May be empty; such a row keeps its place and name but yields no part.
    ViewerFeatureMaker maker;
};

// Held only while the list is read, copied or changed, never while a maker runs.
std::mutex theRegistryMutex;
// A vector and not a map by name: the order of registration decides the order of the parts, and so
// which part is offered an action first.
std::vector<Registered> theRegistry;

// The snapshot is taken once a call, so a part added meanwhile (or a handler
// that adds one) never invalidates the loop.
template <class Port, class F>
void toEvery(const std::shared_ptr<const std::vector<std::shared_ptr<Port>>>& parts, F call)
{
    // No null check is needed, as append lets no null part in. The snapshot is a temporary that
    // lives until the whole call ends, so its parts stay alive through the loop even if the port's
    // list is replaced meanwhile.
    for (const auto& part : *parts) call(*part);
}

// With three parts of which the second answers true, the third is never asked. An empty list gives
// false.
template <class Port, class F>
bool untilTaken(const std::shared_ptr<const std::vector<std::shared_ptr<Port>>>& parts, F call)
{
    for (const auto& part : *parts)
        if (call(*part)) return true;
    return false;
}

// Copy on write: with two parts in the list, a third makes a new vector of three, and a loop
// already running still walks the old two.
template <class Parts, class Part>
void append(std::mutex& mutex, std::shared_ptr<const Parts>& parts, Part part)
{
    // Either half of a ViewerFeaturePart may be null; it is dropped here.
    if (!part) return;
    // Has to cover the copy as well as the swap. Otherwise two adds at once could start from the
    // same list, and one of the parts would be lost.
    std::lock_guard lock(mutex);
    // Copies the pointers, not the parts. The list pointer itself must not be null, which is why
    // the ports start with an empty vector.
    auto grown = std::make_shared<Parts>(*parts);
    grown->push_back(std::move(part));
    parts = std::move(grown);
}

} // namespace

void registerViewerFeature(const std::string& name, ViewerFeatureMaker maker)
{
    std::lock_guard lock(theRegistryMutex);
    for (Registered& entry : theRegistry)
        if (entry.name == name) {
            // Takes effect for viewers made from now on; parts the former maker has already made
            // are not touched. After "a", "b" and "a" again the order is still a, b.
            entry.maker = std::move(maker);
            return;
        }
    theRegistry.push_back({name, std::move(maker)});
}

std::vector<std::string> registeredViewerFeatures()
{
    std::lock_guard lock(theRegistryMutex);
    std::vector<std::string> names;
    for (const Registered& entry : theRegistry) names.push_back(entry.name);
    return names;
}

std::vector<ViewerFeaturePart> makeViewerFeatureParts(qvlViewer& viewer)
{
    std::vector<Registered> registry;
    {
        std::lock_guard lock(theRegistryMutex);
        // The makers are copied too, so a maker that alters its own captured values alters those
        // of this copy only. A name registered while the loop below runs counts from the next
        // viewer on.
        registry = theRegistry;
    }
    // Made outside the lock: a maker may ask the registry itself.
    std::vector<ViewerFeaturePart> parts;
    // Calling an empty std::function would throw. As empty makers are skipped, the result can be
    // shorter than registeredViewerFeatures, and positions in the two need not match.
    for (const Registered& entry : registry)
        if (entry.maker) parts.push_back(entry.maker(viewer));
    return parts;
}

// Empties the registry only; viewers made before keep their parts.
void clearViewerFeaturesForTest()
{
    std::lock_guard lock(theRegistryMutex);
    theRegistry.clear();
}

// ---- the features port ------------------------------------------------------------

void ViewerFeatureParts::add(std::shared_ptr<ViewerFeaturesPort> part) { append(myMutex, myParts, std::move(part)); }

// Counts the parts taken in, so a null given to add does not show here.
std::size_t ViewerFeatureParts::size() const { return parts()->size(); }

std::shared_ptr<const ViewerFeatureParts::Parts> ViewerFeatureParts::parts() const
{
    // Held just while the pointer is copied. The parts are called after it is released, so a part
    // may call add or any forwarded member from inside its own handler.
    std::lock_guard lock(myMutex);
    return myParts;
}

void ViewerFeatureParts::loadManagedDisplayProfiles(bool matching, bool flag)
{
    // Capturing by reference is enough here and below: the loop calls the lambda before it returns
    // and keeps nothing.
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.loadManagedDisplayProfiles(matching, flag); });
}
void ViewerFeatureParts::refreshCalibrateStatus(int displayIndex)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.refreshCalibrateStatus(displayIndex); });
}
void ViewerFeatureParts::updateSelfCalibrationControls()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.updateSelfCalibrationControls(); });
}
void ViewerFeatureParts::fillDisplayPluginsCombo(int value)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.fillDisplayPluginsCombo(value); });
}
void ViewerFeatureParts::desktopConfigDisplayState(int value)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.desktopConfigDisplayState(value); });
}
void ViewerFeatureParts::applyDesktopConfig()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.applyDesktopConfig(); });
}
void ViewerFeatureParts::openDesktopConfigDialog()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.openDesktopConfigDialog(); });
}
// ViewerPanelsPort has a member of the same signature. A class derived from both ports answers
// both with one override, which then runs twice if a caller goes through both ports.
void ViewerFeatureParts::updateCalibrateButtonLight()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.updateCalibrateButtonLight(); });
}
void ViewerFeatureParts::updateCalibrateButtonForDisplay(int displayIndex, bool flag)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.updateCalibrateButtonForDisplay(displayIndex, flag); });
}
void ViewerFeatureParts::removeCalibrateStatusDialog()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.removeCalibrateStatusDialog(); });
}
// False means that no part took the action, as when there are no parts. A part that acts but
// answers false lets the next one act too.
bool ViewerFeatureParts::measPanelAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.measPanelAction(name, args); });
}
bool ViewerFeatureParts::isCalibrationSatisfied()
{
    // Negated twice to look for the first part that is not satisfied. For parts answering true,
    // false, true the lambda gives false, then true; the search stops there and the result is
    // false. With no parts the result is true.
    return !untilTaken(parts(), [](ViewerFeaturesPort& p) { return !p.isCalibrationSatisfied(); });
}
bool ViewerFeatureParts::notesAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.notesAction(name, args); });
}
bool ViewerFeatureParts::noteToolAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.noteToolAction(name, args); });
}
void ViewerFeatureParts::createThumbnailBar(const std::string& group, int a, int b, int c)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.createThumbnailBar(group, a, b, c); });
}
void ViewerFeatureParts::createFloatingBar(const std::string& argument)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.createFloatingBar(argument); });
}
void ViewerFeatureParts::updateFloatingBar()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.updateFloatingBar(); });
}
void ViewerFeatureParts::scrollToThumb(int index, bool flag)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.scrollToThumb(index, flag); });
}
bool ViewerFeatureParts::printAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.printAction(name, args); });
}
bool ViewerFeatureParts::emailAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.emailAction(name, args); });
}
bool ViewerFeatureParts::thumbnailAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.thumbnailAction(name, args); });
}
bool ViewerFeatureParts::signoffAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.signoffAction(name, args); });
}
bool ViewerFeatureParts::infoAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.infoAction(name, args); });
}
bool ViewerFeatureParts::fxPanelAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.fxPanelAction(name, args); });
}
bool ViewerFeatureParts::channelsPanelAction(const std::string& name, const Args& args)
{
    return untilTaken(parts(), [&](ViewerFeaturesPort& p) { return p.channelsPanelAction(name, args); });
}
void ViewerFeatureParts::restartImageSetup()
{
    toEvery(parts(), [](ViewerFeaturesPort& p) { p.restartImageSetup(); });
}
void ViewerFeatureParts::updateChannelNameAndColor(int index, const std::string& name, float red, float green,
                                                   float blue)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.updateChannelNameAndColor(index, name, red, green, blue); });
}
// The parts work on the same image one after another, so a later part finds it as the earlier ones
// left it.
void ViewerFeatureParts::applyPrintProcessToImage(const std::shared_ptr<qvlImg>& image)
{
    toEvery(parts(), [&](ViewerFeaturesPort& p) { p.applyPrintProcessToImage(image); });
}

// ---- the panels port --------------------------------------------------------------

void ViewerPanelParts::add(std::shared_ptr<ViewerPanelsPort> part) { append(myMutex, myParts, std::move(part)); }

std::size_t ViewerPanelParts::size() const { return parts()->size(); }

// This list and its mutex are separate from those of the features port: a part that answers both
// ports has to be added to both.
std::shared_ptr<const ViewerPanelParts::Parts> ViewerPanelParts::parts() const
{
    std::lock_guard lock(myMutex);
    return myParts;
}

void ViewerPanelParts::updateCalibrateButtonLight()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.updateCalibrateButtonLight(); });
}
void ViewerPanelParts::enterCompareMode()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.enterCompareMode(); });
}
// The parts leave in the order they were added, the same as on entering, not in reverse.
void ViewerPanelParts::leaveCompareMode()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.leaveCompareMode(); });
}
void ViewerPanelParts::updateThumbs(int folderIndex, int page)
{
    toEvery(parts(), [&](ViewerPanelsPort& p) { p.updateThumbs(folderIndex, page); });
}
void ViewerPanelParts::removeFloatingBar()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.removeFloatingBar(); });
}
void ViewerPanelParts::releaseInfoHelper()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.releaseInfoHelper(); });
}

// The parts themselves stay in the list, which has no way to remove one, so later calls still
// reach them and they must cope with released panels.
void ViewerPanelParts::releasePanels()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.releasePanels(); });
}
void ViewerPanelParts::resetCalibrationConnections()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.resetCalibrationConnections(); });
}
// Reaches every part without asking buildsPanel first, so a part has to ignore names it does not
// build.
void ViewerPanelParts::buildPanel(const std::string& name)
{
    toEvery(parts(), [&](ViewerPanelsPort& p) { p.buildPanel(name); });
}
void ViewerPanelParts::refreshChannelsPanel()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.refreshChannelsPanel(); });
}
void ViewerPanelParts::updateSimulatedChannelsWarning()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.updateSimulatedChannelsWarning(); });
}
void ViewerPanelParts::resetMeasurementDisplay()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.resetMeasurementDisplay(); });
}
void ViewerPanelParts::resetMaterial()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.resetMaterial(); });
}
// Tells that some part builds the panel, not which one.
bool ViewerPanelParts::buildsPanel(const std::string& name)
{
    return untilTaken(parts(), [&name](ViewerPanelsPort& p) { return p.buildsPanel(name); });
}
bool ViewerPanelParts::hasPanel(const std::string& name)
{
    return untilTaken(parts(), [&name](ViewerPanelsPort& p) { return p.hasPanel(name); });
}
bool ViewerPanelParts::splineEditorDocked()
{
    return untilTaken(parts(), [](ViewerPanelsPort& p) { return p.splineEditorDocked(); });
}
void ViewerPanelParts::updateThumbnails()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.updateThumbnails(); });
}
void ViewerPanelParts::updateThumbnailStatusBadges()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.updateThumbnailStatusBadges(); });
}
void ViewerPanelParts::showFolderInfo(int folderId)
{
    toEvery(parts(), [&](ViewerPanelsPort& p) { p.showFolderInfo(folderId); });
}
void ViewerPanelParts::updateNavigationButtons(int first, int second)
{
    toEvery(parts(), [&](ViewerPanelsPort& p) { p.updateNavigationButtons(first, second); });
}
void ViewerPanelParts::buildThumbnailList()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.buildThumbnailList(); });
}
void ViewerPanelParts::updateFloatingBar()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.updateFloatingBar(); });
}
// Unlike the action members this returns nothing, so a caller can't learn whether any part knew
// the operation; if two know it, both run it.
void ViewerPanelParts::perform(const std::string& operation, const std::vector<std::string>& args)
{
    toEvery(parts(), [&](ViewerPanelsPort& p) { p.perform(operation, args); });
}
// No part can claim the start for itself: each part that overrides this is called.
void ViewerPanelParts::startCalibrationThread(bool validation)
{
    toEvery(parts(), [&](ViewerPanelsPort& p) { p.startCalibrationThread(validation); });
}
// Runs on the caller's thread; when it returns, every part's own call has returned.
void ViewerPanelParts::finishPanelTextEditing()
{
    toEvery(parts(), [](ViewerPanelsPort& p) { p.finishPanelTextEditing(); });
}

} // namespace orvane
