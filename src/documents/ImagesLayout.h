#pragma once

// The images layout as the image documents it holds see it: the owner an
// image redraws through, posts actions to, asks for the session and the
// viewer's settings, and whose hooks the viewer fills in (panels, controls,
// the page's spot recalculation). Operations the layout itself does nothing
// for are empty here, as the layout's hook slots are; the layout and the
// viewer override them. The download route (positionsLock, holdsImage, the
// viewer instance) is the LayoutDownloads base.
//
// Threads: the images call these from the viewer thread (set-up, drawing)
// and from the main thread (deliveries, panel actions), never while they
// hold their own document lock, except the queries marked "any lock", which
// must not take positionsLock.

#include <memory>
#include <string>

#include "documents/LayoutDownloads.h"
#include "spectral/ColorValue.h"

namespace orvane {

class qvlImg;
class ViewerParameters;

/// The "Initializing..." overlay over an image's cell while it sets up.
class ImageStatusOverlay {
public:
    virtual ~ImageStatusOverlay() = default;
    /// The status text, its text field's too, and the overlay laid out again.
    virtual void setStatusText(const std::string& text) = 0;
    /// Takes the overlay out of its layer.
    virtual void release() = 0;
};

/// The tiles-caching progress overlay of an image.
class ImageProgressOverlay {
public:
    virtual ~ImageProgressOverlay() = default;
    virtual void setIcon(int top, int left, int bottom, int right) = 0;
    virtual void setShowDownloadIcon(bool show) = 0;
    virtual void setShowPercentSign(bool show) = 0;
    /// The UI object's own release from its parent.
    virtual void release() = 0;
};

class qvlImagesLayout : public LayoutDownloads {
public:
    ~qvlImagesLayout() override;

    // ---- the layout's own operations ----
    /// A redraw on the next idle pass (the layer master's).
    virtual void setNeedsDisplay() {}
    /// Queues an action on the layer master; dropped without one.
    virtual void addDelayedAction(const std::string& /*action*/) {}
    virtual bool hasLayerMaster() { return false; }
    /// The cells again, for the paper colour of an image.
    virtual void computeCellRects(const ColorValue& /*paper*/) {}
    /// The alert dialog; answers 0.
    virtual int showAlertDialog(const std::string& /*message*/, const std::string& /*title*/, int /*width*/,
                                int /*height*/, int /*x*/, int /*y*/, const std::string& /*okLabel*/,
                                const std::string& /*okAction*/)
    {
        return 0;
    }
    /// A progress overlay on the layout's UI layer master; none without one.
    virtual std::shared_ptr<ImageProgressOverlay> createProgressObject() { return nullptr; }

    // ---- state the images read (any lock) ----
    /// The open session; null without one.
    virtual ViewerParameters* getViewerParameters() { return nullptr; }
    /// The display id the layout's window records.
    virtual int getDisplayId() { return 0; }
    /// The page has answered a spot recalculation; taking the flag clears it.
    virtual bool takeSpotsUpdated() { return false; }
    /// Menu settings: the navigation thumbnail, the paper-white background
    /// of new views, the tiles-caching progress.
    virtual bool navigationMenuSetting() { return false; }
    virtual bool paperWhiteBackgroundSetting() { return false; }
    virtual bool tilesProgressSetting() { return false; }
    /// The viewer's current side panel ("" for none).
    virtual std::string currentPanelName() { return {}; }

    // ---- hooks the viewer fills in ----
    virtual void updateImageControls() {}
    virtual void updateZoomMode(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void setCPUIndicatorVisible(bool /*visible*/) {}
    virtual void togglePanel(const std::string& /*name*/, bool /*open*/) {}
    virtual void updateFileStatus(bool /*first*/, bool /*second*/) {}
    /// The current proof image's channel lists, on the selected image.
    virtual void applyHiddenChannels() {}
    virtual void applyOpaqueChannels() {}
    virtual void applyFxChannels() {}
    virtual void applyPrintProcessToImage(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void refreshChannelsPanel() {}
    /// Asks the page to recalculate (or revert) the image's spot colours
    /// ("updateSpots4Image(" / "revertSpots4Image("); the page answers
    /// through spotsUpdatedCallback, which sets the spots-updated flag.
    virtual void updateSpotsOnPage(const std::shared_ptr<qvlImg>& /*image*/) {}
    virtual void revertSpotsOnPage(const std::shared_ptr<qvlImg>& /*image*/) {}
};

} // namespace orvane
