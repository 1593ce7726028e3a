// The pictures the toolkit's widgets and the markup writers name outside
// the toolbar: toggles, check boxes, scroll arrows, folder tiles, the side
// panels' tabs and the search row, the colour-mark strip's buttons.

#include "WidgetPictures.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "HouseStyle.h"

using namespace assets;

namespace {

namespace fs = std::filesystem;

const Rgba kInk = Look{Style::normal}.ink();
const Rgba kLit = Look{Style::lit}.ink();
const Rgba kWhite{255, 255, 255, 255};

// The switch carries its own track, since menus show it on white rows and
// panels on dark ones: grey with the knob left when off, blue with the knob
// right when on, a faint track without a knob when there is no choice.
Picture toggle(int state)
{
    Picture p(32, 32);
    p.unit = 32 / 34.0;
    const Rgba tracks[] = {{92, 92, 100, 255}, {52, 132, 226, 255}, {128, 128, 132, 110}};
    p.paint(roundedBox(2.5, 9.5, 31.5, 24.5, 7.5), tracks[state]);
    if (state == 2) return p;
    const double x = state == 1 ? 24 : 10;
    p.paint(disc(x, 17, 6.4), {0, 0, 0, 70});
    p.paint(disc(x, 17, 5.6), {240, 240, 240, 255});
    return p;
}

Picture checkbox(bool on)
{
    Picture p(16, 16);
    p.paint(roundedBox(2, 2, 14, 14, 2), on ? kLit : kInk);
    if (on) {
        p.paint(polyline({{4.6, 8.2}, {7, 10.8}, {11.5, 5.2}}, 1.9), kWhite);
    } else {
        p.cut(roundedBox(3.5, 3.5, 12.5, 12.5, 1));
        p.paint(roundedBox(3.5, 3.5, 12.5, 12.5, 1), {40, 40, 44, 220});
    }
    return p;
}

// The scroll bars' and combo boxes' arrows, plain and lit.
Picture smallArrow(bool up, Rgba colour)
{
    Picture p(16, 16);
    p.paint([up](double x,
                 double y) { return y >= 5 && y <= 11 && std::abs(x - 8) <= (up ? y - 5 : 11 - y) * 0.9; },
            colour);
    return p;
}

// A download (an arrow down onto a bar) or an upload (an arrow up from it).
Picture transfer(bool up, Rgba colour)
{
    Picture p(16, 16);
    if (up) {
        p.paint(box(7, 5, 9, 12), colour);
        p.paint([](double x, double y) { return y >= 1 && y <= 6 && std::abs(x - 8) <= y - 1; }, colour);
    } else {
        p.paint(box(7, 1, 9, 9), colour);
        p.paint([](double x, double y) { return y >= 6 && y <= 11 && std::abs(x - 8) <= (11 - y); }, colour);
    }
    p.paint(box(2, 13, 14, 15), colour);
    return p;
}

void folder(Picture& p, const Look& l, bool home)
{
    p.paint(roundedBox(4, 8, 15, 14, 1.5), l.ink());
    p.paint(roundedBox(4, 11, 30, 27, 2), l.ink());
    p.cut(box(4, 13.2, 30, 14.4));
    if (home) {
        p.paint(polygon({{17, 15.5}, {23.5, 20.5}, {10.5, 20.5}}), kDark);
        p.paint(box(12.6, 20.4, 21.4, 25.2), kDark);
        p.paint(box(15.6, 21.6, 18.4, 25.2), l.ink());
    }
}

// The "new" tag left of a check box.
Picture newBanner()
{
    Picture p(32, 32);
    p.paint(roundedBox(1, 9, 31, 23, 3), {240, 128, 32, 255});
    p.paint(letters("NEW", 16 - lettersWidth("NEW", 7) / 2, 12.5, 7, 1.4), kWhite);
    return p;
}

// A note's delete button: notes are white boxes, so it carries its own red
// disc, as the layer items' delete button does.
Picture noteDelete()
{
    Picture p(16, 16);
    p.paint(disc(8, 8, 7), {200, 40, 40, 255});
    p.paint(stroke(5.2, 5.2, 10.8, 10.8, 1.8), kWhite);
    p.paint(stroke(10.8, 5.2, 5.2, 10.8, 1.8), kWhite);
    return p;
}

// The side panels' tabs.
void information(Picture& p, const Look& l)
{
    p.paint(ring(17, 17, 10, 12.4), l.ink());
    p.paint(disc(17, 11, 1.8), l.ink());
    p.paint(stroke(17, 15, 17, 23.5, 3), l.ink());
}

void channels(Picture& p, const Look& l)
{
    const Rgba inks[] = {{40, 190, 230, 255}, {230, 60, 160, 255}, {245, 215, 50, 255}};
    const std::array<double, 2> at[] = {{12.5, 13}, {21.5, 13}, {17, 21}};
    for (int i = 0; i < 3; ++i)
        p.paint(ring(at[i][0], at[i][1], 5.4, 7.4), l.tint(inks[i]));
}

void measurement(Picture& p, const Look& l)
{
    p.paint(ring(17, 17, 7, 9), l.ink());
    for (const auto& [x0, y0, x1, y1] :
         {std::array<double, 4>{17, 3.5, 17, 12}, {17, 22, 17, 30.5}, {3.5, 17, 12, 17}, {22, 17, 30.5, 17}})
        p.paint(stroke(x0, y0, x1, y1, 2), l.ink());
    p.paint(disc(17, 17, 2), l.ink());
}

void notes(Picture& p, const Look& l)
{
    p.paint(either(roundedBox(5, 6, 29, 23, 4), polygon({{10, 22}, {17, 22}, {9, 29}})), l.ink());
    for (const double y : {11.5, 16.5})
        p.cut(stroke(10, y, 24, y, 1.8));
}

void signoffs(Picture& p, const Look& l)
{
    p.paint(ring(17, 17, 10, 12.4), l.ink());
    p.paint(polyline({{11.5, 17.5}, {15.5, 21.5}, {23, 12.5}}, 3), l.ink());
}

// The frame round the open panel's tab.
Picture tabFrame()
{
    Picture p(32, 32);
    p.paint(roundedBox(3, 3, 29, 29, 4.5), {255, 255, 255, 24});
    p.paint(without(roundedBox(1, 1, 31, 31, 6), roundedBox(3, 3, 29, 29, 4.5)), kLit);
    return p;
}

// The search row's clear and paste buttons, and the sign-off filter's icon.
Picture clearSign(Rgba colour)
{
    Picture p(16, 16);
    p.paint(disc(8, 8, 6.5), colour);
    p.cut(stroke(5.4, 5.4, 10.6, 10.6, 1.7));
    p.cut(stroke(10.6, 5.4, 5.4, 10.6, 1.7));
    return p;
}

Picture pasteSign(Rgba colour)
{
    Picture p(16, 16);
    p.paint(outline(2, 1.5, 10.5, 11.5, 1.4), colour);
    p.cut(box(5.5, 4.5, 14.5, 15));
    p.paint(box(6.5, 5, 14, 14.8), colour);
    for (const double y : {8.2, 11.2})
        p.cut(stroke(8.5, y, 12, y, 1));
    return p;
}

Picture funnel(Rgba colour)
{
    Picture p(16, 16);
    p.paint(polygon({{1.5, 2.5}, {14.5, 2.5}, {9.6, 8.6}, {9.6, 13.6}, {6.4, 15}, {6.4, 8.6}}), colour);
    return p;
}

// The profile list's marks: a dark badge with the letters of the default a
// profile is, each in its colour ("CMYK", "RGB" or both side by side), and a
// padlock for the profiles every company shares.
struct Letter {
    char c;
    Rgba colour;
};
void badge(Picture& p, double left, double right, const std::vector<Letter>& text)
{
    p.paint(roundedBox(left + 0.5, 0.5, right - 0.5, 15.5, 3), {30, 30, 34, 235});
    const double size = 9, step = size * (2.0 / 3 + 0.25);
    const double width = double(text.size()) * step - size * 0.25;
    double x = left + (right - left - width) / 2;
    for (const Letter& letter : text) {
        const char one[2] = {letter.c, 0};
        p.paint(letters(one, x, 3.5, size, 1.5), letter.colour);
        x += step;
    }
}
const std::vector<Letter> kCmyk = {{'C', {40, 200, 230, 255}}, {'M', {230, 60, 200, 255}},
                                   {'Y', {245, 225, 40, 255}}, {'K', {235, 235, 235, 255}}};
const std::vector<Letter> kRgb = {{'R', {240, 70, 60, 255}}, {'G', {60, 210, 80, 255}}, {'B', {80, 130, 245, 255}}};

Picture defaultMark(bool cmyk, bool rgb)
{
    Picture p(cmyk && rgb ? 126 : cmyk ? 64 : 48, 16);
    if (cmyk) badge(p, 0, 64, kCmyk);
    if (rgb) badge(p, cmyk ? 78 : 0, cmyk ? 126 : 48, kRgb);
    return p;
}

Picture padlock()
{
    Picture p(16, 16);
    p.paint(ring(8, 6.5, 2.2, 3.6, 180, 360), {220, 220, 220, 255});
    p.paint(box(4.4, 6.2, 5.8, 8), {220, 220, 220, 255});
    p.paint(box(10.2, 6.2, 11.6, 8), {220, 220, 220, 255});
    p.paint(roundedBox(3, 7.5, 13, 15, 1.5), {220, 220, 220, 255});
    p.cut(disc(8, 10.6, 1.3));
    p.cut(box(7.4, 10.6, 8.6, 13.2));
    return p;
}

} // namespace

