/*
 * Allocates the lookup tables of a profile and models a device by smooth surfaces through its
 * measured patches. ProfilerTables derives grid sizes from the device space and fills its records
 * with identity curves and zeroed nodes. CLUT_Data turns each measured grid into three families of
 * BezierSurface, one family per slicing axis, through buildLab or buildSpectral. The matching
 * evaluate method works only after that build succeeded; it finds the cell of the device colour,
 * blends neighbouring slices and averages the families. All surfaces read one shared set of power
 * tables.
 */
#include "spectral/SpectralModel.h"

#include "colour/Colorimetry.h"
#include "spectral/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace orvane {

namespace {

constexpr std::int16_t kTooFewNodes = -1;
// One entry for each k from 0 to 65535, so t = 0 and t = 1 both fall exactly on an entry.
constexpr int kBernsteinEntries = 65536;

// t^2 and t^3 for t = k / 65535, and the products of binomial(3, i) and
// binomial(3, j): filled once, read by every surface.
struct BernsteinTables {
    std::vector<float> square;
    std::vector<float> cube;
    float coefficient[4][4];
};

const BernsteinTables& bernsteinTables()
{
    // A function-local static is initialised once even when several threads arrive together. The
    // constructors below call this function early, so the filling doesn't wait for the first
    // evaluation.
    static const BernsteinTables tables = [] {
        BernsteinTables t;
        t.square.resize(kBernsteinEntries);
        t.cube.resize(kBernsteinEntries);
        for (int k = 0; k < kBernsteinEntries; ++k) {
            const float x = float(k) / 65535.0f;
            t.square[std::size_t(k)] = x * x;
            t.cube[std::size_t(k)] = x * x * x;
        }
        // 36 is 3! times 3!, so the quotient is the product of both binomials: for i = 1 and j = 2
        // it is 36 / (2 * 2) = 9, which is 3 * 3.
        const float factorial[4] = {1, 1, 2, 6};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                t.coefficient[i][j] = 36.0f / (factorial[i] * factorial[3 - i] * factorial[j] * factorial[3 - j]);
        return t;
    }();
    return tables;
}

// The four cubic weights at a parameter, from the tables.
void bernstein(float t, float* w)
{
    const BernsteinTables& tables = bernsteinTables();
    // The parameter is cut down to a table index and clamped to the table. r is the index of 1 -
    // t, so t = 0.5 gives k = 32767 and r = 32768. The binomial factors are missing from these
    // weights; evaluate multiplies them in.
    const int k = std::clamp(int(t * 65535.0f), 0, 65535);
    const int r = 65535 - k;
    const float tk = float(k) / 65535.0f, rk = float(r) / 65535.0f;
    w[0] = tables.cube[std::size_t(r)];
    w[1] = tk * tables.square[std::size_t(r)];
    w[2] = tables.square[std::size_t(k)] * rk;
    w[3] = tables.cube[std::size_t(k)];
}

using Point = std::array<float, 3>;

// The two inner control points of the segment p1..p2 with neighbours p0
// and p3, coordinate `c` against the first coordinate.
void edgeInPlane(const Point& p0, const Point& p1, const Point& p2, const Point& p3, int c, Point& q1, Point& q2,
                 bool setX)
{
    // The tangent at each end halves the angle between the segment and its neighbour, rather than
    // averaging the slopes. A flat neighbour (0 degrees) before a segment of slope 1 (45 degrees)
    // gives 22.5 degrees, a slope of about 0.414. A neighbour without extent in x, such as a
    // repeated end point, falls back to the segment's own angle.
    const float x0 = p1[0], y0 = p1[c], x1 = p2[0], y1 = p2[c];
    const float f = x1 != x0 ? std::atan((y1 - y0) / (x1 - x0)) : 0.0f;
    const float g = x0 != p0[0] ? std::atan((y0 - p0[c]) / (x0 - p0[0])) : f;
    const float v = p3[0] != x1 ? std::atan((p3[c] - y1) / (p3[0] - x1)) : f;
    const float slope0 = std::tan((g - f) * 0.5f + f);
    const float slope1 = std::tan((f - v) * 0.5f + v);
    float ax, ay, bx, by;
    if (x1 != x0) {
        // The control points sit at one and two thirds of the segment along x, each on the tangent
        // line through its nearer end.
        ax = x0 + (x1 - x0) * 0.3333333f;
        ay = y0 + (ax - x0) * slope0;
        bx = x0 + (x1 - x0) * 0.6666666f;
        by = y1 - (x1 - bx) * slope1;
    } else {
        // Without extent in x the thirds are measured along coordinate c instead.
        ay = y0 + (y1 - y0) * 0.3333333f;
        ax = x0 + (ay - y0) * slope0;
        by = y0 + (y1 - y0) * 0.6666666f;
        bx = x0 - (y1 - by) * slope1;
    }
    // Where the segment has no extent in x, the computed x depends on the plane, so only one of
    // the two calls may set it.
    if (setX) {
        q1[0] = ax;
        q2[0] = bx;
    }
    q1[c] = ay;
    q2[c] = by;
}

void bezierEdgePoints(const Point& p0, const Point& p1, const Point& p2, const Point& p3, Point& q1, Point& q2)
{
    // The curve is solved as two plane curves over the first coordinate; the call for coordinate 1
    // also fixes the first coordinate of both points.
    edgeInPlane(p0, p1, p2, p3, 1, q1, q2, true);
    edgeInPlane(p0, p1, p2, p3, 2, q1, q2, false);
}

// Weights of the twelve boundary points for inner point (1, 1); the other
// three inner points use the mask mirrored.
constexpr float kInnerMask[4][4] = {
    {0.113f, 0.143f, 0.113f, 0.055f},
    {0.143f, 0.0f, 0.0f, 0.072f},
    {0.113f, 0.0f, 0.0f, 0.055f},
    {0.055f, 0.072f, 0.055f, 0.012f},
};

} // namespace

