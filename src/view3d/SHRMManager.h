#pragma once

// The reflection-map builder an object view owns: its lists of material
// maps, the environment it builds for, and the builds themselves. A build
// convolves an environment's light (spherical harmonics, SHLighting) with a
// BRDF (a Phong lobe, a 1-D profile or a table), sums the result over a grid
// of normal orientations and writes it as six cube faces or one lat-long
// reflection-map file under "SHRMs/<name>/".
//
// Every path resolves against the builder's root (the asset database),
// the environments against their own folder when it is set (a user's lies
// outside the database); nothing changes the process's folder.
// Threads: one thread a builder (the viewer thread of its object view, or an
// environment's lighting build); the BRDF model grid is one table of the
// process, so buildSHRM runs one build at a time. Another thread only asks
// the build's stop (sh.stop, through its source): the builds watch it
// between rows and faces and give up, leaving no map behind.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view3d/MaterialMaps.h"
#include "view3d/SHLighting.h"
#include "view3d/ShrmMaps.h"

namespace orvane {

class Bitmap;

/// What a build tells of its progress; every hook is optional.
struct ShrmProgress {
    std::function<void(const std::string&)> status;
    std::function<void(int)> percentage;
    std::function<void(int, int)> range;
    std::function<void(int)> steps;
    std::function<void()> step;
};

class SHRMManagerBase {
public:
    explicit SHRMManagerBase(std::string root = ".");
    virtual ~SHRMManagerBase();
    SHRMManagerBase(const SHRMManagerBase&) = delete;
    SHRMManagerBase& operator=(const SHRMManagerBase&) = delete;

    /// The asset database every relative path resolves against; the map
    /// lists follow it.
    void setRoot(const std::string& root);
    const std::string& root() const { return sh.root(); }
    std::string path(const std::string& relative) const { return sh.root() + "/" + relative; }

    /// Empties every list of maps.
    virtual void clearMaps();
    /// Frees every working buffer, the tables and the 1-D profile.
    virtual void releaseBuffers();

    /// One build: environment light (its AngularMap.lsh must exist) and the
    /// BRDF the members select, written as "SHRMs/<shrmName>/map_*.shrm"
    /// (cube) or "SHRMs/<shrmName>/map.shrm". Never looks for existing files.
    /// The folder is taken for built by its name, so it gets that name only
    /// with every file written.
    bool buildSHRM(const std::string& environment, const std::string& brdf, const std::string& shrmName, bool cube);
    /// Phong lobes of the environment, one per exponent, side by side
    /// (cube crosses) or one under the other (lat-long), into one image;
    /// false, and no image written, once sh.stop is asked.
    virtual bool buildPhongShrm(const std::vector<int>& exponents, const std::string& environment, int faceSize,
                                const std::string& outputPath, bool latLong, float intensity);
    /// The reflection map of a 1-D BRDF profile (the first row of `profile`).
    virtual bool build1DBrdfShrm(const Bitmap& profile, const std::string& environment, int faceSize,
                                 const std::string& outputPath, bool latLong, float cosineExponent, float intensity);

    /// Computes the environment's light file when it has none (order 100).
    bool ensureLightFile(const std::string& environment);

    // -- BRDF
    /// Keeps a copy of a 1-D BRDF profile; null only clears it.
    void setBrdfProfile(const Bitmap* profile);
    /// rho(l, p, q) of one channel into `out` ((L+1) x (P+1) x (P+1)).
    void computeBrdfCoefficients(int channel, const double* table, double* out);
    /// A reference image ("Cache/<brdf>_ref.RGB.tif") into the table.
    bool readBrdfTable(const std::string& imagePath);
    /// A measured image, mirrored to double size and turned into the
    /// reflection frame.
    bool readMirroredBrdfTable(const std::string& imagePath);
    bool writeBrdfTable(const std::string& imagePath) const;
    /// Entry (c, d, r, k) of the table.
    double brdfEntry(int c, int d, int r, int k) const;

    // -- settings (the caller sets them before a build)
    SHLighting sh;
    float m_fValueScale = 1.0f;
    int m_nFaceSize = 64;
    bool m_bPhong = false;
    double m_dDisplayGamma = 0.45454543828964233;
    int m_nDisplayMode = 0;
    int m_nBrdfRows = 100, m_nBrdfCols = 100, m_nBrdfDepth = 8, m_nBrdfBlocks = 1;
    int m_nPOrderMax = 0;
    int m_nPhongExponent = 32;
    int m_nDisplayOrder = 0;
    float m_fDisplayIntensity = 1.0f;
    int m_nDisplayParam = -1;
    double m_dMapScale = 1.0;
    std::string m_sEnvironment;
    ShrmProgress progress;

    ShrmList shrmMaps;
    BumpMapList bumpMaps;
    ModMapList modMaps;
    TexMapList texMaps;
    Tex1DMapList tex1DMaps;

    /// The working maps of the last build until its buffers go (tests).
    const std::vector<double>& warpedMap() const { return myWarped; }

    /// Reports to `progress`, each where its hook is set.
    void reportStatus(const std::string& text) const;
    void reportPercentage(int value) const;
    void reportRange(int from, int to) const;
    void reportSteps(int count) const;
    void reportStep() const;

private:
    bool obtainBrdfTable(const std::string& brdf);
    void convolve();
    void createReflectionMap();
    void warpReflectionMap();
    /// The warped map's coefficients in a direction, bilinearly.
    void sampleWarped(double x, double y, double z, double* out) const;
    bool writeCubeFaces(const std::string& base) const;
    bool writeLatLong(const std::string& file) const;
    /// The pixels' coefficients (orders <= m_nPOrderMax) in the file layout.
    bool writeFile(const std::string& file, const std::vector<double>& pixels, int res) const;
    /// Renders map `name` of this builder's list for the identity view into
    /// `output` at (x, y); false when the map is not found.
    bool renderInto(const std::string& name, Bitmap& output, int x, int y, bool latLong, float intensity,
                    double gamma);

    std::unique_ptr<Bitmap> myProfile;
    std::vector<double> myBrdf;        ///< three planes of depth x rows x cols
    std::vector<double> myBrdfCoeffs;  ///< three planes of (L+1)(P+1)(P+1)
    std::vector<double> myConvolved;
    std::vector<double> myMap, myWarped;
};

} // namespace orvane
