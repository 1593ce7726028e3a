/*
 * Draws the controls around a measurement patch: markup strings are written for each element,
 * turned into objects in a UI layer, and then altered in place as the run reports progress, colour
 * or errors. Two locks divide the state. The paint lock covers the element list, the parameters
 * and the layer, while the state lock covers the run, the callbacks, the colour and the position;
 * where both are needed, the paint lock is taken first. A layer master must be set before
 * buildOverlay can succeed, and element changes made before that find nothing to act on. Presses
 * come back through the master's action callback to onAction, which drives the run.
 */
#include "calibration/run/patch/PatchOverlay.h"

#include <tiffio.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>

#include <libxml/tree.h>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Mutex.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupWriter.h"
#include "markup/UIObjectsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/renders/ProgressBar.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

constexpr const char* kBarColour = "rgba(20%,20%,20%,100%)";
constexpr const char* kButtonColour = "rgba(15%,15%,15%,100%)";
constexpr const char* kButtonOver = "rgba(40%,40%,40%,100%)";
constexpr const char* kButtonClick = "rgba(0%,0%,90%,100%)";
constexpr const char* kClear = "rgba(0,0,0,0)";
// The LEDs and the sensor picture are drawn at 80 % opacity.
constexpr int kImageOpacity = 204;


// One element's markup. Every value goes through escapeAttribute, and the
// translated texts (the page's) go in as "text64": a quote, a bracket or a
// control character in a translation can neither add an attribute nor cut
// the element short.
class ElementWriter {
public:
    /// `scale`: the toolkit's UI scale, which the reader applies to every length.
    explicit ElementWriter(double scale) : myScale(scale > 0 ? scale : 1.0) {}
    /// A length in device pixels, written in the reader's logical pixels.
    ElementWriter& length(const char* name, double pixels) { return attribute(name, writerReal(pixels / myScale)); }
    /// A percentage of the parent, as it stands.
    ElementWriter& length(const char* name, const char* relative) { return attribute(name, std::string(relative)); }
    // Opening an element ends the one before it, so elements are written as siblings and never
    // nest: an HBox followed by a textField gives <root><HBox .../><textField .../></root>.
    ElementWriter& open(const char* element)
    {
        close();
        myText += '<';
        myText += element;
        myOpen = true;
        return *this;
    }
    ElementWriter& attribute(const char* name, const std::string& value)
    {
        myText += ' ';
        myText += name;
        myText += "='";
        myText += escapeAttribute(value);
        myText += '\'';
        return *this;
    }
    ElementWriter& attribute(const char* name, int value) { return attribute(name, std::to_string(value)); }
    ElementWriter& attribute(const char* name, const char* value) { return attribute(name, std::string(value)); }
    ElementWriter& flag(const char* name, bool value) { return attribute(name, value ? "true" : "false"); }
    // Base64 keeps the text within plain characters; the escaping in attribute still applies to
    // the result.
    ElementWriter& text64(const std::string& text) { return attribute("text64", base64Encode(text)); }
    std::string text()
    {
        // Ends the last element before wrapping. A second call finds nothing open and returns the
        // same text.
        close();
        return "<root>" + myText + "</root>";
    }

private:
    void close()
    {
        if (myOpen) myText += "/>";
        myOpen = false;
    }
    // Above zero by construction, so the division in length is sound. At scale 2 a bar of 36
    // device pixels is written as 18, and the reader's scaling brings it back to 36.
    double myScale;
    std::string myText;
    bool myOpen = false;
};

// libtiff's messages for the sensor picture go nowhere: a picture that does
// not read is simply left out.
int discardTiffMessage(TIFF*, void*, const char*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return 1; // handled: the library-wide handlers stay silent too
}

// Plain rgba numbers, which the markup reads as 0-255.
std::string bodyColour(const std::array<float, 4>& c)
{
    return "rgba(" + writerReal(c[0]) + "," + writerReal(c[1]) + "," + writerReal(c[2]) + "," + writerReal(c[3]) + ")";
}

} // namespace

