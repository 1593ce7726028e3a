// The viewer toolbar's pictures, in the toolkit's house style.

#include "ToolbarPictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "HouseStyle.h"

using namespace assets;

namespace {

namespace fs = std::filesystem;

// A triangle at angle `degrees` on a circle, pointing clockwise.
Shape arrowHead(double cx, double cy, double r, double degrees, double size)
{
    // (nx, ny) points outward from the centre and (tx, ty) is that direction turned a quarter,
    // towards growing angles. With y down this is clockwise on screen: at 320 degrees the tangent
    // is about (0.64, 0.77), right and down.
    const double a = degrees * std::numbers::pi / 180, nx = std::cos(a), ny = std::sin(a);
    const double px = cx + r * nx, py = cy + r * ny, tx = -ny, ty = nx;
    // The base straddles the circle and the tip runs 1.2 sizes ahead along the tangent. For r 8.3
    // and size 4 the base spans radii 4.3 to 12.3 and the tip lies 4.8 further on.
    return polygon({{px + nx * size, py + ny * size}, {px - nx * size, py - ny * size},
                    {px + tx * size * 1.2, py + ty * size * 1.2}});
}

// The band around a segment: a chain link.
Shape capsuleRing(double x0, double y0, double x1, double y1, double inner, double outer)
{
    // The ends are captured by value, because the shape is called after this function has
    // returned.
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        // t is the place along the segment nearest to the point. The clamp keeps it between the
        // ends, which makes the band round there. The two ends must differ, or this divides by
        // zero.
        const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double d = std::hypot(x0 + t * dx - x, y0 + t * dy - y);
        return d >= inner && d <= outer;
    };
}

void padlock(Picture& p, const Look& l, bool locked)
{
    p.paint(roundedBox(9, 15, 25, 28, 2.5), l.ink());
    p.cut(either(disc(17, 20.5, 1.8), box(16.2, 20.5, 17.8, 24.5)));
    // The height of the shackle's centre: level with the body's top when locked, 4 units higher
    // when open.
    const double top = locked ? 15 : 11;
    // With y down, 180 to 360 degrees is the upper half of the ring, passing the top at 270.
    p.paint(ring(17, top, 4.2, 6.6, 180, 360), l.ink());
    // The legs continue the ring's band: 17 + 4.2 = 21.2 and 17 + 6.6 = 23.6. They start 0.2 above
    // the centre line and end 0.5 inside the body so that no seam shows at either joint.
    p.paint(box(21.2, top - 0.2, 23.6, 15.5), l.ink());
    // The open shackle's left leg stops at 11 + 1.5 = 12.5, which leaves it 2.5 above the body;
    // that gap is what tells the two states apart.
    p.paint(box(10.4, top - 0.2, 12.8, locked ? 15.5 : top + 1.5), l.ink());
}

void refresh(Picture& p, const Look& l)
{
    // The arc leaves 80 degrees open around three o'clock. The arrow head sits on its clockwise
    // end at radius 8.3, the middle of the band from 7 to 9.6, and points into the gap; change the
    // arc's end or radii and the head must follow.
    p.paint(ring(17, 17, 7, 9.6, 40, 320), l.ink());
    p.paint(arrowHead(17, 17, 8.3, 320, 4), l.ink());
}

void chip(Picture& p, const Look& l, const char* name, Rgba colour)
{
    const Rgba c = l.tint(colour);
    // Four pins a side, spaced evenly about the centre at 17. They run one unit under the body,
    // which starts at 7, so they join it without a seam.
    for (const double at : {11.0, 15.0, 19.0, 23.0}) {
        p.paint(stroke(at, 4, at, 8, 1.6), c);
        p.paint(stroke(at, 26, at, 30, 1.6), c);
        p.paint(stroke(4, at, 8, at, 1.6), c);
        p.paint(stroke(26, at, 30, at, 1.6), c);
    }
    p.paint(roundedBox(7, 7, 27, 27, 2.5), c);
    // The name goes on last, over the body. Its left edge is half its width before 17 and its
    // middle is at 14 + 6 / 2 = 17, so any name is centred, but nothing shrinks one too long for
    // the 20 unit body.
    p.paint(letters(name, 17 - lettersWidth(name, 6) / 2, 14, 6, 1.4), kDark);
}

