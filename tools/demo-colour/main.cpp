// The demo's colour check.
//
//   orvane-demo-colour install <profile>
//       installs the profile as display 0's system profile (the client's own
//       SetSystemProfile, under ORVANE_DATA_ROOT, on $DISPLAY).
//   orvane-demo-colour expect <proof profile> <display profile> <intent> c m y k
//       prints "r g b": the proof colour (ink percentages, made 8-bit samples
//       as the sample proof stores them) converted by lcms2 to the display
//       profile with the rendering intent (0 to 3).

#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "InkPercent.h"
#include "colour/SystemProfile.h"

namespace {

int usage(const char* name)
{
    std::fprintf(stderr,
                 "usage: %s install <profile>\n"
                 "       %s expect <proof profile> <display profile> <intent> c m y k\n",
                 name, name);
    return 2;
}

int expect(char** argv)
{
    cmsHPROFILE proof = cmsOpenProfileFromFile(argv[2], "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(argv[3], "r");
    if (!proof || !display) {
        std::fprintf(stderr, "cannot open the profiles\n");
        return 1;
    }
    const cmsUInt32Number intent = cmsUInt32Number(std::atoi(argv[4]));
    cmsHTRANSFORM transform =
        cmsCreateTransform(proof, TYPE_CMYK_8, display, TYPE_RGB_8, intent, cmsFLAGS_NOCACHE);
    if (!transform) {
        std::fprintf(stderr, "no transform\n");
        return 1;
    }
    cmsUInt8Number ink[4], rgb[3];
    // As the sample proof stores its percentages, or the expectation is for another colour.
    for (int i = 0; i < 4; ++i) ink[i] = orvane::tools::inkPercentToSample(std::atof(argv[5 + i]));
    cmsDoTransform(transform, ink, rgb, 1);
    std::printf("%d %d %d\n", rgb[0], rgb[1], rgb[2]);
    cmsDeleteTransform(transform);
    cmsCloseProfile(proof);
    cmsCloseProfile(display);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "install" && argc == 3) {
        const int result = orvane::SetSystemProfile(0, argv[2], false);
        if (result != 0) std::fprintf(stderr, "the profile was not installed (%d)\n", result);
        return result == 0 ? 0 : 1;
    }
    if (command == "expect" && argc == 9) return expect(argv);
    return usage(argc > 0 ? argv[0] : "orvane-demo-colour");
}