// Both outputs are zero whenever the result is false, including for an empty path, a file that
// does not open and a size that is refused.
bool readSensorPictureSize(const std::string& path, int& width, int& height)
{
    width = height = 0;
    if (path.empty()) return false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    // The handlers are set on these options rather than globally, so other uses of libtiff in the
    // process keep their own.
    TIFFOpenOptionsSetErrorHandlerExtR(options, discardTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, discardTiffMessage, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", options);
    // libtiff copies what it needs from the options while opening, so they can be freed whether or
    // not the open worked.
    TIFFOpenOptionsFree(options);
    if (!tiff) return false;
    std::uint32_t w = 0, h = 0;
    const bool known = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h) == 1;
    // Closed before the values are judged, so the refusals below cannot leak the handle.
    TIFFClose(tiff);
    // The upper limit also guarantees that the unsigned sizes fit an int.
    if (!known || w == 0 || h == 0 || w > 65535 || h > 65535) return false;
    width = int(w);
    height = int(h);
    return true;
}

// Holds the overlay's paint lock for one scope.
class PatchOverlay::PaintLock {
public:
    explicit PaintLock(const std::shared_ptr<myMutex>& lock) : myLock(*lock)
    {
        myLock.lock(false, "PatchOverlay");
    }
    ~PaintLock() { myLock.unlock("PatchOverlay"); }
    PaintLock(const PaintLock&) = delete;
    PaintLock& operator=(const PaintLock&) = delete;

private:
    // Only a reference is kept, so the mutex must outlive the scope; the overlay's shared pointer
    // sees to that.
    myMutex& myLock;
};

// The action owner is a shared pointer to a pointer to this overlay. Its lifetime, not the
// overlay's address, tells a queued press whether the overlay still exists.
PatchOverlay::PatchOverlay()
    : myPaintLock(std::make_shared<myMutex>("PatchOverlay")),
      myActionOwner(std::make_shared<PatchOverlay*>(this))
{
    myLog.setName("measureWidget");
}

PatchOverlay::~PatchOverlay()
{
    // Queued presses find an expired owner from here on.
    myActionOwner.reset();
    release();
}

void PatchOverlay::setLayerMaster(const std::shared_ptr<qvlLayerMaster>& master)
{
    PaintLock hold(myPaintLock);
    myMaster = master;
    // Drops the cached layer, so the next layer() call asks the new master instead of returning
    // the old master's layer.
    myLayer.reset();
}

void PatchOverlay::setRun(std::shared_ptr<PatchOverlayRun> run)
{
    std::lock_guard hold(myStateLock);
    myRun = std::move(run);
}

void PatchOverlay::setRepaint(RepaintFunction repaint)
{
    std::lock_guard hold(myStateLock);
    myRepaint = std::move(repaint);
}

void PatchOverlay::setSleep(SleepFunction sleep)
{
    std::lock_guard hold(myStateLock);
    mySleep = std::move(sleep);
}

void PatchOverlay::setParams(const PatchOverlayParams& params)
{
    PaintLock hold(myPaintLock);
    myParams = params;
}

PatchOverlayParams PatchOverlay::params() const
{
    PaintLock hold(myPaintLock);
    return myParams;
}

std::shared_ptr<PatchOverlayRun> PatchOverlay::run() const
{
    std::lock_guard hold(myStateLock);
    return myRun;
}

// The function is copied under the lock and called outside it, so a repaint may itself use methods
// that take the state lock.
void PatchOverlay::repaint() const
{
    RepaintFunction repaint;
    {
        std::lock_guard hold(myStateLock);
        repaint = myRepaint;
    }
    if (repaint) repaint();
}

// Blocks the calling thread. An installed sleep function replaces the timed wait entirely and is
// not cut short by stopTasks. Without one, the wait ends at the timeout or when tasks are stopped,
// and returns at once if they already were.
void PatchOverlay::sleep(int milliseconds)
{
    std::unique_lock hold(myStateLock);
    if (mySleep) {
        const SleepFunction sleep = mySleep;
        // Holding the lock through a foreign sleep would block every reader of the run, colour or
        // position for its whole length.
        hold.unlock();
        sleep(milliseconds);
        return;
    }
    // A closing patch must not wait for the rest of a blink.
    myTasksStoppedSignal.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                  [this] { return myTasksStopped; });
}