// ---------------------------------------------------------------------------

ProfilerTables::ProfilerTables(const ProfilerSettings& s, std::int16_t* result) : settings(s)
{
    // Has to run before allocate, which reads the channel count and the grid size set here.
    configure();
    const std::int16_t code = allocate();
    if (result) *result = code;
}

void ProfilerTables::configure()
{
    colorSpace = settings.deviceSpace;
    deviceChannels = deviceChannelCount(colorSpace);
    // The node count is the grid size to the power of the channels, so the grid gets coarser as
    // channels are added: 65^3 = 274625, 17^4 = 83521, 9^5 = 59049.
    if (colorSpace == kSigRGB || colorSpace == kSigCMY) aToBGrid = 65;
    else if (colorSpace == kSigCMYK) aToBGrid = 17;
    else if (colorSpace == multiChannelSignature(5)) aToBGrid = 9;
    else aToBGrid = 5;
}

namespace {

std::int16_t allocateRecord(LutRecord& record, ColourSignature type, int inputs, int outputs, int grid)
{
    record.type = type;
    record.inputs = inputs;
    record.outputs = outputs;
    record.gridPoints = grid;
    record.curveEntries = type == colourSignature("mft2") ? 8192 : 256;
    std::size_t nodes = 1;
    for (int i = 0; i < inputs; ++i) nodes *= std::size_t(grid);
    try {
        record.inputCurves.assign(std::size_t(inputs) * record.curveEntries, 0);
        record.outputCurves.assign(std::size_t(outputs) * record.curveEntries, 0);
        record.clut.assign(nodes * std::size_t(outputs), 0);
    } catch (const std::bad_alloc&) {
        // The sizes above are already set at this point, though the vectors may be short; a record
        // with a nonzero code must not be used.
        return cie::outOfMemory;
    }
    // Identity curves: entry j of n is j * 65535 / (n - 1).
    for (auto* curves : {&record.inputCurves, &record.outputCurves})
        for (std::size_t j = 0; j < curves->size(); ++j) {
            // The curves of all channels lie end to end in one vector, so the remainder restarts
            // the ramp for each. With 256 entries, entry 1 is 257 and entry 255 is 65535.
            const std::size_t e = j % std::size_t(record.curveEntries);
            (*curves)[j] = std::uint16_t(e * 65535 / std::size_t(record.curveEntries - 1));
        }
    return 0;
}

} // namespace