void link(Picture& p, const Look& l)
{
    // Both links lie on one diagonal with their near ends about 4.2 apart. The first link's end
    // wall, 2.6 to 4.9 past its own end, thus falls inside the second's hole, and the other way
    // round, which makes them look interlocked.
    p.paint(capsuleRing(9.5, 24.5, 15.5, 18.5, 2.6, 4.9), l.ink());
    p.paint(capsuleRing(18.5, 15.5, 24.5, 9.5, 2.6, 4.9), l.ink());
}

// The notes' pictures: a new note's plus, and the six note tools.
void plus(Picture& p, const Look& l)
{
    p.paint(stroke(17, 8, 17, 26, 3), l.ink());
    p.paint(stroke(8, 17, 26, 17, 3), l.ink());
}

void pin(Picture& p, const Look& l)
{
    p.paint(disc(17, 13, 6.5), l.ink());
    // The triangle's upper corners lie just inside the disc, whose half width at this height is
    // about 5.8 against 5.5, so the head runs into the point without a step.
    p.paint(polygon({{11.5, 16}, {22.5, 16}, {17, 28}}), l.ink());
    // The hole has to be cut after both paints, or the triangle could fill part of it again.
    p.cut(disc(17, 13, 2.4));
}

void eyedropper(Picture& p, const Look& l)
{
    p.paint(stroke(10, 24, 20, 14, 3), l.ink());
    // The thick bar crosses the tube at a right angle: its middle, (22, 12), is on the tube's line
    // extended.
    p.paint(stroke(19, 9, 25, 15, 5), l.ink());
    p.paint(disc(9, 25, 1.8), l.ink());
}

void rectangleTool(Picture& p, const Look& l) { p.paint(outline(8, 10, 26, 24, 2.2), l.ink()); }

void ovalTool(Picture& p, const Look& l) { p.paint(ring(17, 17, 7.2, 9.4), l.ink()); }

void pencil(Picture& p, const Look& l)
{
    p.paint(stroke(11, 23, 23, 11, 4), l.ink());
    // The base's middle, (11, 23), is the shaft's lower end, and the base is about 5.1 wide
    // against the shaft's 4, so the point covers the shaft's round end.
    p.paint(polygon({{8, 26}, {9.2, 21.2}, {12.8, 24.8}}), l.ink());
}

void triangleLeft(Picture& p, const Look& l, double tip, double base)
{
    // The triangle points left only while tip is less than base; the pictures that point right are
    // made by mirroring, not by swapping the two.
    p.paint(polygon({{base, 10}, {base, 24}, {tip, 17}}), l.ink());
}

void rotate(Picture& p, const Look& l)
{
    p.paint(outline(12.5, 15, 21.5, 27, 1.8), l.ink());
    // The arc passes over the page's top. The arrow head below takes the arc's end angle, 335, and
    // its middle radius, 10.9.
    p.paint(ring(17, 18, 9.8, 12, 200, 335), l.ink());
    p.paint(arrowHead(17, 18, 10.9, 335, 3.6), l.ink());
}

void fit(Picture& p, const Look& l)
{
    // Each entry is a corner and the signs that lead inwards from it: {27, 7, -1, 1} draws strokes
    // from (27, 7) to (21, 7) and to (27, 13).
    for (const auto& [x, y, dx, dy] : {std::array<double, 4>{7, 7, 1, 1}, {27, 7, -1, 1}, {7, 27, 1, -1}, {27, 27, -1, -1}}) {
        p.paint(stroke(x, y, x + 6 * dx, y, 2.2), l.ink());
        p.paint(stroke(x, y, x, y + 6 * dy, 2.2), l.ink());
    }
    p.paint(box(13, 13, 21, 21), l.ink());
}

void lifeSize(Picture& p, const Look& l)
{
    p.paint(letters("1:1", 17 - lettersWidth("1:1", 11) / 2, 11.5, 11, 2.2), l.ink());
}

// A display with red, green and blue on its screen.
void display(Picture& p, const Look& l, double left, double top, double right, double bottom)
{
    p.paint(roundedBox(left, top, right, bottom, 2), l.ink());
    // The screen is the body less a 2 unit frame on each side, shared by three bars. The calibrate
    // button's display, from 2 to 21, gets bars 5 wide.
    const double w = (right - left - 4) / 3;
    const Rgba bars[] = {{230, 70, 60, 255}, {70, 190, 90, 255}, {70, 120, 230, 255}};
    for (int i = 0; i < 3; ++i) {
        // The ink is cleared before the bar is painted, so that it cannot show through where the
        // bar's colour is not fully opaque.
        p.cut(box(left + 2 + i * w, top + 2, left + 2 + (i + 1) * w, bottom - 2));
        p.paint(box(left + 2 + i * w, top + 2, left + 2 + (i + 1) * w, bottom - 2), l.tint(bars[i]));
    }
    const double middle = (left + right) / 2;
    p.paint(box(middle - 2, bottom, middle + 2, bottom + 3), l.ink());
    p.paint(box(middle - 5.5, bottom + 3, middle + 5.5, bottom + 4.6), l.ink());
}

