// The UI-objects layer: the markup reader and its tag factory, the lists of
// groups and free objects, drawing by priority and the offer of mouse events.

#include "markup/UIObjectsLayer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "foundation/Base64.h"
#include "foundation/Constants.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "markup/detail/MarkupWalk.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObject.h"
#include "ui/lists/ColorPickers.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ImageStrip.h"
#include "ui/lists/ListView.h"
#include "ui/lists/Navigator.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/Dialogs.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/widgets/TitleBar.h"

namespace orvane {

namespace {

// One flag for the whole program, not one per layer: while it is set, draw of every layer takes
// the second-pass path.
std::atomic<bool> theSecondPass{false};

// The toolkit's classes by element name, tried before the registered kinds.
// Each later part of the toolkit adds the rows of the classes it builds.
struct TagEntry {
    // Compared by content with the std::string asked for, so the match is exact and minds the
    // case.
    const char* name;
    std::shared_ptr<qvlUIObject> (*make)(const std::shared_ptr<qvlLayerMaster>&);
};
// Fits a class whose constructor takes a master and a parent to the plain factory shape used by
// the table and by registerObjectType. The parent is null here; addObject and createObjectFromXml
// set the owner afterwards.
template <class Object>
std::shared_ptr<qvlUIObject> makeObject(const std::shared_ptr<qvlLayerMaster>& master)
{
    return std::make_shared<Object>(master, nullptr);
}

// createObject searches this table before mObjectKinds, so registering a kind under one of these
// names has no effect on what is built. A kind that panels should be able to replace must be
// registered in the constructor instead.
const TagEntry kTags[] = {
    {"rect", [](const std::shared_ptr<qvlLayerMaster>& m) -> std::shared_ptr<qvlUIObject> { return makeUIObjectRect(m); }},
    {"button", makeObject<qvlUIObjectButton>},
    {"checkbox", makeObject<qvlUIObjectCheckBox>},
    {"modernToggle", makeObject<qvlUIObjectModernToggle>},
    {"scroller", makeObject<qvlUIObjectScroller>},
    {"radio", makeObject<qvlUIObjectRadioControl>},
    {"titleBar", makeObject<qvlUIObjectTitleBar>},
    {"listView", makeObject<qvlUIObjectListView>},
    {"listItem", makeObject<qvlUIObjectListItem>},
    {"listItemSeparation", makeObject<qvlUIObjectListItemSeparation>},
    {"comboBox", makeObject<qvlUIObjectComboBox>},
    {"dropDown", makeObject<qvlUIObjectDropdown>},
    {"colorPicker", makeObject<qvlUIObjectColorPicker>},
    {"colorSwatch", makeObject<qvlUIObjectColorSwatch>},
    {"colorStrip", makeObject<qvlUIObjectColorStrip>},
    {"hslPicker", makeObject<qvlUIObjectHSLPicker>},
    {"imageStrip", makeObject<qvlUIObjectImageStrip>},
    {"animation", makeObject<qvlUIObjectAnimation>},
};

bool named(xmlNodePtr element, const char* name) { return xmlStrEqual(element->name, BAD_CAST name); }

std::string decodedContent(xmlNodePtr element) { return base64Decode(readTextAttribute(element, "content", {})); }

// What one "object64" element says, copied out of the document. The objects are built after the
// walk because they need the group, and the "groupBox" element may stand after them.
struct ObjectEntry {
    std::string markup, id, type;
    bool needsAlignment = true;
    bool needsAutomaticHorizontalAlignment = false;
};

// Compares shared pointers, so it looks for the same object, not an equal one. The answer tells
// the caller whether the item was still listed, and so whether it is the one to let it go. The
// caller holds mListsMutex when the list is shared.
template <class List, class Item>
bool eraseFirst(List& list, const Item& item)
{
    const auto at = std::find(list.begin(), list.end(), item);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
}

} // namespace

// Must be set back to false after the second pass, else later draws go on leaving out the free
// objects.
void setSecondDrawingPass(bool on) { theSecondPass = on; }
bool isSecondDrawingPass() { return theSecondPass; }

qvlUIObjectsLayer::qvlUIObjectsLayer(const std::shared_ptr<qvlLayerMaster>& master) : qvlLayer(master)
{
    // Kinds a panel may register again with classes of its own.
    registerObjectType("dialog", makeObject<qvlUIObjectDialog>);
    registerObjectType("spacer", makeObject<qvlUIObjectSpacer>);
    registerObjectType("sticker", makeObject<qvlUIObjectSticker>);
    registerObjectType("navigation", makeObject<qvlUIObjectNavigator>);
}

qvlUIObjectsLayer::~qvlUIObjectsLayer()
{
    // The kinds go first, so nothing that is cleared below can have a registered kind built again.
    mObjectKinds.clear();
    mGroupKinds.clear();
    for (const std::shared_ptr<qvlUIGroup>& group : mRetiredGroups) group->clear();
    mRetiredGroups.clear();
    for (const std::shared_ptr<qvlUIGroup>& group : mGroups) group->clear();
    mGroups.clear();
    for (const std::shared_ptr<qvlUIObject>& object : mObjects) object->release();
    mObjects.clear();
    // The lists are empty by now, so removeGroup finds nothing to erase and this just drops the
    // reference.
    removeCurrentGroup();
}

std::shared_ptr<qvlUIObjectsLayer> qvlUIObjectsLayer::self()
{
    // Empty instead of throwing while no shared_ptr owns the layer, which is the case inside the
    // constructor and the destructor.
    return std::static_pointer_cast<qvlUIObjectsLayer>(weak_from_this().lock());
}

// Called before groups are loaded or drawn, so that whatever reads the shared viewport record sees
// the layer's present rectangle.
void qvlUIObjectsLayer::refreshViewport() { getViewportRect()->rect = getRect(); }

// --- markup -----------------------------------------------------------------

std::shared_ptr<qvlUIGroup> qvlUIObjectsLayer::CreateGroup(const std::string& markup, bool addToLayer,
                                                           const std::shared_ptr<void>& owner,
                                                           VisibilityCallback callback)
{
    // Works in two steps: the walk copies the document into strings and entries, then the group is
    // made and the objects are built and handed to it one by one.
    checkUIThread();
    if (!getLayerMaster()) return nullptr;
    myXmlDoc document;
    if (!document.parse(markup, false)) return nullptr;

    std::string groupMarkup, groupId, groupType;
    std::vector<ObjectEntry> entries;
    forEachChildElement(document, [&](xmlNodePtr element) {
        if (named(element, "groupBox")) {
            // With several "groupBox" elements the last one wins, as each overwrites the three
            // strings.
            groupMarkup = decodedContent(element);
            groupId = readTextAttribute(element, "id", {});
            groupType = readTextAttribute(element, "type", {});
        } else if (named(element, "object64")) {
            entries.push_back({decodedContent(element), readTextAttribute(element, "id", {}),
                               readTextAttribute(element, "type", {}),
                               readBoolAttribute(element, "needsAlignment", true),
                               readBoolAttribute(element, "needsAutomaticHorizontalAlignment", false)});
        }
    });

    // An id that the layer already lists gives back that same group, reloaded, whatever type the
    // document names.
    const std::shared_ptr<qvlUIGroup> group = createGroup(groupType, groupId, groupMarkup, addToLayer);
    if (!group) return nullptr;
    group->setVisibilityCallback(owner, std::move(callback));
    const std::shared_ptr<qvlUIObjectsLayer> layer = self();
    for (const ObjectEntry& entry : entries) {
        // With no parent and addToLayer true, the object starts in the free list, and a free
        // object that has the same id is removed first. draw and the mouse calls pass over listed
        // objects whose getGroup is set, so one that belongs to a group is not served twice.
        const std::shared_ptr<qvlUIObject> object = addObject(entry.type, entry.id, entry.markup, nullptr, true);
        // An unknown kind costs just its own entry; the rest of the group is still built.
        if (!object) continue;
        // Set after addObject has read the object's own markup, so the "object64" attributes have
        // the last word, and before the group receives the object.
        object->mInArrangement = entry.needsAlignment;
        object->mNeedsAutomaticHorizontalAlignment = entry.needsAutomaticHorizontalAlignment;
        group->addObject(object, layer, -1);
    }
    // Once for all the children, after their alignment flags are known.
    group->arrangeChildren();
    // A group with alpha 0 is passed over by the mouse calls, so it is shown in full before it is
    // handed out.
    group->setAlpha(255);
    return group;
}

std::shared_ptr<qvlUIGroup> qvlUIObjectsLayer::createGroup(const std::string& type, const std::string& id,
                                                           const std::string& markup, bool addToLayer)
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return nullptr;
    refreshViewport();
    // Looks at listed groups alone: one made earlier with addToLayer false is not found, and a
    // second group with the same id is made.
    std::shared_ptr<qvlUIGroup> group = getGroup(id);
    const bool made = !group;
    if (made) {
        // "strip" is tested before the registered kinds, so a factory registered under that name
        // is not reached.
        if (type == "strip") {
            group = std::make_shared<qvlUIGroup>(master);
        } else {
            const auto kind = std::find_if(mGroupKinds.begin(), mGroupKinds.end(),
                                           [&](const Kind<GroupFactory>& k) { return k.name == type; });
            // A kind registered with an empty factory counts as unknown; calling an empty
            // std::function would throw.
            if (kind == mGroupKinds.end() || !kind->factory) return nullptr;
            group = kind->factory(master);
            if (!group) return nullptr;
        }
        // Type, id and layer are in place before loadMarkup runs. A group that was found keeps the
        // ones it has.
        group->mType = type;
        group->mId = id;
        group->setLayer(self());
    }
    // Runs for new and found groups alike; for a found one this is the reload.
    group->loadMarkup(markup);
    // Only once read: the drawing thread reads a group's pending attributes,
    // and a half-read one made it release the scroll bar pictures this
    // thread was still loading.
    if (made && addToLayer) {
        // With addToLayer false the layer keeps no reference: the group lives through the caller's
        // pointer, and getGroup and draw do not see it.
        const std::lock_guard lock(mListsMutex);
        mGroups.push_back(group);
    }
    return group;
}