std::int16_t ProfilerTables::allocate()
{
    // A spectral connection space has one output per band, at least one; other spaces have three.
    const int outputs = settings.connectionSpace == colourSignature("Spnm") ? std::max(settings.spectralOutputs, 1) : 3;
    if (std::int16_t code = allocateRecord(aToB, settings.aToBType, deviceChannels, outputs, aToBGrid); code != 0)
        return code;
    // The first failure ends the sequence, and the records after it stay as they were.
    if (std::int16_t code = allocateRecord(bToA, settings.bToAType, 3, deviceChannels, 33); code != 0) return code;
    if (std::int16_t code = allocateRecord(gamut, colourSignature("mft1"), 3, 1, 33); code != 0) return code;
    // The copies are taken here, so they hold identity curves and zeroed nodes, and later changes
    // to the originals don't reach them.
    if (settings.copyAToB) aToBCopy = aToB;
    if (settings.copyBToA) bToACopy = bToA;
    return 0;
}

void ProfilerTables::free()
{
    // Settings, colour space and grid size survive, so allocate can fill the records again.
    // Pointers that CLUT_Data holds to these records still point at them, but find them empty.
    aToB = {};
    bToA = {};
    gamut = {};
    aToBCopy = {};
    bToACopy = {};
}

// ---------------------------------------------------------------------------

BezierSurface::BezierSurface() { (void)bernsteinTables(); }

// Nodes come row by row, n rows of m. The old net no longer matches them, so evaluate returns
// zeros until build has run again.
void BezierSurface::setNodes(int n, int m, std::vector<Point> nodes)
{
    myRows = n;
    myColumns = m;
    myNodes = std::move(nodes);
    myBuilt = false;
}

std::int16_t BezierSurface::build()
{
    if (myRows < 2 || myColumns < 2 || int(myNodes.size()) < myRows * myColumns) return kTooFewNodes;
    // Each segment between two nodes gains two control points, so 3 nodes in a direction need 7
    // net points.
    const int rows = 3 * myRows - 2, columns = 3 * myColumns - 2;
    myNet.assign(std::size_t(rows) * columns, Point{0, 0, 0});
    auto net = [&](int r, int c) -> Point& { return myNet[std::size_t(r) * columns + c]; };
    auto node = [&](int i, int j) -> const Point& { return myNodes[std::size_t(i) * myColumns + j]; };
    // The nodes take every third net position. They are the corners of the cubic patches, which is
    // why the surface passes through them.
    for (int i = 0; i < myRows; ++i)
        for (int j = 0; j < myColumns; ++j) net(3 * i, 3 * j) = node(i, j);

    // Edges along the rows. At the border the missing neighbour is replaced by the end node
    // itself, which makes edgeInPlane use the segment's own slope there.
    for (int i = 0; i < myRows; ++i)
        for (int j = 0; j + 1 < myColumns; ++j)
            bezierEdgePoints(node(i, std::max(j - 1, 0)), node(i, j), node(i, j + 1),
                             node(i, std::min(j + 2, myColumns - 1)), net(3 * i, 3 * j + 1), net(3 * i, 3 * j + 2));
    // Edges along the columns work the same way. Both passes must finish before the inner points,
    // which are weighted sums of these boundary points.
    for (int j = 0; j < myColumns; ++j)
        for (int i = 0; i + 1 < myRows; ++i)
            bezierEdgePoints(node(std::max(i - 1, 0), j), node(i, j), node(i + 1, j),
                             node(std::min(i + 2, myRows - 1), j), net(3 * i + 1, 3 * j), net(3 * i + 2, 3 * j));

    for (int c = 0; c + 1 < myRows; ++c)
        for (int d = 0; d + 1 < myColumns; ++d) {
            for (int inner = 0; inner < 4; ++inner) {
                // The inner points are visited as (1,1), (1,2), (2,1), (2,2).
                const int ir = inner < 2 ? 1 : 2, ic = inner % 2 == 0 ? 1 : 2;
                Point sum{0, 0, 0};
                for (int r = 0; r < 4; ++r)
                    for (int s = 0; s < 4; ++s) {
                        const bool boundary = r == 0 || r == 3 || s == 0 || s == 3;
                        // Skipping the interior keeps the result independent of the order in which
                        // the four inner points are written.
                        if (!boundary) continue;
                        // Mirroring brings the corner nearest to the inner point onto mask entry
                        // (0, 0). For inner point (2, 1), net row r = 3 reads mask row 0.
                        const float w = kInnerMask[ir == 1 ? r : 3 - r][ic == 1 ? s : 3 - s];
                        const Point& p = net(3 * c + r, 3 * d + s);
                        for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += w * p[std::size_t(k)];
                    }
                net(3 * c + ir, 3 * d + ic) = sum;
            }
        }
    myBuilt = true;
    return 0;
}