// The calibrate button: the display and a light behind the label that
// counts the days to the next calibration.
// The light's colours: the entries' states, and "info" for no managed display.
enum class Light { red, green, orange, gray, info };

void calibrate(Picture& p, const Look& l, Light light, bool counting)
{
    // The display keeps to the left and must come first: the light, reaching left to 18.5 or 17.5,
    // overlaps its upper right corner.
    display(p, l, 2, 9, 21, 23);
    // The last branch takes whatever is not named above it, so a new Light value would get the
    // info colour until it has a branch of its own.
    const Rgba colour = light == Light::red      ? Rgba{235, 96, 84, 255}
                        : light == Light::green  ? Rgba{96, 200, 104, 255}
                        : light == Light::orange ? Rgba{240, 160, 60, 255}
                        : light == Light::gray   ? Rgba{150, 150, 150, 255}
                                                 : Rgba{190, 204, 224, 255};
    // The sum is made in int and capped before it is narrowed. Orange's red, 240 + 20 = 260,
    // becomes 255; without the cap it would wrap round to 4.
    const auto brighter = [](std::uint8_t c, int by) { return std::uint8_t(std::min(255, c + by)); };
    const Rgba shown = l.lit() ? Rgba{brighter(colour[0], 20), brighter(colour[1], 30), brighter(colour[2], 30), 255}
                               : colour;
    // The count's digits are drawn over the light: it grows to hold them.
    p.paint(disc(26, 10.5, counting ? 8.5 : 7.5), l.tint(shown));
    // Only the info light carries a sign, a dark "i"; the other lights are told apart by colour
    // alone.
    if (light == Light::info) {
        p.paint(disc(26, 6.8, 1.2), kDark);
        p.paint(stroke(26, 9.6, 26, 14.4, 2), kDark);
    }
}

// Two displays side by side on a desk: the desktop's arrangement.
void desktop(Picture& p, const Look& l)
{
    p.paint(outline(3, 9, 16, 19, 1.6), l.ink());
    p.paint(outline(18, 7, 31, 19, 1.6), l.ink());
    // Each stand is centred under its screen: (3 + 16) / 2 = 9.5 here and 24.5 for the other. Both
    // screens end at 19, so stands of one height reach the desk at 23.
    p.paint(box(8.5, 19, 10.5, 23), l.ink());
    p.paint(box(23.5, 19, 25.5, 23), l.ink());
    p.paint(box(4, 23, 30, 25), l.ink());
}

// A round "i": where the selected display is.
void information(Picture& p, const Look& l)
{
    p.paint(disc(17, 17, 13), l.ink());
    // The letter is cut out, not painted, so whatever the picture is shown on appears through it.
    p.cut(disc(17, 9.5, 2.4));
    p.cut(box(15, 14, 19, 26));
}

// A page with its lines of text: the displays widget's "Find Report".
void report(Picture& p, const Look& l)
{
    p.paint(roundedBox(9, 6, 25, 28, 1.5), l.ink());
    // The last line ends at 21.8, which leaves the foot of the page plain.
    for (const double y : {11.0, 15.5, 20.0}) p.cut(box(12, y, 22, y + 1.8));
}

void fx(Picture& p, const Look& l)
{
    p.paint(letters("FX", 17 - lettersWidth("FX", 13) / 2, 10.5, 13, 2.4), l.ink());
}

void totalInk(Picture& p, const Look& l)
{
    // The drop is painted as one shape: two paints would cover the overlap twice, which would show
    // with a translucent ink. The triangle's base, half 6.4 wide, meets the disc's edge at that
    // height.
    p.paint(either(disc(17, 20.5, 7), polygon({{17, 5.5}, {23.4, 17.6}, {10.6, 17.6}})), l.ink());
    p.cut(letters("%", 14.3, 16.2, 8, 1.5));
}

void gamut(Picture& p, const Look& l)
{
    // The printable colours' triangle, and one colour outside it.
    p.paint(polyline({{7, 27}, {15.5, 8}, {25, 27}, {7, 27}, {15.5, 8}}, 2.2), l.ink());
    // The filled triangle is smaller than the outline around it, so a gap stays between the two.
    p.paint(polygon({{11.5, 24.5}, {15.7, 15}, {20.5, 24.5}}), l.ink());
    p.paint(disc(26.5, 9.5, 3), l.tint({250, 190, 50, 255}));
}

