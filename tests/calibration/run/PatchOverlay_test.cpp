// The measurement patch's overlay on a view of its own: the elements it
// builds and their order, the LEDs, the progress bars, the buttons' actions
// and where they reach the run, the USB box, translations that try to break
// out of their attribute, the sensor picture, and the patch drawn for real
// on Mesa's software rasteriser.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "calibration/run/patch/PatchOverlay.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Mutex.h"
#include "markup/UIObjectsLayer.h"
#include "platform/Displays.h"
#include "platform/FakeDisplays.h"
#include "support/TempRoot.h"
#include "support/TiffFile.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/renders/ProgressBar.h"
#include "ui/text/TextField.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// View, fake display and framebuffer share this size, and the display starts at 0, 0, so overlay,
// desktop and pixel coordinates agree unless a test brings another display.
constexpr int kW = 600, kH = 400;

// What the buttons asked of the run, and the run's answers.
struct RecordingRun : PatchOverlayRun {
    bool busy() override { return isBusy; }
    void cancel() override { calls.push_back("cancel"); }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    bool sensorInMeasurementMode() override { return inMeasurementMode; }
    bool displayUsbConnected() override { return usbConnected; }
    std::vector<std::string> calls;
    // The defaults describe an idle run with everything in place: a build shows no USB box, and
    // "continue" resumes at once.
    bool isBusy = false;
    bool inMeasurementMode = true;
    bool usbConnected = true;
};

// One display of the patch's size at the desktop's origin unless told.
struct OneDisplay {
    explicit OneDisplay(int x = 0, int y = 0, int width = kW, int height = kH)
    {
        platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(
            std::vector{platform::FakeDisplayBackend::head(1, x, y, width, height, true)}));
        // The display list is refreshed after each change of backend, so that it describes the
        // heads of the new one.
        getDisplayList().refresh(true);
    }
    ~OneDisplay()
    {
        platform::setDisplayBackend(nullptr);
        getDisplayList().refresh(true);
    }
};

// Wires a PatchOverlay to a view's master, a recording run and hooks for repainting and sleeping,
// so that no window and no real waiting are needed. Tests edit `params` and call build(), as often
// as they need another variant.
struct Overlay : testing::Test {
    Overlay()
    {
        view.master->setResourcesFolder(ORVANE_CLIENT_RESOURCES);
        overlay.setLayerMaster(view.master);
        overlay.setRun(run);
        overlay.setRepaint([this] {
            // Repaints come outside the paint lock: a frame may take it.
            EXPECT_FALSE(overlay.paintLock()->isHeld());
            ++repaints;
        });
        // The hook notes the time and returns at once, so a blink of 300 ms costs nothing and its
        // length can be checked.
        overlay.setSleep([this](int ms) { slept.push_back(ms); });
        params.width = kW;
        params.height = kH;
    }
    // Translations are shared by the whole process; without this the German set of one test would
    // show up in the labels of the next.
    ~Overlay() override { parseTranslationSet({}, "en-US"); }
    // Hands over the current params first: the overlay builds from what setParams gave it, not
    // from the fixture's field.
    bool build()
    {
        overlay.setParams(params);
        return overlay.buildOverlay();
    }
    // An unknown id fails the test and counts as not visible, so the rest of the test can go on
    // without a null access.
    bool visible(const std::string& id) const
    {
        const auto element = overlay.findOverlayElement(id);
        EXPECT_NE(element, nullptr) << id;
        return element && element->isVisible();
    }
    // "(none)" stands for a missing element or label, which makes a comparison fail with a
    // readable text instead of a crash.
    std::string label(const std::string& id) const
    {
        const auto element = overlay.findOverlayElement(id);
        const auto field = element ? element->getObjectById("label") : nullptr;
        return field ? field->getText() : "(none)";
    }
    std::string progressText() const
    {
        const auto bar = overlay.findOverlayElement("borderHighButton");
        const auto field = bar ? bar->getObjectById("progressText") : nullptr;
        return field ? field->getText() : "(none)";
    }
    // The bar is the element's background, not one of its children. The result is null when the
    // element is missing or has a background of another type.
    std::shared_ptr<qvlUIProgressBar> progress(const std::string& id) const
    {
        const auto bar = overlay.findOverlayElement(id);
        return bar ? std::dynamic_pointer_cast<qvlUIProgressBar>(bar->mBackground) : nullptr;
    }
    // The visible LEDs, in creation order.
    std::vector<std::string> litLEDs() const
    {
        std::vector<std::string> lit;
        for (const char* id : {"measLEDOff", "measLEDRed", "measLED", "measLEDWhite"})
            if (visible(id)) lit.push_back(id);
        return lit;
    }