bool writeWidgetPictures(const fs::path& assets)
{
    const fs::path bar = assets / "toolbar";
    bool ok = true;
    const char* const toggles[] = {"toggleOff", "toggleOn", "toggleNone"};
    for (int state = 0; state < 3; ++state)
        ok = ok && writePng(bar / (std::string(toggles[state]) + ".png"), toggle(state));
    ok = ok && writePng(bar / "colors_cmyk_rgb.png", defaultMark(true, true)) &&
         writePng(bar / "colors_cmyk.png", defaultMark(true, false)) &&
         writePng(bar / "colors_rgb.png", defaultMark(false, true)) && writePng(bar / "readonly.png", padlock());
    ok = ok && writePng(bar / "checkbox_off.png", checkbox(false)) &&
         writePng(bar / "checkbox_on.png", checkbox(true));
    for (const bool up : {true, false}) {
        const std::string stem = up ? "arrow_up_small" : "arrow_down_small";
        ok = ok && writePng(bar / (stem + ".png"), smallArrow(up, kInk)) &&
             writePng(bar / (stem + "_lit.png"), smallArrow(up, kLit));
    }
    // The colour-mark strip's restore and upload buttons; "download.png" is
    // also the progress sign's, white on the image.
    ok = ok && writePng(bar / "download.png", transfer(false, kWhite)) &&
         writePng(bar / "downloadDown.png", transfer(false, kLit)) &&
         writePng(bar / "upload.png", transfer(true, kWhite)) &&
         writePng(bar / "uploadDown.png", transfer(true, kLit));
    const auto folderGlyph = [](bool home) {
        return [home](Picture& p, const Look& l) { folder(p, l, home); };
    };
    ok = ok && writePng(bar / "folderUp.png", drawn(64, folderGlyph(false), Style::normal)) &&
         writePng(bar / "folderDown.png", drawn(64, folderGlyph(false), Style::lit)) &&
         writePng(bar / "folderHome.png", drawn(64, folderGlyph(true), Style::normal));
    ok =
        ok && writePng(bar / "new_banner.png", newBanner()) && writePng(bar / "but_delete.png", noteDelete());
    const std::pair<const char*, Glyph> tabs[] = {{"showinfos", information},
                                                  {"showchannels", channels},
                                                  {"showmeasure", measurement},
                                                  {"shownotes", notes},
                                                  {"showsignoffs", signoffs}};
    for (const auto& [name, glyph] : tabs)
        ok = ok && writePng(bar / (std::string(name) + ".png"), drawn(26, glyph, Style::normal)) &&
             writePng(bar / (std::string(name) + "_grayed.png"), drawn(26, glyph, Style::off));
    ok = ok && writePng(assets / "frame.png", tabFrame());
    return ok && writePng(bar / "but_clear.png", clearSign(kInk)) &&
           writePng(bar / "but_clear_down.png", clearSign(kLit)) &&
           writePng(bar / "but_copy.png", pasteSign(kInk)) &&
           writePng(bar / "but_copy_down.png", pasteSign(kLit)) &&
           writePng(bar / "icon_view_options.png", funnel(kInk)) &&
           writePng(bar / "icon_view_options_down.png", funnel(kLit));
}