void ruler(Picture& p, const Look& l)
{
    // The sine and cosine of -45 degrees, worked out once here since the shape below runs for
    // every sample point.
    const double c = std::cos(-std::numbers::pi / 4), s = std::sin(-std::numbers::pi / 4);
    p.paint([=](double x, double y) {
        // The point is turned into the ruler's own axes: u runs along it to the upper right, v
        // across it to the lower right. (26, 8) gives u of about 12.7 and v of 0, close to the
        // upper end.
        const double u = (x - 17) * c + (y - 17) * s, v = -(x - 17) * s + (y - 17) * c;
        // In those axes the ruler is a plain rectangle, 26 long and 8.4 wide.
        if (std::abs(u) > 13 || std::abs(v) > 4.2) return false;
        // The marks along one edge, every other one longer.
        for (int k = 0; k < 6; ++k) {
            const double at = -10 + 4 * k;
            // A mark is a gap 1.4 wide, open at the edge where v is -4.2. Even marks reach in to
            // 0.6, a depth of 4.8; odd ones stop at -1.2, a depth of 3.
            if (std::abs(u - at) < 0.7 && v < (k % 2 ? -1.2 : 0.6)) return false;
        }
        return true;
    }, l.ink());
}

void compare(Picture& p, const Look& l)
{
    p.paint(outline(5, 9, 16, 25, 1.8), l.ink());
    p.paint(box(18, 9, 29, 25), l.ink());
}

void print(Picture& p, const Look& l)
{
    p.paint(box(11, 6, 23, 12), l.ink());
    p.paint(roundedBox(5, 13, 29, 24, 2), l.ink());
    // The slot is cut before the sheet is drawn, since the sheet's upper edge starts inside it at
    // 20.2 and would otherwise be partly erased.
    p.cut(box(9, 19.5, 25, 21.2));
    p.paint(outline(11, 20.2, 23, 28.5, 1.6), l.ink());
    p.paint(disc(25.3, 16, 1.1), l.tint({120, 220, 120, 255}));
}

void download(Picture& p, const Look& l)
{
    p.paint(stroke(17, 5.5, 17, 17, 3), l.ink());
    // The head starts at 14, above the shaft's end at 17, so the shaft's round end is hidden
    // inside it.
    p.paint(polygon({{10.5, 14}, {23.5, 14}, {17, 21.5}}), l.ink());
    p.paint(polyline({{7, 21}, {7, 27}, {27, 27}, {27, 21}}, 2.4), l.ink());
}

void mail(Picture& p, const Look& l)
{
    p.paint(outline(5, 9.5, 29, 25.5, 2), l.ink());
    p.paint(polyline({{6.5, 11}, {17, 19}, {27.5, 11}}, 2), l.ink());
}

void flash(Picture& p, const Look& l)
{
    p.paint(polygon({{20, 4}, {9, 19}, {16, 19}, {13, 30}, {25, 14}, {18, 14}, {22, 4}}), l.ink());
}

void masks(Picture& p, const Look& l, bool differences)
{
    const Shape left = disc(13, 17, 7.6), right = disc(21, 17, 7.6);
    // The two shapes are copied into the lambda, so it does not depend on these locals.
    const Shape both = [left, right](double x, double y) { return left(x, y) && right(x, y); };
    if (differences)
        p.paint([=](double x, double y) { return left(x, y) != right(x, y); }, l.ink());
    else
        p.paint(both, l.ink());
    // The rims share the discs' radius of 7.6 and are drawn in both variants, so the two circles
    // can be made out even when only their overlap is filled.
    p.paint(either(ring(13, 17, 6.4, 7.6), ring(21, 17, 6.4, 7.6)), l.ink());
}

void sun(Picture& p, const Look& l)
{
    const Rgba c = l.tint({255, 214, 90, 255});
    p.paint(disc(17, 17, 5.6), c);
    for (int k = 0; k < 8; ++k) {
        const double a = k * std::numbers::pi / 4;
        // The rays start at 8.2, but their round ends reach back 1.1, so the gap to the disc is
        // 8.2 - 1.1 - 5.6 = 1.5.
        p.paint(stroke(17 + 8.2 * std::cos(a), 17 + 8.2 * std::sin(a), 17 + 11.6 * std::cos(a), 17 + 11.6 * std::sin(a),
                       2.2),
                c);
    }
}

