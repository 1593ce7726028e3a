// How the object view is driven: the object and its back view, the
// navigation presets, zoom, the interactor choice, the label placement and
// the setters that keep a view and its linked back view together.

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "foundation/Path.h"
#include "shell/PageChannel.h"
#include "tiles/TileRenderer.h"
#include "view3d/OBJModel.h"
#include "view3d/ObjectView.h"
#include "view3d/SHRMManager.h"
#include "view3d/detail/AssetText.h"

namespace orvane {

using view3d::Rotation;

namespace {

// A starting pose for one object. resetNavigation compares object with the view's objectName
// exactly, case included, and applies scale equally on all three axes. A name without an entry
// gets no pan and a scale worked out from labelAspect.
struct NavigationPreset {
    const char* object;
    Rotation rotation;
    std::array<float, 3> pan;
    float scale;
};

const NavigationPreset kPresets[] = {
    {"Bottle", {-0.377185f, -0.455954f, -0.628656f, 0.504608f, 0}, {0, -1.0f, 0}, 0.6f},
    {"Beer", {}, {0, -1.2f, 0}, 8.0f},
};

} // namespace

// Returns true only when a model was loaded. "Label" is handled here as well but still answers
// false, so a caller can't read false as "nothing changed".
bool qvlObjectView::selectPart(const std::string& name)
{
    // The label is a generated grid, not a loaded model. The name and hasBackLabel have to be set
    // before createObject, which refuses other names and makes the back view only when the flag is
    // set.
    if (name == "Label") {
        objectName = "Label";
        hasBackLabel = true;
        (void)createObject(bend);
        // Runs after createObject so that the walk along the chain also reaches a back view made
        // just now.
        resetNavigation();
        return false;
    }
    // On failure the call ends before the name, the flag or the linked view are changed here.
    if (!loadObjectModel(name)) return false;
    linkedView.reset();
    objectName = name;
    hasBackLabel = false;
    resetNavigation();
    return true;
}

// Rebuilds the label's grid for the given bend, compiles its display lists and, with hasBackLabel
// set, creates or refreshes the back view. It needs a current GL context. False means only that
// the object isn't the label.
bool qvlObjectView::createObject(float newBend)
{
    debugPrint(stderr, "CREATE OBJECT=%f\n", double(newBend));
    if (objectName != "Label") return false;
    if (!objectModel) {
        if (!shrmManager) shrmManager = std::make_unique<SHRMManagerBase>(builderRoot());
        objectModel = std::make_unique<OBJModel>();
    }
    if (!shrmManager) shrmManager = std::make_unique<SHRMManagerBase>(builderRoot());
    shrmManager->clearMaps();
    shrmManager->m_sEnvironment = loadedEnvironment;
    shrmManager->sh.setEnvironmentsFolder(environmentsFolderOf(loadedEnvironment));
    // Both sizes are cut to whole numbers first, so a height below 1 keeps the former aspect
    // instead of dividing by zero. A view of 800 by 400 gives 2.
    if (int(viewHeight) != 0) setLabelAspect(float(int(viewWidth)) / float(int(viewHeight)));
    // The model object is reused from call to call, so the previous grid has to go before the new
    // one is made.
    objectModel->clear();
    objectModel->createGrid(30, isBackPart(), objectScale[0], newBend);
    bend = newBend;
    // Only a bend above zero sets the flag; zero and negative bends clear it.
    drawLinkedFirst = bend > 0;
    // This passes on the number alone. The linked view's own mesh follows later, through the
    // pending flag set at the end.
    if (linkedView) linkedView->alongChain([&](qvlObjectView& view) { view.setCurrentBend(newBend); });
    int modes = OBJModel::kSmooth | OBJModel::kTexture;
    objectModel->texcoordUnit = GL_TEXTURE0;
    if (objectModel->numMaterials > 0) modes |= OBJModel::kMaterial;
    objectModel->BuildDisplayLists(modes);
    if (!hasBackLabel) return true;

    // The back view is made once and then kept. What is copied in this block is a snapshot, so
    // later changes reach it only through the chain setters or the refresh below.
    if (!linkedView) {
        auto back = std::make_shared<qvlObjectView>(owner, baseFolder);
        back->externalContext = externalContext;
        back->layout = layout;
        back->drawWindow = drawWindow;
        back->viewX = viewX;
        back->viewY = viewY;
        back->setViewSize(viewWidth, viewHeight);
        back->labelImageWidth = labelImageWidth;
        back->labelImageHeight = labelImageHeight;
        // Both sides of the label share its shape.
        back->labelAspect = labelAspect;
        back->labelImagesStale = false;
        back->profilePath = profilePath;
        // setDecalMap uses partName as the name of the label tile, so the back's label is stored
        // under this name.
        back->partName = "FxBack";
        back->labelBaseFolder = labelBaseFolder;
        back->ownerLayout = ownerLayout;
        back->document = document;
        back->makeBuilder = makeBuilder;
        // Without an image's cache folder the back view takes the
        // database's label (phase 3); nothing is written elsewhere.
        if (!labelBaseFolder.empty()) {
            back->labelFolder = labelBaseFolder + "/FxBack";
            (void)createFolder(back->labelFolder);
            (void)back->createBlankLabelImages();
        }
        back->setObjectName(objectName);
        // The setters are used instead of plain assignments because the environment and finish
        // ones also raise phasePending[1] and phasePending[3] on the new view.
        back->setEnvironmentName(environmentName);
        back->setFinishName(finishName);
        back->savedSceneScale = savedSceneScale;
        back->requestedBend = requestedBend;
        back->savedObjectRotation = savedObjectRotation;
        back->savedSceneRotation = savedSceneRotation;
        linkedView = back;
    }
    qvlObjectView& back = *linkedView;
    // Done on every call, for a new and a kept back view alike, so that both sides start from the
    // same scale and rotations.
    back.setObjectScale(objectScale[0], objectScale[1], objectScale[2]);
    back.setObjectRotation(objectInteractor->trackball.rotation);
    back.setSceneRotation(sceneInteractor->trackball.rotation);
    back.phasePending[0] = true;
    // The flag requestObjectRebuild works on. It is raised on the back only, as this view's mesh
    // has just been built.
    back.phasePending[2] = true;
    return true;
}

// Puts each view of the chain back to its starting pose, chosen by that view's own objectName. The
// scene rotation is cleared in either case.
void qvlObjectView::resetNavigation()
{
    alongChain([](qvlObjectView& view) {
        view.objectInteractor->trackball.rotation = Rotation{};
        const NavigationPreset* preset = nullptr;
        // The loop doesn't stop at a match, so with two entries of the same name the later one
        // would win.
        for (const NavigationPreset& p : kPresets)
            if (view.objectName == p.object) preset = &p;
        if (preset) {
            view.objectInteractor->trackball.rotation = preset->rotation;
            view.objectInteractor->pan.offset = preset->pan;
            view.setObjectScale(preset->scale, preset->scale, preset->scale);
        } else {
            view.objectInteractor->pan.offset = {0, 0, 0};
            // The width is scaled by the inverse of the aspect: 2 gives 0.5. An aspect of 0, not
            // set yet, gives 1.
            view.setObjectScale(view.labelAspect != 0 ? 1.0f / view.labelAspect : 1.0f, 1, 1);
        }
        view.sceneInteractor->trackball.rotation = Rotation{};
    });
}

// Only records the wish. The bend field keeps the old value until createObject or setCurrentBend
// stores a new one.
void qvlObjectView::setBend(float newBend)
{
    phasePending[2] = true;
    requestedBend = newBend;
}

void qvlObjectView::setZoomLevel(float a, float b)
{
    // A ratio up to 1.25 leaves the object where it is, and beyond that the excess becomes a
    // negative dolly offset: 3 to 1 gives -1.75, while 1 to 1 would give -0.25 and is held at 0. A
    // zero b counts as no zoom.
    const float v = b != 0 ? a / b - 1.25f : 0.0f;
    const float offset = -std::max(0.0f, v);
    alongChain([&](qvlObjectView& view) {
        view.phasePending[2] = true;
        view.objectInteractor->dolly.offset[1] = offset;
    });
}

namespace {

/// The interactor `chosen` of every view of the chain takes the mouse, at
/// the window size the active one holds.
void selectInteractor(qvlObjectView& front, std::unique_ptr<view3d::MouseInteractor> qvlObjectView::*chosen)
{
    qvlObjectView* view = &front;
    // The limit of eight ends the walk even if the links formed a ring.
    for (int i = 0; view && i < 8; ++i, view = view->linkedView.get()) {
        view3d::unregisterInteractor(view->activeInteractor);
        view3d::MouseInteractor& next = *(view->*chosen);
        // The size is read from the outgoing interactor, so this must come before activeInteractor
        // is switched.
        next.reshape(view->activeInteractor->trackball.windowWidth, view->activeInteractor->trackball.windowHeight);
        view->activeInteractor = &next;
        view3d::registerInteractor(view->activeInteractor);
    }
}

} // namespace

void qvlObjectView::selectSceneInteractor() { selectInteractor(*this, &qvlObjectView::sceneInteractor); }

// Also clears the pan in the whole chain, including one from a preset: the bottle's -1 is gone
// until resetNavigation sets it again.
void qvlObjectView::selectObjectInteractor()
{
    selectInteractor(*this, &qvlObjectView::objectInteractor);
    alongChain([](qvlObjectView& view) { view.objectInteractor->pan.offset = {0, 0, 0}; });
}

// Passes the mouse motion to each view whose active interactor is registered, then saves this
// view's label placement.
void qvlObjectView::dragDecal(int x, int y)
{
    alongChain([&](qvlObjectView& view) {
        if (view3d::isRegistered(view.activeInteractor)) view.activeInteractor->motion(x, y);
    });
    // The placement goes to the file the label folder is loaded with, and
    // only when it changed.
    const std::array<float, 4> placement{texScale[0], texScale[1], texOffset[0], texOffset[1]};
    // Motion events come in quick succession, so an unchanged placement costs no file access.
    if (placement == myWrittenPlacement || labelFolder.empty()) return;
    std::FILE* out = fileOpenUtf8((labelFolder + "/texscale.txt").c_str(), "wb");
    if (!out) return;
    // Scale first, then offset, in the order setDecalMap takes them back from the file.
    const std::string text = detail::generalNumber(placement[0]) + " " + detail::generalNumber(placement[1]) + " " +
                             detail::generalNumber(placement[2]) + " " + detail::generalNumber(placement[3]);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write, and
    // because buffered data may fail only then. The placement counts as written only if both
    // succeed; otherwise the next drag tries again.
    if (std::fclose(out) == 0 && written) myWrittenPlacement = placement;
}

// Environment parameters are shared by all ARB vertex programs, so a program that reads the
// placement has to use these same two indices.
void qvlObjectView::uploadDecalTransform()
{
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 63, texScale[0], texScale[1], 1, 0);
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 64, texOffset[0], texOffset[1], 1, 0);
}

