/*
 * Writes and reads reflection-map files in which each coefficient is stored as a 16-bit fraction
 * of its largest absolute value over the whole image. The writer finds these maxima first, puts
 * them in the text header and then codes the body; the loader parses the header, works out order
 * and resolution from the counts, and multiplies the fractions back. Both sides use the same
 * layout: pixel, then channel, then coefficient. The loader fills the face after the whole body
 * has been read, so a failed load leaves it empty.
 */
#include "view3d/ShrmFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace orvane {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Characters past this length are read but not kept, so the next read still starts after the
// newline.
constexpr std::size_t kMostLine = 9999;
/// A header of more numbers than this is no reflection map of ours (order 100).
constexpr std::size_t kMostNumbers = 101 * 101;

bool fail(const std::string& path)
{
    std::fprintf(stderr, "Error loading shrm file %s\n", path.c_str());
    return false;
}

/// The numbers of one header line: digits with an optional "." and a "-"
/// anywhere; a number ends at a blank or control character after a digit;
/// any other character ends the row.
std::vector<float> headerRow(const std::string& line)
{
    std::vector<float> row;
    row.reserve(25);
    bool negative = false, digits = false, fraction = false;
    double value = 0.0, place = 0.1;
    for (const char ch : line) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 32) {
            // A blank with no digit before it ends the row, so a leading blank gives an empty row
            // and two blanks in a row cut the line short. A number is stored when its blank
            // arrives, which is why the writer puts a space after the last one too.
            if (!digits) break;
            row.push_back(float(negative ? -value : value));
            // Stopping one past the limit leaves a count that the loader can recognise as too
            // large.
            if (row.size() > kMostNumbers) break;
            negative = digits = fraction = false;
            value = 0.0;
            place = 0.1;
        } else if (c == '-') {
            negative = true;
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (fraction) {
                // For "1.5 " the value goes from 1 to 1 + 5 * 0.1, and the next decimal would
                // weigh 0.01.
                value += (c - '0') * place;
                place /= 10;
            } else {
                value = value * 10 + (c - '0');
            }
        } else {
            break;
        }
    }
    return row;
}

} // namespace

bool writeShrmFile(const std::string& path, const std::vector<double>& values, int res, int order, float valueScale)
{
    if (res < 0 || order < 0) return false;
    const std::size_t K = std::size_t(order + 1) * std::size_t(order + 1), pixels = std::size_t(res) * std::size_t(res);
    if (values.size() < pixels * 3 * K) return false;
    // One maximum per channel and coefficient, at c * K + k. With order 1, K is 4 and a pixel
    // takes 12 values, so green's coefficient 2 is entry 6.
    std::vector<double> maxima(3 * K, 0.0);
    for (std::size_t p = 0; p < pixels; ++p)
        for (std::size_t i = 0; i < 3 * K; ++i) maxima[i] = std::max(maxima[i], std::fabs(values[p * 3 * K + i]));
    File out(std::fopen(path.c_str(), "wb"));
    if (!out) return false;
    for (std::size_t c = 0; c < 3; ++c) {
        // The scale goes into the header alone; the codes below use the unscaled maxima, so a
        // reader gets the values multiplied by valueScale.
        for (std::size_t k = 0; k < K; ++k) std::fprintf(out.get(), "%lf ", double(valueScale) * maxima[c * K + k]);
        std::fputc('\n', out.get());
    }
    std::vector<unsigned char> body(pixels * 3 * K * 2);
    for (std::size_t i = 0; i < pixels * 3 * K; ++i) {
        const double maximum = maxima[i % (3 * K)];
        // A coefficient that is zero in every pixel has a zero maximum and must not be divided by
        // it.
        const double v = maximum == 0 ? 0.0 : std::clamp(values[i] / maximum, -1.0, 1.0);
        // Maps -1 to code 0, 0 to 32767 and 1 to 65535. The factor stays just below 65536 so that
        // the top code still fits in two bytes.
        const auto e = static_cast<std::uint32_t>((v + 1) * 0.5 * 65535.999);
        body[2 * i] = static_cast<unsigned char>((e / 256) & 0xFF);
        body[2 * i + 1] = static_cast<unsigned char>(e % 256);
    }
    // Flushing brings out write errors that buffering would otherwise hold back until the file is
    // closed.
    return std::fwrite(body.data(), 1, body.size(), out.get()) == body.size() && std::fflush(out.get()) == 0;
}

bool loadShrmFile(ShrmFace& face, const std::string& path, int target)
{
    face = ShrmFace{};
    if (path == "None") {
        face.res = 32;
        face.data.assign(32u * 32u * 3u, 0.0f);
        face.target = target;
        return true;
    }
    File in(std::fopen(path.c_str(), "rb"));
    if (!in) return fail(path);
    std::vector<float> rows[3];
    for (auto& row : rows) {
        std::string line;
        int c = 0;
        while ((c = std::fgetc(in.get())) != EOF && c != '\n')
            if (line.size() < kMostLine) line.push_back(char(c));
        // Each header line must end in a newline; reaching the end of the file first is a failure.
        if (c == EOF) return fail(path);
        row = headerRow(line);
    }
    const std::size_t N = rows[0].size();
    if (N == 0 || N > kMostNumbers || rows[1].size() != N || rows[2].size() != N) return fail(path);
    // A scale too long for a float would make every value of its channel infinite.
    for (const auto& row : rows)
        for (const float scale : row)
            if (!std::isfinite(scale)) return fail(path);
    // Rounds down to a whole number of bands: 25 numbers give L = 5, and so would 30, of which the
    // first 25 are used.
    const int L = int(std::sqrt(double(N)));
    const std::size_t K = std::size_t(L) * std::size_t(L);
    const long start = std::ftell(in.get());
    if (start < 0 || std::fseek(in.get(), 0, SEEK_END) != 0) return fail(path);
    const long end = std::ftell(in.get());
    if (end < start || std::fseek(in.get(), start, SEEK_SET) != 0) return fail(path);
    const auto bytes = static_cast<std::size_t>(end - start);
    // A pixel takes 6 * K bytes, three channels of two bytes per coefficient. With K = 25 that is
    // 150, so a body of 614400 bytes holds 4096 pixels and res is 64. Bytes beyond the last full
    // square are ignored.
    const int res = int(std::sqrt(double(bytes / (6 * K))));
    // Less than a pixel is no map.
    if (res == 0) return fail(path);
    const std::size_t count = std::size_t(res) * std::size_t(res) * 3 * K;
    std::vector<unsigned char> body(count * 2);
    if (std::fread(body.data(), 1, body.size(), in.get()) != body.size()) return fail(path);
    face.res = res;
    face.order = L - 1;
    for (int c = 0; c < 3; ++c) face.scales[c].assign(rows[c].begin(), rows[c].begin() + std::ptrdiff_t(K));
    face.data.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned v = unsigned(body[2 * i]) << 8 | body[2 * i + 1];
        // With K = 25, entry 80 is coefficient 5 of channel 0 in the second pixel.
        const std::size_t channel = (i / K) % 3, k = i % K;
        // Code 32767 decodes to -1/32768 of the scale, so a written zero comes back as a tiny
        // negative value.
        face.data[i] = float((v / 65536.0 * 2 - 1) * face.scales[channel][k]);
    }
    face.target = target;
    return true;
}

} // namespace orvane