void PatchOverlay::stopTasks()
{
    {
        // The flag changes under the lock the waiter uses, so a sleeper cannot test it, miss the
        // notification and then wait out its full time.
        std::lock_guard hold(myStateLock);
        myTasksStopped = true;
    }
    myTasksStoppedSignal.notify_all();
}

bool PatchOverlay::tasksStopped() const
{
    std::lock_guard hold(myStateLock);
    return myTasksStopped;
}

std::array<float, 4> PatchOverlay::color() const
{
    std::lock_guard hold(myStateLock);
    return myColor;
}

// The caller holds the paint lock. The cache is a weak pointer, so a layer that has gone is looked
// up again; the master's existing layer is preferred to creating one. Null means no master or no
// layer.
std::shared_ptr<qvlUIObjectsLayer> PatchOverlay::layer()
{
    if (auto cached = myLayer.lock()) return cached;
    const std::shared_ptr<qvlLayerMaster> master = myMaster.lock();
    if (!master) return nullptr;
    std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer();
    if (!layer) {
        try {
            layer = master->createUIObjectsLayer(0);
        } catch (const std::exception&) {
            return nullptr; // a master outside a shared_ptr has no layers
        }
    }
    myLayer = layer;
    return layer;
}

// The caller holds the paint lock. While the layer lives, objects are removed through it; once it
// is gone, each is released directly. The list is empty afterwards, so a second call does nothing.
void PatchOverlay::freeElements()
{
    const std::shared_ptr<qvlUIObjectsLayer> objects = myLayer.lock();
    for (Element& element : myElements) {
        myLog.print("freeing %s\n", element.id.c_str());
        if (!element.object) continue;
        if (objects)
            objects->removeObject(element.object);
        else
            element.object->release();
    }
    myElements.clear();
}

void PatchOverlay::release()
{
    PaintLock hold(myPaintLock);
    freeElements();
}