// Stores the bend without asking for a rebuild, unlike setBend.
void qvlObjectView::setCurrentBend(float newBend)
{
    alongChain([&](qvlObjectView& view) { view.bend = newBend; });
}

void qvlObjectView::setObjectScale(float x, float y, float z)
{
    alongChain([&](qvlObjectView& view) { view.objectScale = {x, y, z}; });
}

void qvlObjectView::setLabelAspect(float aspect)
{
    alongChain([&](qvlObjectView& view) { view.labelAspect = aspect; });
}

void qvlObjectView::setObjectRotation(const Rotation& rotation)
{
    alongChain([&](qvlObjectView& view) { view.objectInteractor->trackball.rotation = rotation; });
}

void qvlObjectView::setSceneRotation(const Rotation& rotation)
{
    alongChain([&](qvlObjectView& view) { view.sceneInteractor->trackball.rotation = rotation; });
}

void qvlObjectView::setSceneScale(float scale)
{
    alongChain([&](qvlObjectView& view) { view.sceneScale = scale; });
}

// With suppress set, a rebuild that is already pending is cancelled in the whole chain, not just
// left alone.
void qvlObjectView::requestObjectRebuild(bool suppress)
{
    alongChain([&](qvlObjectView& view) { view.phasePending[2] = !suppress; });
}

