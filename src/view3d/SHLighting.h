#pragma once

// The spherical-harmonic side of the reflection-map builder: the real SH
// basis and its tables, the rotation coefficients about the y axis with their
// two text caches, and an environment's light coefficients ("AngularMap.lsh").
//
// Every path resolves against the builder's root (its FX/Database folder).
// Threads: the caller's; a builder is used by one thread at a time. Only
// `stop` is asked from another thread (through its source).

#include <stop_token>
#include <string>
#include <vector>

namespace orvane {

/// The Wigner small-d function d(l, m, m', beta) by its finite sum of
/// factorials (exact enough up to l of about 20; it loses precision beyond).
double wignerFiniteSum(int l, int m, int mp, double beta);
/// The same by a three-term recursion in l from its closed form at
/// l = max(|m|, |m'|): stable up to l = 100 and beyond.
double wignerRecursion(int l, int m, int mp, double beta);
/// The real-basis rotation about y by beta (d from the finite sum for
/// l <= 20, else from the recursion). For l = 1, m and m' in the order
/// -1, 0, 1: rows (1, 0, 0), (0, cos, sin), (0, -sin, cos).
double realRotationElement(int l, int m, int mp, double beta);
/// Writes the zonal table "Cache/dphongmat.out" (l <= order, samples
/// angles) that the builder reads and never writes; false when the file
/// cannot be written.
bool writeZonalRotationTable(const std::string& path, int order = 100, int samples = 100);

class SHLighting {
public:
    explicit SHLighting(std::string root = ".") : myRoot(std::move(root)) {}

    const std::string& root() const { return myRoot; }
    void setRoot(std::string root) { myRoot = std::move(root); }
    /// The folder that holds the environments, with its final "/"; empty
    /// (the default) for the root's "Environments/". A user's environment
    /// lies outside the database.
    void setEnvironmentsFolder(std::string folder) { myEnvironments = std::move(folder); }
    const std::string& environmentsFolder() const { return myEnvironments; }
    /// The folder of environment `name`.
    std::string environmentFolder(const std::string& name) const
    {
        return myEnvironments.empty() ? path("Environments/" + name) : myEnvironments + name;
    }

    // -- tables
    /// Legendre and azimuth tables of order N over n samples; the previous
    /// ones go.
    void buildLegendreTables(int order, int samples);
    /// P(l, |m|) at theta = pi x (times sqrt 2 for m != 0), from the table.
    double legendreValue(int l, int m, double x) const;
    /// cos(m phi) for m >= 0, sin(|m| phi) for m < 0, at phi = 2 pi y.
    double azimuthValue(int m, double y) const;
    /// Y(l, m) at (pi x, 2 pi y).
    double shBasisValue(int l, int m, double x, double y) const;

    // -- rotation
    /// The rotation coefficient at beta = pi x, x in [0, 1): the zonal
    /// table for a radially symmetric BRDF, else the general table up to
    /// l = 20 and the recursion beyond; 0 past l = 100.
    double rotationElement(int l, int m, int mp, double x) const;
    /// "Cache/dmat.out": every l <= order and beta_k = k pi / samples,
    /// written whole or not at all.
    bool writeRotationMatrixCache(int order, int samples) const;
    /// Reads "Cache/dmat.out" (written first when missing) and
    /// "Cache/dphongmat.out"; false with one line when either is missing,
    /// short or cannot be written.
    bool loadRotationMatrices();
    /// The rotation tables when asked, then the Legendre tables of order
    /// max(100, m_nLOrder) over 100 samples.
    bool prepareRotationTables(bool loadRotation);

    // -- light
    /// Reads the environment folder's "Environment.tiff" into three planes.
    bool loadEnvironment(const std::string& environment);
    /// Projects the environment onto SH up to m_nLOrder and writes its
    /// "AngularMap.lsh" (whole or not at all).
    bool computeLightCoefficients(const std::string& environment);
    /// Reads a light file and prepares the tables for a build; the view
    /// order is clamped to the light order.
    bool checkShOrder(const std::string& lightFilePath);
    /// The order and the (L+1)^2 coefficient lines of a light file; false,
    /// the light kept as it was, when it is missing, short or not finite.
    bool readLightFile(const std::string& lightFilePath);
    /// Coefficient (l, m) of channel c of the light.
    double lightCoefficient(int c, int l, int m) const;
    /// The angular map the last projection used (n x n, red plane), kept
    /// for inspection until the next one.
    const std::vector<double>& angularMapRed() const { return myAngularRed; }
    void releaseBuffers();

    /// A build's stop: each long step watches it between rows and gives up
    /// (false) once it is asked, writing nothing more.
    std::stop_token stop;
    bool stopped() const { return stop.stop_requested(); }

    int m_nMapRows = 100, m_nMapCols = 100;
    int m_nTableSamples = 0, m_nTableOrder = -1;
    int m_nRotOrder = 0, m_nRotSamples = 0;
    int m_nPhongRotOrder = 0, m_nPhongRotSamples = 0;
    int m_nLOrder = 10, m_nPOrder = 5, m_nLOrderMax = 0;
    bool m_bRadial = false;
    int m_nThetaSupersample = 1, m_nPixelSupersample = 1;
    double m_dExposure = 1.0, m_dGain = 1.0;

private:
    std::string path(const std::string& relative) const { return myRoot + "/" + relative; }
    /// Makes the n x n angular map of each plane (square images turned by
    /// 180 degrees, lat-long images resampled).
    void makeAngularMap();
    void projectLightChannel(const std::vector<double>& map, double* coefficients) const;

    std::string myRoot;
    std::string myEnvironments;
    std::vector<double> mySinTheta, mySinPhi, myCosPhi;
    std::vector<double> myAzimuth;  ///< (2N+1) pairs a sample
    std::vector<double> myLegendre; ///< (N+1)^2 rows of n samples
    std::vector<double> myRotation; ///< bands 0-20 as "Cache/dmat.out" holds them
    std::vector<double> myZonal;    ///< bands 0-100 as "Cache/dphongmat.out" holds them
    std::vector<double> myLight;    ///< three planes of (L+1)(2L+1)
    std::vector<double> myEnvironment[3];
    std::vector<double> myAngular[3];
    std::vector<double> myAngularRed;
};

} // namespace orvane