// Works in three steps: copy the parameters under the paint lock, write all markup without it,
// then swap the elements in under it. Painting is therefore not held up by file reading or string
// building. Returns false, with the old elements untouched, when there is no layer.
bool PatchOverlay::buildOverlay()
{
    std::shared_ptr<qvlUIObjectsLayer> objects;
    PatchOverlayParams p;
    {
        // A layer made here joins the list the frames walk.
        PaintLock hold(myPaintLock);
        objects = layer();
        p = myParams;
    }
    if (!objects) return false;
    const double s = p.uiScale > 0 ? p.uiScale : 1.0;
    // Sizes below are device pixels; the reader scales markup lengths by the toolkit's own factor.
    const double g = ui::uiScale();
    const double W = p.width, H = p.height;
    myLog.print("DPISCALE = %f\n", double(p.displayDpi));
    const double bar = 36 * s, font = 13 * s, margin = 10 * s, small = 5 * s, buttonWidth = 120 * s;
    // Centres the 18-high button in the 36-high bar: (36 - 18) / 2 = 9 below the bar's top, which
    // is H - 36 + 9 = H - 27, all times s.
    const double buttonTop = H - 27 * s, buttonHeight = 18 * s, led = 16 * s;
    // Laid out from the right edge: with W = 1000 and s = 1, CONTINUE starts at 1000 - 15 - 120 =
    // 865 and CANCEL at 865 - 10 - 120 = 735.
    const double continueX = W - 15 * s - buttonWidth, cancelX = continueX - margin - buttonWidth;

    myLog.print("mScreenRect is for index=%d\n", p.displayIndex);
    const DisplayRect screen = getDisplayRectFromIndexTopDown(p.displayIndex);
    myLog.print("left=%f, top=%f, width=%f, height=%f\n", screen.left, screen.top, screen.width(), screen.height());

    // Where the sensor goes: the picture at the display's density, its hot
    // spot moved onto the patch's centre.
    std::array<float, 4> sensor{0, 0, 0, 0};
    int pictureWidth = 0, pictureHeight = 0;
    const bool hasPicture = readSensorPictureSize(p.sensorPicturePath, pictureWidth, pictureHeight);
    if (hasPicture) {
        const double k = double(p.displayDpi) / 127.0;
        const double w = pictureWidth * k, h = pictureHeight * k;
        // The terms in w cancel, leaving x = W / 2 - offset * k. With W = 1000, k = 1 and an
        // offset of 50, the picture starts at 450, so its pixel 50 falls on 500, the middle. The
        // height works the same way.
        sensor = {float(w / 2 - p.sensorOffsetX * k + (W - w) / 2), float(h / 2 - p.sensorOffsetY * k + (H - h) / 2),
                  float(w), float(h)};
    }
    const double usbWidth = 700 * s, usbHeight = 200 * s;

    const auto T = [](const char* key) { return translateString(key); };
    // Pairs of element id and markup, added to the layer further down in this same order.
    std::vector<std::pair<std::string, std::string>> markup;

    {
        // White at first; a rebuilt patch keeps showing the colour it was given.
        ElementWriter m(g);
        // Zero lengths are written 0.0 because a plain 0 also converts to a null const char*, and
        // the choice between the two length overloads would be ambiguous.
        m.open("HBox").length("x", 0.0).length("y", 0.0).length("width", W).length("height", H);
        m.attribute("cornerSize", 0).attribute("color", bodyColour(color())).attribute("shadow", "off");
        m.flag("ignoreMouseEvent", true);
        markup.emplace_back("dialogBody", m.text());
    }
    // Serves both bars at the top. The ordinary bar has a compact form, chosen by a non-zero
    // bottomProgressType, in which the text sits a little higher and the progress bar is thinner;
    // the LUT bar ignores that setting.
    const auto statusBar = [&](const char* textId, const char* textColour, const std::string& text,
                               double top, bool lut) {
        ElementWriter m(g);
        m.open("HBox").length("x", 0.0).length("y", top).length("width", W).length("height", bar);
        m.attribute("shadow", "off").attribute("color", kBarColour);
        const bool compact = p.bottomProgressType != 0 && !lut;
        m.open("textField").attribute("id", textId).length("x", margin).length("y", compact ? 6 * s : (bar - 22 * s) / 2);
        m.length("width", 300 * s).length("height", 22 * s).attribute("align", "left");
        m.attribute("color", textColour).length("fontSize", font).text64(text);
        m.open("progressBar");
        if (lut) {
            // Starting 4 down and 8 shorter than the bar, it leaves 4 pixels above and below: 28
            // of 36 when s is 1.
            m.length("x", "33%").length("y", 4).length("width", "57%").length("height", bar - 8);
            m.attribute("range", 100).attribute("value", 0).flag("showPercentage", false);
            m.attribute("textColor", "yellow").attribute("color", "white").attribute("background", kBarColour);
        } else {
            if (compact) {
                // The same share of the width as the percentages in the other form: at W = 1000 it
                // runs from 330 to 900.
                m.length("x", W * 0.33).length("y", 14 * s).length("width", W * 0.57);
                m.length("height", 16 * s).length("barThickness", 6 * s);
            } else {
                m.length("x", "33%").length("y", 10 * s).length("width", "57%").length("height", 16 * s);
            }
            m.attribute("range", 100).attribute("value", 0).flag("showPercentage", true);
            m.attribute("textColor", "white").attribute("color", "green").attribute("background", kBarColour);
        }
        m.length("fontSize", 11 * s);
        return m.text();
    };
    markup.emplace_back("borderHighButton", statusBar("progressText", "white", T("..."), 0, false));
    // Placed at y = bar, directly under the first bar. Without this element setLutProgress returns
    // early.
    if (p.lutProgress) markup.emplace_back("lutProgress", statusBar("lutProgressText", "dark grey", T("Writing LUT"), bar, true));
    {
        ElementWriter m(g);
        m.open("HBox").length("x", 0.0).length("y", H - bar).length("width", W).length("height", bar);
        m.attribute("shadow", "off").attribute("color", kBarColour);
        markup.emplace_back("borderLowButton", m.text());
    }
    // The action string becomes onClick and comes back to onAction on a press. The inner field
    // must keep the id "label", since setLabel searches for it.
    const auto button = [&](const char* boxId, const char* action, double x, const std::string& label) {
        ElementWriter m(g);
        m.open("VBox");
        if (boxId) m.attribute("id", boxId);
        m.length("x", x).length("y", buttonTop).length("width", buttonWidth).length("height", buttonHeight);
        m.attribute("shadow", "on").length("shadowSize", 4).attribute("color", kButtonColour);
        m.attribute("overHighlight", kButtonOver).attribute("clickHighlight", kButtonClick).attribute("onClick", action);
        m.open("textField").attribute("id", "label").length("x", 0.0).length("y", 0.0).length("width", "100%");
        m.length("height", "100%").attribute("align", "center").attribute("color", "white");
        m.length("fontSize", 12 * s).text64(label);
        return m.text();
    };
    markup.emplace_back("cancelButton", button(nullptr, "cancel", cancelX, T("CANCEL")));
    markup.emplace_back("continueButton", button("continueBox", "continue", continueX, T("CONTINUE")));
    const auto image = [&](double x, double y, double w, double h, const std::string& source, bool ignoreMouse) {
        ElementWriter m(g);
        m.open("VBox").length("x", x).length("y", y).length("width", w).length("height", h);
        m.attribute("color", kClear).attribute("shadow", "off");
        if (ignoreMouse) m.flag("ignoreMouseEvent", true);
        m.open("image").length("x", 0.0).length("y", 0.0).length("width", w).length("height", h);
        m.attribute("opacity", kImageOpacity).attribute("source64", base64Encode(source));
        return m.text();
    };
    // All four pictures share one spot. setLED switches three of them and leaves measLEDOff alone,
    // so the unlit picture is what remains when the others are hidden.
    for (const auto& [id, picture] : {std::pair{"measLEDOff", "led_off.png"}, std::pair{"measLEDRed", "led_red.png"},
                                      std::pair{"measLED", "led_on.png"}, std::pair{"measLEDWhite", "led_white.png"}})
        markup.emplace_back(id, image(small, H - 26 * s, led, led, picture, true));
    {
        ElementWriter m(g);
        // Starts hidden; onAction shows it when "continue" is pressed while the sensor is not in
        // measurement mode.
        m.open("HBox").flag("visible", false).length("x", 0.0).length("y", H - bar - 60).length("width", W);
        m.length("height", 60).attribute("shadow", "off").attribute("color", "rgba(80%,20%,20%,100%)");
        m.open("textField").length("x", 0.0).length("y", 10).length("width", "100%").length("height", 16);
        m.attribute("align", "center").attribute("color", "white").length("fontSize", 16);
        m.text64(T("Make sure the sensor is in the correct position"));
        markup.emplace_back("alertMessage", m.text());
    }
    // Without a readable picture the element does not exist, and later calls to show it have no
    // effect.
    if (hasPicture)
        markup.emplace_back("sensorImage", image(sensor[0], sensor[1], sensor[2], sensor[3], p.sensorPicturePath, true));
    {
        ElementWriter m(g);
        m.open("VBox").attribute("id", "usbErrorImage").flag("visible", false);
        m.length("x", (W - usbWidth) / 2).length("y", (H - usbHeight) / 2);
        m.length("width", usbWidth).length("height", usbHeight).attribute("color", kClear).attribute("shadow", "off");
        m.open("image").length("x", 0.0).length("y", 0.0).length("width", "100%").length("height", "100%");
        m.attribute("source64", base64Encode("pic_popup_warning_usb.png"));
        m.open("textField").attribute("id", "usbTitle").length("x", 0.0).length("y", -20 * s);
        m.length("width", "100%").length("height", "100%").attribute("align", "center");
        m.attribute("color", "dark grey").length("fontSize", 16 * s);
        m.text64(T("Connection Error"));
        m.open("textField").attribute("id", "usbMessage").length("x", 0.0).length("y", 20 * s);
        m.length("width", "100%").length("height", "100%").attribute("align", "center");
        m.attribute("color", "red").length("fontSize", 14 * s);
        m.text64(T("Make sure the display USB cable is properly connected to the computer"));
        markup.emplace_back("usbErrorBox", m.text());
    }
    myLog.print("built widget mBottomProgressType=%d\n", p.bottomProgressType);

    {
        PaintLock hold(myPaintLock);
        // Freeing and adding happen under one hold of the lock, so whoever takes it sees either
        // the old set or the new one.
        freeElements();
        for (auto& [id, text] : markup) {
            auto object = std::dynamic_pointer_cast<qvlUIObjectRect>(objects->addObject("rect", id, text, nullptr, true));
            // An element the layer could not make as a rectangle is left out, so lookups by its id
            // return null.
            if (!object) continue;
            // The prefix test matches all four LED ids, such as "measLEDRed".
            if (id.rfind("measLED", 0) == 0 || id == "sensorImage") object->setDisplayed(kImageOpacity);
            myElements.push_back({id, text, std::move(object)});
        }
        myLog.print("created objects %d\n", int(myElements.size()));
        // The state lock nests inside the paint lock here, the same order as in setColor and
        // moveOverlay.
        std::lock_guard state(myStateLock);
        myScreenRect = screen;
        mySensorRect = sensor;
        myX = myY = 0;
    }

    // Called after the paint lock's scope has ended, because setLED and setUSBError take that lock
    // themselves.
    setLED(0, 0);
    const std::shared_ptr<PatchOverlayRun> run = this->run();
    if (run && !run->displayUsbConnected()) setUSBError(true);
    return true;
}