// Takes the name for this view only, and createObject goes on using loadedEnvironment rather than
// this name.
void qvlObjectView::setEnvironmentName(const std::string& name)
{
    environmentName = name;
    phasePending[1] = true;
}

void qvlObjectView::setObjectName(const std::string& name) { objectName = name; }

void qvlObjectView::setFinishName(const std::string& name)
{
    finishName = name;
    phasePending[3] = true;
}

void qvlObjectView::setRenderModeName(const std::string& name) { renderModeName = name; }

// Sets the saved pose and bend back to their defaults and raises the flags for environment, object
// and finish. An environment or finish already chosen is kept.
void qvlObjectView::resetMaterial()
{
    if (environmentName.empty()) setEnvironmentName("Office");
    phasePending[1] = true;
    savedSceneScale = 1;
    requestedBend = 0;
    savedObjectRotation = Rotation{};
    savedSceneRotation = Rotation{};
    setObjectName("Label");
    if (finishName.empty()) setFinishName("Foil");
    phasePending[2] = true;
    phasePending[3] = true;
    if (linkedView) linkedView->requestObjectRebuild(false);
}

// Condenses a channel list into one number for comparison. Mask channels are left out, so
// switching one doesn't change the key: 0, 2 and 5 with 5 a mask give 1 + 4 = 5. An empty list
// gives -1, which no other list can produce.
std::int64_t qvlObjectView::visibleChannelsKey(const std::vector<int>& list) const
{
    if (list.empty()) return -1;
    std::int64_t key = 0;
    // The double remainder keeps the shift within 0 to 31 for negative indices too: -1 becomes 31
    // and 33 becomes 1.
    for (const int index : list)
        if (std::find(maskChannelIndices.begin(), maskChannelIndices.end(), index) == maskChannelIndices.end())
            key |= std::int64_t(1) << ((index % 32 + 32) % 32);
    return key;
}

void qvlObjectView::setVisibleChannels(const std::vector<int>& list)
{
    if (tileRenderer) {
        const std::int64_t before =
            tileRenderer->hasOutputTile(labelTileName) ? visibleChannelsKey(visibleChannels) : 0;
        if (before != visibleChannelsKey(list)) {
            std::uint32_t mask = 0;
            for (const int index : list) mask |= 1u << ((index % 32 + 32) % 32);
            // An empty list stands for all channels, hence the full mask.
            tileRenderer->setChannelMask(list.empty() ? 0xFFFFFFFFu : mask);
            if (!tileRenderer->buildMaskSuffix) (void)tileRenderer->removeOutputTile(labelTileName);
        }
    }
    // Stored last because the comparison above still needs the old list, and stored without a
    // renderer too.
    visibleChannels = list;
}

} // namespace orvane
