#pragma once

// The spectral interpolation model of a printing condition: from a
// characterisation target whose patches form complete grids over the first
// three device channels (one grid per black level), it predicts the
// reflectance spectrum or the colour of any device colour. Bicubic Bezier
// surfaces are laid through each grid in three slicing directions and the
// three predictions averaged; for CMYK the two grids around the black value
// are blended. A model is built once and then only read: evaluations of a
// built model may run on several threads at once.

#include "spectral/CIEData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

/// One lookup-table record of a profile being built: curves, grid and
/// outputs, 16-bit entries.
struct LutRecord {
    ColourSignature type = 0;   ///< 'mft1' or 'mft2'
    int inputs = 0;
    int outputs = 0;
    int gridPoints = 0;
    int curveEntries = 0;
    std::vector<std::uint16_t> inputCurves;  ///< inputs x curveEntries, identity
    std::vector<std::uint16_t> clut;         ///< gridPoints^inputs x outputs
    std::vector<std::uint16_t> outputCurves; ///< outputs x curveEntries, identity
};

/// What a profile build asks of ProfilerTables.
struct ProfilerSettings {
    ColourSignature deviceSpace = kSigCMYK;
    ColourSignature connectionSpace = kSigLab;  ///< or 'Spnm' with spectralOutputs
    int spectralOutputs = 0;
    ColourSignature aToBType = colourSignature("mft2");
    ColourSignature bToAType = colourSignature("mft2");
    bool copyAToB = false;
    bool copyBToA = false;
};

/// The table records of the RGB/CMYK profiler. This program uses only their
/// set-up; the model keeps pointers to them.
struct ProfilerTables {
    ProfilerTables(const ProfilerSettings& settings, std::int16_t* result);
    /// The AToB grid by colour space: 65 for RGB and CMY, 17 for CMYK, 9 for
    /// 5CLR, 5 for 6CLR to 8CLR.
    void configure();
    /// Allocates the records with identity curves and the asked-for copies.
    /// 0 or -108.
    std::int16_t allocate();
    void free();

    ProfilerSettings settings;
    ColourSignature colorSpace = kSigCMYK;
    int deviceChannels = 4;
    int aToBGrid = 17;
    LutRecord aToB;
    LutRecord bToA;
    LutRecord gamut;
    LutRecord aToBCopy;
    LutRecord bToACopy;
};

/// One interpolating surface over n x m nodes of three floats.
class BezierSurface {
public:
    BezierSurface();
    /// Node (i, j), i along the outer direction.
    void setNodes(int n, int m, std::vector<std::array<float, 3>> nodes);
    /// Lays the control net; -1 with fewer than 2 nodes a direction.
    std::int16_t build();
    /// The surface in cell (c, d) at parameters (u, v), each in 0..1; a cell
    /// past the last is the last at parameter 1.
    void evaluate(int c, int d, float u, float v, float* out) const;
    bool isBuilt() const { return myBuilt; }

private:
    int myRows = 0;
    int myColumns = 0;
    std::vector<std::array<float, 3>> myNodes;
    std::vector<std::array<float, 3>> myNet; ///< (3 rows - 2) x (3 columns - 2)
    bool myBuilt = false;
};

/// The model. Keeps a pointer to the target (not owned) and to the table
/// records it was made with.
class CLUT_Data {
public:
    static constexpr ColourSignature kInterpNone = kSigNone;
    static constexpr ColourSignature kInterpLab = kSigLab;
    static constexpr ColourSignature cSPECTRAL = colourSignature("Spec");

    /// `result`: 0; -1 without table records.
    CLUT_Data(ProfilerTables* tables, void* extraTables, std::int16_t* result);
    ~CLUT_Data();
    CLUT_Data(const CLUT_Data&) = delete;
    CLUT_Data& operator=(const CLUT_Data&) = delete;

    /// Surfaces of Lab over the target's grids (the target gets XYZ and Lab
    /// from its spectra first when it has spectra).
    std::int16_t buildLab(CIEData& target);
    /// Surfaces of the spectra, three samples a surface.
    std::int16_t buildSpectral(CIEData& target);
    /// `query.device[0..3]` in percent to `query.spectrum`. 0; -1 without
    /// spectral surfaces.
    std::int16_t evaluateSpectral(CIEPatch& query) const;
    /// `query.device[0..3]` to `query.Lab` and `query.XYZ`; -1 without Lab
    /// surfaces.
    std::int16_t evaluateLab(CIEPatch& query) const;

    ColourSignature colorSpace = kSigNone;
    ColourSignature fInterpType = kInterpNone;
    std::string profileName = "ProfilerRGB.icc";
    LutRecord* aToB = nullptr;
    LutRecord* bToA = nullptr;
    LutRecord* gamut = nullptr;
    const CIEData* target = nullptr;
    std::int16_t gridSize = 0;
    std::int16_t gridCount = 0;
    std::int32_t bandGroups = 1;

private:
    struct Grid {
        int size = 0;
        float black = 0;
        std::vector<float> levels[3];              ///< node device values along each axis
        std::vector<BezierSurface> lab[3];          ///< per slicing axis: size surfaces
        std::vector<BezierSurface> spectral[3];     ///< per slicing axis: size x bandGroups
    };
    std::int16_t buildGrids(CIEData& target, bool spectral);
    void locate(const Grid& grid, const float* device, int* cell, float* t) const;
    void spectrumAtGrid(const Grid& grid, const float* device, std::vector<double>& out) const;

    std::vector<Grid> myGrids;
    SpectrumRecord myTemplate{};
    int mySamples = 0;
    bool myHasLab = false;
    bool myHasSpectra = false;
};

} // namespace orvane
