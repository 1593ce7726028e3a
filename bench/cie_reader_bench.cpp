// The .CIE reader beside a plain parse of the same characterisation file
// (Fogra39, 1617 rows of CMYK, XYZ and Lab): one file read and every number
// of its data block converted. The reader also walks the file twice (rows
// are counted before the table is allocated) and fills whole patches, so it
// is meant to stay within about half the plain parse's speed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "spectral/CIEFile.h"

namespace {

const char kFile[] = "/usr/share/color/icc/FOGRA39L.ti3"; // Debian's icc-profiles-free

std::string readAll(const char* path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(std::size_t(size));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        }
        std::fclose(f);
    }
    return bytes;
}

// Every number between BEGIN_DATA and END_DATA, row by row, with strtod.
std::vector<double> plainValues(const char* path)
{
    const std::string text = readAll(path);
    std::vector<double> values;
    values.reserve(text.size() / 4);
    const char* at = text.c_str();
    bool inData = false;
    while (*at) {
        const char* end = at;
        while (*end && *end != '\n') ++end;
        const std::string_view line(at, std::size_t(end - at));
        if (!inData) {
            inData = line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0;
        } else if (line.rfind("END_DATA", 0) == 0) {
            break;
        } else {
            char* next = nullptr;
            for (const char* p = at; p < end; p = next) {
                const double v = std::strtod(p, &next);
                if (next == p || next > end) break; // strtod would run on into the next line
                values.push_back(v);
            }
        }
        at = *end ? end + 1 : end;
    }
    return values;
}

bool sameNumbers(const std::vector<double>& plain, const orvane::CIEData& table)
{
    if (table.patchCount <= 0 || plain.size() != std::size_t(table.patchCount) * 11) return false;
    for (std::int32_t i = 0; i < table.patchCount; ++i) {
        const double* row = &plain[std::size_t(i) * 11];
        const orvane::CIEPatch& p = table.patches[i];
        for (int k = 0; k < 4; ++k)
            if (float(row[1 + k]) != p.device[k]) return false;
        for (int k = 0; k < 3; ++k)
            if (float(row[5 + k]) != p.XYZ[k] || float(row[8 + k]) != p.Lab[k]) return false;
    }
    return true;
}

void checkOnce(benchmark::State& state)
{
    orvane::CIEData table;
    if (orvane::CollectTheData(kFile, table) != 0 || !sameNumbers(plainValues(kFile), table))
        state.SkipWithError("the reader and the plain parse disagree (is icc-profiles-free installed?)");
}

void plainParse(benchmark::State& state)
{
    checkOnce(state);
    for (auto _ : state) {
        std::vector<double> values = plainValues(kFile);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(plainParse)->Unit(benchmark::kMicrosecond);

void cieReader(benchmark::State& state)
{
    checkOnce(state);
    for (auto _ : state) {
        orvane::CIEData table;
        benchmark::DoNotOptimize(orvane::CollectTheData(kFile, table));
        benchmark::DoNotOptimize(table.patches.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(cieReader)->Unit(benchmark::kMicrosecond);

} // namespace