    // Members are destroyed in reverse order, so the overlay goes before its run and before the
    // view that holds its elements, and the fake display goes last.
    OneDisplay display;
    test::MasterFixture view{kW, kH};
    // The test shares ownership of the run with the overlay, so it can read the calls and change
    // the answers after handing it over.
    std::shared_ptr<RecordingRun> run = std::make_shared<RecordingRun>();
    PatchOverlay overlay;
    PatchOverlayParams params;
    int repaints = 0;
    std::vector<int> slept;
};

// One solid green area, easy to tell from the body colours when the drawn pixels are read.
fs::path sensorPicture(int width, int height)
{
    const fs::path path = test::freshDir("sensor") / "sensor.tif";
    EXPECT_TRUE(test::writeSolidTiff(path, width, height, {20, 200, 40, 255}));
    return path;
}

} // namespace

TEST_F(Overlay, elementsInCreationOrderOnTheLayer)
{
    const std::vector<std::string> plain{"dialogBody",   "borderHighButton", "borderLowButton", "cancelButton",
                                         "continueButton", "measLEDOff",     "measLEDRed",      "measLED",
                                         "measLEDWhite", "alertMessage",     "usbErrorBox"};
    ASSERT_TRUE(build());
    EXPECT_EQ(overlay.elementIds(), plain);

    params.lutProgress = true;
    params.sensorPicturePath = sensorPicture(64, 64).string();
    {
        test::DebugCapture log;
        ASSERT_TRUE(build());
        // The 11 elements of the first build are dropped before the 13 new ones are made: the same
        // 11 plus the LUT bar and the sensor picture.
        EXPECT_EQ(log.count("freeing "), 11) << "the first build's elements go first";
        EXPECT_TRUE(log.has("created objects 13\n"));
    }
    std::vector<std::string> full = plain;
    // The LUT bar comes third, right after the top bar, and the sensor picture last but one, so
    // the USB box stays at the end. The second insert asks for end() anew because the first one
    // invalidates iterators.
    full.insert(full.begin() + 2, "lutProgress");
    full.insert(full.end() - 1, "sensorImage");
    EXPECT_EQ(overlay.elementIds(), full);

    // The layer holds exactly these, in the same order, all of kind "rect".
    const auto layer = view.master->getUIObjectsLayer();
    ASSERT_NE(layer, nullptr) << "made on first use";
    std::vector<std::string> onLayer;
    for (const auto& object : layer->objects()) {
        onLayer.push_back(object->mId);
        EXPECT_EQ(object->mKind, "rect");
    }
    EXPECT_EQ(onLayer, full);

    // Releasing takes the elements off the layer as well; the layer itself stays with the master.
    overlay.release();
    EXPECT_TRUE(layer->objects().empty());
    EXPECT_EQ(overlay.findOverlayElement("dialogBody"), nullptr);
}

TEST_F(Overlay, nothingIsBuiltWithoutAMaster)
{
    // This overlay has no master, no run and no hooks, so each call below meets missing elements
    // and onAction also has no run to ask.
    PatchOverlay alone;
    alone.setParams(params);
    EXPECT_FALSE(alone.buildOverlay());
    EXPECT_TRUE(alone.elementIds().empty());
    // Every operation leaves the missing elements alone.
    alone.setLED(1, 0);
    alone.setLutProgress(1, 2);
    alone.setMeasureProgress(1, 2);
    alone.setColor(1, 2, 3);
    alone.setUSBError(true);
    alone.moveOverlay(5, 5);
    alone.onAction("continue");
    // The colour is remembered even without a body to paint, with the alpha at 255.
    EXPECT_EQ(alone.color(), (std::array<float, 4>{1, 2, 3, 255}));
}

