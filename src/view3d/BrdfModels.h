#pragma once

// The parametric BRDF models ("sigma", "lafortune", "curet", "mccool",
// "kaykajiya") tabulated on one model grid shared by the process: 100 x 100
// x 100 samples a channel over the incoming angle a from the mirror
// direction (block), the viewing angle b (row) and the azimuth (column).
// Every tabulation writes the grid as the BRDF's reference image
// "Cache/<brdf>_ref.RGB.tif" under the root.
//
// Threads: one build at a time (the grid is a single table).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tiles/Bitmap.h"

namespace orvane {

inline constexpr int kModelSamples = 100;

/// The grid the last tabulation filled: three planes, entry
/// k + 100 (j + 100 i) of each.
const std::vector<double>& modelGrid();

/// A model as a "BRDF_params.txt" names it, with what its parameters and
/// files hold: read, not yet tabulated. Every number is finite.
struct BrdfModel {
    enum class Kind { Sigma, Lafortune, Curet, McCool, KayKajiya };
    struct Lobe {
        double cxy[3], cz[3], n[3];
    };
    Kind kind = Kind::Sigma;
    /// Sigma's width (never 0), Kay-Kajiya's exponent.
    double value = 0;
    /// Lafortune's lobes (at most 10000).
    std::vector<Lobe> lobes;
    /// CUReT: the sample's Zernike coefficients, 55 a channel.
    std::vector<double> zernike;
    /// McCool: the p, q and h maps, 256 x 256 RGB bytes each, the r, g and
    /// b scales and h's weight.
    std::vector<unsigned char> p, q, h;
    double scale[3] = {0, 0, 0}, weight = 0;
};

/// The model named in the text of a "BRDF_params.txt", with the files it
/// names under the root read; none when the name, its parameters or its
/// files do not read.
std::optional<BrdfModel> readBrdfModel(const std::string& root, std::string_view params);
/// The lobes of a Lafortune file; none when it does not open or read.
std::optional<BrdfModel> readLafortuneFile(const std::string& path);
/// Fills the model grid from a model and writes it as the BRDF's reference
/// image; 100 (the block count) or 0 when the image cannot be written.
int tabulateBrdfModel(const std::string& root, const BrdfModel& model, const std::string& brdf);

/// Reads and tabulates the model named in the text of a "BRDF_params.txt";
/// 100 or 0 when it does not read.
int selectBrdfModel(const std::string& root, std::string_view params, const std::string& brdf);
/// Reads and tabulates a Lafortune file; 100 or 0 when it does not open or read.
int loadLafortuneFile(const std::string& root, const std::string& brdf, const std::string& path);

/// A table of three planes (depth blocks of rows x columns) as a float
/// RGB image, columns wide and depth x rows high.
bool writeReferenceTable(const std::string& path, const std::vector<double>& table, int columns, int rows, int depth);

/// An uncompressed TIFF at 72 dpi without ICC data; false when it cannot be
/// written whole.
bool writePlainTiff(const Bitmap& bitmap, const std::string& path);

/// An image's depth file: its last extension replaced by ".depth.txt"
/// ("Matte_ref.RGB.tif" -> "Matte_ref.RGB.depth.txt").
std::string brdfDepthFileOf(const std::string& image);
/// The block count in an image's depth file; 8 without one or without a
/// sensible number in it.
int readBrdfDepthFile(const std::string& image);

/// The pixel at (x, y) as four values: 8 and 16 bits scaled to [0, 1],
/// 32-bit floats as they are; grey and grey-alpha spread over r, g, b.
std::array<float, 4> readPixelChannels(const Bitmap& bitmap, int x, int y);

} // namespace orvane