std::shared_ptr<qvlUIObject> qvlUIObjectsLayer::addObject(const std::string& type, const std::string& id,
                                                          const std::string& markup,
                                                          const std::shared_ptr<qvlUIObject>& parent, bool addToLayer)
{
    checkUIThread();
    // The old object goes before the new type is looked up, so an unknown type returns empty with
    // the old object already released. An empty id is matched like any other: a second free object
    // without an id replaces the first.
    if (const std::shared_ptr<qvlUIObject> existing = findObject(id)) {
        std::fprintf(stderr, "ALREADY: %s\n", id.c_str());
        removeObject(existing);
    }
    const std::shared_ptr<qvlUIObject> object = createObject(type);
    if (!object) return nullptr;
    object->mId = id;
    object->setOwner(parent);
    // A parent records the object as attached just when the layer lists it too. With addToLayer
    // false the caller has to keep the returned pointer.
    if (addToLayer) {
        {
            const std::lock_guard lock(mListsMutex);
            mObjects.push_back(object);
        }
        if (parent) parent->mAttachedObjects.push_back(object);
    }
    object->loadFromMarkup(markup);
    return object;
}

std::shared_ptr<qvlUIObject> qvlUIObjectsLayer::createObjectFromXml(xmlNodePtr element, const std::string& type,
                                                                    const std::shared_ptr<qvlUIObject>& parent,
                                                                    bool addToLayer)
{
    checkUIThread();
    // The node type is tested before the name because a libxml node may also be text or a comment.
    if (!element || element->type != XML_ELEMENT_NODE || !(named(element, "root") || named(element, "objectXml")))
        return nullptr;
    // A missing attribute reads as an empty string, so it matches only when the caller asks for an
    // empty type.
    if (readTextAttribute(element, "type", {}) != type) return nullptr;
    const std::shared_ptr<qvlUIObject> object = createObject(type);
    if (!object) return nullptr;
    object->setOwner(parent);
    object->mId = readTextAttribute(element, "id", {});
    // Kind, owner and id are set by now, so the children are built under a complete parent. Unlike
    // addObject, this path does not remove a free object with the same id; findObject then answers
    // with the one listed first.
    object->buildChildren(element);
    if (addToLayer) {
        {
            const std::lock_guard lock(mListsMutex);
            mObjects.push_back(object);
        }
        if (parent) parent->mAttachedObjects.push_back(object);
    }
    return object;
}