TEST_F(Overlay, initialStateAfterTheBuild)
{
    ASSERT_TRUE(build());
    // The "off" LED is a base that stays visible; the coloured ones are shown in addition to it.
    EXPECT_EQ(litLEDs(), std::vector<std::string>{"measLEDOff"});
    EXPECT_FALSE(visible("alertMessage"));
    EXPECT_FALSE(visible("usbErrorBox"));
    EXPECT_TRUE(visible("continueButton"));
    EXPECT_EQ(label("cancelButton"), "CANCEL");
    EXPECT_EQ(label("continueButton"), "CONTINUE");
    EXPECT_EQ(overlay.findOverlayElement("continueButton")->mOnClick, "continue");
    EXPECT_EQ(overlay.findOverlayElement("cancelButton")->mOnClick, "cancel");
    EXPECT_EQ(repaints, 1) << "switching the LEDs off repaints";
}

TEST_F(Overlay, ledStates)
{
    ASSERT_TRUE(build());
    struct Row {
        int state;
        std::vector<std::string> lit;
    };
    const Row rows[] = {
        {1, {"measLEDOff", "measLED"}},
        {2, {"measLEDOff", "measLEDWhite"}},
        {3, {"measLEDOff", "measLED"}}, // as 1: never the red one
        {0, {"measLEDOff"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        // With a time of 0 the LED simply stays in its new state: no sleep and no switching off
        // afterwards.
        overlay.setLED(row.state, 0);
        EXPECT_EQ(litLEDs(), row.lit);
    }
    EXPECT_TRUE(slept.empty()) << "no time, no wait";

    // A blink: lit, repainted, the caller waits, then off again.
    repaints = 0;
    // The two repaints frame the wait: one shows the LED lit, the other shows it off again after
    // the 300 ms.
    overlay.setLED(1, 300);
    EXPECT_EQ(slept, std::vector<int>{300});
    EXPECT_EQ(litLEDs(), std::vector<std::string>{"measLEDOff"});
    EXPECT_EQ(repaints, 2);

    // The measuring blink stays dark on opaque black, and only there.
    slept.clear();
    overlay.setColor(0, 0, 0);
    overlay.blinkMeasuringLED(300);
    EXPECT_TRUE(slept.empty());
    EXPECT_EQ(litLEDs(), std::vector<std::string>{"measLEDOff"});
    // One step of blue is no longer black, so the blink and its wait are back.
    overlay.setColor(0, 0, 1);
    overlay.blinkMeasuringLED(300);
    EXPECT_EQ(slept, std::vector<int>{300});
}

TEST_F(Overlay, progressBarsAndTexts)
{
    params.lutProgress = true;
    ASSERT_TRUE(build());
    const auto lut = progress("lutProgress");
    ASSERT_NE(lut, nullptr);
    const auto lutText = overlay.findOverlayElement("lutProgress")->getObjectById("lutProgressText");
    ASSERT_NE(lutText, nullptr);
    EXPECT_EQ(lutText->getText(), "Writing LUT");
    struct Row {
        int value, total, shown;
        uiColor text;
    };
    // The bar is filled normally up to 8 of 10. At 9 it is emptied and the text dimmed, and at 10
    // it stays empty while the text is yellow again; the range remains the total throughout.
    const Row rows[] = {
        {3, 10, 3, parseColor("yellow")},
        {8, 10, 8, parseColor("yellow")},
        {9, 10, 0, parseColor("dark grey")}, // the last step: an empty bar, the text dimmed
        {10, 10, 0, parseColor("yellow")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        overlay.setLutProgress(row.value, row.total);
        EXPECT_EQ(lut->mValue, row.shown);
        EXPECT_EQ(lut->mRange, row.total);
        EXPECT_EQ(lutText->mColor, row.text);
    }

    // The top bar element doubles as the measuring progress bar, with its text as a child.
    const auto bar = progress("borderHighButton");
    ASSERT_NE(bar, nullptr);
    overlay.setMeasureProgress(40, 100);
    EXPECT_EQ(bar->mValue, 40);
    EXPECT_EQ(progressText(), "Measuring...");
    // Pausing replaces the progress text by a prompt. Later counts move the bar from 40 to 41 but
    // leave the prompt alone; only an explicit setProgressText takes its place here.
    overlay.onAction("pause");
    EXPECT_EQ(progressText(), "Click Continue");
    overlay.setMeasureProgress(41, 100);
    EXPECT_EQ(bar->mValue, 41);
    EXPECT_EQ(progressText(), "Click Continue") << "the prompt stays while progress comes in";
    overlay.setProgressText("Warming up", false);
    EXPECT_EQ(progressText(), "Warming up");
}

TEST_F(Overlay, pauseAndContinue)
{
    ASSERT_TRUE(build());
    const auto button = overlay.findOverlayElement("continueButton");

    // The button shows the action that its next press sends: after "pause" it offers "continue",
    // and after "continue" it offers "pause". Label and mOnClick have to change together.
    overlay.onAction("pause");
    EXPECT_EQ(label("continueButton"), " CONTINUE");
    EXPECT_EQ(button->mOnClick, "continue");
    overlay.onAction("continue");
    EXPECT_EQ(label("continueButton"), " PAUSE");
    EXPECT_EQ(button->mOnClick, "pause");
    EXPECT_EQ(progressText(), "Measuring...");
    EXPECT_FALSE(visible("alertMessage"));
    EXPECT_EQ(run->calls, (std::vector<std::string>{"pause", "resume"}));

    // The sensor is off its measuring position: only the alert changes.
    run->inMeasurementMode = false;
    // Pausing first brings the button back to "continue". The refused "continue" then leaves label
    // and action as they were, and "pause" remains the run's last call.
    overlay.onAction("pause");
    overlay.onAction("continue");
    EXPECT_TRUE(visible("alertMessage"));
    EXPECT_EQ(label("continueButton"), " CONTINUE");
    EXPECT_EQ(button->mOnClick, "continue");
    EXPECT_EQ(run->calls.back(), "pause") << "not resumed";
    run->inMeasurementMode = true;
    // With the sensor back in place the same action hides the alert and resumes; no further pause
    // is needed.
    overlay.onAction("continue");
    EXPECT_FALSE(visible("alertMessage"));
    EXPECT_EQ(run->calls.back(), "resume");

    // While the calibrator is busy every action is ignored.
    run->isBusy = true;
    // The list is emptied so that any call made while busy would show. The label is still the one
    // left by the last resume.
    run->calls.clear();
    overlay.onAction("pause");
    overlay.onAction("cancel");
    EXPECT_TRUE(run->calls.empty());
    EXPECT_EQ(label("continueButton"), " PAUSE");
    run->isBusy = false;
    overlay.onAction("cancel");
    EXPECT_EQ(run->calls, std::vector<std::string>{"cancel"});
}

TEST_F(Overlay, pressedButtonsReachTheRunThroughTheMaster)
{
    ASSERT_TRUE(build());
    // Connects the master's delayed actions to the overlay; the presses below reach the run by
    // this way and not through a direct onAction.
    overlay.installActionCallback();
    const auto press = [this](const std::string& id) {
        // The press goes to the middle of the button's box, worked out anew each time, in the
        // coordinates that the master takes for the mouse.
        const qvlRect box = overlay.findOverlayElement(id)->getBounds(true);
        const int x = int((box.left + box.right) / 2), y = int((box.top + box.bottom) / 2);
        view.master->handleMouseEvent(2, x, y);
        view.master->handleMouseEvent(0, x, y);
        view.master->handleMouseEvent(1, x, y);
        // A press posts "~setNeedsDisplay~<action>": the action comes on the second pass.
        view.master->runDelayedActions();
        view.master->runDelayedActions();
    };
    press("continueButton");
    EXPECT_EQ(label("continueButton"), " PAUSE");
    // The same button is pressed twice, but its action changed in between, so the run hears
    // "resume" and then "pause".
    press("continueButton");
    EXPECT_EQ(progressText(), "Click Continue") << "the redraw request before the action changes nothing";
    press("cancelButton");
    EXPECT_EQ(run->calls, (std::vector<std::string>{"resume", "pause", "cancel"}));

    // An overlay that has gone hears nothing of presses still queued.
    auto gone = std::make_unique<PatchOverlay>();
    gone->setLayerMaster(view.master);
    gone->setRun(run);
    gone->installActionCallback();
    gone.reset();
    view.master->addDelayedAction("cancel");
    view.master->runDelayedActions();
    EXPECT_EQ(run->calls.size(), 3u);
}

TEST_F(Overlay, usbCheckAnsweringFalseShowsTheBox)
{
    params.sensorPicturePath = sensorPicture(64, 64).string();
    // The answer is set before the build because the USB check is made during it; the box replaces
    // the continue button and the sensor picture without a further call.
    run->usbConnected = false;
    ASSERT_TRUE(build());
    EXPECT_TRUE(visible("usbErrorBox"));
    EXPECT_FALSE(visible("continueButton"));
    EXPECT_FALSE(visible("sensorImage"));
    overlay.setUSBError(false);
    EXPECT_FALSE(visible("usbErrorBox"));
}

TEST_F(Overlay, translationsStayInTheirAttribute)
{
    // Pasted into the markup as it stands, this text would close its attribute and add a click
    // action of its own.
    const std::string sneaky = "x' onClick='cancel";
    // Each entry is split at its first "=", so the later ones belong to the text. The last entry
    // gives its length of 7 because it holds a zero byte, at which a plain C string would end.
    parseTranslationSet({"CONTINUE=" + sneaky, "CANCEL=<b>&amp; \"quoted\"", "Connection Error=Fehler' visible='true",
                         "Make sure the sensor is in the correct position=a\" onClick=\"pause",
                         std::string("PAUSE=\x01<\xff\xfe'/>"), std::string("...=a\0b", 7)},
                        "de");
    ASSERT_TRUE(build());
    const auto button = overlay.findOverlayElement("continueButton");
    EXPECT_EQ(label("continueButton"), sneaky) << "one label, as translated";
    EXPECT_EQ(button->mOnClick, "continue");
    EXPECT_EQ(label("cancelButton"), "<b>&amp; \"quoted\"");
    // The translated title carries visible='true', yet the box stays hidden and the words turn up
    // as text in its title.
    EXPECT_FALSE(visible("usbErrorBox"));
    const auto title = overlay.findOverlayElement("usbErrorBox")->getObjectById("usbTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Fehler' visible='true");
    // The alert's translation tried to add an onClick; the element still has none.
    EXPECT_EQ(overlay.findOverlayElement("alertMessage")->mOnClick, "");

    EXPECT_EQ(progressText(), std::string("a\0b", 3)) << "any bytes come through whole";

    overlay.onAction("pause");
    // The space in front of the label is added outside the translation, and the changed label goes
    // through the same handling as the one made by the build.
    EXPECT_EQ(label("continueButton"), " " + sneaky);
    EXPECT_EQ(button->mOnClick, "continue");
    overlay.onAction("continue");
    EXPECT_EQ(label("continueButton"), " \x01<\xff\xfe'/>");
    EXPECT_EQ(button->mOnClick, "pause");
}

TEST_F(Overlay, sensorPictureAtTheDisplaysDensity)
{
    // 254 x 127 pixels at 72 dpi: 144 x 72 on the patch, centred, moved by
    // the hot-spot offsets at the same density.
    params.sensorPicturePath = sensorPicture(254, 127).string();
    params.displayDpi = 72;
    // The offset of 127 picture pixels is 72 on the patch, which equals half the picture's width.
    // The two cancel, so x is the centred (600 - 144) / 2 = 228. With no vertical offset, half the
    // height is added: 36 + 164 = 200.
    params.sensorOffsetX = 127;
    params.sensorOffsetY = 0;
    ASSERT_TRUE(build());
    const std::array<float, 4> rect = overlay.sensorPictureRect();
    EXPECT_FLOAT_EQ(rect[2], 144);
    EXPECT_FLOAT_EQ(rect[3], 72);
    EXPECT_FLOAT_EQ(rect[0], 72 - 72 + (kW - 144) / 2.0f);
    EXPECT_FLOAT_EQ(rect[1], 36 + (kH - 72) / 2.0f);

    overlay.showSensorPicture(false);
    EXPECT_FALSE(visible("sensorImage"));
    overlay.showSensorPicture(true);
    EXPECT_TRUE(visible("sensorImage"));
    // The changed params take effect without another build. showSensorPicture respects the
    // switched-off controls, while setSensorPictureShown sets the visibility regardless of them.
    params.uiEnabled = false;
    overlay.setParams(params);
    overlay.showSensorPicture(true);
    EXPECT_FALSE(visible("sensorImage")) << "the patch's controls are off";
    overlay.setSensorPictureShown(true);
    EXPECT_TRUE(visible("sensorImage"));
}

TEST_F(Overlay, unreadableSensorPicturesAreLeftOutSilently)
{
    const fs::path dir = test::freshDir("broken");
    // The damaged files are cut from a readable one: 40 bytes end within the file, and 8 bytes are
    // just the TIFF header with nothing behind it.
    const std::string whole = test::readFile(sensorPicture(64, 64));
    test::writeFile(dir / "truncated.tif", whole.substr(0, 40));
    test::writeFile(dir / "text.tif", "not a picture at all");
    test::writeFile(dir / "empty.tif", "");
    test::writeFile(dir / "header.tif", whole.substr(0, 8));
    for (const std::string name : {"truncated.tif", "text.tif", "empty.tif", "header.tif", "missing.tif"}) {
        SCOPED_TRACE(name);
        params.sensorPicturePath = (dir / name).string();
        test::DebugCapture log;
        // Capturing starts right before the build and ends right after it, so only what the build
        // prints is judged.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(build());
        // The log channels end each line with a colour reset on standard
        // error; nothing else may appear there.
        std::string printed = testing::internal::GetCapturedStderr();
        // The reset is matched by its literal 8 characters and cut out wherever it occurs;
        // whatever remains was printed by something else.
        for (std::size_t at; (at = printed.find("$e[0;30m")) != std::string::npos;) printed.erase(at, 8);
        EXPECT_EQ(printed, "");
        // The build still succeeds: the element is left out, and a picture width of 0 tells that
        // there is none.
        EXPECT_EQ(overlay.findOverlayElement("sensorImage"), nullptr);
        EXPECT_EQ(overlay.sensorPictureRect()[2], 0);
    }
}

TEST_F(Overlay, fullScreenMovesAreRelativeToTheDisplay)
{
    // Takes the place of the fixture's display for the rest of the test. Its origin is not 0, 0,
    // so desktop and display coordinates differ and a mix-up would show.
    OneDisplay right(1280, 100, 1280, 900);
    params.fullScreen = true;
    ASSERT_TRUE(build());
    // The rectangle is ordered top, left, bottom, right: 100, 1280, 100 + 900 and 1280 + 1280.
    EXPECT_EQ(overlay.screenRect(), (DisplayRect{100, 1280, 1000, 2560}));
    // The target is given on the desktop, and the elements get it with the display's origin taken
    // off: 1620 - 1280 = 340 and 350 - 100 = 250.
    overlay.moveOverlay(1280 + 340, 100 + 250);
    const auto body = overlay.findOverlayElement("dialogBody");
    EXPECT_EQ(body->mOffsetX, 340);
    EXPECT_EQ(body->mOffsetY, 250);
    EXPECT_EQ(overlay.findOverlayElement("usbErrorBox")->mOffsetX, 340) << "every element moves";

    // A drag keeps the press's offset from the overlay's corner.
    overlay.beginDrag(1280 + 350, 100 + 260);
    overlay.moveOverlay(1280 + 450, 100 + 300);
    EXPECT_EQ(overlay.position(), (std::array<float, 2>{1280 + 440, 100 + 290}));
    EXPECT_EQ(body->mOffsetX, 440);
    overlay.endDrag();
    EXPECT_FALSE(overlay.dragging());
}

// The patch drawn into a framebuffer of the view's size.
struct Drawn : Overlay {
    // A failed fatal assertion in SetUp keeps the test body from running, so no drawing is tried
    // without a context.
    void SetUp() override { ASSERT_TRUE(target.ready()) << "no GL context: is the test running under xvfb-run?"; }
    std::array<int, 3> rgb(int x, int y) const
    {
        const auto p = target.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Compares channel by channel and allows one step either way by default, enough for rounding
    // in the blending.
    static bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance = 1)
    {
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(got[c] - want[c]) > tolerance) return false;
        return true;
    }
    // The target is cleared first; otherwise pixels of the previous frame could satisfy the checks
    // of the next one.
    void draw()
    {
        target.clear();
        view.master->drawLayers();
    }
    test::GLTarget target{kW, kH, {0, 0, 0, 1}};
};

TEST_F(Drawn, bodyBarsButtonsAndLEDs)
{
    params.sensorPicturePath = sensorPicture(254, 127).string();
    // Offsets of half the picture's 254 x 127 pixels centre it exactly, so it covers x 228 to 372
    // and y 164 to 236 on the patch.
    params.sensorOffsetX = 127; // the hot spot in the picture's middle
    params.sensorOffsetY = 63.5f;
    ASSERT_TRUE(build());
    overlay.setColor(255, 128, 0);
    overlay.setLED(1, 0);
    draw();
    target.savePng(test::screenshotPath("patch-overlay.png"));

    // At y 60 the point lies below the top bar, 36 high, and above the sensor picture, so only the
    // body can colour it.
    EXPECT_TRUE(near(rgb(kW / 2, 60), {255, 128, 0})) << "the body: " << rgb(kW / 2, 60)[1];
    EXPECT_TRUE(near(rgb(5, 18), {51, 51, 51})) << "the top bar";
    EXPECT_TRUE(near(rgb(kW / 2, kH - 3), {51, 51, 51})) << "the bottom bar";
    // The sensor picture (green) is drawn at 144 x 72 in the middle.
    EXPECT_GT(rgb(kW / 2, kH / 2)[1], 150);
    EXPECT_LT(rgb(kW / 2, kH / 2)[0], 120);
    // Both points lie just outside the picture: x 220 against its left edge at 228, and below that
    // y 160 against its top at 164.
    EXPECT_TRUE(near(rgb(kW / 2 - 80, kH / 2), {255, 128, 0})) << "left of the picture";
    EXPECT_TRUE(near(rgb(kW / 2, kH / 2 - 40), {255, 128, 0})) << "above it";
    // The measuring LED (green) over the off one, at 5, H - 26.
    const auto led = rgb(13, kH - 18);
    EXPECT_GT(led[1], led[0] + 60) << led[0] << "," << led[1] << "," << led[2];

    // The button shows its new label, drawn where the old one was.
    const auto buttonPixels = [this] {
        const qvlRect box = overlay.findOverlayElement("continueButton")->getBounds(true);
        const std::vector<std::uint8_t> all = target.pixels();
        std::vector<std::uint8_t> inside;
        for (int y = int(box.top); y < int(box.bottom); ++y)
            for (int x = int(box.left); x < int(box.right); ++x)
                inside.push_back(all[(std::size_t(y) * kW + std::size_t(x)) * 4]);
        return inside;
    };
    const std::vector<std::uint8_t> before = buttonPixels();
    overlay.onAction("continue");
    draw();
    EXPECT_NE(buttonPixels(), before) << "\" PAUSE\" replaced \"CONTINUE\"";

    overlay.setColor(0, 0, 255);
    overlay.setSensorPictureShown(false);
    draw();
    EXPECT_TRUE(near(rgb(kW / 2, kH / 2), {0, 0, 255}));

    // A patch shown again is built again: it keeps the colour being measured.
    params.sensorPicturePath.clear();
    ASSERT_TRUE(build());
    draw();
    EXPECT_TRUE(near(rgb(kW / 2, kH / 2), {0, 0, 255}));
    EXPECT_EQ(overlay.color(), (std::array<float, 4>{0, 0, 255, 255}));
}

TEST_F(Drawn, usbBoxAndLutBarOfTheOtherVariant)
{
    params.lutProgress = true;
    params.bottomProgressType = 1;
    // Set before the build, whose check then shows the box.
    run->usbConnected = false;
    ASSERT_TRUE(build());
    overlay.setColor(0, 0, 128);
    overlay.setLutProgress(5, 10);
    overlay.setMeasureProgress(50, 100);
    draw();
    target.savePng(test::screenshotPath("patch-overlay-usb.png"));

    // The box's light panel over the middle of the patch, the bars still on top.
    const auto panel = rgb(kW / 2, kH / 2 + 60);
    EXPECT_TRUE(near(panel, {244, 244, 244}, 3)) << panel[0] << "," << panel[1] << "," << panel[2];
    EXPECT_TRUE(near(rgb(5, 18), {51, 51, 51}));
    // The LUT bar is the second strip of 36 pixels, from y 36 to 72, and this reads its middle.
    // The next check, at y 82, lies below both strips and finds the body.
    EXPECT_TRUE(near(rgb(5, 36 + 18), {51, 51, 51})) << "the LUT bar under it";
    EXPECT_TRUE(near(rgb(kW / 2, 36 * 2 + 10), {0, 0, 128}));

    // "Writing LUT" in yellow, then dark grey at the last step, as drawn.
    const auto yellowest = [this] {
        const std::vector<std::uint8_t> all = target.pixels();
        int most = 0;
        for (int y = 36; y < 72; ++y)
            for (int x = 5; x < 150; ++x) {
                const std::uint8_t* p = all.data() + (std::size_t(y) * kW + std::size_t(x)) * 4;
                most = std::max(most, p[0] + p[1] - 2 * p[2]);
            }
        return most;
    };
    EXPECT_GT(yellowest(), 200);
    // Step 9 of 10 dims the text, and after a new frame no yellow may remain in the strip.
    overlay.setLutProgress(9, 10);
    draw();
    EXPECT_LT(yellowest(), 40);
}

TEST_F(Drawn, sizesAreDevicePixelsWhateverTheToolkitsScale)
{
    // The client runs the toolkit in high-DPI mode: markup lengths are
    // scaled by DPI / 100 on reading. The patch's sizes are its own.
    test::PinnedUIScale pinned(144);
    // The premise of the rest: with a toolkit scale of 1 the checks below could not tell whether
    // it is left out.
    ASSERT_FLOAT_EQ(ui::uiScale(), 1.44f);
    // The patch's own scale is the only one that may count. A bar of 36 becomes 54 high; with the
    // toolkit's 1.44 on top it would be almost 78.
    params.uiScale = 1.5f;
    ASSERT_TRUE(build());
    const qvlRect body = overlay.findOverlayElement("dialogBody")->getBounds(true);
    // The body follows the patch's width and height, which are device pixels already and are not
    // multiplied by 1.5.
    EXPECT_NEAR(body.width(), kW, 1);
    EXPECT_NEAR(body.height(), kH, 1);
    const qvlRect low = overlay.findOverlayElement("borderLowButton")->getBounds(true);
    EXPECT_NEAR(low.top, kH - 54, 1) << "36 x 1.5 high";
    const qvlRect cancel = overlay.findOverlayElement("cancelButton")->getBounds(true);
    EXPECT_NEAR(cancel.width(), 180, 1);
    // To the right of the button remain 22.5 + 180 + 15 = 217.5 pixels, which are 15, 120 and 10
    // at scale 1, so margins and gaps grow along with the buttons.
    EXPECT_NEAR(cancel.right, kW - 22.5 - 180 - 15, 1);
    const auto status = overlay.findOverlayElement("borderHighButton")->getObjectById("progressText");
    EXPECT_NEAR(status->mFontSize, 13 * 1.5, 1);

    overlay.setColor(255, 0, 0);
    draw();
    target.savePng(test::screenshotPath("patch-overlay-scaled.png"));
    // The bottom bar begins at 400 - 54 = 346. Row 344 must still be the body and row 348 already
    // the bar, which pins the drawn edge to within a few pixels.
    EXPECT_TRUE(near(rgb(kW / 2, kH - 56), {255, 0, 0}));
    EXPECT_TRUE(near(rgb(kW / 2 - 100, kH - 52), {51, 51, 51}));
    EXPECT_TRUE(near(rgb(kW - 2, kH / 2), {255, 0, 0})) << "the body ends at the patch's edge";
}
