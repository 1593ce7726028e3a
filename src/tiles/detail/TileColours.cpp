#include "tiles/detail/TileColours.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVANE_WIDE_VECTORS 1
#endif

namespace orvane::detail {

std::atomic<TileRenderer_CPU::Colouring> theColouring{TileRenderer_CPU::Colouring::lookUps};

namespace {

// Map XYZ is value / 200, so twice it is 1 at Y 100: the paper of a
// relative colorimetric map is the display's white.
constexpr float kXYZScale = 2.0f;
// A spectrum's weighted sum under D50 gives a perfect reflector Y 98.2; this
// brings it to 100.
constexpr float kSpectralWhite = 1.0183299f;

// Four values of group g at pixel (x, y), 16-bit scaled.
void readGroup(const Prepared& p, int g, int x, int y, float* v)
{
    const Bitmap& t = *p.tile;
    int row = y, first = 4 * g;
    if (p.planar) {
        row = y + g * p.planeHeight;
        first = 0;
        if (row >= t.height) {
            v[0] = v[1] = v[2] = v[3] = 0.0f;
            return;
        }
    }
    const std::uint8_t* px = t.pixel(x, row);
    if (t.bitsPerSample == 16 && first + 4 <= t.samplesPerPixel) {
        std::uint16_t w[4];
        std::memcpy(w, px + 2 * first, 8);
        for (int k = 0; k < 4; ++k) v[k] = float(w[k]);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const int s = first + k;
        if (s >= t.samplesPerPixel) {
            v[k] = 0.0f;
        } else if (t.bitsPerSample == 8) {
            v[k] = float(px[s]) * 257.0f;
        } else if (t.bitsPerSample == 16) {
            std::uint16_t w;
            std::memcpy(&w, px + 2 * s, 2);
            v[k] = float(w);
        } else {
            std::memcpy(&v[k], px + 4 * s, 4);
        }
    }
}

float curveValue(const MapView& lut, int row, int lane, float v)
{
    float sample[4];
    const int column = std::clamp(int(std::floor(v / 256.0f)), 0, lut.width - 1);
    lut.load(column, row, 4, sample);
    return sample[lane];
}

// A device value to a grid index and fraction; NaN and values past 1 of a
// float tile never become indices outside the grid. A full value is the
// last cell's upper end (fraction 1), so the upper interpolation neighbour
// stays inside the grid and full ink is the last node itself.
void gridPoint(float d, int N, int& index, float& fraction)
{
    if (!(d > 0.0f)) d = 0.0f;
    if (d > 1.0f) d = 1.0f;
    const float g = float(N - 1) * d;
    index = std::min(int(g), std::max(N - 2, 0));
    fraction = g - float(index);
}

// The node of a map looked up without interpolation (the gray map).
int nearestBelow(float d, int N)
{
    if (!(d > 0.0f)) d = 0.0f;
    if (d > 1.0f) d = 1.0f;
    return std::min(int(float(N - 1) * d), N - 1);
}

struct Grid {
    int i[4];
    float f[4];
    float d[4];
};

// The separated four-point scheme at base column x, row y: bilinear in lanes
// 3 (columns) and 1 (rows), then lanes 2 (+N columns) and 0 (+N rows).
inline __attribute__((always_inline)) v4 separatedAt(const Table& map, int N, const Grid& g, int x, int y)
{
    if (x >= 0 && y >= 0 && x + N + 1 < map.width && y + N + 1 < map.height) {
        // All sixteen nodes inside: no bounds to check.
        const v4* base = map.data + std::int64_t(y) * map.stride + x;
        const std::int64_t down = map.stride, far = std::int64_t(N) * map.stride;
        const float fx = g.f[3], fy = g.f[1];
        auto quad = [&](const v4* q) {
            const v4 top = q[0] + (q[1] - q[0]) * fx, bottom = q[down] + (q[down + 1] - q[down]) * fx;
            return top + (bottom - top) * fy;
        };
        const v4 A = quad(base), B = quad(base + N), C = quad(base + far), D = quad(base + far + N);
        const v4 a = A + (B - A) * g.f[2], c = C + (D - C) * g.f[2];
        return a + (c - a) * g.f[0];
    }
    const v4 A = map.bilinear(x, y, g.f[3], g.f[1]);
    if (g.f[0] == 0.0f && g.f[1] == 0.0f && g.f[2] == 0.0f && g.f[3] == 0.0f) return A;
    const v4 B = map.bilinear(x + N, y, g.f[3], g.f[1]);
    const v4 C = map.bilinear(x, y + N, g.f[3], g.f[1]);
    const v4 D = map.bilinear(x + N, y + N, g.f[3], g.f[1]);
    const v4 a = A + (B - A) * g.f[2], c = C + (D - C) * g.f[2];
    return a + (c - a) * g.f[0];
}

v4 profileInkAt(const Prepared& p, const Grid& g, const float* gf, int channel, int x, int y)
{
    if (channel < 4) return separatedAt(p.map, p.N, g, x, y);
    if (p.spp <= channel) return profileInkAt(p, g, gf, channel - 1, x, y);
    const int N2 = p.N * p.N, N3 = N2 * p.N;
    const bool columns = channel == 4 || channel == 6;
    const int offset = channel <= 5 ? N2 : N3;
    const v4 lower = profileInkAt(p, g, gf, channel - 1, x, y);
    if ((channel == 6 && x + N3 >= p.map.width) || (channel == 7 && y + N3 >= p.map.height)) return lower;
    const v4 upper = profileInkAt(p, g, gf, channel - 1, x + (columns ? offset : 0), y + (columns ? 0 : offset));
    const float t = gf[channel - 4];
    return lower * (1.0f - t) + upper * t;
}

struct Pixel {
    float process[4];
    float extra[8][4];
    bool profileInk = false;
    bool spotInk = false;
};

// The reflectance of the process inks at a grid place, eight bands of four.
void reflectance(const Prepared& p, const Grid& g, v4 R[8])
{
    const int N = p.N;
    const int sx = g.i[2] * N + g.i[3], sy = g.i[0] * N + g.i[1];
    const bool exact = g.f[0] == 0.0f && g.f[1] == 0.0f && g.f[2] == 0.0f && g.f[3] == 0.0f;
    for (int b = 0; b < 8; ++b) {
        Table sub = p.spectral;
        sub.data = p.spectral.data + std::int64_t(b) * p.bandWidth;
        sub.width = p.bandWidth;
        R[b] = separatedAt(sub, N, g, sx, sy);
        for (int l = 0; l < 4; ++l) {
            if (!exact && R[b][l] > 1.0f) R[b][l] = 1.0f;
            if (!(R[b][l] > 0.0f)) R[b][l] = 0.0f;
        }
    }
}

// A spot ink printed over reflectance R of four bands: power pw, gain a,
// offset o, capped by c.
inline void overprint(v4& R, v4 pw, v4 a, v4 o, v4 c)
{
    for (int l = 0; l < 4; ++l) {
        float r = R[l];
        const float ink = std::min(std::max(a[l] * std::pow(r, pw[l]) + o[l], 0.0f), c[l]);
        r = std::min(r, ink);
        R[l] = r > 0.0f ? r : 0.0f;
    }
}

// Map XYZ of a 32-band reflectance: each of X, Y and Z summed band by band
// in its own lane.
inline v4 spectrumToXYZ(const Prepared& p, const v4 R[8])
{
    v4 sum = {0, 0, 0, 0};
    for (int lane = 0; lane < 32; ++lane) {
        v4 w;
        std::memcpy(&w, p.weights + 4 * lane, sizeof w);
        sum += R[lane / 4][lane % 4] * w;
    }
    return v4{sum[0] * p.norm[0], sum[1] * p.norm[1], sum[2] * p.norm[2], 0} * kSpectralWhite;
}

// Map XYZ through the display's matrix and tone table: R, G, B 16-bit scaled.
inline void displayColour(const Prepared& p, v4 xyz, std::uint16_t rgbOut[3])
{
    xyz *= kXYZScale;
    v4 rgb = p.column[0] * xyz[0] + p.column[1] * xyz[1] + p.column[2] * xyz[2];
    if (p.gamut && (rgb[0] > 1 || rgb[0] < 0 || rgb[1] > 1 || rgb[1] < 0 || rgb[2] > 1 || rgb[2] < 0))
        rgb = v4{0, 1, 0, 0};
    const float top = float(p.lutWidth - 1);
#if defined(__SSE2__)
    // All three at once; max takes its second operand for a NaN, which so reads as 0.
    const __m128 v = _mm_min_ps(_mm_max_ps(__m128(rgb), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index),
                    _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(top)), _mm_set1_ps(0.5f))));
    for (int c = 0; c < 3; ++c) rgbOut[c] = p.lut[4 * index[c] + c];