// For callers that already hold the paint lock; findOverlayElement is the locking counterpart.
// Null when the id is not in the list.
std::shared_ptr<qvlUIObjectRect> PatchOverlay::element(const std::string& id) const
{
    for (const Element& element : myElements)
        if (element.id == id) return element.object;
    return nullptr;
}

std::shared_ptr<qvlUIObjectRect> PatchOverlay::findOverlayElement(const std::string& id) const
{
    PaintLock hold(myPaintLock);
    return element(id);
}

std::vector<std::string> PatchOverlay::elementIds() const
{
    PaintLock hold(myPaintLock);
    std::vector<std::string> ids;
    for (const Element& element : myElements) ids.push_back(element.id);
    return ids;
}

std::string PatchOverlay::elementMarkup(const std::string& id) const
{
    PaintLock hold(myPaintLock);
    for (const Element& element : myElements)
        if (element.id == id) return element.markup;
    return {};
}

std::array<float, 4> PatchOverlay::sensorPictureRect() const
{
    std::lock_guard hold(myStateLock);
    return mySensorRect;
}

// Needs the paint lock held by the caller. An unknown id is ignored, so optional elements need no
// test beforehand.
void PatchOverlay::setVisible(const std::string& id, bool visible)
{
    if (const auto found = element(id)) found->setProperty("visible", visible ? "true" : "false");
}

