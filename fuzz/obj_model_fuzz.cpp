// Object models come from the asset database as OBJ files with their MTL
// libraries. The input is both: the OBJ up to the first zero byte, its
// library after it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInputFile.h"
#include "foundation/Logger.h"
#include "view3d/OBJModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::setDebugOutput([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return -1;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string& objPath = orvane::fuzz::inputFilePath("obj_model");
    const std::string mtlPath = objPath + ".mtl";
    const std::string mtlName = mtlPath.substr(mtlPath.rfind('/') + 1);
    const std::string obj = "mtllib " + mtlName + "\n" + input.substr(0, zero);
    const std::string mtl = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    if (!orvane::fuzz::writeInputFile(objPath, reinterpret_cast<const std::uint8_t*>(obj.data()), obj.size()) ||
        !orvane::fuzz::writeInputFile(mtlPath, reinterpret_cast<const std::uint8_t*>(mtl.data()), mtl.size()))
        return 0;
    orvane::OBJModel model;
    if (!model.ReadOBJ(objPath)) {
        if (model.loaded || model.numTriangles != 0) __builtin_trap();
        return 0;
    }
    model.VertexNormals(180);
    // Smoothed normals of any accepted model are finite, whatever its numbers.
    for (int n = 1; n <= model.numNormals; ++n)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(model.normals[std::size_t(3 * n + c)])) __builtin_trap();
    model.makeGroupMaterials();
    return 0;
}