#else
    for (int c = 0; c < 3; ++c) {
        float v = rgb[c];
        if (!(v > 0.0f)) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        const int index = int(v * top + 0.5f);
        rgbOut[c] = p.lut[4 * index + c];
    }
#endif
}

// The display colour of one pixel, 16-bit scaled (R, G, B). False only for
// the spectral case without a device-to-spectrum map.
bool colourOf(const Prepared& p, const Pixel& px, std::uint16_t rgbOut[3])
{
    Grid g;
    for (int k = 0; k < 4; ++k) {
        g.d[k] = p.integerTile ? px.process[k] * (1.0f / 65535.0f) : px.process[k];
        gridPoint(g.d[k], p.N, g.i[k], g.f[k]);
    }
    const int N = p.N;
    int x, y;
    if (p.separated) {
        x = g.i[2] * N + g.i[3];
        y = g.i[0] * N + g.i[1];
    } else {
        x = g.i[1] * N + g.i[2];
        y = g.i[0];
    }
    v4 xyz = {0, 0, 0, 0};
    if (!p.gray && px.spotInk && p.spot && p.spectralKind) {
        if (!p.spectral) return false; // the caller reports it, once
        v4 R[8];
        reflectance(p, g, R);
        for (std::size_t gi = 0; gi < p.groups.size(); ++gi) {
            const Group& grp = p.groups[gi];
            if (!grp.active) continue;
            for (int k = 0; k < 4; ++k) {
                const float t = px.extra[gi][k];
                if (grp.weight[k] == 0.0f || t == 0.0f) continue;
                const int s = 4 * int(gi) + k + 3;
                const float row = float(35 * s);
                for (int b = 0; b < 8; ++b) {
                    const float cx = float(64 * b + 32) + 31.0f * t + 0.5f;
                    const v4 pw = p.spot.sampleAt(cx, row + 0.5f), a = p.spot.sampleAt(cx, row + 1.5f),
                             o = p.spot.sampleAt(cx, row + 2.5f),
                             c = p.spot.sampleAt(float(64 * b) + 31.0f * g.d[3] + 0.5f, row + 3.0f + 31.0f * t + 0.5f);
                    overprint(R[b], pw, a, o, c);
                }
            }
        }
        xyz = spectrumToXYZ(p, R);
    } else if (p.gray) {
        int i = 0;
        for (int k = 0; k < 4; ++k) i = std::max(i, nearestBelow(g.d[k], N));
        if (p.invertGray) i = N - 1 - i;
        xyz = p.map.at(i, 0);
    } else if (!px.profileInk || !p.profileInkKind) {
        if (p.separated) {
            xyz = separatedAt(p.map, N, g, x, y);
        } else {
            const v4 A = p.map.bilinear(x, y, g.f[2], g.f[0]);
            if (g.f[0] == 0.0f && g.f[1] == 0.0f && g.f[2] == 0.0f && g.f[3] == 0.0f) {
                xyz = A;
            } else {
                const v4 B = p.map.bilinear(x + N, y, g.f[2], g.f[0]);
                xyz = A + (B - A) * g.f[1];
            }
        }
    } else {
        int j[4];
        float gf[4];
        for (int k = 0; k < 4; ++k) gridPoint(px.extra[0][k], N, j[k], gf[k]);
        const int N2 = N * N, N3 = N2 * N;
        xyz = profileInkAt(p, g, gf, 7, x + j[0] * N2 + j[2] * N3, y + j[1] * N2 + j[3] * N3);
    }

    displayColour(p, xyz, rgbOut);
    return true;
}