// c and d choose the cell by row and column, u and v the place inside it. Before a successful
// build the result is zero.
void BezierSurface::evaluate(int c, int d, float u, float v, float* out) const
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!myBuilt) return;
    if (c < 0) c = 0;
    if (d < 0) d = 0;
    // A position on or past the last node belongs to no cell of its own, so it becomes the end of
    // the last cell: with 5 rows, c = 4 turns into c = 3 with u = 1, which yields the last node.
    if (c >= myRows - 1) {
        c = myRows - 2;
        u = 1.0f;
    }
    if (d >= myColumns - 1) {
        d = myColumns - 2;
        v = 1.0f;
    }
    float wu[4], wv[4];
    bernstein(u, wu);
    bernstein(v, wv);
    const BernsteinTables& tables = bernsteinTables();
    const int columns = 3 * myColumns - 2;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const float w = tables.coefficient[i][j] * wu[i] * wv[j];
            // Neighbouring cells share their border row or column of the net, hence the step of 3
            // rather than 4.
            const Point& p = myNet[std::size_t(3 * c + i) * columns + 3 * d + j];
            out[0] += w * p[0];
            out[1] += w * p[1];
            out[2] += w * p[2];
        }
}

// ---------------------------------------------------------------------------

CLUT_Data::CLUT_Data(ProfilerTables* tables, void*, std::int16_t* result)
{
    (void)bernsteinTables();
    std::int16_t code = 0;
    // Without tables the record pointers aren't set and the code is -1.
    if (!tables) {
        code = -1;
    } else {
        colorSpace = tables->colorSpace;
        // These pointers refer to members of the caller's tables, which must outlive their use
        // here.
        aToB = &tables->aToB;
        bToA = &tables->bToA;
        gamut = &tables->gamut;
    }
    if (result) *result = code;
}

CLUT_Data::~CLUT_Data() = default;

namespace {

// Which axes a family's surfaces run over: slicing axis k, outer, inner.
constexpr int kOuterAxis[3] = {2, 2, 1};
// With kOuterAxis this gives family 0 slices along axis 0 over axes 2 and 1, family 1 slices along
// axis 1 over 2 and 0, and family 2 slices along axis 2 over 1 and 0.
constexpr int kInnerAxis[3] = {1, 0, 0};

} // namespace