void moon(Picture& p, const Look& l)
{
    // Taking away a slightly smaller disc, moved up and to the right, leaves a crescent that is
    // thickest at the lower left.
    p.paint(without(disc(17, 17, 9), disc(22, 13, 8)), l.tint({176, 188, 232, 255}));
}

void monitorLight(Picture& p, const Look& l)
{
    p.paint(roundedBox(4, 8, 26, 24, 2), l.ink());
    p.cut(box(6, 10, 24, 22));
    p.paint(box(6, 10, 24, 22), l.tint({255, 238, 196, 255}));
    p.paint(box(13, 24, 17, 27), l.ink());
    p.paint(box(9.5, 27, 20.5, 28.6), l.ink());
    p.paint(disc(27.5, 8, 3.6), l.tint({255, 214, 90, 255}));
}

void page(Picture& p, const Look& l)
{
    p.paint(polygon({{9, 5}, {20, 5}, {26, 11}, {26, 29}, {9, 29}}), l.ink());
    // The corner is cleared first, then a smaller fold is painted into the space, and the last cut
    // trims the fold's two inner edges so that it stands clear of the page.
    p.cut(polygon({{19, 5}, {26, 12}, {19, 12}}));
    p.paint(polygon({{20, 5.5}, {25.5, 11}, {20, 11}}), l.ink());
    p.cut(polyline({{20, 5}, {20, 11}, {26, 11}}, 1));
}

// The zoom scroller's ends: the magnifier, with a minus or a plus.
Picture magnifier(bool plus)
{
    // From here to the OMI sign the pictures are made without a Look and keep unit at 1, so their
    // coordinates are plain pixels.
    Picture p(16, 16);
    const Rgba ink{214, 214, 214, 255};
    p.paint(ring(6.5, 6.5, 3.9, 5.4), ink);
    p.paint(stroke(10.4, 10.4, 14.5, 14.5, 2.6), ink);
    p.paint(stroke(4.6, 6.5, 8.4, 6.5, 1.5), ink);
    // The minus is drawn in both cases; the plus only adds the upright.
    if (plus) p.paint(stroke(6.5, 4.6, 6.5, 8.4, 1.5), ink);
    return p;
}

Picture thumb(bool down)
{
    Picture p(10, 16);
    p.paint(roundedBox(1, 1, 9, 15, 3), down ? Rgba{92, 176, 255, 255} : Rgba{226, 226, 226, 255});
    for (const double y : {5.5, 8.0, 10.5}) p.paint(stroke(3.5, y, 6.5, y, 1), {90, 90, 96, 255});
    return p;
}

Picture radio(bool on)
{
    Picture p(14, 14);
    p.paint(ring(7, 7, 4.8, 6.3), {214, 214, 214, 255});
    if (on) p.paint(disc(7, 7, 2.9), {92, 176, 255, 255});
    return p;
}

// The booth's UV lamp toggle: dark off, violet on, dim when not there.
Picture uvLamp(int state)
{
    Picture p(25, 25);
    // state indexes both tables and must be 0 (off), 1 (on) or 2 (not there).
    const Rgba faces[] = {{62, 62, 70, 255}, {150, 90, 255, 255}, {48, 48, 50, 200}};
    const Rgba rims[] = {{140, 140, 150, 255}, {205, 175, 255, 255}, {90, 90, 90, 200}};
    p.paint(disc(12.5, 12.5, 10.5), rims[state]);
    // The face covers all but the outer 1.7 of the rim's disc. In state 2 both colours are
    // translucent, so the rim shows faintly through the face.
    p.paint(disc(12.5, 12.5, 8.8), faces[state]);
    if (state == 1) p.paint(disc(12.5, 12.5, 4.5), {225, 205, 255, 190});
    return p;
}

