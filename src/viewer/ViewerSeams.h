#pragma once

// What the desktop viewer asks of the images layout it extends, of the image
// views that layout shows, and of the panels, dialogs and calibration parts
// that are built apart from the viewer object. Each is an interface whose
// members answer "nothing there"; the viewer holds one of each and the owners
// (the images layout, the panels) install theirs. Tests install recording
// ones.
//
// Threads: as the viewer's own members, its view's UI thread's (LayerMaster.h).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/TimerService.h"
#include "session/ProofImage.h"
#include "shell/ViewportRect.h"

namespace orvane {

class qvlLayerMaster;

/// The GL view of one image of the layout.
class ViewerImageView {
public:
    virtual ~ViewerImageView() = default;
    virtual float scale() { return 1.0f; }
    /// Screen resolution over image resolution.
    virtual float lifeSizeScale() { return 1.0f; }
    /// A negative scale fits the image into the window, 0 is life size.
    virtual void setZoom(float /*scale*/) {}
    /// 1 is scale 1, 0 life size, negative fit, anything else multiplies.
    virtual void setRelativeScale(float /*factor*/) {}
    /// The image's rotation in degrees.
    virtual float rotation() { return 0.0f; }
    virtual void setRotation(float /*degrees*/) {}
    virtual void setGamutCheckEnabled(bool /*on*/) {}
    virtual void setTotalInkCoverageCheckEnabled(bool /*on*/, float /*limit*/) {}
    /// The 3D material view's uniform model scale.
    virtual void setObjectScale(float /*scale*/) {}
    /// The image point (image pixels, y down) moves to the view's centre.
    virtual void centerOn(double /*x*/, double /*y*/) {}
};

/// The annotations of one image: what the notes and the measure tool change.
class ViewerAnnotations : public AnnotationsLayer {
public:
    void dropCurrentNode() override {}
    void clearNodes() override {}
    void setCurrentIdText(const std::string& /*id*/) override {}
    void loadMarkup(const std::string& /*markup*/) override {}
    void deselectAll() override {}
    /// Removes the markup and reports the deletion to the page; false when
    /// no markup has the id.
    virtual bool deleteMarkup(const std::string& /*id*/) { return false; }
    virtual void setEditedMarkup(const std::string& /*id*/, bool /*flag*/) {}
    /// The node's markup element as text, none without such a node.
    virtual std::optional<std::string> nodeMarkup(const std::string& /*id*/) { return std::nullopt; }
};

/// The note's markup rebuilt from its annotation node (the note's number as
/// the id), dumped with formatting, its text put back; nothing without a node.
void rebuildNoteMarkup(qvlProofNoteBase& note, ViewerAnnotations& annotations);

/// The images layout as the viewer drives it.
class ViewerLayoutPort {
public:
    virtual ~ViewerLayoutPort() = default;

    /// The layout's layer master (toolbar, panels, dialogs), none without one; any thread.
    virtual std::shared_ptr<qvlLayerMaster> layerMaster() { return nullptr; }
    /// The layout's window, for the timers the viewer starts on it.
    virtual platform::TimerWindow window() { return nullptr; }

    // -- images
    virtual int imageCount() { return 0; }
    /// The proof image id of the image at a layout position, none when the
    /// position holds no image.
    virtual std::optional<int> proofImageIdAt(int /*position*/) { return std::nullopt; }
    virtual std::shared_ptr<ViewerImageView> viewAt(int /*position*/) { return nullptr; }
    /// The selected image's view, its layer master and its annotations.
    virtual std::shared_ptr<ViewerImageView> currentView() { return nullptr; }
    virtual bool hasCurrentImage() { return false; }
    virtual std::shared_ptr<qvlLayerMaster> currentImageLayerMaster() { return nullptr; }
    virtual std::shared_ptr<ViewerAnnotations> currentImageAnnotations() { return nullptr; }
    virtual void clearSelectedImage() {}
    virtual bool isViewReady() { return false; }
    virtual void updateImageLayoutRect() {}
    virtual void setSecondSource(int /*position*/, int /*secondPosition*/) {}
    virtual void setImageShowMode(int /*position*/, const std::string& /*mode*/) {}
    virtual void setImageEffectColor(int /*position*/, const std::string& /*effect*/, const std::string& /*colour*/) {}

