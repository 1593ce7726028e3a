/*
 * Rasterises small icons from point-in-shape tests and writes them as TIFF, PNG or JPEG. The shape
 * builders return functions that capture their geometry by value, so shapes nest freely and
 * nothing is drawn until paint or cut samples one over the picture. Both sample through coverage,
 * which gives soft edges. Pixels are RGBA rows without padding, the colour not multiplied by
 * alpha. Painting order matters, since each paint goes over what is already there.
 */
#include "Picture.h"

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

namespace assets {

namespace fs = std::filesystem;

Picture::Picture(int w, int h, Rgba fill) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 4)
{
    // Pixel (x, y) starts at byte (y * width + x) * 4, the layout the painting and writing code
    // below relies on.
    for (std::size_t i = 0; i < pixels.size(); i += 4) std::copy(fill.begin(), fill.end(), pixels.begin() + long(i));
}

namespace {

// The share of the pixel's 16 sample points inside the shape.
double coverage(const Shape& inside, int x, int y, double unit)
{
    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel each way, then are divided by unit to get
    // from pixels to shape coordinates: with unit 2, the first sample of pixel 5 is at 5.125 / 2 =
    // 2.5625.
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside((x + (sx + 0.5) / 4) / unit, (y + (sy + 0.5) / 4) / unit);
    return hits / 16.0;
}

} // namespace

// Blends the colour over the picture, using coverage times the colour's own alpha as the opacity.
void Picture::paint(const Shape& inside, Rgba colour)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double covered = coverage(inside, x, y, unit);
            if (covered == 0) continue;
            const double a = covered * colour[3] / 255.0;
            std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            const double below = p[3] / 255.0, out = a + below * (1 - a);
            // The stored colour is not premultiplied, so the weighted sum is divided by the
            // resulting alpha. White covering half of an opaque black pixel gives a = 0.5, out = 1
            // and 127.5, rounded to 128. When out is 0 there is nothing to divide by and the
            // colour becomes 0.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::lround(out > 0 ? (colour[std::size_t(c)] * a + p[c] * below * (1 - a)) / out : 0));
            p[3] = std::uint8_t(std::lround(out * 255));
        }
}

// Erases by scaling alpha down and leaves the colour bytes alone: 4 of 16 samples inside turn
// alpha 255 into 191. Painting with a transparent colour could not do this, as it leaves alpha as
// it was.
void Picture::cut(const Shape& inside)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double covered = coverage(inside, x, y, unit);
            std::uint8_t& alpha = pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + 3];
            alpha = std::uint8_t(std::lround(alpha * (1 - covered)));
        }
}

bool writeTiff(const fs::path& path, const Picture& picture)
{
    TIFF* tiff = TIFFOpen(path.string().c_str(), "w");
    if (!tiff) return false;
    // TIFFSetField is variadic, so each value is cast to the exact type the library reads for that
    // tag.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(picture.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t(picture.height));
    // Declares the fourth sample as alpha that is not multiplied into the colour, matching what
    // paint stores.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    bool ok = true;
    for (int y = 0; y < picture.height && ok; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&picture.pixels[std::size_t(y) * std::size_t(picture.width) * 4]),
                               std::uint32_t(y)) == 1;
    TIFFClose(tiff);
    return ok;
}

bool writePng(const fs::path& path, const Picture& picture)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in any later png call ends in this
    // branch, which frees the structs and closes the file. The three pointers are set before this
    // point, so they still hold their values after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, &picture.pixels[std::size_t(y) * std::size_t(picture.width) * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may only reach the disk on closing, so a full disk can first show up here.
    return std::fclose(file) == 0;
}

bool writeJpeg(const fs::path& path, const Picture& picture)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    // JPEG has no alpha, so rows are handed over as plain RGB.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, or the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.pixels[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4];
            // Flattens onto white in integers: black with alpha 128 becomes 255 * 127 / 255 = 127.
            for (int c = 0; c < 3; ++c) row[std::size_t(x) * 3 + std::size_t(c)] = JSAMPLE((p[c] * p[3] + 255 * (255 - p[3])) / 255);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

Shape disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// Angles are in degrees from the right, growing clockwise on screen because y points down. The arc
// runs from `from` upwards to `to`, passing through 0 if needed. Equal angles mean the whole ring,
// while 0 to 360 would reduce to a span of 0.
Shape ring(double cx, double cy, double inner, double outer, double from, double to)
{
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        if (d < inner || d > outer) return false;
        if (from == to) return true;
        double angle = std::atan2(y - cy, x - cx) * 180 / std::numbers::pi;
        if (angle < 0) angle += 360;
        // Adding 720 keeps fmod's argument positive. From 300 to 240 gives start 300 and span 300:
        // angle 0 lies 60 past the start and is in, 270 lies 330 past it and is out, leaving a gap
        // at the top.
        const double start = std::fmod(from + 720, 360), span = std::fmod(to - from + 720, 360);
        return std::fmod(angle - start + 720, 360) <= span;
    };
}

