// The layer master's deferred-action queue, redraw and texture requests and
// global properties.

#include <algorithm>

#include "foundation/LoopWake.h"
#include "shell/PageChannel.h"
#include "shell/ViewerPorts.h"
#include "ui/detail/GL.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/renders/UIRender.h"

namespace orvane {

namespace {

constexpr std::string_view kFlushActions = "~flushDelayedActions";

} // namespace

void qvlLayerMaster::addDelayedAction(const std::string& action)
{
    {
        myMutexLock lock(mQueueLock);
        // Shorter strings cannot hold the marker, whatever they hold.
        if (action.size() >= kFlushActions.size() && action.find(kFlushActions) != std::string::npos)
            mDelayedActions.clear();
        const bool queued = std::find(mDelayedActions.begin(), mDelayedActions.end(), action) != mDelayedActions.end();
        // Only the functions count here, not whether their owners live.
        if (!queued && !action.empty() && mHasActionReceiver)
            mDelayedActions.push_back(action);
    }
    setNeedsDisplay();
}

void qvlLayerMaster::runOnUIThread(std::function<void()> task)
{
    if (!task) return;
    if (onUIThread()) {
        task();
        return;
    }
    {
        myMutexLock lock(mQueueLock);
        mUITasks.push_back(std::move(task));
    }
    wakeLoops();
}

void qvlLayerMaster::takeUIThread()
{
    handUIThreadTo(std::this_thread::get_id());
}

void qvlLayerMaster::handUIThreadTo(std::thread::id thread)
{
    mUIOwner->bind(thread);
    // The viewer's record goes with its images layout: the thread that runs
    // the layout's UI runs the viewer's.
    const std::shared_ptr<qvlViewerInstance> instance = mViewerInstance.lock();
    if (!instance || instance->recordOwner().thread() == thread) return;
    if (const ShellViewerRef viewer = instance->getViewer())
        if (viewer->layoutLayerMaster().get() == this) instance->recordOwner().bind(thread);
}

void qvlLayerMaster::giveUIThreadBack()
{
    // What was queued for this thread now waits for the main loop's pass.
    if (!mUIOwner->releaseFromThisThread()) return;
    if (const std::shared_ptr<qvlViewerInstance> instance = mViewerInstance.lock())
        (void)instance->recordOwner().releaseFromThisThread();
    wakeLoops();
}

void qvlLayerMaster::clearDelayedActions()
{
    myMutexLock lock(mQueueLock);
    mDelayedActions.clear();
}

std::vector<std::string> qvlLayerMaster::delayedActions()
{
    myMutexLock lock(mQueueLock);
    return mDelayedActions;
}

std::string qvlLayerMaster::splitInternalAction(std::string& action)
{
    if (action.empty() || action[0] != '~') return {};
    const std::size_t second = action.find('~', 1);
    if (second == std::string::npos) return {};
    std::string head = action.substr(1, second - 1);
    action.erase(0, second + 1);
    return head;
}

namespace {

// The first slot whose function is set and whose owner still lives; its
// owner comes back in `owner`.
template <class Slot>
const Slot* liveSlot(const Slot& primary, const Slot& secondary, std::shared_ptr<void>& owner)
{
    if (primary.function && (owner = primary.owner.lock())) return &primary;
    if (secondary.function && (owner = secondary.owner.lock())) return &secondary;
    return nullptr;
}

} // namespace

void qvlLayerMaster::deliver(std::string& action, const Slot<ActionFunction>& receiver)
{
    // The owner is locked again for each action: once the callback lets go
    // of it, it gets no more.
    if (const std::shared_ptr<void> owner = receiver.owner.lock()) receiver.function(owner, action.c_str(), 0, 0);
}

bool qvlLayerMaster::runDelayedActions()
{
    if (!onUIThread()) return false;
    std::vector<std::function<void()>> tasks;
    {
        myMutexLock lock(mQueueLock);
        tasks.swap(mUITasks);
    }
    // Tasks a task posts land in the emptied queue: the next pass.
    for (const std::function<void()>& task : tasks) task();

    // The owner outlives the lock: its end may queue an action.
    std::shared_ptr<void> owner;
    Slot<ActionFunction> receiver;
    std::vector<std::string> actions;
    {
        myMutexLock lock(mQueueLock);
        if (mDelayedActions.empty()) return !tasks.empty();
        const Slot<ActionFunction>* live = liveSlot(mAction, mSharedAction, owner);
        if (!live) return !tasks.empty(); // nobody to hear them: the actions wait
        receiver = *live;
        actions.swap(mDelayedActions);
    }
    // Actions the callbacks post land in the emptied queue: the next pass.
    for (std::string& action : actions) {
        std::string head = splitInternalAction(action);
        if (!head.empty()) {
            addDelayedAction(action);
            deliver(head, receiver);
        } else {
            deliver(action, receiver);
        }
    }
    return true;
}

void qvlLayerMaster::setNeedsDisplay()
{
    // Only the first request wakes: the pass that takes it takes the others.
    if (!mNeedsDisplay.exchange(true)) wakeLoops();
}

void qvlLayerMaster::setNeedsDisplayLater()
{
    if (!mNeedsDisplayLater.exchange(true)) wakeLoops();
}

void qvlLayerMaster::flushDisplayRequest()
{
    // Taken with exchange, so a request another thread makes meanwhile is
    // kept for the next pass instead of being overwritten.
    if (mNeedsDisplay.exchange(false)) sendRedraw();
    if (mNeedsDisplayLater.exchange(false)) {
        mNeedsDisplay = true;
        passAgain();
    }
}

void qvlLayerMaster::sendRedraw()
{
    if (mRedrawLock.isHeld()) return; // a redraw is being delivered: this request is not kept
    mRedrawLock.lock(false, {});
    mNeedsDisplay = false; // before the call: a request made during it survives
    std::shared_ptr<void> owner;
    EventFunction function;
    {
        // Copied under the slots' lock, called outside it: the call may set a slot.
        myMutexLock lock(mQueueLock);
        if (const Slot<EventFunction>* live = liveSlot(mMainThreadEvent, mSharedMainThreadEvent, owner))
            function = live->function;
    }
    if (function) function(owner);
    mRedrawLock.unlock({});
}

// --- texture requests ---------------------------------------------------------

void qvlLayerMaster::addTextureRequest(qvlUIRender* render)
{
    myMutexLock lock(mTextureLock);
    mTextureRequests.push_back(render);
}

void qvlLayerMaster::removeTextureRequest(qvlUIRender* render, bool takeLock)
{
    if (takeLock) mTextureLock.lock(false, {});
    std::replace(mTextureRequests.begin(), mTextureRequests.end(), render, static_cast<qvlUIRender*>(nullptr));
    if (takeLock) mTextureLock.unlock({});
}

void qvlLayerMaster::clearTextureRequests()
{
    myMutexLock lock(mTextureLock);
    mTextureRequests.clear();
}

bool qvlLayerMaster::processTextureRequests()
{
    myMutexLock lock(mTextureLock);
    if (mTextureRequests.empty()) return false;
    std::vector<qvlUIRender*> requests;
    requests.swap(mTextureRequests);
    if (!toolkitSwitches().textTextureDeferral) return true; // dropped unrendered
    bool result = false;
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    for (qvlUIRender* render : requests) {
        if (!render || !render->rendersToTexture() || !render->isTextureDirty()) continue;
        if (render->renderToTexture())
            render->setTextureDirty(false);
        else
            render->setRendersToTexture(false);
        result = true;
    }
    glPopAttrib();
    return result;
}

// --- global properties ----------------------------------------------------------

std::string qvlLayerMaster::getGlobalProperty(const std::string& name, const std::string& defaultValue) const
{
    const auto it = mGlobalProperties.find(name);
    return it == mGlobalProperties.end() ? defaultValue : it->second;
}

void qvlLayerMaster::setGlobalProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    const auto it = mGlobalProperties.find(name);
    if (it != mGlobalProperties.end() && it->second == value) return;
    mGlobalProperties[name] = value;
    if (name != "measurementsUnit") {
        debugPrint(stderr, "_____Global Property set: %s to %s\n", name.c_str(), value.c_str());
        return;
    }
    // Measurement labels show the unit: they are redrawn with the new one.
    if (!mAnnotationsLayer) return;
    const std::shared_ptr<qvlAnnotationNode> node = mAnnotationsLayer->mCurrentNode.lock();
    if (!node) return;
    for (const std::shared_ptr<qvlAnnotationBase>& annotation : std::vector(node->mItems))
        if (annotation && annotation->typeName() == "measure") annotation->updateLabel(false);
}

