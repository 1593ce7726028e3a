#pragma once

// The two small text overlays an images layout draws over its images: the
// quick notification, a boxed message that removes itself once its time is
// up, and the progress object, a large busy icon with a number (and an
// optional download icon) centred in a rectangle. Both are text fields of
// the toolkit made on the layout's UI layer master.
//
// Ownership: the layout holds its notifications and its two progress
// objects; an image document and the tile pre-render pass hold one progress
// object each. A notification's timer record is its own and sees the
// notification weakly, so neither keeps the other alive.
//
// Threads: made, shown, drawn and expired on the thread that draws the
// layout (the timer fires on the thread that started it).

#include <memory>
#include <string>

#include "documents/LayoutOverlays.h"
#include "ui/text/TextField.h"

namespace orvane {

class TimerRecord;
class qvlImagesLayout;
class qvlUIImage;

/// Where drawPercent puts its parts in a rectangle (window pixels): the
/// unit d (W / 25 above 300 wide, else W / 8), the 4d progress icon
/// centred, the d download icon under its centre, and the number's text
/// d high and d a character wide.
struct ProgressPlacement {
    int unit = 0;
    std::string text;
    qvlRect progressIcon, downloadIcon, textRect;
};
ProgressPlacement placeProgress(const qvlRect& rect, int value, bool showPercentSign);

class progressObject : public qvlUITextField, public ImageProgressOverlay {
public:
    progressObject(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~progressObject() override;

    /// "/assets/toolbar/progress.png" on the rectangle and the 16 x 16
    /// "download.png" under its centre; false without a master.
    bool setIcon(double top, double left, double bottom, double right) override;
    void setShowDownloadIcon(bool show) override { showDownloadIcon = show; }
    void setShowPercentSign(bool show) override { showPercentSign = show; }
    void setValue(int newValue) override { value = newValue; }
    /// Only the object's own flag: the text field's stays, nothing is redrawn.
    void setEnabled(bool on) override { enabled = on; }
    /// The icons and the number, blended, centred in the rectangle.
    void drawPercent(const qvlRect& rect) override;
    /// The icons' and the text field's textures and links.
    void release() override;

    int value = 0;
    bool enabled = true;
    bool showPercentSign = true;
    bool showDownloadIcon = false;
    std::shared_ptr<qvlUIImage> progressIcon;
    std::shared_ptr<qvlUIImage> downloadIcon;
};

/// What an information box shows, over the layout that lists it, until its
/// time is up (never for 0 seconds).
class qvlQuickNotification : public qvlUITextField, public LayoutNotification {
public:
    qvlQuickNotification(const std::shared_ptr<qvlLayerMaster>& master,
                         std::weak_ptr<qvlImagesLayout> layout);
    /// Its timer goes with it.
    ~qvlQuickNotification() override;

    /// Only while the master lives. With seconds not 0 a timer of
    /// trunc(seconds x 1000) ms on the thread's timer service ends it.
    void show(const InfoBox& box) override;
    void draw() override { qvlUITextField::draw(); }
    /// The text field's release (a live editor, the texture).
    void close() override { releaseTexture(); }
    /// The timer's end: the layout redraws and drops the notification.
    static void expire(const std::shared_ptr<qvlQuickNotification>& notification);

    const TimerRecord* timerRecord() const { return timer.get(); }

private:
    std::unique_ptr<TimerRecord> timer;
    std::weak_ptr<qvlImagesLayout> myLayout;
};

} // namespace orvane