// One output pixel's bytes: R, G, B from the table (16-bit scaled) and alpha.
void encodePixel(const Bitmap& out, const std::uint16_t* rgb, std::uint8_t* px)
{
    const int n = std::min(out.samplesPerPixel, 4);
    for (int c = 0; c < n; ++c) {
        const std::uint16_t value = c < 3 ? rgb[c] : 65535;
        if (out.bitsPerSample == 8) {
            px[c] = std::uint8_t(value >> 8);
        } else if (out.bitsPerSample == 16) {
            std::memcpy(px + 2 * c, &value, 2);
        } else {
            const float f = c < 3 ? float(value) : 1.0f;
            std::memcpy(px + 4 * c, &f, 4);
        }
    }
}

void renderRows(Prepared& p, int firstRow, int endRow)
{
    const int width = p.out->width;
    const std::size_t pixelBytes = p.out->bytesPerPixel;
    Pixel px{};
    float previous[4] = {0, 0, 0, 0};
    float previousExtra[8][4] = {};
    std::uint8_t encoded[16] = {};
    // The usual output, RGBA of 8 bits, is packed in a register: bytes
    // written one by one and read back as a word would stall the store.
    const bool packed = std::endian::native == std::endian::little && p.out->bitsPerSample == 8 && pixelBytes == 4;
    std::uint32_t word = 0;
    bool first = true;
    const int groupCount = int(std::min<std::size_t>(p.groups.size(), 8));
    for (int y = firstRow; y < endRow; ++y) {
        if (p.failed.load(std::memory_order_relaxed)) return;
        std::uint8_t* row = p.out->pixel(0, y);
        for (int x = 0; x < width; ++x) {
            readGroup(p, p.processGroup, x, y, px.process);
            for (int k = 0; k < 4; ++k) {
                if (p.cmykLut) px.process[k] = curveValue(p.cmykLut, 0, k, px.process[k]);
                px.process[k] *= p.w[k];
            }
            bool same = !first && px.process[0] == previous[0] && px.process[1] == previous[1] &&
                        px.process[2] == previous[2] && px.process[3] == previous[3];
            px.profileInk = px.spotInk = false;
            if (p.anyActive) {
                for (int gi = 0; gi < groupCount; ++gi) {
                    const Group& grp = p.groups[std::size_t(gi)];
                    if (!grp.active) continue;
                    float* v = px.extra[gi];
                    readGroup(p, grp.sourceGroup, x, y, v);
                    for (int k = 0; k < 4; ++k) {
                        if (p.spotLut && grp.curveLane[k] && grp.curveRow >= 0)
                            v[k] = curveValue(p.spotLut, grp.curveRow, k, v[k]);
                        if (p.integerTile) v[k] /= 65535.0f;
                        v[k] *= grp.weight[k];
                        if (v[k] != 0.0f) (grp.profileLane[k] ? px.profileInk : px.spotInk) = true;
                        if (v[k] != previousExtra[gi][k]) same = false;
                        previousExtra[gi][k] = v[k];
                    }
                }
            }
            // A pixel like the one before it reuses its output.
            if (!same) {
                std::uint16_t rgb[3];
                if (!colourOf(p, px, rgb)) {
                    p.failed.store(true);
                    return;
                }
                if (packed)
                    word = std::uint32_t(rgb[0] >> 8) | std::uint32_t(rgb[1] >> 8) << 8 |
                           std::uint32_t(rgb[2] >> 8) << 16 | 0xFF000000u;
                else
                    encodePixel(*p.out, rgb, encoded);
            }
            if (packed)
                std::memcpy(row + std::size_t(x) * 4, &word, 4);
            else
                std::memcpy(row + std::size_t(x) * pixelBytes, encoded, pixelBytes);
            std::copy(px.process, px.process + 4, previous);
            first = false;
        }
    }
}

using Tables = TileTables;

// What a process sample (16-bit scaled) gives, as the pixel path works it out.
inline Level levelOf(const Prepared& p, int k, float sample)
{
    Level L;
    L.value = sample;
    if (p.cmykLut) L.value = curveValue(p.cmykLut, 0, k, L.value);
    L.value *= p.w[k];
    L.d = L.value * (1.0f / 65535.0f);
    gridPoint(L.d, p.N, L.i, L.f);
    return L;
}

