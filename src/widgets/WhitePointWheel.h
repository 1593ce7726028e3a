#pragma once

// The white-point wheel: a markup-built box ("whitePointWheel", id
// "WPWheel") showing the a*/b* plane of CIELAB at one lightness as the
// display shows it, a cross on the picked point, a 5 x 5 zoom of the pixels
// around it and the picked Lab and display RGB as text. Widgets write it with
// writeWhitePointWheelMarkup, offer it every action first and read the pick
// from their own L, a, b record, which the wheel writes on every drawn frame.
//
// Ownership: made by the UI-objects layer's factory as a shared object; it
// holds its host's record weakly (handed over through setWheelLabTarget just
// before the markup is written), so a closed host is never written to.
//
// Threads: the thread that draws its view and delivers its actions.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Mutex.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {

class Bitmap;
class SpotColor;
class qvlLayerMaster;
class qvlLayerWidget;
class qvlUIGroup;
class uiBuilder;
struct DisplayTransform;

class qvlUIObjectWhitePointWheel : public qvlUIObjectRect {
public:
    static constexpr int kWheelSide = 512;
    static constexpr int kZoomSide = 160;

    qvlUIObjectWhitePointWheel(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlUIObject>& owner);
    ~qvlUIObjectWhitePointWheel() override;

    void draw() override;
    bool mouseClicked(const qvlViewPoint& event, bool pressed) override;
    bool mouseRightButton(bool down, const qvlViewPoint& event) override;
    bool mouseMoved(const qvlViewPoint& event) override;

    /// Shows or hides the wheel and its companions; shown, selects (L, a, b)
    /// cut to two decimals and rebuilds both pictures.
    void setWhitePoint(bool show, float L, float a, float b);
    /// true when the action was the wheel's own.
    bool handleWheelAction(const std::string& name, const std::vector<std::string>& arguments);
    /// L up or down 0.1 within 0..100.
    void incrementAdd();
    void incrementSub();
    /// Display colour 0..1 of a D50 Lab colour; false (black) without a
    /// colour context or display look-up.
    bool labToDisplayRGB(float L, float a, float b, float& red, float& green, float& blue);
    void buildWheelBitmap(bool ringOnly);
    void buildZoomBitmap();
    void updateLabels();
    /// Forgets the colour context: the next conversion opens displayIndex's profile.
    void resetColorContext();
    /// Where the picked L, a, b go from now on (held weakly).
    void setLabTarget(std::weak_ptr<float> target) { labTarget = std::move(target); }

    /// Wheel picture and zoom grid rectangles for the bounds (view pixels, y
    /// down): their markup-unit layout times layoutScale().
    qvlRect wheelRect() const;
    qvlRect zoomRect() const;
    /// The UI scale, or less where the wheel's frame is narrower or lower than
    /// its layout (850 x 530 units): the whole wheel then still shows.
    double layoutScale() const;
    const Bitmap* wheelImage() const { return wheelBitmap.get(); }
    const Bitmap* zoomImage() const { return zoomBitmap.get(); }
    /// The Lab of grid cell (row, column); row r holds b = (r - 256) * step.
    std::array<float, 3> gridCell(int row, int column) const;
    bool hasColorContext() const { return displayTransform.load() != nullptr; }
    /// Lab conversions made so far (the ring-only pass makes none).
    long long conversions() const { return conversionCount; }

    float labL = 100, labA = 0, labB = 0;
    int rgbR = 255, rgbG = 255, rgbB = 255;
    float abRange = 2;
    float selectedX = 0, selectedY = 0; ///< picture pixels (of 512) from its top-left; both 0: none
    bool dragging = false;
    bool showUI = true;
    int displayIndex = 0;

private:
    void showCompanions(bool show);
    void setLFieldText();
    void selectAt(const qvlViewPoint& event);
    std::shared_ptr<qvlLayerWidget> pictureWidget(const std::shared_ptr<Bitmap>& picture);

    std::shared_ptr<Bitmap> wheelBitmap, zoomBitmap;
    std::vector<std::array<float, 3>> labGrid;
    std::shared_ptr<qvlLayerWidget> wheelWidget, zoomWidget;
    void makeColorContext();

    std::mutex contextLock; ///< making and replacing the context
    std::unique_ptr<SpotColor> colorContext;
    std::vector<std::unique_ptr<SpotColor>> retiredContexts;
    std::atomic<std::uint64_t> contextGeneration{0}; ///< the display profiles' count it was made at
    std::atomic<const DisplayTransform*> displayTransform{nullptr};
    std::atomic<const Bitmap*> displayLUT{nullptr};
    std::atomic<bool> contextFailed{false}; ///< logged once until resetColorContext
    bool reportPick = false;    ///< the first frame after setWhitePoint logs its pick
    bool drawing = false;       ///< in draw: its rebuilds ask for no further frame
    myMutex zoomLock;
    std::weak_ptr<float> labTarget;
    qvlRect drawnWheel{}, drawnZoom{};
    std::atomic<long long> conversionCount{0};
};

/// The factory registered for "whitePointWheel": a wheel that takes the
/// record last handed over.
std::shared_ptr<qvlUIObject> createWhitePointWheel(const std::shared_ptr<qvlLayerMaster>& master,
                                                   const std::shared_ptr<qvlUIObject>& owner);

/// The record the next wheel made writes into: an aliasing pointer whose
/// owner lives as long as the host (see wheelLabOwner). Held weakly.
void setWheelLabTarget(const std::shared_ptr<float>& lab);
std::shared_ptr<float> wheelLabTarget();

/// What a hosting widget keeps: its wheels write into its records only while it lives.
class wheelLabOwner {
public:
    /// The hand-over for the markup written next.
    void handOver(float* lab) { setWheelLabTarget(std::shared_ptr<float>(lifetime, lab)); }

private:
    std::shared_ptr<char> lifetime = std::make_shared<char>();
};

/// x = left, y = top, width and height from the four percentages.
void placeObjectPercent(qvlUIObject& object, double top, double left, double bottom, double right);

/// Registers the wheel on the master's UI-objects layer (when there is one)
/// and writes the wheel, its text lines, the bottom bar, the range choice
/// (withRangeChoice), the L field with its steps and the SHOW UI toggle.
/// The box is in percent of the hosting group; range is not used.
void writeWhitePointWheelMarkup(const std::shared_ptr<qvlLayerMaster>& master, double top, double left, double bottom,
                                double right, uiBuilder& builder, float range, float initialL, bool showUI,
                                bool withRangeChoice);

/// The wheel "WPWheel" of a group; null when there is none.
std::shared_ptr<qvlUIObjectWhitePointWheel> findWhitePointWheel(const std::shared_ptr<qvlUIGroup>& group);

} // namespace orvane
