#pragma once

// Profiles and set-ups the renderer tests share: profiles made with lcms2 in
// the test, Debian's profiles, the viewer resources the build makes.

#include <cstdint>
#include <string>
#include <vector>

#include "spectral/CIEData.h"
#include "support/DebugCapture.h"

namespace orvane::test {

inline const std::string kDebianCMYK = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
inline const std::string kDebianGray = "/usr/share/color/icc/ghostscript/default_gray.icc";
inline const std::string kDebianSRGB = "/usr/share/color/icc/colord/sRGB.icc";

/// The viewer resources folder of the build (default display profile,
/// OVS.icc), made the program's resources folder.
std::string useBuiltResources();

/// RGB profiles with sRGB primaries (v2 unless said).
enum class Curve { gamma22, table256, parametric };
std::string makeRGBProfile(const std::string& name, Curve curve);
/// Writes or removes (empty bytes) a tag of a profile file, raw.
void setRawTag(const std::string& path, const char* signature, const std::vector<std::uint8_t>& bytes);
/// A 'text'-typed tag body.
std::vector<std::uint8_t> textTag(const std::string& text);
/// An n-colour output profile (MCH5..MCH8) with lut16 tables: A2B0 on an
/// a2bGrid grid, B2A0 on a b2aGrid grid; `tint` changes its colours.
/// With `clr` the colour space is '5CLR'..'8CLR' instead.
std::string makeNColourProfile(const std::string& name, int channels, int a2bGrid, int b2aGrid, float tint = 1.0f,
                               bool clr = false);

/// A spot-definitions file: spots with PAPER_0/50/100 rows of flat spectra
/// (percent) from `levels`.
struct SpotRows {
    std::string name;
    double paper0, paper50, paper100;
};
std::string writeSpotDefinitions(const std::string& folder, const std::vector<SpotRows>& spots);


/// Log-channel lines ("channel: text") seen for one scope.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    int count(const std::string& line) const;
};

} // namespace orvane::test
