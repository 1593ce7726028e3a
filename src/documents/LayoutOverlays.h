#pragma once

// What the images layout and its images show over the images: information
// boxes (notifications), progress objects, colour read-outs and the
// "Initializing..." overlay of an image. Their classes belong to the later
// documents work, which installs the notification factory; until it does,
// the layout shows no information box and holds no progress object.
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
    virtual void setIcon(int top, int left, int bottom, int right) = 0;
    virtual void setShowDownloadIcon(bool show) = 0;
    virtual void setShowPercentSign(bool show) = 0;
    /// The UI object's own release from its parent.
    virtual void release() = 0;
    /// The number shown and whether it shows.
    virtual void setValue(int /*value*/) {}
    virtual void setEnabled(bool /*enabled*/) {}
    /// Draws the percentage into the rectangle (window pixels).
    virtual void drawPercent(const qvlRect& /*rect*/) {}
    /// One frame's animation: clears the object's update flag, takes the
    /// step and updates itself.
    virtual void animate(int /*step*/) {}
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

/// A colour read-out of the layout: takes its measurement from the frame
/// just drawn.
class LayoutColorReadout {
public:
    virtual ~LayoutColorReadout() = default;
    virtual void measure(int mode) = 0;
};

using NotificationFactory = std::function<std::shared_ptr<LayoutNotification>(const std::shared_ptr<qvlLayerMaster>&)>;
void setNotificationFactory(NotificationFactory factory);
NotificationFactory notificationFactory();

} // namespace orvane