// The tables of a tile of 8-bit samples, or of 16-bit process samples
// without extra channels; false when the tile needs the pixel path.
bool prepareTables(const Prepared& p, Tables& tt)
{
    const Bitmap& t = *p.tile;
    const int bytes = t.bitsPerSample / 8;
    if ((t.bitsPerSample != 8 && (t.bitsPerSample != 16 || p.anyActive)) || p.planar || p.gray || !p.separated ||
        p.processGroup != 0 || t.samplesPerPixel < 4 || int(t.bytesPerPixel) != bytes * t.samplesPerPixel)
        return false;
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 256; ++v) tt.level[k][v] = levelOf(p, k, float(v) * 257.0f);
    tt.lanes.clear();
    tt.inked = false;
    if (!p.anyActive) return true;
    for (std::size_t gi = 0; gi < p.groups.size() && gi < 8; ++gi) {
        const Group& grp = p.groups[gi];
        if (!grp.active) continue;
        for (int k = 0; k < 4; ++k) {
            // A hidden lane gives no ink whatever its samples.
            if (grp.weight[k] == 0.0f) continue;
            if (tt.lanes.size() == 8) return false;
            Lane& lane = tt.lanes.emplace_back();
            lane.group = int(gi);
            lane.k = k;
            const int s = 4 * grp.sourceGroup + k;
            lane.sample = s < t.samplesPerPixel ? s : -1;
            const float row = float(35 * (4 * int(gi) + k + 3));
            for (int v = 0; v < 256; ++v) {
                float value = lane.sample >= 0 ? float(v) * 257.0f : 0.0f;
                if (p.spotLut && grp.curveLane[k] && grp.curveRow >= 0)
                    value = curveValue(p.spotLut, grp.curveRow, k, value);
                value /= 65535.0f;
                value *= grp.weight[k];
                lane.tint[v] = value;
                lane.kind[v] = value == 0.0f ? 0 : grp.profileLane[k] ? 2 : 1;
                // Where sampleAt would look, pixel centres at half-integers.
                const float y = (row + 3.0f + 31.0f * value + 0.5f) - 0.5f;
                const float fy = std::floor(y);
                lane.capRow[v] = int(fy);
                lane.capFraction[v] = y - fy;
            }
        }
    }
    if (tt.lanes.empty() || !p.spot || !p.spectralKind || !p.spectral) return true;

    // The spot terms of the tints this tile holds.
    bool held[8][256] = {};
    for (int y = 0; y < t.height; ++y) {
        const std::uint8_t* px = t.pixel(0, y);
        for (int x = 0; x < t.width; ++x, px += t.bytesPerPixel)
            for (std::size_t l = 0; l < tt.lanes.size(); ++l)
                held[l][tt.lanes[l].sample >= 0 ? px[tt.lanes[l].sample] : 0] = true;
    }
    tt.inks.resize(tt.lanes.size() * 256 * 8);
    for (std::size_t l = 0; l < tt.lanes.size(); ++l) {
        const Lane& lane = tt.lanes[l];
        const float row = float(35 * (4 * lane.group + lane.k + 3));
        for (int v = 0; v < 256; ++v) {
            const float t = lane.tint[v];
            if (!held[l][v] || t == 0.0f) continue;
            for (int b = 0; b < 8; ++b) {
                const float cx = float(64 * b + 32) + 31.0f * t + 0.5f;
                InkBand& ink = tt.inks[(l * 256 + std::size_t(v)) * 8 + std::size_t(b)];
                ink.pw = p.spot.sampleAt(cx, row + 0.5f);
                ink.a = p.spot.sampleAt(cx, row + 1.5f);
                ink.o = p.spot.sampleAt(cx, row + 2.5f);
            }
        }
    }
    for (int b = 0; b < 8; ++b)
        for (int v = 0; v < 256; ++v) {
            const float x = (float(64 * b) + 31.0f * tt.level[3][v].d + 0.5f) - 0.5f;
            const float fx = std::floor(x);
            tt.capColumn[b][v] = {int(fx), x - fx};
        }
    tt.inked = true;
    return true;
}

// The colour of one pixel of a tile with tables, 16-bit scaled: the same
// colour the pixel path gives. Samples are 8 or 16 bits; a 16-bit one that
// came from 8 bits (a multiple of 257) takes its level from the table too.
// False only for spot ink without a device-to-spectrum map.
template <class Sample>
bool tabledColour(const Prepared& p, const Tables& tt, const Sample process[4], bool fromBytes,
                  const std::uint8_t values[8], std::uint16_t rgb[3])
{
    const int N = p.N, laneCount = int(tt.lanes.size());
    Grid g;
    Level levels[4];
    for (int k = 0; k < 4; ++k) {
        if (fromBytes)
            levels[k] = tt.level[k][process[k] & 0xFF];
        else
            levels[k] = levelOf(p, k, float(process[k]));
        g.i[k] = levels[k].i;
        g.f[k] = levels[k].f;
        g.d[k] = levels[k].d;
    }
    bool spotInk = false, profileInk = false;
    for (int l = 0; l < laneCount; ++l) {
        const std::uint8_t kind = tt.lanes[std::size_t(l)].kind[values[l]];
        spotInk = spotInk || kind == 1;
        profileInk = profileInk || kind == 2;
    }
    if (spotInk && p.spot && p.spectralKind) {
        // Only 8-bit tiles have lanes, so the black sample indexes the table.
        if (!tt.inked) return false;
        v4 R[8];
        reflectance(p, g, R);
        for (int l = 0; l < laneCount; ++l) {
            const Lane& lane = tt.lanes[std::size_t(l)];
            const int v = values[l];
            if (lane.tint[v] == 0.0f) continue;
            const InkBand* ink = &tt.inks[(std::size_t(l) * 256 + std::size_t(v)) * 8];
            for (int b = 0; b < 8; ++b) {
                const Column& column = tt.capColumn[b][process[3] & 0xFF];
                const v4 c = p.spot.bilinear(column.i, lane.capRow[v], column.f, lane.capFraction[v]);
                overprint(R[b], ink[b].pw, ink[b].a, ink[b].o, c);
            }
        }
        displayColour(p, spectrumToXYZ(p, R), rgb);
    } else if (!profileInk || !p.profileInkKind) {
        displayColour(p, separatedAt(p.map, N, g, g.i[2] * N + g.i[3], g.i[0] * N + g.i[1]), rgb);
    } else {
        Pixel px{};
        for (int k = 0; k < 4; ++k) px.process[k] = levels[k].value;
        for (int l = 0; l < laneCount; ++l)
            px.extra[tt.lanes[std::size_t(l)].group][tt.lanes[std::size_t(l)].k] = tt.lanes[std::size_t(l)].tint[values[l]];
        px.profileInk = true;
        px.spotInk = spotInk;
        colourOf(p, px, rgb);
    }
    return true;
}

