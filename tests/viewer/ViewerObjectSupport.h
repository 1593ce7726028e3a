/*
 * Wires one viewer to recorders, so that a test drives the viewer and then reads back what it
 * asked of its surroundings. ViewerFixture owns a single Log and lends it by reference to the
 * layout and the panels; the layout lends it on to its annotations and to the views made by
 * setImages. Calls from all of them therefore land in one list in the order they happened, and a
 * test can compare sequences as well as single lines. Master actions, page scripts and calibrator
 * commands are kept apart in posted, scripts and commands. State that a test needs to steer, such
 * as desktopView or the annotation nodes, is in public fields set directly.
 */
#pragma once

// What the viewer object's tests share: a viewer made the way the shell makes
// it, over a real layer master with its UI-objects layer (so the toolbar is
// the markup writer's and the toolkit's own), a recording images layout with
// image views, a recording panels side, and the page and calibrator slots
// recorded.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListView.h"
#include "ui/objects/UIObject.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerStartup.h"

namespace orvane::test {

using Log = std::vector<std::string>;

/// An image view: scale, life-size scale and rotation as set.
class RecordingView : public ViewerImageView {
public:
    RecordingView(Log& log, int position) : myLog(log), myPosition(position) {}
    float scale() override { return zoom; }
    float lifeSizeScale() override { return lifeSize; }
    // A negative value selects fitScale and zero selects lifeSize; other values are taken as they
    // are. The log keeps the argument, not the outcome: after setZoom(-1) the zoom is 0.25 while
    // the line shows the -1 that was asked for.
    void setZoom(float z) override
    {
        zoom = z < 0 ? fitScale : (z == 0 ? lifeSize : z);
        note("setZoom " + floatToString(z, -1));
    }
    // Multiplies the current zoom, except for three special arguments: negative gives fitScale, 0
    // gives lifeSize and exactly 1 resets the zoom to 1. From a zoom of 2, an argument of 1.5
    // gives 3, but an argument of 1 gives 1 and not 2.
    void setRelativeScale(float s) override
    {
        zoom = s < 0 ? fitScale : s == 0 ? lifeSize : s == 1 ? 1.0f : zoom * s;
        note("setRelativeScale " + floatToString(s, -1));
    }
    float rotation() override { return degrees; }
    // Leaves no line in the log; a test reads the result from degrees or rotation().
    void setRotation(float d) override { degrees = d; }
    void setGamutCheckEnabled(bool on) override { note(std::string("gamut ") + (on ? "on" : "off")); }
    void setTotalInkCoverageCheckEnabled(bool on, float limit) override
    {
        note(std::string("tic ") + (on ? "on " : "off ") + floatToString(limit, -1));
    }
    void setObjectScale(float s) override { note("objectScale " + floatToString(s, -1)); }

