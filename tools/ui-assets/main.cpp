// Draws the pictures the UI toolkit takes from its assets folder: plain
// shapes, no artwork. Usage: orvane-ui-assets <assets folder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AnnotationPictures.h"
#include "ChannelsPictures.h"
#include "Picture.h"
#include "ToolbarPictures.h"
#include "WidgetPictures.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

Picture deleteButton()
{
    Picture p(50, 50);
    // The cross is painted after the disc because later paint covers earlier paint. Its ends lie
    // about 9.9 from the centre (25, 25), well inside the radius of 17, so white stays on red.
    p.paint(disc(25, 25, 17), {200, 30, 30, 255});
    p.paint(stroke(18, 18, 32, 32, 4), {255, 255, 255, 255});
    p.paint(stroke(32, 18, 18, 32, 4), {255, 255, 255, 255});
    return p;
}

Picture watermark()
{
    // Faint diagonal bands: a proof under it stays readable.
    Picture p(512, 512);
    // The test depends only on x + y, so the bands run at 45 degrees, covering 24 of every 128
    // pixels along a row. 512 is a multiple of 128, so the pattern also continues unbroken if
    // copies are laid edge to edge.
    p.paint([](double x, double y) { return std::fmod(x + y, 128.0) < 24; }, {255, 255, 255, 36});
    return p;
}

// A seven-segment digit, white on the display-identification blue.
Picture displayNumber(int digit)
{
    // Indexed by digit - 1, so digit must be 1 to 6; another digit needs its own entry here first.
    // Each letter names a segment drawn by the switch: 1 is "bc", the two right-hand strokes.
    static const char* const segments[] = {"bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg"};
    Picture p(240, 240, {20, 60, 140, 230});
    const double l = 80, r = 160, t = 40, m = 120, b = 200, w = 18;
    for (const char* s = segments[digit - 1]; *s; ++s) {
        switch (*s) {
        case 'a': p.paint(stroke(l, t, r, t, w), {255, 255, 255, 255}); break;
        case 'b': p.paint(stroke(r, t, r, m, w), {255, 255, 255, 255}); break;
        case 'c': p.paint(stroke(r, m, r, b, w), {255, 255, 255, 255}); break;
        case 'd': p.paint(stroke(l, b, r, b, w), {255, 255, 255, 255}); break;
        case 'e': p.paint(stroke(l, m, l, b, w), {255, 255, 255, 255}); break;
        case 'f': p.paint(stroke(l, t, l, m, w), {255, 255, 255, 255}); break;
        case 'g': p.paint(stroke(l, m, r, m, w), {255, 255, 255, 255}); break;
        default: break;
        }
    }
    return p;
}

// Paints the face first and then lets sign draw over it. The sign works in the same 16 x 16
// coordinates, so its shapes should stay within the face, 1 to 15.
Picture smallButton(Rgba face, const std::function<void(Picture&)>& sign)
{
    Picture p(16, 16);
    p.paint(box(1, 1, 15, 15), face);
    sign(p);
    return p;
}

void minus(Picture& p) { p.paint(box(4, 7, 12, 9), {255, 255, 255, 255}); }

void corners(Picture& p)
{
    const Rgba white{255, 255, 255, 255};
    // Each entry is a corner point and the direction towards the middle. For {12, 4, -1, 1} the
    // strokes run from (12, 4) to (9, 4) and from (12, 4) to (12, 7).
    for (const auto& [x, y, dx, dy] : {std::array<double, 4>{4, 4, 1, 1}, {12, 4, -1, 1}, {4, 12, 1, -1}, {12, 12, -1, -1}}) {
        p.paint(stroke(x, y, x + 3 * dx, y, 1.5), white);
        p.paint(stroke(x, y, x, y + 3 * dy, 1.5), white);
    }
}

// A colour mark: a disc of the mark's colour in a dark ring; the
// alphabetical mark is a white "A" on grey.
Picture colourMark(Rgba colour, bool letter)
{
    Picture p(16, 16);
    p.paint(disc(8, 8, 7), {40, 40, 40, 255});
    // Smaller than the dark disc beneath it, so a rim 1.2 wide stays visible as the ring.
    p.paint(disc(8, 8, 5.8), colour);
    if (letter) {
        p.paint(stroke(5, 12, 8, 3.5, 1.6), {255, 255, 255, 255});
        p.paint(stroke(11, 12, 8, 3.5, 1.6), {255, 255, 255, 255});
        // The crossbar ends just between the legs, which at y = 9 stand at about x = 6.1 and 9.9.
        p.paint(stroke(6.2, 9, 9.8, 9, 1.4), {255, 255, 255, 255});
    }
    return p;
}

// The search row's magnifier.
Picture magnifier()
{
    Picture p(15, 17);
    p.paint([](double x, double y) {
        const double d = std::hypot(x - 6, y - 6);
        return d >= 3.2 && d <= 5;
    }, {90, 90, 90, 255});
    // The handle starts about 4.95 from the lens centre (6, 6), just within the outer radius of 5,
    // so the two shapes join without a gap.
    p.paint(stroke(9.5, 9.5, 13.5, 15, 2.2), {90, 90, 90, 255});
    return p;
}

