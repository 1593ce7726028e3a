/*
 * Plays a folder of image files as an animation inside an ordinary image render. The first draw
 * loads the frames and the timing from the folder that holds the source file. start() sets the
 * clock and, if wanted, a timer whose ticks call advance(); that picks the frame index from the
 * elapsed time and requests a redraw, and drawImage() then shows the frame at that index.
 * releaseTexture() drops frames and timer, and the next draw loads the frames again.
 */
#include "ui/renders/AnimatedImage.h"

#include <algorithm>
#include <cmath>

#include "foundation/ApplicationServices.h"
#include "foundation/FolderListing.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/Timers.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

namespace {

// What the timer holds: the image, weakly. The image owns its timer, and a
// strong reference back would keep an image nobody released alive.
struct AnimationTarget {
    std::weak_ptr<qvlUIAnimatedImage> image;
};

void tick(const std::shared_ptr<AnimationTarget>& target)
{
    // The locked pointer keeps the image alive for the whole of advance().
    if (const std::shared_ptr<qvlUIAnimatedImage> image = target->image.lock()) image->advance();
}

bool isFrameFile(const std::string& name)
{
    // Only the part from the last dot counts, and case matters: "a.b.png" is a frame, "a.PNG" is
    // not.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot);
    return extension == ".tif" || extension == ".jpg" || extension == ".png";
}

} // namespace

std::shared_ptr<qvlUIAnimatedImage> makeUIAnimatedImage(const std::shared_ptr<qvlLayerMaster>& master,
                                                        const std::shared_ptr<qvlUIObject>& owner)
{
    return std::make_shared<qvlUIAnimatedImage>(master, owner);
}

qvlUIAnimatedImage::qvlUIAnimatedImage(const std::shared_ptr<qvlLayerMaster>& master,
                                       const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIImage(master, owner)
{
    mStartTime = mCurrentTime = now();
}

qvlUIAnimatedImage::~qvlUIAnimatedImage() { qvlUIAnimatedImage::releaseTexture(); }

double qvlUIAnimatedImage::now() const { return toolkitSeconds(); }

// May be called without a timer, so release, restart and the end of a fade need not check first.
void qvlUIAnimatedImage::stopTimer()
{
    checkUIThread();
    if (!mTimer) return;
    mTimer->stop();
    mTimer.reset();
}

void qvlUIAnimatedImage::releaseTexture()
{
    std::vector<std::shared_ptr<qvlUIImage>> frames;
    // The list is emptied before any frame is released, so mFrames never shows frames whose
    // textures are already gone.
    frames.swap(mFrames);
    for (const std::shared_ptr<qvlUIImage>& frame : frames) frame->releaseTexture();
    stopTimer();
    qvlUIImage::releaseTexture();
}

bool qvlUIAnimatedImage::createWidget(const std::string& path, const qvlRect& rect, int rotation)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    std::string file;
    if (!resolveAssetPath(path, file)) return false;
    const std::string folder = myPath(file).folder;

    // These values hold when properties.xml is absent or cannot be parsed: loop, use the timer,
    // half a second for a full pass. The fallback for "loop" is different once the file is there:
    // it is then false.
    mLoop = true;
    mUseTimer = true;
    mTimeLength = 0.5;
    std::string text;
    if (readTextFile(joinPath(folder, "properties.xml"), text)) {
        myXmlDoc properties;
        const xmlNodePtr root =
            properties.parse(text, false) ? xmlDocGetRootElement(properties.document) : nullptr;
        if (root) {
            (void)readTextAttribute(root, "version", "0");
            mLoop = readBoolAttribute(root, "loop", false);
            mUseTimer = readBoolAttribute(root, "useTimer", true);
            mTimeLength = readFloatAttribute(root, "timeLength", 0.5f, 1.0f);
        }
    }

    // Frames go in byte order of their names: the listing comes in whatever
    // order the file system keeps.
    std::vector<std::string> names;
    for (const FolderEntry& entry : listFolder(folder, nullptr, false)) {
        const auto name = entry.find("filename");
        if (name != entry.end() && isFrameFile(name->second)) names.push_back(name->second);
    }
    // Byte order puts "frame10.png" before "frame2.png", so numbered frames need leading zeros to
    // play in sequence.
    std::sort(names.begin(), names.end());

    const std::shared_ptr<qvlUIObject> owner = getOwner();
    bool result = true;
    for (const std::string& name : names) {
        const std::string framePath = joinPath(folder, name);
        std::shared_ptr<qvlUIImage> frame = makeUIImage(master, owner);
        // A frame that fails still takes its place in the list. The false result makes drawImage
        // skip this draw, but the list is no longer empty, so the next draw goes ahead without
        // loading again.
        if (!frame->createWidget(framePath, rect, rotation)) result = false;
        frame->mGeometry = mGeometry;
        frame->mAlign = mAlign;
        frame->mMargin = mMargin;
        frame->mPreserveRatio = mPreserveRatio;
        frame->mOriginalSize = mOriginalSize;
        frame->setSource(framePath);
        mFrames.push_back(std::move(frame));
    }
    // A folder without frames is looked at again on the next frame that is
    // drawn anyway, not on one asked for here.
    if (!mFrames.empty()) master->setNeedsDisplay();
    return result;
}