    // The starting, life-size and fit scales all differ, so the zoom alone tells which branch a
    // call took.
    float zoom = 1, lifeSize = 2, fitScale = 0.25f, degrees = 0;

private:
    // The position is part of each line, as in "view0 gamut on", because all views of a layout
    // write to the same log.
    void note(const std::string& what) { myLog.push_back("view" + std::to_string(myPosition) + " " + what); }
    // A reference, so the log has to outlive the view.
    Log& myLog;
    int myPosition;
};

class RecordingAnnotations : public ViewerAnnotations {
public:
    explicit RecordingAnnotations(Log& log) : myLog(log) {}
    // Reports success for any id, whether or not nodes holds it.
    bool deleteMarkup(const std::string& id) override
    {
        myLog.push_back("deleteMarkup " + id);
        return true;
    }
    void setEditedMarkup(const std::string& id, bool flag) override
    {
        myLog.push_back("setEditedMarkup " + id + (flag ? " 1" : " 0"));
    }
    // Answers from nodes, which the test fills; an id without an entry gives nullopt, which
    // differs from a node with empty markup. The look-up is not logged.
    std::optional<std::string> nodeMarkup(const std::string& id) override
    {
        const auto at = nodes.find(id);
        if (at == nodes.end()) return std::nullopt;
        return at->second;
    }
    std::map<std::string, std::string> nodes;

private:
    Log& myLog;
};

/// The images layout: the layer master is real, the rest recorded.
class RecordingLayout : public ViewerLayoutPort {
public:
    // The master may be null: that is how a test gives the viewer a layout without one.
    RecordingLayout(Log& log, std::shared_ptr<qvlLayerMaster> master)
        : annotations(std::make_shared<RecordingAnnotations>(log)), myLog(log), myMaster(std::move(master))
    {
    }
    std::shared_ptr<qvlLayerMaster> layerMaster() override { return myMaster; }
    int imageCount() override { return int(views.size()); }
    // No id is given for a position out of range, nor for a stored negative id. After
    // setImages({5, -1}) position 1 has a view and counts as an image, yet has no proof image id.
    std::optional<int> proofImageIdAt(int position) override
    {
        if (position < 0 || position >= int(proofIds.size()) || proofIds[position] < 0) return std::nullopt;
        return proofIds[position];
    }
    std::shared_ptr<ViewerImageView> viewAt(int position) override
    {
        return position >= 0 && position < int(views.size()) ? views[position] : nullptr;
    }
    // The current image is the one at position 0, and hasImage decides whether there is one. The
    // current master and annotations depend on the same flag, so the three appear and vanish
    // together.
    std::shared_ptr<ViewerImageView> currentView() override { return hasImage ? viewAt(0) : nullptr; }
    bool hasCurrentImage() override { return hasImage; }
    std::shared_ptr<qvlLayerMaster> currentImageLayerMaster() override { return hasImage ? myMaster : nullptr; }
    std::shared_ptr<ViewerAnnotations> currentImageAnnotations() override
    {
        return hasImage ? annotations : nullptr;
    }
    void clearSelectedImage() override { note("clearSelectedImage"); }
    bool isViewReady() override { return ready; }
    void updateImageLayoutRect() override { note("updateImageLayoutRect"); }
    void setSecondSource(int position, int second) override
    {
        note("setSecondSource " + std::to_string(position) + " " + std::to_string(second));
    }
    void setImageShowMode(int position, const std::string& mode) override
    {
        note("setImageShowMode " + std::to_string(position) + " " + mode);
    }
    void setImageEffectColor(int position, const std::string& effect, const std::string& colour) override
    {
        note("setImageEffectColor " + std::to_string(position) + " " + effect + " " + colour);
    }
    void setClosing() override { note("setClosing"); }
    bool hasDesktopView() override { return desktopView; }
    void setDesktopWindowState(bool flag) override { note(std::string("setDesktopWindowState ") + (flag ? "1" : "0")); }
    void detachDesktopView() override { note("detachDesktopView"); }
    void dropDesktopView() override
    {
        // Taken before anything is dropped, so it shows whether the caller already held the lock
        // on entry. Each call overwrites it, and without a viewLock it is false.
        lockHeldWhileDropping = viewLock && viewLock->isHeld();
        // Layers go only while a desktop view is still there. A second call finds desktopView
        // false, leaves the master alone and just adds its line to the log.
        if (desktopView && myMaster) myMaster->removeAllLayers();
        desktopView = false;
        note("dropDesktopView");
    }
    void clearWindowHandle() override { note("clearWindowHandle"); }
    void disableOverdraw() override { note("disableOverdraw"); }
    void releaseOpenGL() override { note("releaseOpenGL"); }
    void showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x, int y,
                         const std::string& label, const std::string& action) override
    {
        note("alert " + title + "|" + message + "|" + std::to_string(width) + "x" + std::to_string(height) + "|" +
             std::to_string(x) + "," + std::to_string(y) + "|" + label + "|" + action);
    }
    void stopDownloads() override { note("stopDownloads"); }
    void clearPendingDownloads() override { note("clearPendingDownloads"); }