std::shared_ptr<qvlUIObject> qvlUIObjectsLayer::createObject(const std::string& name)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return nullptr;
    std::shared_ptr<qvlUIObject> object;
    const auto tag = std::find_if(std::begin(kTags), std::end(kTags), [&](const TagEntry& e) { return name == e.name; });
    if (tag != std::end(kTags)) {
        object = tag->make(master);
    } else {
        const auto kind = std::find_if(mObjectKinds.begin(), mObjectKinds.end(),
                                       [&](const Kind<ObjectFactory>& k) { return k.name == name; });
        if (kind != mObjectKinds.end() && kind->factory) object = kind->factory(master);
    }
    if (!object) return nullptr;
    // Keeps the name that was asked for, so objects of one class made under two names can be told
    // apart.
    object->mKind = name;
    object->setLayer(self());
    return object;
}

namespace {

// Replacing in place keeps the order of the names. Registering "dialog" again leaves
// objectTypeNames at dialog, spacer, sticker, navigation; objects already made are untouched, and
// the next createObject uses the new factory.
template <class Kinds, class Factory>
void registerKind(Kinds& kinds, const std::string& name, Factory factory)
{
    for (auto& kind : kinds)
        if (kind.name == name) {
            kind.factory = std::move(factory);
            return;
        }
    kinds.push_back({name, std::move(factory)});
}

} // namespace