    // -- window and teardown
    virtual void setClosing() {}
    virtual bool hasDesktopView() { return false; }
    /// The desktop view's window-state operation.
    virtual void setDesktopWindowState(bool /*flag*/) {}
    /// Detaches the layout from its desktop view.
    virtual void detachDesktopView() {}
    /// With the images layout's layoutLock held: the layers of the desktop
    /// window view's layer master are removed and the layout lets the
    /// desktop view go.
    virtual void dropDesktopView() {}
    /// After layoutLock is released: the dropped view goes.
    virtual void releaseDroppedView() {}
    virtual void clearWindowHandle() {}
    virtual void clearLayoutContainer() {}
    virtual void setNeedsDisplay() {}
    virtual void disableOverdraw() {}
    virtual void releaseOpenGL() {}
    /// The modal alert (its builder escapes every text it writes).
    virtual void showAlertDialog(const std::string& /*message*/, const std::string& /*title*/, int /*width*/,
                                 int /*height*/, int /*x*/, int /*y*/, const std::string& /*buttonLabel*/,
                                 const std::string& /*buttonAction*/)
    {
    }

    // -- the global download queue
    virtual void stopDownloads() {}
    virtual void clearPendingDownloads() {}

    // -- docking, stacking and the read-out
    /// The images keep inside the window minus these insets (screen pixels).
    virtual void setDockInsets(float /*top*/, float /*left*/, float /*bottom*/, float /*right*/) {}
    /// The desktop view's window to the top or the bottom of the stacking order.
    virtual void setDesktopZOrder(bool /*top*/) {}
    /// The selected image's rectangle in view pixels, none without one.
    virtual std::optional<qvlRect> selectedImageRect() { return std::nullopt; }
    /// The first line of the layout's first colour read-out.
    virtual std::string labLine() { return {}; }
    virtual void copyLabToClipboard() {}
    /// A left release ends the desktop view's move and resize; true when it
    /// was resizing.
    virtual bool finishDesktopDrag() { return false; }
    /// The desktop view's window changed: thumbnails and panels rebuilt.
    virtual void desktopWindowChanged() {}
};

/// The panels, dialogs and calibration parts the viewer calls: each feature
/// area registers its part in the viewer's feature registry
/// (ViewerFeatureRegistry.h, where a new member gets its forwarding).
class ViewerPanelsPort {
public:
    virtual ~ViewerPanelsPort() = default;
    virtual void updateCalibrateButtonLight() {}
    virtual void enterCompareMode() {}
    virtual void leaveCompareMode() {}
    /// Moves the thumbnail bar and the view to that page of the folder.
    virtual void updateThumbs(int /*folderIndex*/, int /*page*/) {}
    virtual void removeFloatingBar() {}
    virtual void releaseInfoHelper() {}
    /// The viewer lets its UI go: a panel kept beyond its group goes too.
    virtual void releasePanels() {}
    virtual void resetCalibrationConnections() {}

    // -- the panels' own builders and the dialogs
    /// Builds the side panel of that name (its group has the name as id).
    virtual void buildPanel(const std::string& /*name*/) {}
    /// This part builds the side panel of that name, and the viewer opens it
    /// at start when the settings name it.
    virtual bool buildsPanel(const std::string& /*name*/) { return false; }
    /// This part builds the side panel of that name when it is asked for (a
    /// tab, a rebuild), whether or not it opens at start.
    virtual bool hasPanel(const std::string& name) { return buildsPanel(name); }
    virtual void refreshChannelsPanel() {}
    virtual void updateSimulatedChannelsWarning() {}
    /// The current image's measurement display: caches flushed, index -1.
    virtual void resetMeasurementDisplay() {}
    /// The current image's material view, when it has one.
    virtual void resetMaterial() {}
    /// The curve editor is docked above the toolbar.
    virtual bool splineEditorDocked() { return false; }
    /// The thumbnails bar rebuilt with the search text and sign-off filter.
    virtual void updateThumbnails() {}
    virtual void updateThumbnailStatusBadges() {}
    /// The bar shows the folder (it switches when it shows another).
    virtual void showFolderInfo(int /*folderId*/) {}
    virtual void updateNavigationButtons(int /*first*/, int /*second*/) {}
    virtual void buildThumbnailList() {}
    virtual void updateFloatingBar() {}
    /// A dialog or panel operation of the viewer's commands
    /// ("openMonitorStatusDialog", "createPrintDialog", ...).
    virtual void perform(const std::string& /*operation*/, const std::vector<std::string>& /*args*/) {}
    /// Starts the viewer's calibration (or validation) run.
    virtual void startCalibrationThread(bool /*validation*/) {}
    /// Notes commit their edits, the sign-off form stops editing its fields.
    virtual void finishPanelTextEditing() {}
};

} // namespace orvane
