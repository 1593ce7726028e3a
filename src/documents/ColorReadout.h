#pragma once

// Colour read-outs and colour patches of an images layout.
//
// A qvlColorReadout takes positions in the window; while a frame is painted
// `measure` reads the finished picture back from the back buffer there,
// converts each block through the display's profile to Lab, measures the
// CIEDE2000 difference to a reference and keeps a text line per position.
// A colour patch fills an image cell with one colour: CIE Lab straight to
// the display, or ink percentages and named inks through the selected
// image's own renderer.
//
// Threads: measure runs on the thread that paints, with the window's GL
// context current; addPoint, clearPoints, the getters, prepareColorReadout
// and displayRGBToLab may come from the panels' handlers on another thread:
// all take the record's lock. Each read-out builds, applies and frees its own
// engine transform, so its values depend on neither another read-out nor the
// thread that asks.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mutex.h"

namespace orvane {

class Bitmap;
class TileRenderer;
struct DisplayTransform;

/// The display RGB (0 to 255, not rounded) of the last patch drawn, for the
/// drivers of instruments built into a display.
std::array<float, 3> currentPatchRGB();
void setCurrentPatchRGB(const std::array<float, 3>& rgb);

class qvlColorReadout {
public:
    qvlColorReadout();

    void clearPoints();
    /// Window pixels, origin bottom left; display is the device index of
    /// the display the position lies on.
    void addPoint(float x, float y, std::uint32_t display);
    /// This read-out's transform from that display's profile to Lab, made
    /// again only when the profile may have changed.
    void prepareColorReadout(std::uint32_t display);
    /// Reads and converts every requested position in n x n blocks, then
    /// empties the positions; without positions the results stay.
    void measure(int n);
    std::array<float, 3> getListPointLocked(std::size_t index);
    /// The text at index (it becomes lastText), else lastText.
    std::string getListStringLocked(std::size_t index);
    float getListFloatLocked(std::size_t index);
    /// One display colour (0 to 255) as measure converts a block; prepares
    /// for `display` first when nothing was prepared. {0, -128, -128} without
    /// a transform.
    std::array<float, 3> displayRGBToLab(float red, float green, float blue);
    /// Text 0 onto the system clipboard.
    void copyLABInfoToClipboard();
    void setReference(float L, float a, float b, bool showDifference);

    /// The read-out line of one measurement, each value cut to two decimals.
    static std::string formatLine(float L, float a, float b, float deltaE, bool showDeltaE);
    /// A 16-bit Lab pixel as L, a, b.
    static std::array<float, 3> labFrom16(const std::uint16_t lab16[3]);

    std::uint32_t display = 0;
    std::string profilePath;
    /// displayProfilesGeneration when the transform was made for profilePath.
    std::uint64_t profileGeneration = 0;
    std::vector<std::array<float, 2>> points;
    std::vector<std::array<float, 3>> rgbValues;
    std::vector<std::array<float, 3>> labValues;
    std::vector<std::string> texts;
    std::vector<float> deltaEValues;
    std::string lastText;
    std::array<float, 3> referenceLab{0, 0, 0};
    bool showDeltaE = false;
    myMutex lock;

private:
    void prepareLocked(std::uint32_t display);
    // 16-bit RGB (one extra sample) to the engine's 16-bit Lab; zeros without a transform.
    void toLab16Locked(const std::uint16_t rgb16[4], std::uint16_t lab16[4]) const;

    bool myPrepared = false;
    std::shared_ptr<void> myTransform;
};

/// Display values 0 to 1 of an XYZ colour (Y = 100) through a display's
/// transform and look-up: XYZ clamped to 0..200 and scaled to 1, the matrix,
/// clamped to 0..1, each channel looked up. The look-up has a width.
void xyzToDisplayRGB(const DisplayTransform& transform, const Bitmap& lut, const float xyz[3], float rgb[3]);

/// Display values 0 to 1 of a Lab colour on display 0, through display 0's
/// shared colour context; false (outputs unchanged) without its look-up.
bool computeDisplayColor(float L, float a, float b, float& red, float& green, float& blue);
/// The Lab (D50) that display 0 shows as these display values (0 to 1): the
/// inverse of computeDisplayColor, to the look-up's step; false without it.
bool displayColorToLab(float red, float green, float blue, std::array<float, 3>& lab);

/// The display colour (0 to 1) of one ink at 100 % or of ink percentages,
/// rendered by the image's renderer as a one-pixel tile "cmykPatch". The
/// renderer's channel state is as before afterwards. Black for an unknown
/// ink or fewer than four channels.
std::array<float, 3> renderInkPatch(TileRenderer& renderer, int samplesPerPixel, const std::string& channel);
std::array<float, 3> renderCMYKPatch(TileRenderer& renderer, int samplesPerPixel, const std::array<float, 4>& cmyk);

/// The letters the renderer reads a channel order in: "." stays, every
/// other character is the next of "a", "b", "c", ...
std::string patchOrderLetters(const std::string& order);

} // namespace orvane