void qvlUIObjectsLayer::registerGroupType(const std::string& name, GroupFactory factory)
{
    checkUIThread();
    registerKind(mGroupKinds, name, std::move(factory));
}

void qvlUIObjectsLayer::registerObjectType(const std::string& name, ObjectFactory factory)
{
    checkUIThread();
    registerKind(mObjectKinds, name, std::move(factory));
}

// The built-in "strip" is not among them, as it is not registered.
std::vector<std::string> qvlUIObjectsLayer::groupTypeNames() const
{
    std::vector<std::string> names;
    for (const auto& kind : mGroupKinds) names.push_back(kind.name);
    return names;
}

// Leaves out the names in kTags, which createObject knows without registration.
std::vector<std::string> qvlUIObjectsLayer::objectTypeNames() const
{
    std::vector<std::string> names;
    for (const auto& kind : mObjectKinds) names.push_back(kind.name);
    return names;
}

// --- lookup and removal ------------------------------------------------------------

std::shared_ptr<qvlUIGroup> qvlUIObjectsLayer::getGroup(const std::string& id) const
{
    // The mutex is not recursive, so no caller may hold it already. The shared_ptr returned keeps
    // the group alive after the lock is let go, even if it is removed meanwhile.
    const std::lock_guard lock(mListsMutex);
    for (const std::shared_ptr<qvlUIGroup>& group : mGroups)
        if (group->mId == id) return group;
    return nullptr;
}

std::shared_ptr<qvlUIObject> qvlUIObjectsLayer::findObject(const std::string& id) const
{
    const std::lock_guard lock(mListsMutex);
    for (const std::shared_ptr<qvlUIObject>& object : mObjects)
        if (object->mId == id) return object;
    return nullptr;
}

// Out of the list first, then let go. A group taken out on another thread
// than the one that draws the layer may still be drawn by the frame under
// way: the drawing thread hands it back to be cleared as its next draw starts.
void qvlUIObjectsLayer::removeGroup(const std::shared_ptr<qvlUIGroup>& group)
{
    checkUIThread();
    if (!group) return;
    {
        // Erasing, reading mDrawingThread and retiring happen under one lock, the same one draw
        // takes to copy the list. A frame therefore either has the group in its copy or does not
        // see it at all.
        const std::lock_guard lock(mListsMutex);
        // A group that is not listed is left as it is, uncleared, which also makes a second
        // removal harmless.
        if (!eraseFirst(mGroups, group)) return;
        // A default id means no draw has begun yet, so nothing can be drawing the group. On the
        // drawing thread itself it can be cleared at once; the frame's own copy still keeps it
        // alive.
        if (mDrawingThread != std::thread::id() && mDrawingThread != std::this_thread::get_id()) {
            mRetiredGroups.push_back(group);
            return;
        }
    }
    // Outside the lock, because clearing may lead back into layer methods that take the same
    // mutex.
    group->clear();
}

void qvlUIObjectsLayer::removeObject(const std::shared_ptr<qvlUIObject>& object)
{
    checkUIThread();
    if (!object) return;
    {
        const std::lock_guard lock(mListsMutex);
        // The erase decides who releases: of two calls for one object, just the first gets past
        // here.
        if (!eraseFirst(mObjects, object)) return;
    }
    object->release();
}

void qvlUIObjectsLayer::detachObject(const std::shared_ptr<qvlUIObject>& object)
{
    checkUIThread();
    const std::lock_guard lock(mListsMutex);
    // Drops the layer's reference without calling release, so the caller's pointer has to carry
    // the object on. An object that is not listed is no error.
    eraseFirst(mObjects, object);
}

