/*
 * Lets documents and panels drive one qvlObjectView through the ObjectDocumentView interface,
 * mostly by passing calls straight on. Saving a state reads the view's live values, while
 * restoring one writes the saved and requested fields and raises pending flags, so the view takes
 * it up later. Mouse positions are shifted by the rectangle given beforehand. The installed
 * factory builds a fresh view for each request, with an empty base folder.
 */
#include "view3d/ObjectViewDocument.h"

#include "documents/ImagesLayout.h"
#include "view3d/View3D.h"

namespace orvane {

namespace {

std::array<float, 5> record(const view3d::Rotation& r) { return {r.x, r.y, r.z, r.w, r.fifth}; }

} // namespace

void ObjectViewDocument::setLayerMaster(const std::shared_ptr<qvlImagesLayout>& owner, const std::string&)
{
    view->setLayerMaster(owner);
}

ObjectDocumentView::State ObjectViewDocument::getState()
{
    State state;
    state.objectName = view->environmentName;
    state.first = view->sceneScale;
    state.second = view->bend;
    const view3d::Rotation object = view->getObjectRotation(), scene = view->getSceneRotation();
    state.rotation = {object.x, object.y, object.z, object.w};
    state.pan = {scene.x, scene.y, scene.z, scene.w};
    return state;
}

void ObjectViewDocument::setState(const State& state, const std::string& labelName, const std::string& backLabelName)
{
    // An empty name keeps the present environment, though its flag is raised below all the same.
    if (!state.objectName.empty()) view->environmentName = state.objectName;
    view->savedSceneScale = state.first;
    view->requestedBend = state.second;
    // A state holds four numbers for each rotation, so the fifth starts again at 0.
    view->savedObjectRotation = {state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3], 0};
    view->savedSceneRotation = {state.pan[0], state.pan[1], state.pan[2], state.pan[3], 0};
    view->objectName = labelName;
    view->finishName = backLabelName;
    view->phasePending[1] = true;
    view->phasePending[3] = true;
}

void ObjectViewDocument::setLayout(const std::shared_ptr<qvlImagesLayout>& owner, bool flag)
{
    // A layout without a window yet has none to lend.
    if (owner && owner->windowHandle) view->setLayout(owner->desktopViewLayout(), flag);
}

std::array<float, 4> ObjectViewDocument::getBackgroundColor()
{
    return {view->clearColour[0], view->clearColour[1], view->clearColour[2], view->clearColour[3]};
}

bool ObjectViewDocument::handleMouse(int type, int x, int y, int screenX, int screenY)
{
    // With the view's left edge at 100, an x of 130 arrives as 30. The screen position is passed
    // unchanged.
    return view->handleMouse(type, x - int(viewRect.left), y - int(viewRect.top), screenX, screenY);
}

std::array<float, 5> ObjectViewDocument::getObjectRotation() { return record(view->getObjectRotation()); }
std::array<float, 5> ObjectViewDocument::getSceneRotation() { return record(view->getSceneRotation()); }

// Has to run before the first object view is requested, since the factory is what creates them.
void installObjectViews()
{
    setObjectViewFactory([](const ViewerInstancePtr& instance, const std::string&) -> std::shared_ptr<ObjectDocumentView> {
        // The base folder comes with the layout (setLayerMaster).
        return std::make_shared<ObjectViewDocument>(std::make_shared<qvlObjectView>(instance, std::string()));
    });
}

} // namespace orvane