// The right and bottom edges are excluded, so boxes that share an edge never both claim a point.
Shape box(double left, double top, double right, double bottom)
{
    return [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
}

Shape roundedBox(double left, double top, double right, double bottom, double radius)
{
    return [=](double x, double y) {
        if (x < left || x >= right || y < top || y >= bottom) return false;
        // Finds the nearest point of the box shrunk by the radius; only near a corner do both
        // coordinates differ, which rounds it. The radius must not exceed half the shorter side,
        // or clamp gets its limits reversed.
        const double cx = std::clamp(x, left + radius, right - radius), cy = std::clamp(y, top + radius, bottom - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

Shape stroke(double x0, double y0, double x1, double y1, double w)
{
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
        // Projects the point on the segment and clamps to its ends, so the ends are round and
        // reach w / 2 beyond them. A segment without length becomes a dot of diameter w.
        const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0;
        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= w * w / 4;
    };
}

// The round ends of neighbouring strokes overlap, which also rounds the joints. No points give an
// empty shape.
Shape polyline(std::vector<std::array<double, 2>> points, double w)
{
    std::vector<Shape> parts;
    for (std::size_t i = 1; i < points.size(); ++i)
        parts.push_back(stroke(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1], w));
    if (points.size() == 1) parts.push_back(disc(points[0][0], points[0][1], w / 2));
    return [parts = std::move(parts)](double x, double y) {
        for (const Shape& part : parts)
            if (part(x, y)) return true;
        return false;
    };
}

// Even-odd rule: counts the edges crossed to the right of the point, so an area outlined twice is
// a hole. The last point joins the first by itself.
Shape polygon(std::vector<std::array<double, 2>> points)
{
    return [points = std::move(points)](double x, double y) {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto& a = points[i];
            const auto& b = points[j];
            // The first test skips horizontal edges, so the division never meets a zero height.
            if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
        }
        return inside;
    };
}

Shape either(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) || b(x, y); };
}

// Removes b from the shape before painting, whereas cut removes what is already on the picture.
Shape without(Shape a, Shape b)
{
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

namespace {

using Strokes = std::vector<std::vector<std::array<double, 2>>>;

// Each letter as strokes in a cell 4 wide and 6 high; a stroke of one
// point is a dot.
const std::map<char, Strokes>& font()
{
    static const std::map<char, Strokes> glyphs = {
        {'0', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'1', {{{0.8, 1.2}, {2, 0}, {2, 6}}, {{0.8, 6}, {3.2, 6}}}},
        {'9', {{{4, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}}}},
        {'A', {{{0, 6}, {0, 2}, {2, 0}, {4, 2}, {4, 6}}, {{0, 3.6}, {4, 3.6}}}},
        {'B', {{{0, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}},
        {'C', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
        {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
        {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
        {'G', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.2}, {2.2, 3.2}}}},
        {'I', {{{2, 0}, {2, 6}}, {{0.8, 0}, {3.2, 0}}, {{0.8, 6}, {3.2, 6}}}},
        {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.6}}, {{1.4, 2.6}, {4, 6}}}},
        {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
        {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
        {'R', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{1.6, 3}, {4, 6}}}},
        {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
        {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
        {'W', {{{0, 0}, {1, 6}, {2, 2.5}, {3, 6}, {4, 0}}}},
        {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
        {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
        {':', {{{2, 1.6}}, {{2, 4.6}}}},
        {'%', {{{4, 0}, {0, 6}}, {{0.8, 0.8}}, {{3.2, 5.2}}}},
    };
    return glyphs;
}

} // namespace

// A letter is 2/3 of the size wide with a gap of 1/4 between letters and none after the last:
// three letters at size 6 take 12 + 3 = 15. The line's thickness is not included.
double lettersWidth(const char* text, double size)
{
    const std::size_t n = std::char_traits<char>::length(text);
    return n == 0 ? 0 : double(n) * size * 2 / 3 + double(n - 1) * size * 0.25;
}

// x and y are the top left of the first letter's cell; the advance must match lettersWidth for
// centred text to sit right.
Shape letters(const char* text, double x, double y, double size, double w)
{
    std::vector<Shape> parts;
    const double scale = size / 6;
    double left = x;
    for (const char* c = text; *c; ++c, left += size * (2.0 / 3 + 0.25)) {
        const auto at = font().find(*c);
        // A character without strokes, such as a space or a lower case letter, still takes its
        // full advance.
        if (at == font().end()) continue;
        for (const auto& line : at->second) {
            std::vector<std::array<double, 2>> points;
            for (const auto& point : line) points.push_back({left + point[0] * scale, y + point[1] * scale});
            // Dots are drawn 1.3 times as wide as the lines.
            const double width = points.size() == 1 ? w * 1.3 : w;
            parts.push_back(polyline(std::move(points), width));
        }
    }
    return [parts = std::move(parts)](double px, double py) {
        for (const Shape& part : parts)
            if (part(px, py)) return true;
        return false;
    };
}

} // namespace assets
