// ReadOBJ and VertexNormals(180) of glmark2's bunny (69,666 faces) beside
// tinyobjloader reading the same file, in one run. Times are the thread's CPU
// time; the ratio is ours over tinyobjloader's, its minimum and median over
// the rounds.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "foundation/Logger.h"
#include "view3d/OBJModel.h"

namespace {

// Counts only the time this thread spends on a processor, so waiting while other processes run is
// left out, as is work done on other threads. Two seconds and 500,000,000 nanoseconds give 2.5.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TinyCounts {
    std::size_t vertices = 0, triangles = 0;
};

TinyCounts tinyLoad()
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, ORVANE_BUNNY_OBJ)) std::abort();
    // The vertices are a flat array of x, y, z, so 12 numbers are 4 vertices. LoadObj triangulates
    // by default, so each entry of num_face_vertices below stands for one triangle.
    TinyCounts counts{attrib.vertices.size() / 3, 0};
    for (const auto& shape : shapes) counts.triangles += shape.mesh.num_face_vertices.size();
    return counts;
}

// The model is local, so freeing it is part of the time, as it is for the containers in tinyLoad.
// The faces must be read before VertexNormals can work on them.
int oursLoad()
{
    orvane::OBJModel model;
    if (!model.ReadOBJ(ORVANE_BUNNY_OBJ)) std::abort();
    model.VertexNormals(180);
    benchmark::DoNotOptimize(model.normals.data());
    return model.numTriangles;
}

void objModelBesideTinyobjloader(benchmark::State& state)
{
    orvane::setDebugOutput([](std::string_view) {});
    // The same model first: both read every vertex and face.
    const TinyCounts tiny = tinyLoad();
    orvane::OBJModel check(ORVANE_BUNNY_OBJ);
    if (!check.loaded || std::size_t(check.numTriangles) != tiny.triangles ||
        std::size_t(check.numVertices) != tiny.vertices) {
        state.SkipWithError("the readers disagree on the model");
        return;
    }
    std::vector<double> ratios, oursTimes, tinyTimes;
    for (auto _ : state) {
        // The middle stamp ends one reading and starts the other, so both sit side by side in a
        // round and a slow spell tends to weigh on both.
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(oursLoad());
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(tinyLoad());
        const double t2 = threadSeconds();
        oursTimes.push_back(t1 - t0);
        tinyTimes.push_back(t2 - t1);
        ratios.push_back((t1 - t0) / (t2 - t1));
    }
    std::sort(ratios.begin(), ratios.end());
    // The two minima may come from different rounds, so their quotient need not equal ratio_min,
    // which is taken within one round.
    state.counters["ours_ms_min"] = *std::min_element(oursTimes.begin(), oursTimes.end()) * 1e3;
    state.counters["tinyobj_ms_min"] = *std::min_element(tinyTimes.begin(), tinyTimes.end()) * 1e3;
    state.counters["ratio_min"] = ratios.front();
    // Needs the sort above. With 15 rounds this is index 7, with seven ratios on either side.
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["faces"] = double(tiny.triangles);
}
// The time the library prints covers both readers together; the comparison is in the counters.
BENCHMARK(objModelBesideTinyobjloader)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
