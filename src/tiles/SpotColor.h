#pragma once

// The colour context of one display for the tile engine: XYZ to the
// display's device RGB through the display profile's inverse colorant matrix
// and 2048-step inverse tone tables, with the display's white, black and
// luminance. Renderers bound to one display share one context
// (spotColorContexts); read-outs make short-lived ones. A context, and
// spotColorContexts, is one thread's (the renderers' for the shared ones).
//
// The colour engine's Lab- and XYZ-to-display transforms are process-wide:
// the first live context builds them, the last one to be released frees
// them, so a short-lived context never pulls them from under a shared one.
// Contexts may be made and released on several threads at once (a renderer's,
// the wheel's): the count and the transforms change under one lock, and a
// spot-library look-up holds the transform it started with to its end.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tiles/Bitmap.h"

namespace orvane {

struct SpotLibrary;

/// The colour engine could not build its display transforms.
class CannotInitializeCMMException : public std::runtime_error {
public:
    CannotInitializeCMMException() : std::runtime_error("cannot initialize the colour engine") {}
};

/// What the renderers and the read-out apply: for XYZ scaled to 1 at Y = 100,
/// R = m0 X + m3 Y + m6 Z, G = m1 X + m4 Y + m7 Z, B = m2 X + m5 Y + m8 Z.
struct DisplayTransform {
    float xyzToRGB[9] = {};
    float gamma[3] = {1, 1, 1};
    float blackPoint[3] = {};
    float luminance[3] = {};
};

class SpotColor {
public:
    /// Builds the engine's display transforms; throws CannotInitializeCMMException.
    SpotColor();
    /// Only a profile's tables: the engine's display transforms are neither
    /// built nor held (the spot-library look-up needs a context that holds them).
    struct TablesOnly {};
    explicit SpotColor(TablesOnly) {}
    ~SpotColor();
    SpotColor(const SpotColor&) = delete;
    SpotColor& operator=(const SpotColor&) = delete;

    /// Frees the lookup bitmap and gives up this context's share of the
    /// engine's display transforms. Idempotent.
    void release();

    bool computeLUTs(const char* profilePath);
    bool checkLUTsCurrent(const char* profilePath);
    /// Reads an open profile (a colour engine handle) into the fields below.
    bool computeLUTsForProfile(void* profile);
    void readProfileOptions(void* profile, std::int16_t& whiteColTempCode);
    void setGammaChannel(int channel, float gamma);
    void makeLUTBitmap(int channel, const std::uint16_t* curve, int entryCount);

    /// computeLUTs, then the lookup bitmap or null.
    Bitmap* getDisplayLUT(const char* profilePath);
    /// computeLUTs, then the transform record or null.
    const DisplayTransform* getDisplayTransform(const char* profilePath);
    /// Display values 0..1 of an XYZ colour (Y = 100 scale).
    bool mapXYZToDisplay(const float* xyz, float& r, float& g, float& b);
    /// Display values of the media white of another profile.
    bool getWhiteXYZ(const char* profilePath, float& r, float& g, float& b);
    /// s15Fixed16 to float for colorants: a value above 100 (a negative
    /// number read as unsigned) reports and gives 0.
    static float fixedToFloat(std::uint32_t word);

    /// The display colours (three a tint, 0..1) and (L, chroma, hue x 3.6) of
    /// the eight tints of a library spot under one of the built-in lights;
    /// false without a Lab-to-display transform (a tables-only context
    /// finds none once the last live context is gone).
    bool lookupSpotInLibrary(const SpotLibrary& library, const std::string& spotName, int illuminantIndex,
                             std::vector<float>& displayColours, std::vector<float>& chromaHue,
                             std::string& description);

    /// Contexts alive now (built and not yet released).
    static int liveContexts();

    /// Whether the profile the tables were made from has changed since (its
    /// file, or the display's system profile path): the file is looked at
    /// only when displayProfilesGeneration has moved.
    bool displayProfileChanged();
    /// At a point the tables' readers leave alone (a frame's start): tables
    /// made from a changed profile take the old ones' place; true when they
    /// did. A broken profile gives the default display profile's tables, as
    /// it does a new context; when even those fail the old ones stay.
    bool takeChangedDisplayProfile();
    /// Moves on each time takeChangedDisplayProfile replaces the tables.
    std::uint64_t tablesVersion() const { return myTablesVersion; }

    bool lutsComputed = false;
    std::uint32_t displayIndex = 0;
    std::int32_t whiteCode = 0;
    float rgbToXYZ[9] = {};
    DisplayTransform transform;
    std::unique_ptr<Bitmap> displayLUT;
    float whiteTemperature = 5000.0f;

private:
    std::string sourceStamp() const;

    bool myLive = false;
    // What the tables were asked for (empty: the display's own profile) and
    // what that file was then.
    std::string myRequestedPath;
    std::string mySourceStamp;
    std::uint64_t myCheckedGeneration = 0;
    std::uint64_t myTablesVersion = 0;
};

} // namespace orvane