    /// Makes `count` images with views and these proof image ids.
    void setImages(std::vector<int> ids)
    {
        // Indexed by position, in step with views; a negative entry makes an image without a proof
        // image id.
        proofIds = ids;
        // Earlier views are replaced, not reused, so a zoom or rotation set on them is gone after
        // a second call.
        views.clear();
        for (std::size_t i = 0; i < ids.size(); ++i) views.push_back(std::make_shared<RecordingView>(myLog, int(i)));
        // An empty list leaves the layout with no current image and not ready. Both flags are
        // public, so a test can still set them apart afterwards.
        hasImage = !ids.empty();
        ready = hasImage;
    }
    // Throws std::out_of_range for a bad position, where viewAt returns null; a negative one
    // becomes a huge index and throws too.
    RecordingView& view(int position) { return *views.at(std::size_t(position)); }

    std::vector<int> proofIds;
    std::vector<std::shared_ptr<RecordingView>> views;
    bool hasImage = false;
    bool ready = false;
    bool desktopView = false;
    /// The lock dropDesktopView notes as held: the viewer's layoutLock.
    const myMutex* viewLock = nullptr;
    bool lockHeldWhileDropping = false;
    std::shared_ptr<RecordingAnnotations> annotations;

private:
    void note(const std::string& what) { myLog.push_back(what); }
    Log& myLog;
    std::shared_ptr<qvlLayerMaster> myMaster;
};

class RecordingPanels : public ViewerPanelsPort {
public:
    explicit RecordingPanels(Log& log) : myLog(log) {}
    void enterCompareMode() override { myLog.push_back("enterCompareMode"); }
    void leaveCompareMode() override { myLog.push_back("leaveCompareMode"); }
    void updateThumbs(int folder, int page) override
    {
        myLog.push_back("updateThumbs " + std::to_string(folder) + " " + std::to_string(page));
    }

private:
    Log& myLog;
};

/// The list of a panel header's filter drop-down (its object64 wraps it in a
/// box of its own); none without one.
inline std::shared_ptr<qvlUIObjectListView> filterDropdownOf(const std::shared_ptr<qvlUIGroup>& header)
{
    // A null header, or one without the object, leaves this null; both casts below then fail and
    // the result is null.
    const auto object = header ? header->getObject("filterDropdown") : nullptr;
    if (const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(object)) return list;
    // Looks one level into the box and takes the first list among its direct children.
    if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(object))
        for (const auto& child : box->mChildObjects)
            if (const auto list = std::dynamic_pointer_cast<qvlUIObjectListView>(child)) return list;
    return nullptr;
}

/// Every right the toolbar and the controls read, granted or refused.
inline void grantAll(RolePermissions& role, bool granted = true)
{
    role.CanCalibrateMonitor = role.CanConnectViewbooth = role.CanViewGamutWarning = role.CanViewTICWarning =
        role.CanCompareFile = role.CanPrintReports = role.CanDownloadFiles = role.CanSendEmail = granted;
}