void qvlUIObjectsLayer::removeCurrentGroup()
{
    checkUIThread();
    if (!mCurrentGroup) return;
    removeGroup(mCurrentGroup);
    // Reset last, since removeGroup works on a reference to this very member.
    mCurrentGroup.reset();
}

void qvlUIObjectsLayer::release()
{
    checkUIThread();
    std::vector<std::shared_ptr<qvlUIObject>> objects;
    std::vector<std::shared_ptr<qvlUIGroup>> groups;
    {
        // Swapped out under the lock and let go outside it, so a call back into the layer finds
        // empty lists instead of ones being walked. The registered kinds stay, and the layer can
        // be filled again.
        const std::lock_guard lock(mListsMutex);
        objects.swap(mObjects);
        groups.swap(mGroups);
    }
    for (const std::shared_ptr<qvlUIObject>& object : objects) object->release();
    for (const std::shared_ptr<qvlUIGroup>& group : groups) group->clear();
    // The pointer stays set. A current group that was also in the list is cleared twice here, so
    // clear has to stand a second call.
    if (mCurrentGroup) mCurrentGroup->clear();
}

bool qvlUIObjectsLayer::createNavigation(const std::string& title)
{
    checkUIThread();
    refreshViewport();
    // An existing window is kept as it is, and the title passed in is not applied to it.
    if (findObject("navigation")) return true;
    const std::shared_ptr<qvlUIObject> navigation =
        addObject("navigation", "navigation", wideToUtf8String(kNavigationThumbnailMarkup), nullptr, true);
    // Possible even with a valid master, since "navigation" is a registered kind whose factory may
    // be replaced by one that answers empty.
    if (!navigation) return false;
    if (!title.empty()) navigation->showFixedTitle(title);
    navigation->setActive(false);
    return true;
}

// With no such window findObject gives null, which removeObject ignores.
void qvlUIObjectsLayer::removeNavigation() { removeObject(findObject("navigation")); }

void qvlUIObjectsLayer::updateAll()
{
    checkUIThread();
    // objects() and groups() return copies, so these calls may add or remove entries without
    // upsetting the loops.
    for (const std::shared_ptr<qvlUIObject>& object : objects()) object->markDirty();
    for (const std::shared_ptr<qvlUIGroup>& group : groups()) group->requestLayout();
}

std::vector<std::shared_ptr<qvlUIObject>> qvlUIObjectsLayer::objects() const
{
    const std::lock_guard lock(mListsMutex);
    return mObjects;
}

std::vector<std::shared_ptr<qvlUIGroup>> qvlUIObjectsLayer::groups() const
{
    const std::lock_guard lock(mListsMutex);
    return mGroups;
}

// --- drawing and mouse -----------------------------------------------------------------
// The drawing thread walks copies of the lists: the main thread adds and
// removes groups and objects as it runs the viewer's actions, and a handler
// may remove one, which must not leave a dangling iterator.

void qvlUIObjectsLayer::draw()
{
    refreshViewport();
    std::vector<std::shared_ptr<qvlUIGroup>> groups, retired;
    {
        const std::lock_guard lock(mListsMutex);
        // Noted on every draw, under the lock, since removeGroup compares it on another thread.
        mDrawingThread = std::this_thread::get_id();
        retired.swap(mRetiredGroups);
        // Stable by priority; in place, as the list is nearly always sorted already.
        for (std::size_t i = 1; i < mGroups.size(); ++i)
            for (std::size_t j = i; j > 0 && mGroups[j]->mPriority < mGroups[j - 1]->mPriority; --j)
                std::swap(mGroups[j], mGroups[j - 1]);
        // Copied after sorting, so the lowest priority is drawn first and lies beneath. Priorities
        // 5, 1, 5, 3 become 1, 3, 5, 5, with the two fives in their former order. The mouse calls
        // walk the same list backwards, so what was drawn last is asked first.
        groups = mGroups;
    }
    if (!retired.empty()) {
        // The frame that drew them has ended. They are cleared on the UI
        // thread that took them out: this thread may draw a master it does
        // not own (a first frame before its thread takes it).
        const auto clear = [retired = std::move(retired)] {
            for (const std::shared_ptr<qvlUIGroup>& group : retired) group->clear();
        };
        // The closure holds the groups by shared_ptr, so they stay alive until the UI thread has
        // run it. With no master left there is no thread to hand them to, and they are cleared
        // right here.
        if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster())
            master->runOnUIThread(clear);
        else
            clear();
    }
    // Every group takes in its pending attributes before the first one draws, in the second pass
    // as well, even those that will not draw in it.
    for (const std::shared_ptr<qvlUIGroup>& group : groups) group->readAttributes();
    const bool secondPass = isSecondDrawingPass();
    for (const std::shared_ptr<qvlUIGroup>& group : groups)
        if (!secondPass || group->drawsInSecondPass()) group->draw();
    if (secondPass) return;
    for (const std::shared_ptr<qvlUIObject>& object : objects())
        if (!object->getGroup()) object->draw();
}

