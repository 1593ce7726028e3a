#include "widgets/WhitePointWheel.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <sstream>

#include "colour/Colorimetry.h"
#include "colour/ProfileManager.h"
#include "documents/ColorReadout.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "markup/MarkupWriter.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "tiles/Bitmap.h"
#include "tiles/SpotColor.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/RadioControl.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"
#include "widgets/ListWidgetMarkup.h"

namespace orvane {

namespace {

constexpr int kSide = qvlUIObjectWhitePointWheel::kWheelSide;
constexpr int kZoom = qvlUIObjectWhitePointWheel::kZoomSide;
// 160 / 5 gives patches of 32 pixels that fill the zoom picture exactly. The zoom bitmap is not
// cleared before it is painted, so a size that does not divide by 5 would leave a strip unpainted.
constexpr int kPatch = kZoom / 5;

// Guards theHandOver, which a host sets and the factory reads. The pointer is weak, so waiting
// here for the next wheel does not keep a closed host's record alive.
std::mutex theHandOverMutex;
std::weak_ptr<float> theHandOver;

myLogger& wheelLog()
{
    // Made on the first call and never deleted, so logging still works while other static objects
    // are being destroyed.
    static myLogger* log = [] {
        auto* l = new myLogger;
        l->setName("whitePointWheel");
        return l;
    }();
    return *log;
}

// Adding 0.49 before the cut rounds to the nearest step, with an exact half going down: 0.1 gives
// 25.5 + 0.49 = 25.99, so 25, and 1.0 gives 255. Colours outside 0..1 are clamped, not wrapped.
std::uint8_t toByte(float value) { return std::uint8_t(std::clamp(int(value * 255.0f + 0.49f), 0, 255)); }

void writePixel(std::uint8_t* p, float r, float g, float b, float alpha)
{
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
    p[3] = toByte(alpha);
}

// A grid coordinate outside the grid reads its centre.
int gridIndex(double value)
{
    const int v = truncToInt(value);
    return v < 0 || v >= kSide ? kSide / 2 : v;
}

// The classic locale keeps the decimal point a point whatever locale the program runs in. The
// stream's default precision shows at most six significant digits.
std::string streamFloat(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// These ids are siblings of the wheel and are looked up in its group, while kLabels are looked up
// from the wheel itself. Both lists must match the ids that writeWhitePointWheelMarkup writes.
const char* const kGroupCompanions[] = {"bottomUp",           "LFieldValueBox",   "incrementFieldMinus",
                                        "incrementFieldPlus", "ABrangeSelection", "wheelUIToggle"};
const char* const kLabels[] = {"aMinus", "aPlus", "bMinus", "bPlus"};

} // namespace

qvlUIObjectWhitePointWheel::qvlUIObjectWhitePointWheel(const std::shared_ptr<qvlLayerMaster>& master,
                                                       const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObjectRect(master, owner), zoomLock("")
{
}

qvlUIObjectWhitePointWheel::~qvlUIObjectWhitePointWheel()
{
    resetColorContext();
    if (wheelWidget) wheelWidget->release();
    if (zoomWidget) zoomWidget->release();
}

// Clearing contextFailed lets the next conversion try again after a failure. The retired contexts
// are freed here too, and a conversion reads its tables after it has let go of the lock, so no
// conversion may be running on another thread during this call.
void qvlUIObjectWhitePointWheel::resetColorContext()
{
    std::lock_guard hold(contextLock);
    colorContext.reset();
    retiredContexts.clear();
    displayTransform = nullptr;
    displayLUT = nullptr;
    contextFailed = false;
}

// Runs with contextLock already held by labToDisplayRGB, so it must not take that lock itself. The
// two tables are borrowed from the context and are published only once both are good; on failure
// the members stay null and the local context is dropped.
void qvlUIObjectWhitePointWheel::makeColorContext()
{
    std::string path = profileManager().getSystemProfilePath(displayIndex);
    if (path.empty()) path = getProgramDataPath("QVL/Profiles/DefaultDisplayProfile.icm", true);
    try {
        auto context = std::make_unique<SpotColor>();
        const DisplayTransform* transform = context->getDisplayTransform(path.c_str());
        const Bitmap* lut = context->getDisplayLUT(path.c_str());
        if (!transform || !lut || lut->width < 1) {
            wheelLog().print("no display look-up for display %d (%s): the wheel is black\n", displayIndex,
                             path.c_str());
            // Remembering the failure matters because a full wheel asks for about 200,000
            // conversions. Without the flag each of them would open the profile and log again.
            contextFailed = true;
            return;
        }
        colorContext = std::move(context);
        displayLUT = lut;
        displayTransform = transform;
    } catch (const std::exception& e) {
        wheelLog().print("no colour context for display %d (%s): the wheel is black\n", displayIndex, e.what());
        contextFailed = true;
    }
}

// The outputs are set to black before anything can fail, so callers that ignore the result still
// paint a defined colour. The lock covers just the choice of context; the conversion itself works
// on local copies of the two table pointers.
bool qvlUIObjectWhitePointWheel::labToDisplayRGB(float L, float a, float b, float& red, float& green, float& blue)
{
    red = green = blue = 0;
    // The picture is built on the main thread and in the draw: the context
    // is made, and its two tables read, under the lock (a profile change
    // between reading one and the other left the second empty); one a
    // profile change replaced stays alive until the wheel goes, as the other
    // thread may still read its tables.
    const DisplayTransform* transform = nullptr;
    const Bitmap* lut = nullptr;
    {
        std::lock_guard hold(contextLock);
        // The count is compared on every conversion, so a newly installed profile is picked up
        // without a call to resetColorContext. A new count also clears an earlier failure, as the
        // new profile may work where the old one did not.
        const std::uint64_t now = displayProfilesGeneration();
        if (now != contextGeneration) {
            // A profile installed meanwhile (a calibration) colours the next picture.
            if (colorContext) retiredContexts.push_back(std::move(colorContext));
            displayTransform = nullptr;
            displayLUT = nullptr;
            contextFailed = false;
            contextGeneration = now;
        }
        if (!colorContext && !contextFailed) makeColorContext();
        transform = displayTransform;
        lut = displayLUT;
    }
    if (!transform || !lut) return false;
    ++conversionCount;
    const float lab[3] = {L, a, b};
    float xyz[3] = {0, 0, 0}, rgb[3];
    Lab2XYZ_D50(lab, xyz);
    xyzToDisplayRGB(*transform, *lut, xyz, rgb);
    red = rgb[0];
    green = rgb[1];
    blue = rgb[2];
    return true;
}

// Returns null when the widget or its texture cannot be made. The callers store that null, and
// draw tests the widgets again after each rebuild for this reason.
std::shared_ptr<qvlLayerWidget> qvlUIObjectWhitePointWheel::pictureWidget(const std::shared_ptr<Bitmap>& picture)
{
    auto widget = makeLayerWidget(getLayerMaster());
    if (!widget) return nullptr;
    // The frame's order is top, left, bottom, right, so height comes before width.
    widget->setFrame({0, 0, double(picture->height), double(picture->width)}, false, false);
    // A copy: the next rebuild changes the picture in place, and the texture
    // is remade only for a new bitmap.
    if (!widget->loadPicture(std::make_shared<Bitmap>(*picture), false)) return nullptr;
    // A rebuild in the draw is shown by that frame: asking for another one
    // from there would redraw an idle view for ever.
    if (drawing) {
        widget->takeState(qvlLayerWidget::kStateUp);
    } else {
        widget->setState(qvlLayerWidget::kStateUp);
        widget->setNeedsDisplay();
    }
    return widget;
}

// A full pass paints disc, ring and the transparent corners; a ring-only pass repaints just the
// outer band and leaves the other pixels as the last full pass left them. Any change to labL or
// abRange therefore needs a full pass, otherwise the disc would show the old plane while the grid
// already holds the new one.
void qvlUIObjectWhitePointWheel::buildWheelBitmap(bool ringOnly)
{
    if (wheelWidget) wheelWidget->release();
    wheelWidget.reset();
    if (!wheelBitmap) {
        wheelBitmap = std::make_shared<Bitmap>(kSide, kSide, 4, 8);
        wheelBitmap->colorModel = kColorRGB;
        std::fill(wheelBitmap->data, wheelBitmap->data + std::size_t(wheelBitmap->rowBytes) * kSide, std::uint8_t(0));
        labGrid.assign(std::size_t(kSide) * kSide, {0, 0, 0});
    }
    const float range = abRange;
    // s is the Lab step of one pixel and w the width of one edge band. At range 10, s is 20 / 512
    // = 0.039 and w is 0.067; at any range a band is 512 / 300, about 1.7 pixels wide.
    const float s = 2 * range / kSide, w = range / 150, L = labL;
    const uiColor fill = mColor;
    for (int k = 0; k < kSide; ++k) {
        // Picture row k (from the top) shows grid row 512 - k, the row a
        // point k pixels below the top edge reads.
        const float bShown = float(kSide / 2 - k) * s;
        // The grid runs upwards in b while the picture runs downwards, and the two are one step
        // apart: picture row 0 shows b = 256 steps but fills grid row 511, which holds 255 steps.
        // Taking the grid index from k instead would turn the pick upside down.
        const int r = kSide - 1 - k;
        const float bGrid = float(r - kSide / 2) * s;
        std::uint8_t* row = wheelBitmap->pixel(0, k);
        for (int c = 0; c < kSide; ++c) {
            const float a = float(c - kSide / 2) * s;
            // Filled in the ring-only pass as well, so draw can rely on a complete grid right
            // after its rebuild.
            labGrid[std::size_t(r) * kSide + std::size_t(c)] = {L, a, bGrid};
            const float d = std::sqrt(a * a + bShown * bShown);
            std::uint8_t* p = row + std::size_t(c) * 4;
            // Going outwards there is plain colour, a fade to dark grey, a fade from that grey to
            // mColor, and then transparency. At range 10 the borders lie at 9.867, 9.933 and 10.
            if (d <= range - 2 * w) {
                if (ringOnly) continue;
                float red, green, blue;
                labToDisplayRGB(L, a, bShown, red, green, blue);
                writePixel(p, red, green, blue, 1);
            } else if (d < range - w) {
                if (ringOnly) continue;
                float red, green, blue;
                labToDisplayRGB(L, a, bShown, red, green, blue);
                // t falls from 1 at the inner border to 0 at the grey line. At range 10 a pixel at
                // d = 9.9 gets (9.933 - 9.9) / 0.067 = 0.5, half colour and half grey.
                const float t = ((range - w) - d) / w;
                writePixel(p, t * red + (1 - t) * 0.1f, t * green + (1 - t) * 0.1f, t * blue + (1 - t) * 0.1f, 1);
            } else if (d < range) {
                // Here t rises from 0 at the grey line to 1 at the rim, so at range 10 a pixel at
                // d = 9.95 takes a quarter of the fill. The fill is mColor, the colour of the last
                // drawn pick, which is why the ring is repainted for each frame.
                const float t = 1 - (range - d) / w;
                writePixel(p, t * fill.red + (1 - t) * 0.1f, t * fill.green + (1 - t) * 0.1f,
                           t * fill.blue + (1 - t) * 0.1f, 1);
            } else if (!ringOnly) {
                writePixel(p, 0, 0, 0, 0);
            }
        }
    }
    wheelWidget = pictureWidget(wheelBitmap);
}

// Reads its colours from labGrid, so the wheel has to be built first; with an empty grid all
// patches show Lab 0, 0, 0. It takes zoomLock for its whole length, because it replaces the widget
// that draw uses under the same lock.
void qvlUIObjectWhitePointWheel::buildZoomBitmap()
{
    myMutexLock lock(zoomLock);
    if (zoomWidget) zoomWidget->release();
    zoomWidget.reset();
    if (!zoomBitmap) {
        zoomBitmap = std::make_shared<Bitmap>(kZoom, kZoom, 4, 8);
        zoomBitmap->colorModel = kColorRGB;
    }
    if (labGrid.empty()) labGrid.assign(std::size_t(kSide) * kSide, {0, 0, 0});
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 5; ++k) {
            // Patch row j from the top shows the cell a press on it selects.
            const int x = gridIndex(double(selectedX) - 2 + k);
            const int y = gridIndex(double(kSide) - double(selectedY) + 2 - j);
            const std::array<float, 3>& lab = labGrid[std::size_t(y) * kSide + std::size_t(x)];
            float red, green, blue;
            labToDisplayRGB(lab[0], lab[1], lab[2], red, green, blue);
            for (int py = 0; py < kPatch; ++py)
                for (int px = 0; px < kPatch; ++px) {
                    std::uint8_t* p = zoomBitmap->pixel(k * kPatch + px, j * kPatch + py);
                    const bool edge = px == 0 || py == 0 || px == kPatch - 1 || py == kPatch - 1;
                    if (edge)
                        writePixel(p, 0.25f, 0.25f, 0.25f, 1);
                    else
                        writePixel(p, red, green, blue, 1);
                }
        }
    zoomWidget = pictureWidget(zoomBitmap);
    if (zoomWidget && !drawing) updateAppearance();
}

void qvlUIObjectWhitePointWheel::updateLabels()
{
    if (const auto lab = getObjectById(mId + "Lab"))
        lab->setText("L (" + streamFloat(labL) + ") a (" + streamFloat(labA) + ") b (" + streamFloat(labB) + ")");
    if (const auto rgb = getObjectById(mId + "RGB"))
        rgb->setText("R (" + std::to_string(rgbR) + ") G (" + std::to_string(rgbG) + ") B (" + std::to_string(rgbB) +
                     ")");
}

// Takes the smallest of three scales, so the layout keeps its proportions: bounds of 425 x 530
// give 0.5 when the UI scale is 1. An empty bound is skipped; using it would shrink everything to
// nothing.
double qvlUIObjectWhitePointWheel::layoutScale() const
{
    // Laid out in markup units, as the text lines and labels around it are:
    // the picture at 50, the zoom grid at 632 with its labels to about 820.
    constexpr double kLayoutWidth = 850, kLayoutHeight = 530;
    const qvlRect b = const_cast<qvlUIObjectWhitePointWheel*>(this)->getBounds();
    double s = ui::uiScale();
    if (b.width() > 0) s = std::min(s, b.width() / kLayoutWidth);
    if (b.height() > 0) s = std::min(s, b.height() / kLayoutHeight);
    return s;
}

// Centred vertically and placed 50 units from the left edge, so at scale 1 it ends at 562, clear
// of the zoom grid that starts at 632.
qvlRect qvlUIObjectWhitePointWheel::wheelRect() const
{
    const double s = layoutScale();
    const qvlRect b = const_cast<qvlUIObjectWhitePointWheel*>(this)->getBounds();
    const double cy = b.top + (b.bottom - b.top) / 2, left = b.left + 50 * s, side = kSide * s;
    return {cy - side / 2, left, cy + side / 2, left + side};
}

qvlRect qvlUIObjectWhitePointWheel::zoomRect() const
{
    const double s = layoutScale();
    const qvlRect b = const_cast<qvlUIObjectWhitePointWheel*>(this)->getBounds();
    const double cy = b.top + (b.bottom - b.top) / 2, left = b.left + 632 * s, side = kZoom * s;
    return {cy - side / 2, left, cy + side / 2, left + side};
}

// Unlike gridIndex, which falls back to the centre, this answers 0, 0, 0 for a cell outside the
// grid or before the first build.
std::array<float, 3> qvlUIObjectWhitePointWheel::gridCell(int row, int column) const
{
    if (labGrid.empty() || row < 0 || column < 0 || row >= kSide || column >= kSide) return {0, 0, 0};
    return labGrid[std::size_t(row) * kSide + std::size_t(column)];
}

void qvlUIObjectWhitePointWheel::showCompanions(bool show)
{
    if (const auto group = getGroup())
        for (const char* id : kGroupCompanions)
            if (const auto object = group->getObject(id)) object->setVisible(show);
    for (const char* id : kLabels)
        if (const auto label = getObjectById(id)) label->setVisible(show);
}

void qvlUIObjectWhitePointWheel::setLFieldText()
{
    // The box only wraps the field: the text belongs to its first child. Each step may come back
    // null, in which case nothing is written.
    const auto group = getGroup();
    const auto box = group ? std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject("LFieldValueBox")) : nullptr;
    if (const auto field = box ? box->getObjectAt(0) : nullptr) field->setText(floatToString(labL, -1));
}

// Hiding returns early and keeps the pick and pictures as they were. When shown, the range must be
// chosen before the pixel position, and the wheel built before the zoom, since each later step
// reads what the earlier one set.
void qvlUIObjectWhitePointWheel::setWhitePoint(bool show, float L, float a, float b)
{
    setVisible(show);
    showCompanions(show);
    if (!show) return;
    const float m = std::max(std::fabs(a), std::fabs(b));
    // Picks the smallest range that the larger of |a| and |b| stays strictly below, so 1.99 gives
    // 2 but exactly 2 gives 5, and the point lies off the rim.
    abRange = m < 2 ? 2 : m < 5 ? 5 : m < 10 ? 10 : 128;
    const auto cut = [](float v) { return float(truncToInt(double(v) * 100)) / 100.0f; };
    labL = cut(L);
    labA = cut(a);
    labB = cut(b);
    const float s = 2 * abRange / kSide;
    // For a = 3.456, b = -1 the range is 5 and a is cut to 3.45, so x = 3.45 * 51.2 + 256 = 432.64
    // and y = 512 - (-51.2 + 256) = 307.2. The next draw snaps this to column 432 and row 204, so
    // labA becomes 3.4375 and labB -1.015625.
    selectedX = labA / s + kSide / 2;
    selectedY = kSide - (labB / s + kSide / 2);
    setLFieldText();
    reportPick = true;
    if (const auto group = getGroup())
        if (const auto radio = std::dynamic_pointer_cast<qvlUIObjectRadioControl>(group->getObject("ABrangeSelection")))
            radio->selectByData(intToString(int(abRange)));
    buildWheelBitmap(false);
    buildZoomBitmap();
    updateLabels();
}

// Only L moves: the picked pixel stays, so a and b keep their values. The full rebuild puts the
// new L into the grid, from which draw passes it on to the host; the zoom follows in that same
// draw.
void qvlUIObjectWhitePointWheel::incrementAdd()
{
    labL = std::min(labL + 0.1f, 100.0f);
    setLFieldText();
    buildWheelBitmap(false);
}

void qvlUIObjectWhitePointWheel::incrementSub()
{
    labL = std::max(labL - 0.1f, 0.0f);
    setLFieldText();
    buildWheelBitmap(false);
}

// A missing argument returns false and changes nothing. Other names, toggleWheelUI among them,
// also return false and are left to the caller.
bool qvlUIObjectWhitePointWheel::handleWheelAction(const std::string& name, const std::vector<std::string>& arguments)
{
    if (name == "ABrangeSelectionChanged" || name == "incrementChanged") {
        if (missingActionArguments(arguments)) return false;
        // The pick is kept as a pixel, not as a colour, so a new range changes its Lab: column 432
        // means a = 3.4375 at range 5, but 176 * 0.5 = 88 at range 128.
        if (name == "ABrangeSelectionChanged")
            abRange = toFloat(arguments.front());
        else
            labL = toFloat(base64Decode(arguments.front()));
        buildWheelBitmap(false);
        return true;
    }
    if (name == "incrementAdd") {
        incrementAdd();
        return true;
    }
    if (name == "incrementSub") {
        incrementSub();
        return true;
    }
    return false;
}

// Besides painting, this is where a pick takes effect: it looks up the cell, updates the members,
// texts and fill, and writes to the host. It does so only while showUI is on and a wheel picture
// exists, and it never makes the first picture itself.
void qvlUIObjectWhitePointWheel::draw()
{
    if (!isVisible()) return;
    // Set for the whole frame so that the rebuilds below do not ask for another one. It has to be
    // cleared again before the setNeedsDisplay at the end.
    drawing = true;
    bool fillChanged = false;
    const auto group = getGroup();
    const bool clip = group && group->mClip;
    if (clip) setClipping(true);
    for (const std::string& id : {mId + "Lab", mId + "RGB"})
        if (const auto field = getObjectById(id)) field->setVisible(showUI);
    for (const char* id : kLabels)
        if (const auto label = getObjectById(id)) label->setVisible(showUI);
    // "bottomUp" and "wheelUIToggle" are left out on purpose of this list: the toggle must stay
    // visible to bring the rest back.
    if (group)
        for (const char* id : {"LFieldValueBox", "incrementFieldMinus", "incrementFieldPlus", "ABrangeSelection"})
            if (const auto object = group->getObject(id)) object->setVisible(showUI);
    qvlUIObjectRect::draw();

    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (wheelWidget && showUI) {
        // Repaints the ring in the current mColor without any colour conversion, which keeps a
        // frame cheap. The widget is replaced by this call and may come back null, hence the
        // second test.
        buildWheelBitmap(true);
        if (wheelWidget) {
            const qvlRect wheel = wheelRect();
            // Presses are measured against the rectangle last drawn, so they match what is on
            // screen even if the bounds have changed since.
            drawnWheel = wheel;
            wheelWidget->setFrame(wheel, false, false);
            wheelWidget->setPosition(qvlViewPoint(float(wheel.left), float(wheel.top), false, false, master), false);
            wheelWidget->setDisplayed(255);
            glDisable(GL_BLEND);
            wheelWidget->draw();

            if (selectedX != 0 || selectedY != 0) {
                // The pick is in picture pixels; the picture is drawn at the layout's scale.
                const float s = float(layoutScale());
                const float mx = float(wheel.left + double(selectedX) * wheel.width() / kSide);
                const float my = float(wheel.top + double(selectedY) * wheel.height() / kSide);
                const uiColor dark{0.1f, 0.1f, 0.1f, 1.0f};
                // The base class's line colour is borrowed for the four arms of the cross and put
                // back afterwards. The arms run from 1 to 5 units from the pick, leaving the
                // picked pixel itself uncovered.
                const uiColor line = mLineColour;
                mLineColour = dark;
                drawSelectionFrame(mx + s, my, mx + 5 * s, my, 1, dark, dark);
                drawSelectionFrame(mx - s, my, mx - 5 * s, my, 1, dark, dark);
                drawSelectionFrame(mx, my + s, mx, my + 5 * s, 1, dark, dark);
                drawSelectionFrame(mx, my - s, mx, my - 5 * s, 1, dark, dark);
                mLineColour = line;

                const int column = gridIndex(double(selectedX));
                // selectedY counts down from the top and grid rows count up, hence the
                // subtraction. The grid cannot be empty here, as the ring pass above has just
                // filled it.
                const int row = gridIndex(kSide - double(selectedY));
                const std::array<float, 3> cell = labGrid[std::size_t(row) * kSide + std::size_t(column)];
                // Locking holds the host's lifetime object during the copy; a closed host gives
                // null and is skipped. The target must have room for three floats, in the order L,
                // a, b.
                if (const std::shared_ptr<float> target = labTarget.lock()) std::copy(cell.begin(), cell.end(), target.get());
                labL = cell[0];
                labA = cell[1];
                labB = cell[2];
                float r, g, b;
                labToDisplayRGB(labL, labA, labB, r, g, b);
                rgbR = toByte(r);
                rgbG = toByte(g);
                rgbB = toByte(b);
                updateLabels();
                const uiColor fill{r, g, b, 1};
                // The ring took the old fill this frame: one more frame shows the new one.
                fillChanged = !(fill == mColor);
                mColor = mOverHighlight = mClickHighlight = fill;
                if (reportPick)
                    wheelLog().print("white-point wheel drawn at L %g a %g b %g\n", double(labL), double(labA),
                                     double(labB));
                reportPick = false;
            }

            if (zoomWidget) {
                buildZoomBitmap();
                // buildZoomBitmap takes this lock itself, so it is taken here only after that call
                // has returned. The widget is tested again because the rebuild may have left none.
                myMutexLock lock(zoomLock);
                if (zoomWidget) {
                    const qvlRect zoom = zoomRect();
                    drawnZoom = zoom;
                    zoomWidget->setFrame(zoom, false, false);
                    zoomWidget->setPosition(qvlViewPoint(float(zoom.left), float(zoom.top), false, false, master),
                                            false);
                    zoomWidget->setDisplayed(255);
                    glDisable(GL_BLEND);
                    zoomWidget->draw();
                    const int zl = truncToInt(zoom.left), zt = truncToInt(zoom.top);
                    const int zr = truncToInt(zoom.right), zb = truncToInt(zoom.bottom);
                    const float s = float(layoutScale());
                    // Offsets from the zoom grid in layout units, scaled like the grid. "bMinus"
                    // sits above it, where b is larger, and the markup gives that label the text
                    // "b+"; "bPlus" sits below with "b-".
                    const struct {
                        const char* id;
                        float x, y;
                    } places[] = {{"aMinus", float(zl) - 31 * s, float(zt) + 49 * s},
                                  {"aPlus", float(zr) + 1 * s, float(zt) + 49 * s},
                                  {"bMinus", float(zl) + 68 * s, float(zt) - 43 * s},
                                  {"bPlus", float(zl) + 68 * s, float(zb) - 7 * s}};
                    // A label's place is taken from the wheel's own rectangle.
                    const qvlRect bounds = getBounds();
                    for (const auto& place : places)
                        if (const auto label = getObjectById(place.id)) {
                            qvlUIGeometry* geometry = label->getGeometry();
                            geometry->setX(place.x - float(bounds.left), false);
                            geometry->setY(place.y - float(bounds.top), true);
                        }
                }
            }
        }
    }
    if (clip) setClipping(false);
    drawing = false;
    if (fillChanged) setNeedsDisplay();
}

// Maps view pixels to picture pixels: with the wheel drawn at left 100 and 256 wide, x = 228 gives
// 128 * 512 / 256 = 256, the centre column. Callers must have checked inside(drawnWheel, event)
// first, which also rules out a division by a zero width.
void qvlUIObjectWhitePointWheel::selectAt(const qvlViewPoint& event)
{
    selectedX = float((event.x - drawnWheel.left) * kSide / drawnWheel.width());
    selectedY = float((event.y - drawnWheel.top) * kSide / drawnWheel.height());
    setNeedsDisplay(); // the next frame reads the new pick
}

namespace {

// The width test makes the rectangles empty until a first draw has filled them. Right and bottom
// edges are excluded, which keeps the patch index in mouseClicked within 0..4.
bool inside(const qvlRect& r, const qvlViewPoint& p)
{
    return r.width() > 0 && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// A press inside the bounds is always taken, even where it hits neither picture. A release ends
// the drag wherever it happens and goes on to the base class.
bool qvlUIObjectWhitePointWheel::mouseClicked(const qvlViewPoint& event, bool pressed)
{
    if (!pressed) {
        dragging = false;
        return qvlUIObjectRect::mouseClicked(event, pressed);
    }
    if (!containsEvent(event)) return qvlUIObjectRect::mouseClicked(event, pressed);
    if (zoomWidget && inside(drawnZoom, event)) {
        dragging = true;
        // The pressed patch moves to the middle: with the grid at left 632 and 160 wide, x = 780
        // gives 5 * 148 / 160 = 4.6, so patch 4 and a move of 2 pixels to the right.
        const int k = int(std::floor(5 * (event.x - drawnZoom.left) / drawnZoom.width()));
        const int j = int(std::floor(5 * (event.y - drawnZoom.top) / drawnZoom.height()));
        selectedX += float(k - 2);
        selectedY += float(j - 2);
        setNeedsDisplay();
    } else if (wheelWidget && inside(drawnWheel, event)) {
        dragging = true;
        selectAt(event);
    }
    return true;
}

bool qvlUIObjectWhitePointWheel::mouseMoved(const qvlViewPoint& event)
{
    if (qvlUIObjectRect::mouseMoved(event)) return true;
    if (!containsEvent(event)) return false;
    // A drag has no effect while the pointer is over the zoom grid, since each small movement
    // there would shift the pick again. A drag begun on the zoom does pick once it reaches the
    // wheel.
    if (dragging && !(zoomWidget && inside(drawnZoom, event)) && wheelWidget && inside(drawnWheel, event))
        selectAt(event);
    return true;
}

bool qvlUIObjectWhitePointWheel::mouseRightButton(bool, const qvlViewPoint& event)
{
    dragging = false;
    return containsEvent(event);
}

// The hand-over is copied, not used up: every wheel made before the next setWheelLabTarget writes
// to the same record.
std::shared_ptr<qvlUIObject> createWhitePointWheel(const std::shared_ptr<qvlLayerMaster>& master,
                                                   const std::shared_ptr<qvlUIObject>& owner)
{
    auto wheel = std::make_shared<qvlUIObjectWhitePointWheel>(master, owner);
    std::lock_guard lock(theHandOverMutex);
    wheel->setLabTarget(theHandOver);
    return wheel;
}

void setWheelLabTarget(const std::shared_ptr<float>& lab)
{
    std::lock_guard lock(theHandOverMutex);
    theHandOver = lab;
}

// Null when nothing was handed over or the host is gone.
std::shared_ptr<float> wheelLabTarget()
{
    std::lock_guard lock(theHandOverMutex);
    return theHandOver.lock();
}

// Takes edges but stores a size: top 10, left 20, bottom 60, right 90 become a width of 70 and a
// height of 50 percent.
void placeObjectPercent(qvlUIObject& object, double top, double left, double bottom, double right)
{
    const auto percent = [](double v) { return floatToString(float(v), -1) + "%"; };
    qvlUIGeometry& g = object.mGeometry;
    g.xExpr = percent(left);
    g.yExpr = percent(top);
    g.widthExpr = percent(right - left);
    g.heightExpr = percent(bottom - top);
    g.setParentRect(qvlRect{});
    g.update(false);
}

// The host must hand over its record before the wheel is made from this markup, because the
// factory takes the target at that moment. The type is registered first, so that it is known when
// the markup is read.
void writeWhitePointWheelMarkup(const std::shared_ptr<qvlLayerMaster>& master, double top, double left, double bottom,
                                double right, uiBuilder& builder, float, float initialL, bool showUI,
                                bool withRangeChoice)
{
    if (master)
        if (const auto layer = master->getUIObjectsLayer())
            layer->registerObjectType("whitePointWheel", [](const std::shared_ptr<qvlLayerMaster>& m) {
                return createWhitePointWheel(m, nullptr);
            });
    const auto percent = [](double v) { return floatToString(float(v), -1) + "%"; };

    uiObjectParams wheel;
    wheel.type = "whitePointWheel";
    wheel.id = "WPWheel";
    wheel.x = percent(left);
    wheel.y = percent(top);
    wheel.width = percent(right - left);
    wheel.height = percent(bottom - top);
    wheel.color = "dark grey";
    builder.beginObject64(wheel);
    // The text lines are appended to the wheel's own body and so become its children; everything
    // written after endObject64 is a sibling in the hosting group. The two lookups, getObjectById
    // and group->getObject, depend on this split.
    std::string& body = builder.objectBody();
    body += builder.beginObjectXml(wheel, true);
    struct Line {
        std::string id, x, y, width, height, color;
        int fontSize;
        const char* weight;
        const char* text;
    };
    // The first two ids must be the wheel's id plus "Lab" and "RGB", as draw and updateLabels
    // build them from mId. The four axis labels start at 0, 0 because draw moves them next to the
    // zoom grid.
    const Line lines[] = {
        {wheel.id + "Lab", "100%-150", "100%-70", "100%", "16", "blue", 11, "normal", "L(100) a(0) b(0)"},
        {wheel.id + "RGB", "100%-150", "100%-50", "100%", "16", "cyan", 11, "normal", "R(255) G(255) B(255)"},
        {"aMinus", "0", "0", "24", "24", "black", 22, "bold", "a-"},
        {"aPlus", "0", "0", "24", "24", "black", 22, "bold", "a+"},
        {"bPlus", "0", "0", "24", "24", "black", 22, "bold", "b-"},
        {"bMinus", "0", "0", "24", "24", "black", 22, "bold", "b+"},
    };
    for (const Line& line : lines) {
        uiTextFieldParams field;
        field.id = line.id;
        field.x = line.x;
        field.y = line.y;
        field.width = line.width;
        field.height = line.height;
        field.align = "left";
        field.color = line.color;
        field.fontSize = line.fontSize;
        field.weight = line.weight;
        field.text = line.text;
        field.number = false;
        field.editable = false;
        field.maximumCount = 1000;
        field.background = true; // written as notexture
        body += builder.writeTextField(field);
    }
    body += uiBuilder::endObjectXml();
    builder.endObject64();

    builder.addClickableRect(true, "bottomUp", "0", "100%-65", "100%", "35", "black", "", false, 0);

    // Without the radio the lookups of "ABrangeSelection" find nothing and are skipped;
    // setWhitePoint still chooses the range.
    if (withRangeChoice) {
        uiRadioParams radio;
        radio.id = "ABrangeSelection";
        radio.horizontal = true;
        radio.visible = true;
        radio.x = "120";
        radio.y = "100%-58";
        radio.width = "280";
        radio.height = 20;
        radio.color = "rgba(20%,20%,20%,100%)";
        radio.textColor = "rgba(100%,100%,100%,100%)";
        radio.onChanged = "ABrangeSelectionChanged(?*)";
        // Entry 0 is the range 2, the same as the starting value of abRange.
        radio.selection = 0;
        radio.labels = {"ab 0-2", "ab 0-5", "ab 0-10", "ab 0-128"};
        radio.data = {"2", "5", "10", "128"};
        builder.addRadio(radio);
    }

    builder.addInputBox(true, "LFieldValue", true, 6, "43", "100%-57", 45, 16, true, floatToString(initialL, -1),
                        "1.0", "incrementChanged(?*)", "nothing()", 0, 13, "white", "rgba(20%,20%,20%,100%)", "left");

    const struct {
        const char *id, *x, *image, *onClick;
    } steps[] = {{"incrementFieldMinus", "25", "toolbar/but_zoomout.png", "incrementSub()"},
                 {"incrementFieldPlus", "90", "toolbar/but_zoomin.png", "incrementAdd()"}};
    for (const auto& step : steps)
        builder.addImageButton(true, step.id, step.image, step.image, step.image, step.onClick, "", "", false, step.x,
                               "100%-57", 16, 16, true, false, "", "", 0, 0, 12, "", false, false, 0.4f);

    uiToggleButtonParams toggle;
    toggle.enabled = true;
    toggle.visible = true;
    toggle.selected = showUI;
    toggle.id = "wheelUIToggle";
    toggle.x = "0";
    toggle.y = "100%-28";
    toggle.width = 32;
    toggle.height = 28;
    toggle.onClick = "toggleWheelUI()";
    toggle.hasLabel = true;
    toggle.labelText = translateString("SHOW UI");
    toggle.labelX = 40;
    toggle.labelColor = "white";
    toggle.labelFontSize = 13;
    toggle.labelBold = false;
    builder.addToggleButton(toggle);
}

// Null also when the object with this id is of another type, as the cast then fails.
std::shared_ptr<qvlUIObjectWhitePointWheel> findWhitePointWheel(const std::shared_ptr<qvlUIGroup>& group)
{
    if (!group) return nullptr;
    return std::dynamic_pointer_cast<qvlUIObjectWhitePointWheel>(group->getObject("WPWheel"));
}

} // namespace orvane
