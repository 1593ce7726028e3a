// The annotations' pictures. The layer tints a pin's picture by the
// annotation colour, so the pins' bodies are white and their outlines dark;
// the pencil keeps its own colours.

#include "AnnotationPictures.h"

#include <cmath>
#include <string>

#include "Picture.h"

using namespace assets;

namespace {

const Rgba kOutline{40, 40, 44, 255};
const Rgba kWhite{255, 255, 255, 255};

// The states: up, down (shown at rest), over (a light halo), disabled (faint).
enum class PinState { up, down, over, disabled };
const std::pair<const char*, PinState> kStates[] = {
    {"up", PinState::up}, {"down", PinState::down}, {"over", PinState::over}, {"disabled", PinState::disabled}};

Rgba faded(Rgba c, PinState state) { return state == PinState::disabled ? Rgba{c[0], c[1], c[2], 110} : c; }

// A 26 x 30 map pin whose tip is at (13, 28): the layer offsets it by
// (-13, -28) so the tip sits on the marked point.
Picture pin(PinState state)
{
    Picture p(26, 30);
    const auto head = [](double r) { return disc(13, 10.5, r); };
    const auto tail = [](double grow) {
        return polygon({{13 - 7.2 - grow, 14.5}, {13 + 7.2 + grow, 14.5}, {13, 28.5 + grow}});
    };
    if (state == PinState::over) p.paint(either(head(12.4), tail(1.6)), {255, 255, 255, 120});
    p.paint(either(head(9.6), tail(0.9)), faded(kOutline, state));
    p.paint(either(head(8.2), tail(0)), faded(kWhite, state));
    p.paint(disc(13, 10.5, 3.2), faded(kOutline, state));
    if (state == PinState::down) p.paint(disc(13, 10.5, 1.6), faded(kWhite, state));
    return p;
}

// A 32 x 32 reading mark centred on its point (offset (-16, -16)): a white
// ring with a cross whose middle is left open on the pixel it reads.
Picture densitometer(PinState state)
{
    Picture p(32, 32);
    if (state == PinState::over) p.paint(disc(16, 16, 15.5), {255, 255, 255, 110});
    p.paint(ring(16, 16, 8.6, 13.6), faded(kOutline, state));
    p.paint(ring(16, 16, 9.6, 12.6), faded(kWhite, state));
    for (const auto& [x0, y0, x1, y1] :
         {std::array<double, 4>{16, 1, 16, 11}, {16, 21, 16, 31}, {1, 16, 11, 16}, {21, 16, 31, 16}}) {
        p.paint(stroke(x0, y0, x1, y1, 3.4), faded(kOutline, state));
        p.paint(stroke(x0, y0, x1, y1, 1.6), faded(kWhite, state));
    }
    return p;
}

// The pen's icon, 46 x 46, its tip at (8, 40) where the layer puts the
// pointer: a yellow pencil lying from the bottom left to the top right.
Picture pencil()
{
    Picture p(46, 46);
    const double tipX = 8, tipY = 40;
    const double ux = std::sqrt(0.5), uy = -std::sqrt(0.5); // along the pencil
    const double nx = std::sqrt(0.5), ny = std::sqrt(0.5);  // across it
    const auto at = [&](double along, double across) {
        return std::array<double, 2>{tipX + ux * along + nx * across, tipY + uy * along + ny * across};
    };
    const auto band = [&](double from, double to, double half) {
        return polygon({at(from, -half), at(to, -half), at(to, half), at(from, half)});
    };
    p.paint(band(9, 44, 6.2), kOutline);
    p.paint(band(10, 36, 5), {246, 196, 46, 255});                          // the body
    p.paint(band(36, 43, 5), {226, 120, 140, 255});                         // the eraser
    p.paint(polygon({at(0, 0), at(10.5, -6.2), at(10.5, 6.2)}), kOutline);   // the sharpened end
    p.paint(polygon({at(1.8, 0), at(10, -4.8), at(10, 4.8)}), {236, 212, 170, 255});
    p.paint(polygon({at(0, 0), at(3.6, -1.8), at(3.6, 1.8)}), {30, 30, 30, 255}); // the lead
    return p;
}

} // namespace

bool writeAnnotationPictures(const std::filesystem::path& assets)
{
    bool ok = true;
    for (const auto& [name, state] : kStates) {
        ok = ok && writeTiff(assets / (std::string("pin_") + name + ".tif"), pin(state));
        ok = ok && writeTiff(assets / (std::string("densitometer_") + name + ".tif"), densitometer(state));
    }
    return ok && writeTiff(assets / "pencil.tif", pencil());
}