// A colour worked out for one tile (its call number), by the samples it came
// from. Tiles hold few distinct colours (an 8-bit photograph through a CMYK
// profile: about one pixel in nine), so most pixels find theirs here.
struct Remembered {
    std::uint64_t process = 0;
    std::uint64_t extra = 0;
    std::uint64_t call = 0; // the call that wrote it; 0 for none
    std::uint16_t rgb[3] = {};
};
constexpr int kRememberedBits = 13;

// This thread's colours. An entry counts only in the call that wrote it, so
// nothing is cleared between tiles and no thread sees another's.
Remembered* rememberedColours()
{
    thread_local std::unique_ptr<Remembered[]> colours(new Remembered[std::size_t(1) << kRememberedBits]);
    return colours.get();
}

inline std::size_t rememberedSlot(std::uint64_t process, std::uint64_t extra)
{
    const std::uint64_t h = process * 0x9E3779B97F4A7C15ull ^ extra * 0xC2B2AE3D27D4EB4Full;
    return std::size_t(h >> (64 - kRememberedBits));
}

// renderRows for a tile with tables: the same colours, looked up.
template <class Sample>
void renderTabledRows(Prepared& p, const Tables& tt, int firstRow, int endRow)
{
    const Bitmap& tile = *p.tile;
    const int width = p.out->width;
    const std::size_t pixelBytes = p.out->bytesPerPixel, tileBytes = tile.bytesPerPixel;
    const int laneCount = int(tt.lanes.size());
    const bool packed = std::endian::native == std::endian::little && p.out->bitsPerSample == 8 && pixelBytes == 4;
    Remembered* remembered = rememberedColours();
    std::uint8_t encoded[16] = {};
    std::uint32_t word = 0;
    // The four samples as one word.
    using Key = std::conditional_t<sizeof(Sample) == 1, std::uint32_t, std::uint64_t>;
    Key previous = 0;
    std::uint64_t previousExtra = 0;
    bool first = true;
    for (int y = firstRow; y < endRow; ++y) {
        if (p.failed.load(std::memory_order_relaxed)) return;
        const std::uint8_t* in = tile.pixel(0, y);
        std::uint8_t* row = p.out->pixel(0, y);
        for (int x = 0; x < width; ++x, in += tileBytes) {
            Key key;
            std::memcpy(&key, in, sizeof key);
            std::uint8_t values[8] = {};
            std::uint64_t extra = 0;
            for (int l = 0; l < laneCount; ++l) {
                values[l] = tt.lanes[std::size_t(l)].sample >= 0 ? in[tt.lanes[std::size_t(l)].sample] : 0;
                extra |= std::uint64_t(values[l]) << (8 * l);
            }
            // A pixel like the one before it reuses its output.
            if (first || key != previous || extra != previousExtra) {
                previous = key;
                previousExtra = extra;
                first = false;
                // 16-bit samples made from bytes (v x 257) take their levels from the tables.
                bool fromBytes = true;
                if constexpr (sizeof(Sample) == 2) fromBytes = ((key ^ (key >> 8)) & 0x00FF00FF00FF00FFull) == 0;
                Remembered& r = remembered[rememberedSlot(key, extra)];
                if (r.call != p.call || r.process != key || r.extra != extra) {
                    Sample process[4];
                    std::memcpy(process, &key, sizeof key);
                    if (!tabledColour(p, tt, process, fromBytes, values, r.rgb)) {
                        r.call = 0;
                        p.failed.store(true);
                        return;
                    }
                    r.process = key;
                    r.extra = extra;
                    r.call = p.call;
                }
                if (packed)
                    word = std::uint32_t(r.rgb[0] >> 8) | std::uint32_t(r.rgb[1] >> 8) << 8 |
                           std::uint32_t(r.rgb[2] >> 8) << 16 | 0xFF000000u;
                else
                    encodePixel(*p.out, r.rgb, encoded);
            }
            if (packed)
                std::memcpy(row + std::size_t(x) * 4, &word, 4);
            else
                std::memcpy(row + std::size_t(x) * pixelBytes, encoded, pixelBytes);
        }
    }
}

// The nodes at k and k + 1 of one place, as the float copy holds them.
inline __attribute__((always_inline)) void nodePair(const std::uint8_t* at, v4& lower, v4& upper)
{
    const float scale = 1.0f / 65535.0f;
#if defined(__SSE2__)
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero = _mm_setzero_si128();
    lower = v4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero))) * scale;
    upper = v4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero))) * scale;
