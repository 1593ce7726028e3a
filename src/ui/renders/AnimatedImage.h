#pragma once

// A sequence of pictures shown as a looping or one-shot animation inside a
// UI object (busy indicators): its "source" names one picture of a folder
// that holds the frames and an optional "properties.xml" with the timing.
// Each frame is an image render laid out in the animated image's place.
// Nothing shows before start; a 20 ms timer on the view's window (or the
// caller, without useTimer) advances it, and it can fade out.
//
// Ownership: like every image (makeUIImage's kind, held by its box); the
// frames and the timer are its own, and the timer sees it only weakly.
// Threads: the thread that owns the view's window, whose message pump runs
// the timer.

#include <memory>
#include <string>
#include <vector>

#include "ui/renders/UIImage.h"

namespace orvane {

class TimerRecord;

class qvlUIAnimatedImage : public qvlUIImage {
public:
    static constexpr int kTickMs = 20;

    qvlUIAnimatedImage(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIAnimatedImage() override;

    /// Releases the frames and stops the timer, then the render's release.
    void releaseTexture() override;
    /// Loads the frames of the folder that holds the picture `path` (a file,
    /// or one under the assets folder) and its timing; false when the picture
    /// is found nowhere or a frame does not load.
    bool createWidget(const std::string& path, const qvlRect& rect, int rotation) override;
    /// Loads the frames on first use; draws the current frame once started.
    void drawImage() override;
    bool hasImage() override { return !mFrames.empty(); }

    /// Starts a pass now (and the timer with useTimer).
    virtual void start();
    /// Fades from now to 0 over `seconds`; 0 ends it at once.
    virtual void fadeOut(double seconds);
    /// One tick: the frame for the time since the pass started, and the fade;
    /// true when what is shown changed.
    virtual bool advance();
    /// The toolkit's clock in seconds (double: the 20 ms tick stays exact).
    virtual double now() const;

    bool hasTimer() const { return bool(mTimer); }
    int frameIndex() const { return mFrameIndex; }
    const std::vector<std::shared_ptr<qvlUIImage>>& frames() const { return mFrames; }

    double mTimeLength = 0.5;
    double mStartTime = 0;
    double mCurrentTime = 0;
    bool mLoop = true;
    bool mUseTimer = true;
    bool mRunning = false;
    bool mFading = false;
    double mFadeEnd = 0;
    double mFadeStart = 0;

private:
    void stopTimer();

    std::unique_ptr<TimerRecord> mTimer;
    int mFrameIndex = 0;
    std::vector<std::shared_ptr<qvlUIImage>> mFrames;
};

std::shared_ptr<qvlUIAnimatedImage> makeUIAnimatedImage(const std::shared_ptr<qvlLayerMaster>& master,
                                                        const std::shared_ptr<qvlUIObject>& owner);

} // namespace orvane
