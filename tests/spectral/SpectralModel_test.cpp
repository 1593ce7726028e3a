/*
 * Feeds a computed printing condition to the profiling model and compares its predictions with the
 * formula behind it. makeTarget fills a CMYK grid with spectra and Lab, buildSpectral or buildLab
 * takes the table in, and the evaluate calls fill in a patch that has only device values. A kind
 * of prediction has to be built before it is asked for. The last test checks the table sizes
 * chosen for each device space.
 */
#include "spectral/SpectralModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane {
namespace {

// A smooth, made-up printing condition: each ink absorbs in its own band.
double reflectance(int band, double c, double m, double y, double k)
{
    // Values are percent: bare paper gives 90 in every band and solid black 9. The formula is
    // linear in each ink while the others are held, and the black test relies on this.
    const double nm = 400 + 10 * band;
    const double cyan = std::exp(-std::pow((nm - 620) / 60, 2)), magenta = std::exp(-std::pow((nm - 540) / 40, 2)),
                 yellow = std::exp(-std::pow((nm - 440) / 40, 2));
    return 90 * (1 - 0.8 * c / 100 * cyan) * (1 - 0.8 * m / 100 * magenta) * (1 - 0.85 * y / 100 * yellow) *
           (1 - 0.9 * k / 100);
}

// Grid order: channel 0 slowest, channel 2 fastest, blacks ascending.
void makeTarget(CIEData& table, const std::vector<float>& levels, const std::vector<float>& blacks, bool spectra = true)
{
    const int n = int(levels.size());
    // An ASSERT in a helper leaves only the helper, so a failed allocation is reported here and
    // the calling test still runs on.
    ASSERT_EQ(table.allocate(std::int32_t(n * n * n * blacks.size())), 0);
    table.patchCount = std::int32_t(n * n * n * blacks.size());
    table.colourSpace = kSigCMYK;
    table.channelCount = 4;
    table.measurementSpace = colourSignature("Spec");
    table.spectral = spectra ? 1 : 0;
    int i = 0;
    for (float k : blacks)
        for (float c : levels)
            for (float m : levels)
                for (float y : levels) {
                    CIEPatch& p = table.patches[i++];
                    p.device[0] = c;
                    p.device[1] = m;
                    p.device[2] = y;
                    p.device[3] = k;
                    p.spectrum.start = 400;
                    p.spectrum.end = 700;
                    p.spectrum.interval = 10;
                    for (int b = 0; b < 31; ++b) p.spectrum.values[b] = reflectance(b, c, m, y, k);
                    // Lab is set by simple linear rules and is not computed from the spectrum, so
                    // the Lab test can work out its expected values by hand.
                    p.Lab[0] = float(100 - c / 2 - k / 3);
                    p.Lab[1] = float(m / 2 - c / 4);
                    p.Lab[2] = float(y / 2 - c / 5);
                }
}

std::unique_ptr<CLUT_Data> makeModel(ProfilerTables& tables)
{
    // Starts at 1 so that the 0 expected below must have been written by the constructor. The
    // tests declare the tables before the model, so the tables are destroyed after it.
    std::int16_t result = 1;
    auto model = std::make_unique<CLUT_Data>(&tables, nullptr, &result);
    EXPECT_EQ(result, 0);
    return model;
}

CIEPatch query(float c, float m, float y, float k)
{
    CIEPatch q{};
    q.device[0] = c;
    q.device[1] = m;
    q.device[2] = y;
    q.device[3] = k;
    return q;
}

TEST(SpectralModel, gridNodesReturnTheirPatches)
{
    CIEData target;
    makeTarget(target, {0, 25, 50, 100}, {0, 40, 100});
    std::int16_t status = 1;
    ProfilerTables tables({}, &status);
    ASSERT_EQ(status, 0);
    auto model = makeModel(tables);
    ASSERT_EQ(model->buildSpectral(target), 0);
    // 31 bands taken three at a time need 11 groups, the last of them holding a single band.
    EXPECT_EQ(model->bandGroups, 11);
    struct Node {
        float c, m, y, k;
    };
    // All of these lie on levels of the target, so nothing is interpolated and the tight tolerance
    // of 0.001 holds.
    for (const Node& n : {Node{0, 0, 0, 0}, Node{25, 50, 100, 0}, Node{100, 0, 25, 40}, Node{50, 50, 50, 100},
                          Node{100, 100, 100, 100}}) {
        SCOPED_TRACE(testing::Message() << n.c << " " << n.m << " " << n.y << " " << n.k);
        CIEPatch q = query(n.c, n.m, n.y, n.k);
        ASSERT_EQ(model->evaluateSpectral(q), 0);
        EXPECT_EQ(q.spectrum.start, 400);
        EXPECT_EQ(q.spectrum.interval, 10);
        for (int b = 0; b < 31; ++b) EXPECT_NEAR(q.spectrum.values[b], reflectance(b, n.c, n.m, n.y, n.k), 1e-3) << b;
    }

    // Between nodes the prediction stays near the smooth condition.
    CIEPatch between = query(37, 12, 63, 0);
    ASSERT_EQ(model->evaluateSpectral(between), 0);
    for (int b = 0; b < 31; b += 5) EXPECT_NEAR(between.spectrum.values[b], reflectance(b, 37, 12, 63, 0), 1.5) << b;
}

TEST(SpectralModel, blackBetweenGridsBlendsLinearly)
{
    CIEData target;
    makeTarget(target, {0, 50, 100}, {0, 40, 100});
    std::int16_t status = 1;
    ProfilerTables tables({}, &status);
    auto model = makeModel(tables);
    ASSERT_EQ(model->buildSpectral(target), 0);
    // Black 70 lies halfway between the grids at 40 and 100, as (70 - 40) / 60 = 0.5. The other
    // inks sit on nodes, so the blend over black is tested alone.
    CIEPatch q = query(50, 0, 100, 70);
    ASSERT_EQ(model->evaluateSpectral(q), 0);
    for (int b = 0; b < 31; ++b)
        EXPECT_NEAR(q.spectrum.values[b], 0.5 * reflectance(b, 50, 0, 100, 40) + 0.5 * reflectance(b, 50, 0, 100, 100),
                    1e-3);
}

TEST(SpectralModel, labModelAndRefusals)
{
    CIEData target;
    makeTarget(target, {0, 50, 100}, {0, 100}, false);
    std::int16_t status = 1;
    ProfilerTables tables({}, &status);
    auto model = makeModel(tables);
    EXPECT_NE(model->buildSpectral(target), 0);   // no spectra
    CIEPatch q = query(50, 50, 0, 0);
    // The failed build leaves no spectral model behind, so evaluation refuses too. The same model
    // object can still be built for Lab afterwards.
    EXPECT_EQ(model->evaluateSpectral(q), -1);
    ASSERT_EQ(model->buildLab(target), 0);
    ASSERT_EQ(model->evaluateLab(q), 0);
    // 100 - 50 / 2 = 75, and a is 50 / 2 - 50 / 4 = 12.5.
    EXPECT_NEAR(q.Lab[0], 75, 1e-3);
    EXPECT_NEAR(q.Lab[1], 12.5, 1e-3);
    EXPECT_GT(q.XYZ[1], 0);
    CIEPatch half = query(0, 0, 0, 50);
    ASSERT_EQ(model->evaluateLab(half), 0);
    EXPECT_NEAR(half.Lab[0], 100 - 50.0 / 3, 1e-3);

    CIEData single;
    // A single level per ink spans no interval, so there is nothing to interpolate between and the
    // build refuses.
    makeTarget(single, {0}, {0});
    auto other = makeModel(tables);
    EXPECT_EQ(other->buildSpectral(single), -1);

    // Starts at 0, the value for success, so the -1 shows that the constructor reported the absent
    // tables itself.
    std::int16_t missing = 0;
    CLUT_Data bare(nullptr, nullptr, &missing);
    EXPECT_EQ(missing, -1);
}

TEST(SpectralModel, profilerTablesBySpace)
{
    struct Case {
        ColourSignature space;
        int grid;
        int outputs;
    };
    // The grid gets coarser as channels are added, because its size grows with their power: 65^3
    // is 274625 nodes, 17^4 is 83521, 9^5 is 59049 and 5^7 is 78125.
    for (const Case& c : {Case{kSigRGB, 65, 3}, Case{kSigCMYK, 17, 4}, Case{multiChannelSignature(5), 9, 5},
                          Case{multiChannelSignature(7), 5, 7}}) {
        ProfilerSettings settings;
        settings.deviceSpace = c.space;
        settings.copyAToB = settings.copyBToA = true;
        std::int16_t status = 1;
        ProfilerTables tables(settings, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(tables.aToBGrid, c.grid);
        EXPECT_EQ(tables.bToA.outputs, c.outputs);
        EXPECT_EQ(tables.aToB.curveEntries, 8192);
        EXPECT_EQ(tables.gamut.curveEntries, 256);
        // The last of the 8192 entries reaches full scale, so the largest input is not cut short.
        EXPECT_EQ(tables.aToB.inputCurves[8191], 65535);
        EXPECT_EQ(tables.aToBCopy.clut.size(), tables.aToB.clut.size());
    }
}

} // namespace
} // namespace orvane