#else
    std::uint16_t w[8];
    std::memcpy(w, at, sizeof w);
    lower = v4{float(w[0]), float(w[1]), float(w[2]), float(w[3])} * scale;
    upper = v4{float(w[4]), float(w[5]), float(w[6]), float(w[7])} * scale;
#endif
}

// separatedAt's fast branch for L colours side by side.
template <int L>
inline __attribute__((always_inline)) void quickSeparated(const Quick& m, const Level* const* levels, v4* xyz)
{
    const std::uint8_t* base[L];
    float fc[L], fm[L], fy[L], fk[L];
    for (int j = 0; j < L; ++j) {
        const Level* const* l = levels + 4 * j;
        base[j] = m.words + std::int64_t(l[0]->i * m.N + l[1]->i) * m.down + std::int64_t(l[2]->i * m.N + l[3]->i) * 8;
        fc[j] = l[0]->f;
        fm[j] = l[1]->f;
        fy[j] = l[2]->f;
        fk[j] = l[3]->f;
    }
    // Quads at base, + yellow, + cyan, + cyan + yellow: bilinear in black and magenta.
    const std::int64_t offsets[4] = {0, m.yellow, m.cyan, m.cyan + m.yellow};
    v4 quad[4][L];
    for (int q = 0; q < 4; ++q) {
        v4 q0[L], q1[L], q2[L], q3[L];
        for (int j = 0; j < L; ++j) {
            nodePair(base[j] + offsets[q], q0[j], q1[j]);
            nodePair(base[j] + offsets[q] + m.down, q2[j], q3[j]);
        }
        for (int j = 0; j < L; ++j) {
            const v4 top = q0[j] + (q1[j] - q0[j]) * fk[j], bottom = q2[j] + (q3[j] - q2[j]) * fk[j];
            quad[q][j] = top + (bottom - top) * fm[j];
        }
    }
    for (int j = 0; j < L; ++j) {
        const v4 a = quad[0][j] + (quad[1][j] - quad[0][j]) * fy[j];
        const v4 c = quad[2][j] + (quad[3][j] - quad[2][j]) * fy[j];
        xyz[j] = a + (c - a) * fc[j];
    }
}

inline std::uint32_t packedRGBA(const std::uint16_t rgb[3])
{
    return std::uint32_t(rgb[0] >> 8) | std::uint32_t(rgb[1] >> 8) << 8 | std::uint32_t(rgb[2] >> 8) << 16 | 0xFF000000u;
}

#if defined(ORVANE_WIDE_VECTORS)
// Two colours in the halves of 256-bit vectors, on processors with AVX2:
// the same steps lane for lane as quickSeparated<2>.
typedef float v8 __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline v8 wideNodePair(const std::uint8_t* at)
{
    const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    return v8(_mm256_cvtepi32_ps(w)) * (1.0f / 65535.0f);
}

__attribute__((target("avx2"), always_inline)) inline v8 wideFraction(float first, float second)
{
    return v8(_mm256_blend_ps(_mm256_set1_ps(first), _mm256_set1_ps(second), 0xF0));
}

// The quad of both colours at their bases plus `offset`.
__attribute__((target("avx2"), always_inline)) inline v8 wideQuad(const std::uint8_t* first, const std::uint8_t* second,
                                                                   std::int64_t down, v8 fk, v8 fm)
{
    const __m256 p0 = __m256(wideNodePair(first)), q0 = __m256(wideNodePair(second));
    const __m256 p1 = __m256(wideNodePair(first + down)), q1 = __m256(wideNodePair(second + down));
    // Lower halves: the first colour; the nodes at k, then those at k + 1.
    const v8 k0 = v8(_mm256_permute2f128_ps(p0, q0, 0x20)), k1 = v8(_mm256_permute2f128_ps(p0, q0, 0x31));
    const v8 k2 = v8(_mm256_permute2f128_ps(p1, q1, 0x20)), k3 = v8(_mm256_permute2f128_ps(p1, q1, 0x31));
    const v8 top = k0 + (k1 - k0) * fk, bottom = k2 + (k3 - k2) * fk;
    return top + (bottom - top) * fm;
}

__attribute__((target("avx2"))) void wideColourPair(const Prepared& p, const Quick& m, const Level* const* levels,
                                                    std::uint32_t* words)
{
    const Level* const* a = levels;
    const Level* const* b = levels + 4;
    const std::uint8_t* first =
        m.words + std::int64_t(a[0]->i * m.N + a[1]->i) * m.down + std::int64_t(a[2]->i * m.N + a[3]->i) * 8;
    const std::uint8_t* second =
        m.words + std::int64_t(b[0]->i * m.N + b[1]->i) * m.down + std::int64_t(b[2]->i * m.N + b[3]->i) * 8;
    const v8 fc = wideFraction(a[0]->f, b[0]->f), fm = wideFraction(a[1]->f, b[1]->f);
    const v8 fy = wideFraction(a[2]->f, b[2]->f), fk = wideFraction(a[3]->f, b[3]->f);
    const v8 A = wideQuad(first, second, m.down, fk, fm);
    const v8 B = wideQuad(first + m.yellow, second + m.yellow, m.down, fk, fm);
    const v8 C = wideQuad(first + m.cyan, second + m.cyan, m.down, fk, fm);
    const v8 D = wideQuad(first + m.cyan + m.yellow, second + m.cyan + m.yellow, m.down, fk, fm);
    const v8 lower = A + (B - A) * fy, upper = C + (D - C) * fy;
    const v8 xyz = lower + (upper - lower) * fc;
    if (p.gamut) {
        // The check colour by colour.
        for (int j = 0; j < 2; ++j) {
            std::uint16_t rgb[3];
            displayColour(p, v4{xyz[4 * j], xyz[4 * j + 1], xyz[4 * j + 2], xyz[4 * j + 3]}, rgb);
            words[j] = packedRGBA(rgb);
        }
        return;
    }
    // displayColour for both: the scale, the matrix by columns, the clamp, the table's index.
    const __m256 scaled = __m256(xyz * kXYZScale);
    const v8 column[3] = {v8(_mm256_load_ps(p.wideColumn[0])), v8(_mm256_load_ps(p.wideColumn[1])),
                          v8(_mm256_load_ps(p.wideColumn[2]))};
    const v8 x = v8(_mm256_permute_ps(scaled, 0x00)), y = v8(_mm256_permute_ps(scaled, 0x55)),
             z = v8(_mm256_permute_ps(scaled, 0xAA));
    const v8 rgb = column[0] * x + column[1] * y + column[2] * z;
    const __m256 v = _mm256_min_ps(_mm256_max_ps(__m256(rgb), _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    const __m256i index = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(float(p.lutWidth - 1))), _mm256_set1_ps(0.5f)));
    const __m128i halves[2] = {_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1)};
    for (int j = 0; j < 2; ++j) {
        const std::uint16_t rgbOut[3] = {p.lut[4 * _mm_cvtsi128_si32(halves[j])],
                                         p.lut[4 * _mm_extract_epi32(halves[j], 1) + 1],
                                         p.lut[4 * _mm_extract_epi32(halves[j], 2) + 2]};
        words[j] = packedRGBA(rgbOut);
    }
}
#endif

