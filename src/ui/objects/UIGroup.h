#pragma once

#include <memory>
#include <string>

#include "shell/ViewportRect.h"

namespace orvane {

class qvlLayerMaster;
class qvlUIObject;

/// The markup-built group that holds UI objects. The markup reader builds
/// its arrangement, its objects and their layout; what the objects rely on is
/// this: its name, its rectangle, the drag of a draggable group, the
/// needs-update mark, the focused and open objects, and its master (held
/// weakly). The drawing thread's.
class qvlUIGroup : public std::enable_shared_from_this<qvlUIGroup> {
public:
    virtual ~qvlUIGroup() = default;

    virtual void beginDrag(int /*x*/, int /*y*/) { mDragging = true; }
    virtual void dragTo(int /*x*/, int /*y*/) {}
    virtual void endDrag() { mDragging = false; }
    virtual bool isDragging() const { return mDragging; }
    /// Asks the group's master to redraw; nothing when the master has gone.
    virtual void setNeedsDisplay();
    virtual void setFocusedObject(const std::string& id) { mFocusedObject = id; }
    /// Closes the remembered open object first when the id differs and
    /// `closePrevious` is set; an empty id forgets it.
    virtual void setOpenObject(const std::string& id, bool closePrevious);
    virtual void closeOpenObject() { mOpenObject.clear(); }
    /// The group's object with that id; empty when it holds none.
    virtual std::shared_ptr<qvlUIObject> findObject(const std::string&) { return nullptr; }
    std::shared_ptr<qvlLayerMaster> getLayerMaster() const { return mMaster.lock(); }

    std::string mName;
    bool mDraggable = false;
    bool mDragging = false;
    bool mNeedsUpdate = false; ///< set when an object shows or hides
    qvlRect mRect;
    std::string mFocusedObject;
    std::string mOpenObject;
    std::weak_ptr<qvlLayerMaster> mMaster;
};

} // namespace orvane