// --- callback slots -----------------------------------------------------------

// The receivers are set on whatever thread builds the view (a calibration's
// patch on its own, an image's binding on the viewer thread) while the UI
// thread reads the action slots and the main loop's pass the event slots:
// swapped under the queue's lock, and the one replaced let go outside it,
// since its owner's end may queue an action.
void qvlLayerMaster::setActionCallback(std::shared_ptr<void> owner, ActionFunction function)
{
    Slot<ActionFunction> replaced{std::move(owner), std::move(function)};
    {
        myMutexLock lock(mQueueLock);
        std::swap(mAction, replaced);
        mHasActionReceiver = bool(mAction.function) || bool(mSharedAction.function);
    }
    wakeLoops(); // actions that waited for a receiver go on the next pass
}

void qvlLayerMaster::setSharedActionCallback(std::shared_ptr<void> owner, ActionFunction function)
{
    Slot<ActionFunction> replaced{std::move(owner), std::move(function)};
    {
        myMutexLock lock(mQueueLock);
        std::swap(mSharedAction, replaced);
        mHasActionReceiver = bool(mAction.function) || bool(mSharedAction.function);
    }
    wakeLoops();
}

void qvlLayerMaster::setMainThreadEventCallback(std::shared_ptr<void> owner, EventFunction function)
{
    Slot<EventFunction> replaced{std::move(owner), std::move(function)};
    myMutexLock lock(mQueueLock);
    std::swap(mMainThreadEvent, replaced);
}

void qvlLayerMaster::setSharedMainThreadEventCallback(std::shared_ptr<void> owner, EventFunction function)
{
    Slot<EventFunction> replaced{std::move(owner), std::move(function)};
    myMutexLock lock(mQueueLock);
    std::swap(mSharedMainThreadEvent, replaced);
}

void qvlLayerMaster::setImageFetchProvider(std::shared_ptr<void> owner, ImageFetchFunction function)
{
    checkUIThread();
    mImageFetch = {owner, std::move(function)};
}

void qvlLayerMaster::setPreviewProvider(std::shared_ptr<void> owner, PreviewFunction function)
{
    checkUIThread();
    mPreview = {owner, std::move(function)};
}

void qvlLayerMaster::setVisibleAreaProvider(std::shared_ptr<void> owner, VisibleAreaFunction function)
{
    checkUIThread();
    mVisibleArea = {owner, std::move(function)};
}

void qvlLayerMaster::setVisibleAreaSetter(std::shared_ptr<void> owner, ShowAreaFunction function)
{
    checkUIThread();
    mShowArea = {owner, std::move(function)};
}

void qvlLayerMaster::setFourthViewCallback(std::shared_ptr<void> owner, EventFunction function)
{
    checkUIThread();
    mFourthCallback = {owner, std::move(function)};
}

} // namespace orvane