using PairKernel = void (*)(const Prepared&, const Quick&, const Level* const*, std::uint32_t*);

void portableColourPair(const Prepared& p, const Quick& m, const Level* const* levels, std::uint32_t* words)
{
    v4 xyz[2];
    quickSeparated<2>(m, levels, xyz);
    for (int j = 0; j < 2; ++j) {
        std::uint16_t rgb[3];
        displayColour(p, xyz[j], rgb);
        words[j] = packedRGBA(rgb);
    }
}

PairKernel pairKernel()
{
#if defined(ORVANE_WIDE_VECTORS)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && theColouring.load(std::memory_order_relaxed) == TileRenderer_CPU::Colouring::lookUps)
        return wideColourPair;
#endif
    return portableColourPair;
}

// This thread's colours of RGBA8 tiles, a word each: the four samples, R,
// G, B and the tag of the call that wrote them. The tag is this thread's
// count of calls; when it wraps the table is cleared, so no entry of an
// earlier set-up is ever taken.
constexpr int kSeenBits = 14;
struct Seen {
    std::unique_ptr<std::uint64_t[]> slots{new std::uint64_t[std::size_t(1) << kSeenBits]()};
    std::uint64_t call = 0;
    std::uint64_t tag = 0;
};
Seen& seenColours(std::uint64_t call)
{
    thread_local Seen seen;
    if (seen.call != call) {
        seen.call = call;
        if (++seen.tag == 256) {
            std::memset(seen.slots.get(), 0, sizeof(std::uint64_t) << kSeenBits);
            seen.tag = 1;
        }
    }
    return seen;
}

inline void levelsOf(const Tables& tt, std::uint32_t bytes, const Level** levels)
{
    levels[0] = &tt.level[0][bytes & 0xFF];
    levels[1] = &tt.level[1][bytes >> 8 & 0xFF];
    levels[2] = &tt.level[2][bytes >> 16 & 0xFF];
    levels[3] = &tt.level[3][bytes >> 24];
}

// A new colour whose working out waits for the next one, and the run of
// pixels that show it.
struct Waiting {
    std::uint32_t bytes = 0;
    std::uint32_t slot = 0;
    int first = 0, end = 0;
    bool any = false;
};

// The row's 16-bit samples as bytes, four a pixel; false when one did not
// come from a byte (v x 257).
inline bool bytesOfRow(const std::uint8_t* in, int width, std::uint32_t* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0xFF);
    for (; x + 4 <= width; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * x + 16));
        const __m128i sameA = _mm_cmpeq_epi16(_mm_srli_epi16(a, 8), _mm_and_si128(a, low));
        const __m128i sameB = _mm_cmpeq_epi16(_mm_srli_epi16(b, 8), _mm_and_si128(b, low));
        if (_mm_movemask_epi8(_mm_and_si128(sameA, sameB)) != 0xFFFF) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    }
#endif
    for (; x < width; ++x) {
        std::uint64_t key;
        std::memcpy(&key, in + 8 * x, 8);
        if (((key ^ (key >> 8)) & 0x00FF00FF00FF00FFull) != 0) return false;
        out[x] = std::uint32_t((key & 0xFF) | (key >> 8 & 0xFF00) | (key >> 16 & 0xFF0000) | (key >> 24 & 0xFF000000));
    }
    return true;
}