namespace {

// Objects inside a group get their events through the group; offering them here too would handle
// one click twice.
bool offeredToFreeObject(const qvlUIObject& object) { return object.mActive && object.isVisible() && !object.getGroup(); }

// Presses go to every free object first; one that takes it keeps it from
// the groups, which are then asked from the topmost down.
template <class ObjectPress, class GroupPress>
bool offerPress(const std::vector<std::shared_ptr<qvlUIObject>>& objects,
                const std::vector<std::shared_ptr<qvlUIGroup>>& groups, ObjectPress objectPress, GroupPress groupPress)
{
    // A flag rather than a return: if two free objects lie under the pointer, both are handed the
    // press, the later listed one first. Groups, by contrast, stop at the first that takes it.
    bool taken = false;
    for (std::size_t i = objects.size(); i-- > 0;) {
        if (i >= objects.size()) continue;
        const std::shared_ptr<qvlUIObject> object = objects[i];
        if (offeredToFreeObject(*object) && objectPress(*object)) taken = true;
    }
    if (taken) return true;
    for (std::size_t i = groups.size(); i-- > 0;) {
        if (i >= groups.size()) continue;
        const std::shared_ptr<qvlUIGroup> group = groups[i];
        // Groups at alpha 0 are not asked, so a faded-out panel does not swallow clicks meant for
        // what lies under it.
        if (group->getAlpha() != 0 && groupPress(*group)) return true;
    }
    return false;
}

} // namespace

bool qvlUIObjectsLayer::mouseMoved(const qvlViewPoint& point)
{
    // The order is the reverse of offerPress: groups are asked before the free objects, and a
    // group that takes the move ends it there.
    const std::vector<std::shared_ptr<qvlUIGroup>> groupList = groups();
    for (std::size_t i = groupList.size(); i-- > 0;) {
        const std::shared_ptr<qvlUIGroup>& group = groupList[i];
        // A group that has just faded in or out waits for the next move.
        if (group->updateFadeVisibility(point)) continue;
        // Tested after updateFadeVisibility, which has to see hidden groups too, or a move could
        // not bring one back.
        if (group->getAlpha() == 0) continue;
        if (group->mouseMoved(point)) return true;
    }
    bool handled = false;
    const std::vector<std::shared_ptr<qvlUIObject>> objectList = objects();
    for (std::size_t i = objectList.size(); i-- > 0;) {
        const std::shared_ptr<qvlUIObject>& object = objectList[i];
        // Goes on after a taker, so the other free objects also learn of the move, such as the one
        // the pointer has just left.
        if (offeredToFreeObject(*object) && object->mouseMoved(point)) handled = true;
    }
    return handled;
}

bool qvlUIObjectsLayer::mouseButton(bool pressed, const qvlViewPoint& point)
{
    if (!getLayerMaster()) return false;
    // Press and release take the same route, each offered afresh: nothing here remembers who took
    // the press, so the release may go to another taker.
    return offerPress(
        objects(), groups(), [&](qvlUIObject& object) { return object.mouseLeftButton(pressed, point); },
        [&](qvlUIGroup& group) { return group.mouseLeftButton(pressed, point); });
}

bool qvlUIObjectsLayer::rightMouseDown(bool, const qvlViewPoint& point)
{
    if (!getLayerMaster()) return false;
    // The caller's flag is not looked at, so a call with false is offered just like one with true.
    return offerPress(
        objects(), groups(), [&](qvlUIObject& object) { return object.mouseRightButton(false, point); },
        [&](qvlUIGroup& group) { return group.mouseRightButton(false, point); });
}

} // namespace orvane
