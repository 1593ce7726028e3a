// The reflection-map builder's BRDF files as they are read, without the
// tabulation that follows (brdf_files takes the whole path): a
// "BRDF_params.txt", Lafortune lobes, a depth file, McCool maps and the
// CUReT coefficients (first byte chooses). Whatever the bytes, a read fails
// or gives a model of the size its kind has and only finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CloseStderr.h"
#include "FuzzInputFile.h"
#include "view3d/BrdfModels.h"

using orvane::BrdfModel;

namespace {

const char* const kStem = "brdf_params";

void finite(double v)
{
    if (!std::isfinite(v)) __builtin_trap();
}

void check(const std::optional<BrdfModel>& model)
{
    if (!model) return;
    finite(model->value);
    if (model->kind == BrdfModel::Kind::Sigma && model->value == 0) __builtin_trap();
    if (model->lobes.size() > 10000) __builtin_trap();
    for (const BrdfModel::Lobe& lobe : model->lobes)
        for (int c = 0; c < 3; ++c) {
            finite(lobe.cxy[c]);
            finite(lobe.cz[c]);
            finite(lobe.n[c]);
        }
    for (const double v : model->zernike) finite(v);
    if (model->kind == BrdfModel::Kind::Curet && model->zernike.size() != 3 * 55) __builtin_trap();
    if (model->kind == BrdfModel::Kind::McCool) {
        for (const auto* map : {&model->p, &model->q, &model->h})
            if (map->size() != 256 * 256 * 3) __builtin_trap();
        for (const double v : model->scale) finite(v);
        finite(model->weight);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 18)) return -1;
    static const std::string root = orvane::fuzz::runFolder(kStem);
    static const std::string cache = orvane::fuzz::runSubfolder(kStem, "Cache");
    static const std::string maps = orvane::fuzz::runSubfolder(kStem, "brdffiles/mccool/M");
    static const std::string internal = orvane::fuzz::runSubfolder(kStem, "Internal");
    const std::uint8_t choice = data[0] % 5;
    ++data;
    --size;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    switch (choice) {
    case 0:
        // The lobes a parameter file names live beside it.
        (void)orvane::fuzz::writeInputFile(root + "/lobes.lafortune", data, size);
        check(orvane::readBrdfModel(root, text));
        break;
    case 1:
        (void)orvane::fuzz::writeInputFile(root + "/x.lafortune", data, size);
        check(orvane::readLafortuneFile(root + "/x.lafortune"));
        break;
    case 2: {
        (void)orvane::fuzz::writeInputFile(cache + "/x.RGB.depth.txt", data, size);
        if (orvane::readBrdfDepthFile(cache + "/x.RGB.tif") < 1) __builtin_trap();
        break;
    }
    case 3:
        for (const char* name : {"/p.ppm", "/q.ppm", "/h.ppm"}) (void)orvane::fuzz::writeInputFile(maps + name, data, size);
        check(orvane::readBrdfModel(root, "1 mccool M 1 1 1 0.5"));
        break;
    default: {
        // The sample first (0 and 62 are out of range), then the coefficients.
        const int sample = size ? data[0] % 63 : 1;
        if (size) {
            ++data;
            --size;
        }
        (void)orvane::fuzz::writeInputFile(internal + "/zercoeffs", data, size);
        std::string params = "1 curet ";
        params += std::to_string(sample);
        check(orvane::readBrdfModel(root, params));
        break;
    }
    }
    return 0;
}