// The profile-loading indicator beside the calibrate button and its
// alternatives, 16 pixels square.
// The dial instrument turned to its calibration position: the body, the
// dial with its marks, the pointer on the calibration mark and an arrow.
Picture sensorDial()
{
    Picture p(128, 128);
    p.paint(roundedBox(24, 8, 104, 120, 22), {70, 72, 78, 255});
    // The lighter box is inset by 4 on each side, which leaves the darker one as a rim.
    p.paint(roundedBox(28, 12, 100, 116, 19), {96, 98, 106, 255});
    p.paint(disc(64, 64, 30), {40, 42, 46, 255});
    p.paint(ring(64, 64, 26, 29), {210, 212, 218, 255});
    for (const auto& [x, y] : std::vector<std::array<double, 2>>{{64, 40}, {88, 64}, {64, 88}, {40, 64}})
        p.paint(disc(x, y, 2.6), {210, 212, 218, 255});
    // The calibration mark at the top, the pointer on it.
    p.paint(disc(64, 40, 4), {60, 200, 90, 255});
    // The pointer's round end reaches 64 - 20 - 2.5 = 41.5, over the lower part of the green mark,
    // so it must be painted after it.
    p.paint(stroke(64, 64, 64, 44, 5), {235, 236, 240, 255});
    p.paint(disc(64, 64, 6), {235, 236, 240, 255});
    p.paint(ring(64, 64, 33, 37, 200, 320), {60, 200, 90, 255});
    p.paint(polygon({{30, 40}, {40, 26}, {44, 42}}), {60, 200, 90, 255});
    return p;
}

Picture warningSign()
{
    Picture p(16, 16);
    p.paint(polygon({{8, 1}, {15.5, 14.8}, {0.5, 14.8}}), {250, 200, 40, 255});
    // The stroke's round end reaches 10.7 and the dot starts at 11.35; that small gap keeps the
    // exclamation mark in two parts at this size.
    p.paint(stroke(8, 5.6, 8, 9.8, 1.8), kDark);
    p.paint(disc(8, 12.4, 1.05), kDark);
    return p;
}

Picture forbidden()
{
    Picture p(16, 16);
    p.paint(ring(8, 8, 5, 7), {225, 60, 50, 255});
    // The bar's ends are about 6.2 from the centre, inside the ring's band of 5 to 7, so it joins
    // the ring on both sides.
    p.paint(stroke(3.6, 12.4, 12.4, 3.6, 2), {225, 60, 50, 255});
    return p;
}

Picture omi()
{
    Picture p(16, 16);
    p.paint(roundedBox(0.5, 3, 15.5, 13, 2), {40, 160, 165, 255});
    p.paint(letters("OMI", 8 - lettersWidth("OMI", 5) / 2, 5.5, 5, 1), {255, 255, 255, 255});
    return p;
}

} // namespace