std::int16_t CLUT_Data::buildGrids(CIEData& table, bool spectral)
{
    // Spectral surfaces need a table with spectra; a table without them can only give Lab
    // surfaces.
    if (table.spectral) {
        if (std::int16_t code = table.spectraToXYZ_D50(); code != 0) return code;
    } else if (spectral) {
        return cie::noPatches;
    }
    // The grid counts, starts, strides and black levels read below are taken from the table after
    // this call, so it has to come first.
    if (std::int16_t code = table.findGrids(); code != 0) return code;
    // Only a pointer is kept, so the table must outlive any use of target.
    target = &table;
    gridCount = table.gridCount;
    gridSize = table.gridSize[0];
    myTemplate = table.patches[0].spectrum;
    mySamples = spectrumCount(myTemplate);
    // A surface point has three coordinates, so one surface carries three bands. The division
    // rounds up: 31 samples need 11 groups, the last with one real band.
    if (spectral) bandGroups = (mySamples + 2) / 3;

    std::vector<Grid> grids(std::size_t(table.gridCount));
    for (int g = 0; g < table.gridCount; ++g) {
        Grid& grid = grids[std::size_t(g)];
        const int n = table.gridSize[g];
        // A single level leaves no cell to interpolate in.
        if (n < 2) return kTooFewNodes;
        const std::int32_t first = table.gridStart[g];
        const std::int32_t* stride = table.patches[first].gridStride;
        // The strides come from the table's contents: the whole cube must lie
        // inside this grid's patches.
        const std::int64_t last = first + std::int64_t(n - 1) * (std::int64_t(stride[0]) + stride[1] + stride[2]);
        if (stride[0] < 1 || stride[1] < 1 || stride[2] < 1 || last >= table.gridStart[g + 1]) return cie::badGridSpacing;
        grid.size = n;
        grid.black = table.gridBlack[g];
        // The levels of an axis are read along one line of patches from the first one, with the
        // other two axes at their first level.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < n; ++i) grid.levels[k].push_back(table.patches[first + i * stride[k]].device[k]);
        auto patchAt = [&](const int* index) -> const CIEPatch& {
            return table.patches[first + index[0] * stride[0] + index[1] * stride[1] + index[2] * stride[2]];
        };
        for (int family = 0; family < 3; ++family) {
            const int groups = spectral ? bandGroups : 1;
            auto& surfaces = spectral ? grid.spectral[family] : grid.lab[family];
            // Surfaces lie slice by slice, with the band groups of a slice together;
            // spectrumAtGrid relies on the index slice * groups + group.
            surfaces.resize(std::size_t(n) * groups);
            for (int j = 0; j < n; ++j)
                for (int l = 0; l < groups; ++l) {
                    std::vector<Point> nodes(std::size_t(n) * n);
                    for (int a = 0; a < n; ++a)
                        for (int b = 0; b < n; ++b) {
                            // The family's own axis stays at slice j while a and b run over the
                            // other two. evaluate later receives the outer axis as rows and the
                            // inner as columns, so this order has to match.
                            int index[3];
                            index[family] = j;
                            index[kOuterAxis[family]] = a;
                            index[kInnerAxis[family]] = b;
                            const CIEPatch& p = patchAt(index);
                            Point& node = nodes[std::size_t(a) * n + b];
                            for (int k = 0; k < 3; ++k)
                                node[std::size_t(k)] =
                                    spectral ? (3 * l + k < kSpectrumCapacity ? float(p.spectrum.values[3 * l + k]) : 0.0f)
                                             : p.Lab[k];
                        }
                    BezierSurface& surface = surfaces[std::size_t(j) * groups + l];
                    surface.setNodes(n, n, std::move(nodes));
                    if (std::int16_t code = surface.build(); code != 0) return code;
                }
        }
    }
    if (spectral) {
        // Keep Lab surfaces built earlier.
        for (std::size_t g = 0; g < grids.size() && g < myGrids.size(); ++g)
            for (int f = 0; f < 3; ++f) grids[g].lab[f] = std::move(myGrids[g].lab[f]);
    } else {
        // Keeps spectral surfaces built earlier. Carried surfaces are matched by grid index and
        // read with the new levels and size, so both builds have to come from the same grid
        // layout.
        for (std::size_t g = 0; g < grids.size() && g < myGrids.size(); ++g)
            for (int f = 0; f < 3; ++f) grids[g].spectral[f] = std::move(myGrids[g].spectral[f]);
    }
    // The grids are swapped in only once all surfaces are built, so an early return leaves the
    // earlier surfaces in place.
    myGrids = std::move(grids);
    return 0;
}

std::int16_t CLUT_Data::buildLab(CIEData& table)
{
    const std::int16_t code = buildGrids(table, false);
    // A failed rebuild also clears the flag, so evaluateLab refuses to answer even if an earlier
    // build had succeeded.
    myHasLab = code == 0;
    return code;
}

