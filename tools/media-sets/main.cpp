// Makes the demo's certification sets and spot reference table in the
// viewer's resources folder ("Verification"): CMYK wedges whose Lab is what
// the demo press profile makes of each patch (lcms2, D50) at the relative
// colorimetric intent the demo's proofs are shown at (the proof shows the
// paper as the display's white, not at its absolute L* 95), written by the
// client's own .CIE writer, and the reference table with the sample proof's
// Orange and Violet.
//
// Usage: orvane-media-sets <press profile> <Verification folder>

#include <lcms2.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "spectral/CIEData.h"

namespace {

using Cmyk = std::array<float, 4>;

bool writeSet(cmsHTRANSFORM toLab, const std::vector<Cmyk>& patches, const std::filesystem::path& path)
{
    orvane::CIEData table;
    if (table.allocate(std::int32_t(patches.size())) != 0) return false;
    table.colourSpace = orvane::kSigCMYK;
    table.channelCount = 4;
    table.measurementSpace = orvane::kSigLab;
    table.measurementComponents = 3;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        orvane::CIEPatch& row = table.patches[i];
        std::snprintf(row.name, sizeof row.name, "%zu", i + 1);
        std::snprintf(row.control, sizeof row.control, "N");
        row.sampleNumber = std::int32_t(i);
        double device[4], lab[3];
        for (int c = 0; c < 4; ++c) {
            row.device[c] = patches[i][std::size_t(c)];
            device[c] = patches[i][std::size_t(c)];
        }
        cmsDoTransform(toLab, device, lab, 1);
        for (int c = 0; c < 3; ++c) row.Lab[c] = float(lab[c]);
    }
    // SAMPLE_ID, LAB and CMYK columns.
    return table.writeReferenceFile(path.string(), 0x0002 | 0x0010 | 0x0040, 0, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvane-media-sets <press profile> <Verification folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    cmsHPROFILE press = cmsOpenProfileFromFile(argv[1], "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
    if (!press || !lab) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    cmsHTRANSFORM toLab =
        cmsCreateTransform(press, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(press);
    cmsCloseProfile(lab);
    if (!toLab) return 1;

    // The wedge: paper, solids, overprints, tints and greys (more than 21, so
    // a correlation run has patches to leave out).
    std::vector<Cmyk> wedge{{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100},
                            {100, 100, 0, 0}, {0, 100, 100, 0}, {100, 0, 100, 0}};
    for (float tint : {25.0f, 50.0f, 75.0f})
        for (int c = 0; c < 4; ++c) {
            Cmyk patch{0, 0, 0, 0};
            patch[std::size_t(c)] = tint;
            wedge.push_back(patch);
        }
    for (const Cmyk& grey : {Cmyk{25, 19, 19, 0}, Cmyk{50, 40, 40, 0}, Cmyk{75, 66, 66, 0}, Cmyk{50, 40, 40, 30}})
        wedge.push_back(grey);
    // The primaries alone: a short set.
    const std::vector<Cmyk> primaries(wedge.begin(), wedge.begin() + 8);

    bool made = writeSet(toLab, wedge, folder / "Demo Wedge.cie") &&
                writeSet(toLab, primaries, folder / "Demo Primaries.cie");
    cmsDeleteTransform(toLab);

    // name|C,M,Y,K|L,a,b: the sample proof's two spot inks.
    std::ofstream spots(folder / "Spot_PANTONE_Ref.txt");
    spots << "Orange|0,60,100,0|64,48,66\n"
             "Violet|80,90,0,0|36,38,-48\n";
    made = made && bool(spots);
    if (!made) std::fprintf(stderr, "cannot write the sets in %s\n", folder.c_str());
    return made ? 0 : 1;
}