void qvlUIAnimatedImage::drawImage()
{
    if (mFrames.empty()) {
        // Layout comes first because createWidget is handed mImageRect.
        qvlUIImage::updateLayout();
        if (!mSource.empty() && !createWidget(mSource, mImageRect, 0)) return;
    }
    qvlUIImage::updateLayout();
    if (!mRunning) return;
    // After start() with a timer the index is -1, so nothing is drawn until the first advance()
    // has chosen a frame.
    if (mFrameIndex < 0 || std::size_t(mFrameIndex) >= mFrames.size()) return;
    const std::shared_ptr<qvlUIImage>& frame = mFrames[std::size_t(mFrameIndex)];
    // Frames are images of their own, so rotation, geometry and opacity are handed over at every
    // draw. This is how a fade on the animation reaches the frame.
    frame->setRotation(mRotation);
    frame->mGeometry = mGeometry;
    frame->setOpacity(mOpacity);
    frame->drawImage();
}

void qvlUIAnimatedImage::start()
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    mStartTime = mCurrentTime = now();
    mRunning = true;
    mFading = false;
    if (mUseTimer) {
        // No frame has index -1, so the first advance() with frames loaded always sees a change
        // and requests a redraw.
        mFrameIndex = -1;
        stopTimer();
        auto target = std::make_shared<AnimationTarget>();
        target->image = std::static_pointer_cast<qvlUIAnimatedImage>(shared_from_this());
        const auto window = reinterpret_cast<TimerWindow>(static_cast<std::uintptr_t>(master->viewWindowHandle()));
        mTimer = std::make_unique<TimerRecord>(window, kTickMs, tick, target);
        mTimer->start();
    } else {
        mFrameIndex = 0;
    }
    master->setNeedsDisplay();
}

// Only records the span of the fade. The opacity itself is changed by later calls of advance().
void qvlUIAnimatedImage::fadeOut(double seconds)
{
    checkUIThread();
    mFading = true;
    mFadeStart = now();
    mFadeEnd = mFadeStart + seconds;
}

// Returns true when the frame changed or a fade is in progress. While the animation is not running
// the clock keeps its last value.
bool qvlUIAnimatedImage::advance()
{
    if (mRunning) mCurrentTime = now();
    double e = mCurrentTime - mStartTime;
    // A pass of no length (or none a number) shows its first frame: nothing
    // is divided by it.
    const bool timed = mTimeLength > 0;
    if (mLoop && timed) {
        // Whole passes are skipped by moving the start time, which keeps the phase. With a length
        // of 0.5 and 1.25 elapsed, k is 2, the start moves on by 1.0 and e becomes 0.25.
        const double k = std::trunc(e / mTimeLength);
        if (k != 0) {
            mStartTime += k * mTimeLength;
            e -= k * mTimeLength;
        }
        // Rounding in the division can leave e at a full length; this takes off the last pass.
        if (e >= mTimeLength) {
            mStartTime += mTimeLength;
            e -= mTimeLength;
        }
    }
    bool changed = false;
    const int n = int(mFrames.size());
    if (n >= 1) {
        int q = 0;
        if (n > 1 && timed) {
            // Each frame gets an equal share of the pass. Four frames in 0.5 give 0.125 each, and
            // e = 0.25 picks frame 2, since a boundary belongs to the later frame.
            const double d = mTimeLength / n;
            q = n - 1; // a one-shot animation stays on its last frame
            for (int i = 0; i < n; ++i)
                if (e < (i + 1) * d) {
                    q = i;
                    break;
                }
        }
        if (q != mFrameIndex) {
            mFrameIndex = q;
            if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
            changed = true;
        }
    }
    if (mFading) {
        const double length = mFadeEnd - mFadeStart;
        if (mCurrentTime > mFadeEnd || !(length > 0)) {
            if (!(length > 0)) setOpacity(0); // a fade of no length is over at once
            stopTimer();
        } else {
            // Opacity falls in a straight line from 255: one second into a two-second fade it is
            // 127.5, cut to 127.
            setOpacity(truncToInt(255 - (mCurrentTime - mFadeStart) * 255 / length));
            return true;
        }
    }
    return changed;
}

} // namespace orvane