// One row of the quick path. Known colours are written at once; a new one
// waits for the next, and the two are worked out together.
template <class Sample>
void quickRow(const Prepared& p, const Tables& tt, const Quick& m, const std::uint8_t* in, std::size_t tileBytes, int width,
              std::uint32_t* row, std::uint64_t* slots, std::uint64_t tag, PairKernel pair)
{
    using Key = std::conditional_t<sizeof(Sample) == 1, std::uint32_t, std::uint64_t>;
    auto remember = [&](std::uint32_t slot, std::uint32_t bytes, std::uint32_t word) {
        slots[slot] = std::uint64_t(bytes) << 32 | std::uint64_t(word & 0xFFFFFF) << 8 | tag;
    };
    Key previous = 0;
    std::uint32_t word = 0;
    Waiting waiting;
    bool previousWaits = false;
    for (int x = 0; x < width; ++x, in += tileBytes) {
        Key key;
        std::memcpy(&key, in, sizeof key);
        if (x > 0 && key == previous) {
            if (previousWaits)
                waiting.end = x + 1;
            else
                row[x] = word;
            continue;
        }
        previous = key;
        previousWaits = false;
        std::uint32_t bytes = std::uint32_t(key);
        bool fromBytes = true;
        if constexpr (sizeof(Sample) == 2) {
            fromBytes = ((key ^ (key >> 8)) & 0x00FF00FF00FF00FFull) == 0;
            bytes = std::uint32_t((key & 0xFF) | (key >> 8 & 0xFF00) | (key >> 16 & 0xFF0000) | (key >> 24 & 0xFF000000));
        }
        if (!fromBytes) {
            Sample process[4];
            std::memcpy(process, &key, sizeof key);
            const std::uint8_t none[8] = {};
            std::uint16_t rgb[3];
            tabledColour(p, tt, process, false, none, rgb);
            row[x] = word = packedRGBA(rgb);
            continue;
        }
        const std::uint32_t slot = (bytes * 0x9E3779B1u) >> (32 - kSeenBits);
        const std::uint64_t entry = slots[slot];
        if ((entry >> 32) == bytes && (entry & 0xFF) == tag) {
            row[x] = word = std::uint32_t(entry >> 8) | 0xFF000000u;
            continue;
        }
        if (!waiting.any) {
            waiting = {bytes, slot, x, x + 1, true};
            previousWaits = true;
            continue;
        }
        const Level* levels[8];
        levelsOf(tt, waiting.bytes, levels);
        levelsOf(tt, bytes, levels + 4);
        std::uint32_t words[2];
        pair(p, m, levels, words);
        remember(waiting.slot, waiting.bytes, words[0]);
        remember(slot, bytes, words[1]);
        for (int i = waiting.first; i < waiting.end; ++i) row[i] = words[0];
        waiting.any = false;
        row[x] = word = words[1];
    }
    if (waiting.any) {
        // The last one alone.
        const Level* levels[4];
        levelsOf(tt, waiting.bytes, levels);
        v4 xyz[1];
        quickSeparated<1>(m, levels, xyz);
        std::uint16_t rgb[3];
        displayColour(p, xyz[0], rgb);
        const std::uint32_t last = packedRGBA(rgb);
        remember(waiting.slot, waiting.bytes, last);
        for (int i = waiting.first; i < waiting.end; ++i) row[i] = last;
    }
}

// renderRows for the tile most proofs bring (see Quick).
template <class Sample>
void renderQuickRows(Prepared& p, const Tables& tt, const Quick& m, int firstRow, int endRow)
{
    const Bitmap& tile = *p.tile;
    const int width = p.out->width;
    const std::size_t tileBytes = tile.bytesPerPixel;
    Seen& seen = seenColours(p.call);
    std::uint64_t* slots = seen.slots.get();
    const std::uint64_t tag = seen.tag;
    const PairKernel pair = pairKernel();
    // A row of 16-bit samples that all came from bytes is read as bytes.
    thread_local std::vector<std::uint32_t> rowBytes;
    if constexpr (sizeof(Sample) == 2)
        if (rowBytes.size() < std::size_t(width) + 4) rowBytes.resize(std::size_t(width) + 4);
    for (int y = firstRow; y < endRow; ++y) {
        if constexpr (sizeof(Sample) == 2) {
            if (tileBytes == 8 && bytesOfRow(tile.pixel(0, y), width, rowBytes.data())) {
                quickRow<std::uint8_t>(p, tt, m, reinterpret_cast<const std::uint8_t*>(rowBytes.data()), 4, width,
                                       reinterpret_cast<std::uint32_t*>(p.out->pixel(0, y)), slots, tag, pair);
                continue;
            }
        }
        quickRow<Sample>(p, tt, m, tile.pixel(0, y), tileBytes, width, reinterpret_cast<std::uint32_t*>(p.out->pixel(0, y)),
                         slots, tag, pair);
    }
}

} // namespace

void prepareLookUps(TileJob& job, Tables& tables)
{
    const Prepared& p = job.p;
    job.tables = job.lookUps && prepareTables(p, tables) ? &tables : nullptr;
    const bool packedOutput =
        std::endian::native == std::endian::little && p.out->bitsPerSample == 8 && p.out->bytesPerPixel == 4;
    job.quickTile = job.tables && job.tables->lanes.empty() && packedOutput && p.words && p.N >= 2 &&
                    p.map.width >= p.N * p.N && p.map.height >= p.N * p.N;
    if (job.quickTile) {
        job.quick.words = p.words;
        job.quick.down = p.wordRowBytes;
        job.quick.yellow = std::int64_t(p.N) * 8;
        job.quick.cyan = std::int64_t(p.N) * p.wordRowBytes;
        job.quick.N = p.N;
    }
}

void colourRows(TileJob& job, int first, int end)
{
    Prepared& p = job.p;
    if (job.quickTile && p.tile->bitsPerSample == 8)
        renderQuickRows<std::uint8_t>(p, *job.tables, job.quick, first, end);
    else if (job.quickTile)
        renderQuickRows<std::uint16_t>(p, *job.tables, job.quick, first, end);
    else if (job.tables && p.tile->bitsPerSample == 8)
        renderTabledRows<std::uint8_t>(p, *job.tables, first, end);
    else if (job.tables)
        renderTabledRows<std::uint16_t>(p, *job.tables, first, end);
    else
        renderRows(p, first, end);
}

} // namespace orvane::detail