// Needs the paint lock held. The text is used as given, so translating it is the caller's job.
void PatchOverlay::setLabel(const std::string& id, const std::string& text)
{
    const auto found = element(id);
    if (!found) return;
    if (const auto label = found->getObjectById("label")) label->setText(text);
    found->updateAppearance();
}

// State 1 lights measLED, 2 lights the white one, 3 counts as 1, and other values show neither.
// With a lit state and a non-zero time the call blocks for that time and then switches off; a time
// of 0 leaves the LED lit.
void PatchOverlay::setLED(int state, int milliseconds)
{
    if (state == 3) state = 1;
    {
        PaintLock hold(myPaintLock);
        setVisible("measLED", state == 1);
        setVisible("measLEDWhite", state == 2);
        setVisible("measLEDRed", false);
    }
    // The paint lock has been released by now, so neither the repaint nor the sleep below keeps it
    // from other threads.
    repaint();
    if (state != 0 && milliseconds != 0) {
        sleep(milliseconds);
        // Recursion ends after one step, as state 0 never reaches this branch.
        setLED(0, 0);
    }
}

// Only exact opaque black keeps the LED off, and then the call returns without sleeping. Any other
// colour, even {0, 0, 1, 255}, blinks and blocks for the given time.
void PatchOverlay::blinkMeasuringLED(int milliseconds)
{
    const std::array<float, 4> c = color();
    if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 255)
        setLED(0, 0);
    else
        setLED(1, milliseconds);
}

