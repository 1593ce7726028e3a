#pragma once

// What the images layout and its images show over the images: information
// boxes (notifications), progress objects and the "Initializing..." overlay
// of an image, as the layout and its images see them. The toolkit classes
// behind them are in ProgressObjects.h and InitializingOverlay.h; tests put
// recording ones in their place.
//
// Threads: made, drawn and closed on the viewer thread, which draws the
// layout; the factory may be installed on any thread.

#include <functional>
#include <memory>
#include <string>

#include "markup/AttributeValues.h"
#include "shell/ViewportRect.h"

namespace orvane {

class qvlLayerMaster;

/// The "Initializing..." overlay over an image's cell while it sets up.
class ImageStatusOverlay {
public:
    virtual ~ImageStatusOverlay() = default;
    /// The status text, its text field's too, and the overlay laid out again.
    virtual void setStatusText(const std::string& text) = 0;
    /// Takes the overlay out of its layer.
    virtual void release() = 0;
    virtual std::string getStatusText() { return {}; }
    /// Lays the overlay out over the cell (under its own lock) and draws it.
    virtual void drawInCell(const qvlRect& /*cell*/) {}
};

/// A progress object: an image's tiles-caching progress, or one of the
/// layout's two, which draw their percentage and animate every frame.
class ImageProgressOverlay {
public:
    virtual ~ImageProgressOverlay() = default;
    /// The icons for the rectangle; false when the object's master has gone.
    virtual bool setIcon(double top, double left, double bottom, double right) = 0;
    virtual void setShowDownloadIcon(bool show) = 0;
    virtual void setShowPercentSign(bool show) = 0;
    /// The UI object's own release from its parent.
    virtual void release() = 0;
    /// The number shown and whether it shows.
    virtual void setValue(int /*value*/) {}
    virtual void setEnabled(bool /*enabled*/) {}
    /// Draws the percentage into the rectangle (window pixels).
    virtual void drawPercent(const qvlRect& /*rect*/) {}
};

/// What an information box shows, where and for how long.
struct InfoBox {
    qvlRect rect;
    std::string text;
    int fontSize = 0;
    uiColor textColour, background, border;
    int opacity = 255;
    /// 0 keeps the box until it is dismissed.
    float seconds = 0;
    int cornerSize = 0;
    std::string fontStyle = "normal";
    std::string alignment = "center";
};

/// A short information box over the layout (a quick notification): it
/// removes itself from its master once its time has passed.
class LayoutNotification {
public:
    virtual ~LayoutNotification() = default;
    virtual void show(const InfoBox& box) = 0;
    /// Draws over the UI layers.
    virtual void draw() = 0;
    virtual void close() = 0;
};

using NotificationFactory = std::function<std::shared_ptr<LayoutNotification>(const std::shared_ptr<qvlLayerMaster>&)>;
/// An empty factory puts the quick notification (qvlQuickNotification) back.
void setNotificationFactory(NotificationFactory factory);
NotificationFactory notificationFactory();

} // namespace orvane
