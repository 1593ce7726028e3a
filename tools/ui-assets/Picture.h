#pragma once

// The assets tool's drawing: RGBA pictures painted from shapes (a test of
// whether a point lies inside), sampled 4 x 4 a pixel for soft edges, and
// written as TIFF, PNG or JPEG.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace assets {

using Rgba = std::array<std::uint8_t, 4>;
using Shape = std::function<bool(double, double)>;

struct Picture {
    int width, height;
    // Shapes are given in units of this many pixels: one drawing serves
    // every size of a picture.
    double unit = 1;
    std::vector<std::uint8_t> pixels;
    Picture(int w, int h, Rgba fill = {0, 0, 0, 0});
    /// Paints `colour` over what is there where the shape covers the pixel.
    void paint(const Shape& inside, Rgba colour);
    /// Clears what the shape covers back to transparent.
    void cut(const Shape& inside);
};

bool writeTiff(const std::filesystem::path& path, const Picture& picture);
bool writePng(const std::filesystem::path& path, const Picture& picture);
/// RGB over white (JPEG has no alpha), quality 90.
bool writeJpeg(const std::filesystem::path& path, const Picture& picture);

Shape disc(double cx, double cy, double r);
/// The band between two radii; with `from` != `to` only the angles from
/// `from` to `to` (degrees, clockwise from three o'clock, y down).
Shape ring(double cx, double cy, double inner, double outer, double from = 0, double to = 0);
Shape box(double left, double top, double right, double bottom);
Shape roundedBox(double left, double top, double right, double bottom, double radius);
/// A stroke of width w from (x0, y0) to (x1, y1), with round ends.
Shape stroke(double x0, double y0, double x1, double y1, double w);
/// Strokes along the points, each pair joined.
Shape polyline(std::vector<std::array<double, 2>> points, double w);
/// The inside of a closed polygon (even-odd).
Shape polygon(std::vector<std::array<double, 2>> points);
Shape either(Shape a, Shape b);
Shape without(Shape a, Shape b);

/// Letters of a small stroke font (a few digits and capitals, ":", "%"),
/// each `size` high and two thirds of it wide, a quarter of it apart; the
/// text's top left at (x, y).
Shape letters(const char* text, double x, double y, double size, double w);
double lettersWidth(const char* text, double size);

} // namespace assets