// Most pictures come from one table: each entry's glyph is drawn once for each of its files, in
// that file's style. The pictures with fixed colours follow. After the first failure nothing more
// is drawn or written, and files already written stay.
bool writeToolbarPictures(const fs::path& assets)
{
    using namespace std::placeholders;
    const fs::path bar = assets / "toolbar";
    // Makes a glyph from a tip and a base; both are copied into it, since it is called later than
    // this lambda.
    const auto left = [](double tip, double base) {
        return [=](Picture& p, const Look& l) { triangleLeft(p, l, tip, base); };
    };
    const auto mirrored = [](Glyph glyph) {
        return [glyph](Picture& p, const Look& l) {
            Picture flipped(p.width, p.height);
            // The scratch picture needs the same unit, or the glyph would be drawn at one pixel a
            // unit, whatever the picture's size.
            flipped.unit = p.unit;
            glyph(flipped, l);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    for (int c = 0; c < 4; ++c)
                        p.pixels[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4 + std::size_t(c)] =
                            flipped.pixels[(std::size_t(y) * std::size_t(p.width) + std::size_t(p.width - 1 - x)) * 4 +
                                           std::size_t(c)];
        };
    };
    // The bar ends at 11.5 and the triangle's tip is at 12.5, one unit apart.
    const Glyph firstPage = [left](Picture& p, const Look& l) {
        p.paint(box(8.5, 10, 11.5, 24), l.ink());
        left(12.5, 25)(p, l);
    };
    const Glyph farLeft = [left](Picture& p, const Look& l) {
        left(7.5, 17)(p, l);
        left(16.5, 26)(p, l);
    };
    const Glyph oneLeft = left(11.5, 22);

    struct Entry {
        const char* name;
        Glyph glyph;
        std::vector<std::pair<const char*, Style>> files;
        // At 34 pixels one drawing unit is one pixel; entries that end in a number replace this.
        int size = 34;
    };
    // std::bind fixes a drawing function's extra arguments and leaves the picture and the look
    // open, which gives it the signature of a Glyph.
    const std::vector<Entry> entries = {
        {"dock", std::bind(padlock, _1, _2, false), {{"but_dock_unlocked", Style::normal}}, 32},
        {"dock", std::bind(padlock, _1, _2, true), {{"but_dock_locked", Style::lit}}, 32},
        {"refresh", refresh, {{"but_refresh", Style::normal}, {"but_refresh_down", Style::lit}}, 32},
        {"GPU", std::bind(chip, _1, _2, "GPU", Rgba{110, 200, 120, 255}), {{"GPU", Style::normal}}, 32},
        {"CPU", std::bind(chip, _1, _2, "CPU", Rgba{240, 160, 60, 255}), {{"CPU", Style::normal}}, 32},
        {"link", link, {{"link", Style::normal}, {"link_lit", Style::lit}, {"link_lit_disabled", Style::litOff}}},
        {"first", firstPage,
         {{"but_first_page", Style::normal}, {"but_first_page_selected", Style::lit}, {"but_first_page_disabled", Style::off}}},
        {"last", mirrored(firstPage),
         {{"but_last_page", Style::normal}, {"but_last_page_selected", Style::lit}, {"but_last_page_disabled", Style::off}}},
        {"farleft", farLeft, {{"but_nav_farleft", Style::normal}, {"but_nav_farleft_disabled", Style::off}}},
        {"farright", mirrored(farLeft), {{"but_nav_farright", Style::normal}, {"but_nav_farright_disabled", Style::off}}},
        {"left", oneLeft, {{"but_nav_left", Style::normal}, {"but_nav_left_disabled", Style::off}}},
        {"right", mirrored(oneLeft), {{"but_nav_right", Style::normal}, {"but_nav_right_disabled", Style::off}}},
        {"rotate", rotate, {{"but_rotate", Style::normal}, {"but_rotate_lit", Style::lit}, {"but_rotate_disabled", Style::off}}},
        {"fit", fit, {{"but_fit", Style::normal}, {"but_fit_lit", Style::lit}, {"but_fit_disabled", Style::off}}},
        {"life", lifeSize,
         {{"but_actualsize", Style::normal}, {"but_actualsize_lit", Style::lit}, {"but_actualsize_disabled", Style::off}}},
        {"calibrate", std::bind(calibrate, _1, _2, Light::red, false),
         {{"but_calib_red", Style::normal}, {"but_calib_red_lit", Style::lit}, {"but_calib_disabled", Style::off}}},
        {"calibrate", std::bind(calibrate, _1, _2, Light::info, false),
         {{"but_calib_info", Style::normal}, {"but_calib_info_lit", Style::lit}}},
        {"calibrate", std::bind(calibrate, _1, _2, Light::green, false),
         {{"but_calib_green", Style::normal}, {"but_calib_green_lit", Style::lit}}},
        {"calibrate", std::bind(calibrate, _1, _2, Light::green, true), {{"but_calib_green_count", Style::normal}}},
        {"calibrate", std::bind(calibrate, _1, _2, Light::orange, false),
         {{"but_calib_orange", Style::normal}, {"but_calib_orange_lit", Style::lit}}},
        {"calibrate", std::bind(calibrate, _1, _2, Light::gray, false),
         {{"but_calib_gray", Style::normal}, {"but_calib_gray_lit", Style::lit}}},
        {"desktop", desktop,
         {{"desktop", Style::normal}, {"desktop_down", Style::lit}, {"desktop_lit", Style::lit}}, 24},
        {"information", information, {{"small_but_info", Style::normal}, {"small_but_info_down", Style::lit}}, 22},
        {"fx", fx, {{"but_fx", Style::normal}, {"but_fx_lit", Style::lit}, {"but_fx_disabled", Style::off}}},
        {"report", report,
         {{"but_report", Style::normal}, {"but_report_selected", Style::lit}, {"but_report_disabled", Style::off}}},
        {"tic", totalInk, {{"but_tic", Style::normal}, {"but_tic_lit", Style::lit}, {"but_tic_disabled", Style::off}}},
        {"gamut", gamut, {{"but_gamut", Style::normal}, {"but_gamut_lit", Style::lit}, {"but_gamut_disabled", Style::off}}},
        {"measure", ruler,
         {{"but_measure_lg", Style::normal}, {"but_measure_lg_selected", Style::lit}, {"but_measure_lg_disabled", Style::off}}},
        {"compare", compare,
         {{"but_compare_mode", Style::normal}, {"but_compare_lit", Style::lit}, {"but_compare_disabled", Style::off}}},
        {"print", print, {{"but_print", Style::normal}, {"but_print_selected", Style::lit}, {"but_print_disabled", Style::off}}},
        {"download", download,
         {{"but_download_arrow", Style::normal},
          {"but_download_arrow_selected", Style::lit},
          {"but_download_arrow_disabled", Style::off}}},
        {"mail", mail, {{"but_mail", Style::normal}, {"but_mail_down", Style::lit}, {"but_mail_disabled", Style::off}}},
        {"flash", flash,
         {{"but_flash_comparison", Style::normal},
          {"but_flash_comparison_down", Style::lit},
          {"but_flash_comparison_disabled", Style::off}}},
        {"differences", std::bind(masks, _1, _2, true),
         {{"but_mask_differences", Style::normal},
          {"but_mask_differences_down", Style::lit},
          {"but_mask_differences_disabled", Style::off}}},
        {"similar", std::bind(masks, _1, _2, false),
         {{"but_mask_similar", Style::normal}, {"but_mask_similar_down", Style::lit}, {"but_mask_similar_disabled", Style::off}}},
        {"bright", sun, {{"but_booth_bright", Style::normal}, {"but_booth_bright_disabled", Style::off}}},
        {"dim", moon, {{"but_booth_dim", Style::normal}, {"but_booth_dim_disabled", Style::off}}},
        {"proof", monitorLight, {{"proofLight", Style::normal}}},
        {"add", plus, {{"but_add", Style::normal}, {"but_add_down", Style::lit}}, 32},
        {"pin", pin, {{"but_pin", Style::normal}, {"but_pin_down", Style::lit}}, 32},
        {"densito", eyedropper, {{"but_eyedropper", Style::normal}, {"but_eyedropper_down", Style::lit}}, 32},
        {"rectangle", rectangleTool, {{"but_rectangle", Style::normal}, {"but_rectangle_down", Style::lit}}, 32},
        {"oval", ovalTool, {{"but_oval", Style::normal}, {"but_oval_down", Style::lit}}, 32},
        {"pencil", pencil, {{"but_note_pencil", Style::normal}, {"but_note_pencil_down", Style::lit}}, 32},
        {"noteMeasure", ruler, {{"but_measure", Style::normal}, {"but_measure_down", Style::lit}}, 32},
        {"page", page,
         {{"but_nav_center", Style::normal}, {"but_nav_center_selected", Style::lit}, {"but_nav_center_disabled", Style::off}}},
    };
    bool ok = true;
    // The && also guards the drawing: once ok is false, drawn is not called for the remaining
    // files.
    for (const Entry& entry : entries)
        for (const auto& [file, style] : entry.files)
            ok = ok && writePng(bar / (std::string(file) + ".png"), drawn(entry.size, entry.glyph, style));
    ok = ok && writePng(bar / "but_zoomout.png", magnifier(false)) && writePng(bar / "but_zoomin.png", magnifier(true)) &&
         writePng(bar / "but_zoomthumb.png", thumb(false)) && writePng(bar / "but_zoomthumb_down.png", thumb(true)) &&
         writePng(bar / "radio_on.png", radio(true)) && writePng(bar / "radio_off.png", radio(false));
    // The order must match uvLamp's states, since the index serves as both.
    const char* const lamps[] = {"uvOff", "uvOn", "uvNone"};
    for (int state = 0; state < 3; ++state) ok = ok && writePng(bar / (std::string(lamps[state]) + ".png"), uvLamp(state));
    // The warning sign and the dial go into the assets directory itself, the other two into its
    // toolbar directory.
    return ok && writeTiff(assets / "warning.tif", warningSign()) && writePng(bar / "forbid.png", forbidden()) &&
           writePng(bar / "OMI.png", omi()) && writePng(assets / "calibrate_i1Studio.png", sensorDial());
}

namespace assets {

Picture drawn(int size, const Glyph& glyph, Style style)
{
    Picture p(size, size);
    // Glyphs are laid out on a square of 34 units. A size of 24 gives about 0.71 pixels a unit.
    // The divisor is a double because 24 / 34 in integers would be 0.
    p.unit = size / 34.0;
    const Look look{style};
    // The faint backdrop is painted before the glyph runs, so a paint on this picture blends over
    // it and a cut clears it as well.
    if (look.lit() && !look.off()) p.paint(roundedBox(1, 1, 33, 33, 7), {255, 255, 255, 34});
    glyph(p, look);
    return p;
}

Shape outline(double left, double top, double right, double bottom, double w)
{
    // The wall lies wholly inside the given edges: from 8 to 26 with w 2.2 the hole runs from 10.2
    // to 23.8. There is a hole only while w is less than half the shorter side.
    return without(box(left, top, right, bottom), box(left + w, top + w, right - w, bottom - w));
}

} // namespace assets