void PatchOverlay::setMeasureProgress(int value, int total)
{
    {
        PaintLock hold(myPaintLock);
        if (const auto bar = element("borderHighButton"))
            if (const auto progress = std::dynamic_pointer_cast<qvlUIProgressBar>(bar->mBackground)) {
                // The progress bar is the background object of the status bar's box, hence the
                // cast; a background of another type is left alone.
                progress->mValue = value;
                progress->mRange = total;
            }
    }
    // Takes the paint lock itself, so it comes after the scope above. Passing true keeps a "Click
    // Continue" prompt from being overwritten by progress arriving during a pause.
    setProgressText("Measuring...", true);
}

void PatchOverlay::setProgressText(const std::string& text, bool keepClickContinue)
{
    PaintLock hold(myPaintLock);
    const auto bar = element("borderHighButton");
    const auto field = bar ? bar->getObjectById("progressText") : nullptr;
    if (!field) return;
    // The field holds translated text, so the comparison needs the translated prompt too.
    if (keepClickContinue && field->getText() == translateString("Click Continue")) return;
    field->setText(translateString(text));
    bar->updateAppearance();
}

// The last step counts as finished: with a total of 10, value 4 gives yellow text and a bar at 4,
// while value 9 gives dark grey text and an empty bar.
void PatchOverlay::setLutProgress(int value, int total)
{
    PaintLock hold(myPaintLock);
    const auto bar = element("lutProgress");
    if (!bar) return;
    if (const auto field = bar->getObjectById("lutProgressText")) {
        const uiColor c = parseColor(value + 1 == total ? "dark grey" : "yellow");
        field->setTextColor(c.red, c.green, c.blue, c.alpha);
        field->setTextureDirty(true); // the colour is drawn into the field's texture
    }
    if (const auto progress = std::dynamic_pointer_cast<qvlUIProgressBar>(bar->mBackground)) {
        progress->mValue = value < total - 1 ? value : 0;
        progress->mRange = total;
    }
    bar->updateAppearance();
}

void PatchOverlay::setColor(float red, float green, float blue)
{
    PaintLock hold(myPaintLock);
    {
        std::lock_guard state(myStateLock);
        // Stored before the element is looked up, so a colour set ahead of buildOverlay is still
        // the one the new patch starts with.
        myColor = {red, green, blue, 255};
    }
    const auto body = element("dialogBody");
    if (!body) return;
    try {
        const xmlNodePtr box = body->findRootBox();
        if (!box) return;
        // xmlSetProp copies the string, so the temporary may end with this statement. The tree is
        // changed first because parseAttributes then reads the colour from it.
        xmlSetProp(box, BAD_CAST "color", BAD_CAST bodyColour({red, green, blue, 255}).c_str());
        body->parseAttributes(box);
        body->updateAppearance();
    } catch (const std::exception&) {
        myLog.print("exception caught in setColor()\n");
    }
}

// Honours uiEnabled: with the interface disabled, a request to show hides the picture.
// setSensorPictureShown applies the request as it stands.
void PatchOverlay::showSensorPicture(bool show)
{
    PaintLock hold(myPaintLock);
    setVisible("sensorImage", show && myParams.uiEnabled);
}

void PatchOverlay::setSensorPictureShown(bool show)
{
    PaintLock hold(myPaintLock);
    setVisible("sensorImage", show);
}

// Raising the error also hides the sensor picture and CONTINUE; clearing it changes only the error
// box.
void PatchOverlay::setUSBError(bool on)
{
    PaintLock hold(myPaintLock);
    setVisible("usbErrorBox", on);
    if (on) {
        setVisible("sensorImage", false);
        setVisible("continueButton", false);
    }
}

void PatchOverlay::beginDrag(float x, float y)
{
    std::lock_guard hold(myStateLock);
    // Remembers where the overlay was gripped. With the overlay at 100 and the pointer at 130 the
    // offset is 30, so moving the pointer to 180 puts the overlay at 150.
    myDragOffsetX = x - myX;
    myDragOffsetY = y - myY;
    myDragging = true;
}

void PatchOverlay::endDrag()
{
    std::lock_guard hold(myStateLock);
    myDragging = false;
}

bool PatchOverlay::dragging() const
{
    std::lock_guard hold(myStateLock);
    return myDragging;
}

std::array<float, 2> PatchOverlay::position() const
{
    std::lock_guard hold(myStateLock);
    return {myX, myY};
}