std::int16_t CLUT_Data::buildSpectral(CIEData& table)
{
    const std::int16_t code = buildGrids(table, true);
    myHasSpectra = code == 0;
    return code;
}

void CLUT_Data::locate(const Grid& grid, const float* device, int* cell, float* t) const
{
    for (int k = 0; k < 3; ++k) {
        const std::vector<float>& levels = grid.levels[k];
        const float x = device[k];
        int c = 0;
        // Finds the last level not above x, which supposes ascending levels. With levels 0, 25,
        // 50, 75, 100 and x = 60 the cell is 2 and the fraction (60 - 50) / 25 = 0.4; below the
        // first level both are 0.
        for (int i = 0; i < int(levels.size()); ++i)
            if (levels[std::size_t(i)] <= x) c = i;
        cell[k] = c;
        t[k] = 0.0f;
        // At the last level there is no next one to measure against, and equal levels would divide
        // by zero; the fraction then stays 0.
        if (x < 100.0f && c + 1 < int(levels.size()) && levels[std::size_t(c + 1)] != levels[std::size_t(c)])
            t[k] = std::clamp((x - levels[std::size_t(c)]) / (levels[std::size_t(c + 1)] - levels[std::size_t(c)]),
                              0.0f, 1.0f);
    }
}

void CLUT_Data::spectrumAtGrid(const Grid& grid, const float* device, std::vector<double>& out) const
{
    int cell[3];
    float t[3];
    locate(grid, device, cell, t);
    const int n = grid.size;
    // The length is rounded up to whole groups of three; evaluateSpectral cuts off the surplus.
    out.assign(std::size_t(bandGroups) * 3, 0.0);
    for (int l = 0; l < bandGroups; ++l)
        for (int family = 0; family < 3; ++family) {
            const int outer = kOuterAxis[family], inner = kInnerAxis[family];
            const int here = std::min(cell[family], n - 1);
            // On the last slice next equals here, so the blend returns that slice unchanged.
            const int next = std::min(here + 1, n - 1);
            float a[3], b[3];
            grid.spectral[family][std::size_t(here) * bandGroups + l].evaluate(cell[outer], cell[inner], t[outer],
                                                                                 t[inner], a);
            grid.spectral[family][std::size_t(next) * bandGroups + l].evaluate(cell[outer], cell[inner], t[outer],
                                                                                 t[inner], b);
            // Each family interpolates linearly between two slices along its own axis and smoothly
            // across the other two. Averaging the three gives no axis a special role.
            for (int k = 0; k < 3; ++k)
                out[std::size_t(3 * l + k)] += ((1.0f - t[family]) * a[k] + t[family] * b[k]) / 3.0;
        }
}

namespace {

// The grid pair whose black interval holds K; the last pair when none does.
int blackPair(const std::vector<float>& blacks, float k)
{
    const int count = int(blacks.size());
    // Both ends count and the first match wins, so K on a shared level picks the lower pair; with
    // blacks 0, 20, 40, K = 20 gives pair 0 and K = 30 gives pair 1.
    for (int a = 0; a + 1 < count; ++a)
        if (k >= blacks[std::size_t(a)] && k <= blacks[std::size_t(a + 1)]) return a;
    return std::max(count - 2, 0);
}

} // namespace

