#pragma once

// The layer of a view's layer master that holds the markup-built user
// interface: the groups (panels, bars, dialogs, pop-up menus) and the free
// UI objects that belong to no group (toolbar buttons, the navigation
// window, floating controls). It reads group documents and object markup
// into toolkit objects through its tag factory, draws its groups by
// priority and then its free objects every frame, and is the first to be
// offered the view's mouse events.
//
// Ownership: made by the master (makeSharedUIObjectsLayer), always in a
// shared_ptr; it owns its groups, its free objects and the registered kinds,
// and sees the master weakly: once the master has gone every operation does
// nothing and answers empty.
//
// Threads: its view's UI thread's (LayerMaster.h), which draws it and
// delivers its input; other threads reach it through the master's hand-over.
// The two lists have a short lock of their own, never held while a group or
// an object is called.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "ui/layers/Layer.h"
#include "ui/layers/ViewPoint.h"

namespace orvane {

class qvlLayerMaster;
class qvlUIGroup;
class qvlUIObject;
struct contextMenuParams;

class qvlUIObjectsLayer : public qvlLayer {
public:
    using ObjectFactory = std::function<std::shared_ptr<qvlUIObject>(const std::shared_ptr<qvlLayerMaster>&)>;
    using GroupFactory = std::function<std::shared_ptr<qvlUIGroup>(const std::shared_ptr<qvlLayerMaster>&)>;
    using VisibilityCallback =
        std::function<void(const std::shared_ptr<void>& owner, const std::shared_ptr<qvlUIGroup>& group)>;

    explicit qvlUIObjectsLayer(const std::shared_ptr<qvlLayerMaster>& master);
    /// Drops the kinds, clears the groups, releases the free objects.
    ~qvlUIObjectsLayer() override;

    // -- markup -------------------------------------------------------------------
    /// Builds the group of a group document ("groupBox" and "object64"
    /// children, base64 contents), with the owner (held weakly) and callback
    /// for its visibility; empty when the document does not parse, the kind
    /// is unknown or the master has gone.
    std::shared_ptr<qvlUIGroup> CreateGroup(const std::string& markup, bool addToLayer,
                                            const std::shared_ptr<void>& owner, VisibilityCallback callback);
    /// The group with the id when the layer has one (reloaded with the
    /// markup), else a new one of the kind ("strip" or registered).
    std::shared_ptr<qvlUIGroup> createGroup(const std::string& type, const std::string& id, const std::string& markup,
                                            bool addToLayer);
    /// A new object of the kind with the id; a free object with that id
    /// goes first ("ALREADY: <id>" on standard error).
    std::shared_ptr<qvlUIObject> addObject(const std::string& type, const std::string& id, const std::string& markup,
                                           const std::shared_ptr<qvlUIObject>& parent, bool addToLayer);
    /// An object built in place from a "root" or "objectXml" element whose
    /// "type" is `type`; empty for any other element.
    std::shared_ptr<qvlUIObject> createObjectFromXml(xmlNodePtr element, const std::string& type,
                                                     const std::shared_ptr<qvlUIObject>& parent, bool addToLayer);
    /// The tag factory: the toolkit's classes by element name, then the
    /// registered kinds; empty for a name neither knows.
    std::shared_ptr<qvlUIObject> createObject(const std::string& name);
    /// A name registered again keeps its place with the new factory.
    void registerGroupType(const std::string& name, GroupFactory factory);
    void registerObjectType(const std::string& name, ObjectFactory factory);
    /// The registered kinds' names, in registration order.
    std::vector<std::string> groupTypeNames() const;
    std::vector<std::string> objectTypeNames() const;

    // -- lookup and removal ---------------------------------------------------------
    std::shared_ptr<qvlUIGroup> getGroup(const std::string& id) const;
    /// The first free object with the id.
    std::shared_ptr<qvlUIObject> findObject(const std::string& id) const;
    /// Clears the group and takes it out of the list.
    void removeGroup(const std::shared_ptr<qvlUIGroup>& group);
    /// Releases the free object and takes it out of the list.
    void removeObject(const std::shared_ptr<qvlUIObject>& object);
    /// Takes the object out of the free list without releasing it (it moves
    /// into a group).
    void detachObject(const std::shared_ptr<qvlUIObject>& object);
    void removeCurrentGroup();
    /// Writes the pop-up menu of the record and makes it the current group
    /// in place of any open one; true.
    bool createWidgetGroup(contextMenuParams params);
    /// Releases every free object and clears every group (the master calls
    /// it as the layer's release).
    void release() override;
    void releaseAll() { release(); }

    /// The navigation window "navigation", inactive; true when one exists afterwards.
    bool createNavigation(const std::string& title);
    void removeNavigation();
    /// Marks every free object dirty and asks every group for a new layout.
    void updateAll();

    // -- drawing and mouse ------------------------------------------------------------
    /// Groups by priority (stable), then the free objects.
    void draw() override;
    virtual bool mouseMoved(const qvlViewPoint& point);
    virtual bool mouseButton(bool pressed, const qvlViewPoint& point);
    /// A right press; the groups and objects are handed false as the flag.
    virtual bool rightMouseDown(bool pressed, const qvlViewPoint& point);

    /// Copies, taken under the lists' lock: what a group or an object does
    /// as the copy is walked (a click that closes its dialog) leaves the walk.
    std::vector<std::shared_ptr<qvlUIObject>> objects() const;
    std::vector<std::shared_ptr<qvlUIGroup>> groups() const;
    /// The open pop-up menu.
    std::shared_ptr<qvlUIGroup> mCurrentGroup;

private:
    template <class F>
    struct Kind {
        std::string name;
        F factory;
    };

    /// The layer's viewport record takes the layer's rectangle.
    void refreshViewport();
    std::shared_ptr<qvlUIObjectsLayer> self();

    /// Guards the two lists themselves, never held while a group or an
    /// object is called.
    mutable std::mutex mListsMutex;
    std::vector<std::shared_ptr<qvlUIObject>> mObjects;
    std::vector<std::shared_ptr<qvlUIGroup>> mGroups;
    /// Taken out on another thread while the drawing thread may draw them:
    /// handed to the UI thread to be cleared as the next draw starts.
    std::vector<std::shared_ptr<qvlUIGroup>> mRetiredGroups;
    std::thread::id mDrawingThread;
    std::vector<Kind<ObjectFactory>> mObjectKinds;
    std::vector<Kind<GroupFactory>> mGroupKinds;
};

/// Set by the images layout around its second drawing pass: only groups that
/// draw in that pass are drawn, and no free object. The drawing thread's.
void setSecondDrawingPass(bool on);
bool isSecondDrawingPass();

} // namespace orvane