DisplayRect PatchOverlay::screenRect() const
{
    std::lock_guard hold(myStateLock);
    return myScreenRect;
}

// During a drag the arguments are the pointer's position, and the grip offset is taken off;
// otherwise they are the new position itself.
void PatchOverlay::moveOverlay(float x, float y)
{
    PaintLock hold(myPaintLock);
    float offsetX = 0, offsetY = 0;
    {
        std::lock_guard state(myStateLock);
        if (myDragging) {
            x -= myDragOffsetX;
            y -= myDragOffsetY;
        }
        myX = x;
        myY = y;
        offsetX = x;
        offsetY = y;
        // The stored position stays as computed, while the elements' offsets become relative to
        // the display: on a display whose left edge is 1920, x = 1920 gives an offset of 0.
        // myParams may be read here because the paint lock is held.
        if (myParams.fullScreen) {
            offsetX -= float(myScreenRect.left);
            offsetY -= float(myScreenRect.top);
        }
    }
    for (const Element& element : myElements) {
        if (!element.object) continue;
        element.object->setOffsetX(offsetX);
        element.object->setOffsetY(offsetY);
    }
}

void PatchOverlay::installActionCallback()
{
    std::shared_ptr<qvlLayerMaster> master;
    {
        PaintLock hold(myPaintLock);
        // Only the master pointer is fetched under the lock; the registration below runs without
        // it.
        master = myMaster.lock();
    }
    if (!master) return;
    master->setActionCallback(myActionOwner, [](const std::shared_ptr<void>& owner, const char* action, int, int) {
        // The callback captures nothing and reaches the overlay only through the owner it is
        // handed, which holds a pointer to the overlay and so needs two dereferences.
        PatchOverlay* overlay = *static_cast<PatchOverlay**>(owner.get());
        if (overlay && action) overlay->onAction(action);
    });
}

// A busy run blocks every action, "cancel" included. Without a run the labels still change, but
// nothing is paused or resumed.
void PatchOverlay::onAction(const std::string& action)
{
    myLogger log;
    log.setName("uiObjectActionCallback4Measure");
    log.print("action:%s\n", action.c_str());
    const std::shared_ptr<PatchOverlayRun> run = this->run();
    if (run && run->busy()) {
        log.print("ignoring action\n");
        return;
    }
    if (action == "cancel") {
        if (run) run->cancel();
        return;
    }
    // The master also hands on its own "setNeedsDisplay" ahead of each press.
    if (action != "pause" && action != "continue") return;
    {
        PaintLock hold(myPaintLock);
        // Acts only on a fully built overlay. The lock is released again at once, because the
        // steps below take it for themselves.
        if (!element("cancelButton") || !element("continueButton") || !element("alertMessage")) return;
    }
    setProgressText(action == "pause" ? "Click Continue" : "Measuring...", false);
    // Relabels the button and changes what its next press sends, so one button alternates between
    // the two actions. It takes the paint lock, so it is called with the lock free.
    const auto setContinueButton = [this](const char* label, const char* onClick) {
        PaintLock hold(myPaintLock);
        const auto button = element("continueButton");
        if (!button) return;
        setLabel("continueButton", " " + translateString(label));
        // The action is written both to the markup tree and to the live object, so the two stay in
        // agreement.
        if (const xmlNodePtr box = button->findRootBox()) xmlSetProp(box, BAD_CAST "onClick", BAD_CAST onClick);
        button->mOnClick = onClick;
    };
    if (action == "pause") {
        setContinueButton("CONTINUE", "continue");
        if (run) run->pause();
    } else if (action == "continue") {
        // The run is asked before the lock is taken. If the sensor is not ready, the warning
        // appears and the button keeps its current action, so the press can be repeated.
        if (run && !run->sensorInMeasurementMode()) {
            PaintLock hold(myPaintLock);
            setVisible("alertMessage", true);
            return;
        }
        {
            PaintLock hold(myPaintLock);
            setVisible("alertMessage", false);
        }
        // The button is switched to PAUSE before the run resumes, so it already offers the right
        // action once measuring goes on.
        setContinueButton("PAUSE", "pause");
        if (run) run->resume();
    }
}

} // namespace orvane