std::int16_t CLUT_Data::evaluateSpectral(CIEPatch& query) const
{
    if (!myHasSpectra || myGrids.empty()) return -1;
    std::vector<float> blacks;
    for (const Grid& g : myGrids) blacks.push_back(g.black);
    // Only CMYK with at least two grids blends over K; otherwise the first grid alone answers.
    const bool blend = colorSpace == kSigCMYK && myGrids.size() >= 2;
    const int a = blend ? blackPair(blacks, query.device[3]) : 0;
    std::vector<double> s0, s1;
    spectrumAtGrid(myGrids[std::size_t(a)], query.device, s0);
    if (blend) {
        spectrumAtGrid(myGrids[std::size_t(a + 1)], query.device, s1);
        const double b0 = blacks[std::size_t(a)], b1 = blacks[std::size_t(a + 1)], k = query.device[3];
        const double span = b1 - b0;
        // Blacks 20 and 40 with K = 35 give weights 0.25 and 0.75. Equal blacks would divide by
        // zero, so the lower grid then takes all the weight.
        const double w0 = span != 0 ? (b1 - k) / span : 1.0, w1 = span != 0 ? (k - b0) / span : 0.0;
        for (std::size_t i = 0; i < s0.size(); ++i) s0[i] = w0 * s0[i] + w1 * s1[i];
    }
    SpectrumRecord& out = query.spectrum;
    // The template, taken from the table's first patch, supplies the other fields of the record;
    // its sample values are replaced below, and the rest of the array is zeroed so that none of
    // them remain.
    out = myTemplate;
    const int count = std::min({mySamples, int(s0.size()), kSpectrumCapacity});
    for (int i = 0; i < count; ++i) out.values[i] = s0[std::size_t(i)];
    std::fill(out.values + count, out.values + kSpectrumCapacity, 0.0);
    return 0;
}

std::int16_t CLUT_Data::evaluateLab(CIEPatch& query) const
{
    if (!myHasLab || myGrids.empty()) return -1;
    std::vector<float> blacks;
    for (const Grid& g : myGrids) blacks.push_back(g.black);
    const int count = int(myGrids.size());
    int a = 0;
    float tb = 0.0f;
    if (count >= 2) {
        a = blackPair(blacks, query.device[3]);
        const float span = blacks[std::size_t(a + 1)] - blacks[std::size_t(a)];
        if (query.device[3] < 100.0f && span != 0.0f)
            tb = std::clamp((query.device[3] - blacks[std::size_t(a)]) / span, 0.0f, 1.0f);
    }
    const Grid& low = myGrids[std::size_t(a)];
    // With a single grid high is the same grid as low and tb stays 0.
    const Grid& high = myGrids[std::size_t(std::min(a + 1, count - 1))];
    int cell[3];
    float t[3];
    // The cell and the fractions come from the low grid's levels and serve both grids.
    locate(low, query.device, cell, t);
    float lab[3] = {0, 0, 0};
    for (int family = 0; family < 3; ++family) {
        const int outer = kOuterAxis[family], inner = kInnerAxis[family];
        float corner[4][3];
        const Grid* grids[2] = {&low, &high};
        for (int gi = 0; gi < 2; ++gi) {
            const Grid& grid = *grids[gi];
            // The clamps use each grid's own size, so a high grid with fewer levels isn't read
            // past its last slice.
            const int here = std::min(cell[family], grid.size - 1);
            const int next = std::min(here + 1, grid.size - 1);
            grid.lab[family][std::size_t(here)].evaluate(cell[outer], cell[inner], t[outer], t[inner], corner[gi * 2]);
            grid.lab[family][std::size_t(next)].evaluate(cell[outer], cell[inner], t[outer], t[inner],
                                                         corner[gi * 2 + 1]);
        }
        const float tk = t[family];
        // Corners 0 and 1 are the two slices of the low grid, 2 and 3 those of the high one. With
        // tk = 0.25 and tb = 0.5 their weights are 0.375, 0.125, 0.375 and 0.125, before the
        // division by three averages the families.
        for (int k = 0; k < 3; ++k)
            lab[k] += ((1 - tk) * (1 - tb) * corner[0][k] + tk * (1 - tb) * corner[1][k] + (1 - tk) * tb * corner[2][k] +
                       tk * tb * corner[3][k]) /
                      3.0f;
    }
    // XYZ is computed from the interpolated Lab before clamping, so for colours outside the limits
    // it can differ from the Lab stored below.
    Lab2XYZ_D50(lab, query.XYZ);
    query.Lab[0] = std::clamp(lab[0], 0.0f, 100.0f);
    query.Lab[1] = std::clamp(lab[1], -128.0f, 128.0f);
    query.Lab[2] = std::clamp(lab[2], -128.0f, 128.0f);
    return 0;
}

} // namespace orvane