// The viewer window's icon: a proof sheet with its colour bar.
Picture windowIcon()
{
    Picture p(64, 64);
    p.paint(box(8, 4, 56, 60), {240, 240, 236, 255});
    const Rgba inks[] = {{0, 160, 230, 255}, {230, 0, 126, 255}, {255, 230, 0, 255}, {30, 30, 30, 255}};
    // A step of 10 with a width of 9 leaves a gap of 1 between patches: 12 to 21, then 22 to 31,
    // and the last ends at 51, inside the sheet's edge at 56.
    for (int i = 0; i < 4; ++i) p.paint(box(12 + 10 * i, 48, 21 + 10 * i, 55), inks[i]);
    p.paint(disc(32, 26, 14), {20, 60, 140, 255});
    return p;
}

// The busy indicator: twelve dots round a ring, fading towards the last.
Picture progressRing()
{
    Picture p(128, 128);
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees. Sine for x and minus cosine for y put dot 0 at the top, (64, 18),
        // and dot 3 at the right, (110, 64), so the fade runs clockwise.
        const double angle = i * 3.14159265358979 / 6;
        p.paint(disc(64 + 46 * std::sin(angle), 64 - 46 * std::cos(angle), 9),
                {255, 255, 255, std::uint8_t(255 - 17 * i)});
    }
    return p;
}

// A list entry whose icon the server does not have: a light tile with a
// grey frame and a cross.
Picture missingIcon()
{
    Picture p(128, 128, {235, 235, 235, 255});
    // Cutting the inner box out of the outer one leaves a frame 6 wide, with the light tile
    // showing inside and outside it.
    p.paint(without(box(4, 4, 124, 124), box(10, 10, 118, 118)), {150, 150, 150, 255});
    p.paint(stroke(36, 36, 92, 92, 8), {150, 150, 150, 255});
    p.paint(stroke(92, 36, 36, 92, 8), {150, 150, 150, 255});
    return p;
}

} // namespace

// Returns 0 on success, 1 when a picture could not be written and 2 for a wrong argument count, so
// a calling script can tell them apart.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-ui-assets <assets folder>\n");
        return 2;
    }
    const fs::path assets = argv[1];
    std::error_code error;
    // Creates the assets folder too if it is absent. The error_code overload reports failure
    // without throwing.
    fs::create_directories(assets / "toolbar", error);
    // The && chain stops at the first failure: later pictures are neither drawn nor written, while
    // files already written stay in place.
    bool ok = writeTiff(assets / "delete.tif", deleteButton()) && writeTiff(assets / "watermark.tif", watermark());
    for (int digit = 1; digit <= 6; ++digit)
        ok = ok && writeTiff(assets / (std::to_string(digit) + ".tif"), displayNumber(digit));
    const std::pair<const char*, Rgba> hideStates[] = {
        {"up", {70, 70, 80, 255}}, {"down", {110, 110, 120, 255}}, {"over", {60, 110, 190, 255}}, {"disabled", {150, 150, 150, 160}}};
    for (const auto& [state, face] : hideStates)
        ok = ok && writeTiff(assets / (std::string("hide_") + state + ".tif"), smallButton(face, minus));
    ok = ok && writePng(assets / "toolbar" / "but_remove.png", smallButton({110, 110, 120, 255}, minus)) &&
         writePng(assets / "toolbar" / "fullscreen.png", smallButton({110, 110, 120, 255}, corners));
    const std::pair<const char*, Rgba> marks[] = {
        {"Red", {230, 40, 40, 255}},    {"Green", {40, 190, 60, 255}},   {"Blue", {50, 90, 230, 255}},
        {"Cyan", {40, 200, 220, 255}},  {"Magenta", {220, 50, 200, 255}}, {"Yellow", {240, 220, 40, 255}},
        {"Orange", {245, 150, 30, 255}}, {"White", {250, 250, 250, 255}}, {"Black", {10, 10, 10, 255}},
        {"Grey", {140, 140, 140, 255}}, {"Alpha", {110, 110, 120, 255}}};
    // The name becomes part of the file name, as in colorMarkRed.png, and also selects the letter.
    // Converting it to std::string compares the text rather than the pointers.
    for (const auto& [name, colour] : marks)
        ok = ok && writePng(assets / "toolbar" / (std::string("colorMark") + name + ".png"),
                            colourMark(colour, std::string(name) == "Alpha"));
    ok = ok && writePng(assets / "toolbar" / "search.png", magnifier());
    ok = ok && writePng(assets / "toolbar" / "icon.png", windowIcon()) && writeToolbarPictures(assets);
    ok = ok && writeJpeg(assets / "toolbar" / "missing_icon.jpg", missingIcon());
    ok = ok && writePng(assets / "toolbar" / "progress.png", progressRing()) && writeWidgetPictures(assets);
    ok = ok && writeAnnotationPictures(assets) && writeChannelsPictures(assets);
    if (!ok) {
        std::fprintf(stderr, "orvane-ui-assets: cannot write into %s\n", assets.string().c_str());
        return 1;
    }
    return 0;
}