/// A viewer as the shell's factory makes it, over a real 800 x 600 master.
struct ViewerFixture : MasterFixture {
    // The steps build on each other: the area is installed before the viewer is made, the viewer
    // exists before the layout borrows its lock, and the parameters are set before their proof id
    // and rights are filled in.
    ViewerFixture() : MasterFixture(800, 600)
    {
        installViewerArea();
        master->setActionCallback(receiver, [this](const std::shared_ptr<void>&, const char* action, int, int) {
            posted.push_back(action);
        });
        master->createUIObjectsLayer(0);
        // Returning true tells the caller that the script was run, though it is only recorded.
        hostCallbacks().javaScript = [this](const std::string& script) {
            scripts.push_back(script);
            return true;
        };
        hostCallbacks().calibratorCommand = [this](const std::string& command) { commands.push_back(command); };
        viewer = std::dynamic_pointer_cast<qvlViewer>(viewerServices().makeSharedViewer(instance));
        // The instance's viewer, as a start makes it: a thread that takes the
        // layout's master, as the viewer thread does, takes the viewer's
        // record with it.
        const ViewerServices installed = viewerServices();
        ViewerServices made = installed;
        // The instance asks the installed services for its viewer, so a factory that hands back
        // the viewer made above makes the instance and the fixture share one object.
        made.makeSharedViewer = [this](const ViewerInstancePtr&) { return viewer; };
        setViewerServices(made);
        instance->createViewer();
        // Put back at once: the temporary factory captures this fixture, and a later createViewer
        // has to make a fresh viewer rather than get this one again.
        setViewerServices(installed);
        layout = std::make_shared<RecordingLayout>(log, master);
        // A raw pointer into the viewer, good only while the viewer lives.
        layout->viewLock = &viewer->layoutLock;
        panels = std::make_shared<RecordingPanels>(log);
        viewer->setLayoutPort(layout);
        viewer->addFeaturePart({nullptr, panels});
        viewer->setParameters(std::make_shared<ViewerParameters>());
        viewer->proofParameters()->proofID = 1234;
        grantAll(viewer->proofParameters()->permissions);
    }
    ~ViewerFixture()
    {
        // The callbacks are shared by the whole process and capture this fixture, so they must not
        // stay behind when it is destroyed.
        hostCallbacks().javaScript = nullptr;
        hostCallbacks().calibratorCommand = nullptr;
        // The instance and its viewer hold each other.
        instance->releaseViewer();
    }
    std::shared_ptr<qvlUIObjectsLayer> uiLayer() const { return master->getUIObjectsLayer(); }
    std::shared_ptr<qvlUIGroup> toolbar() const { return uiLayer()->getGroup("toolbar"); }
    /// The ids of the toolbar's children in order (spacers as "-").
    std::vector<std::string> toolbarIds() const
    {
        // Stays empty when there is no toolbar. Children with the ids "strip1" and "fit" followed
        // by a spacer give "fit", "-".
        std::vector<std::string> ids;
        if (const auto bar = toolbar())
            for (const auto& child : bar->children()) {
                if (child->mId.starts_with("strip")) continue; // the bar's background
                ids.push_back(child->mKind == "spacer" ? "-" : child->mId);
            }
        return ids;
    }
    std::string attribute(const std::string& id, const std::string& name)
    {
        return viewer->getObjectAttribute(id, name);
    }
    /// Adds a proof image record of that id and size.
    ProofImage& addProofImage(int id, int width, int height, int pages = 1)
    {
        // Needs the viewer to have parameters. The record is allocated on its own, so the returned
        // reference stays good when more images are added and ends when the record itself is
        // removed.
        auto image = std::make_unique<ProofImage>();
        image->proofImageID = id;
        image->width = width;
        image->height = height;
        image->totalPages = pages;
        image->pageNumber = 1;
        viewer->proofParameters()->images.push_back(std::move(image));
        return *viewer->proofParameters()->images.back();
    }
    // The mark is a log.size() taken earlier and must not exceed the present size. With three
    // lines and a mark of 2, the result is the third line alone.
    Log since(std::size_t mark) const { return Log(log.begin() + std::ptrdiff_t(mark), log.end()); }

    std::shared_ptr<int> receiver = std::make_shared<int>(0);
    // Declared before the layout and the panels, and so destroyed after them, since they hold
    // references to it.
    Log log;
    std::vector<std::string> posted, scripts, commands;
    std::shared_ptr<qvlViewer> viewer;
    std::shared_ptr<RecordingLayout> layout;
    std::shared_ptr<RecordingPanels> panels;
};

} // namespace orvane::test
