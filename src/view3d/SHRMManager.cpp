#include "view3d/SHRMManager.h"

#include "shell/PageChannel.h"

namespace orvane {

SHRMManagerBase::SHRMManagerBase() = default;

SHRMManagerBase::~SHRMManagerBase() = default;

void SHRMManagerBase::clearMaps()
{
    bumpMaps.clear();
    modMaps.clear();
    texMaps.clear();
    tex1DMaps.clear();
}

bool SHRMManagerBase::buildPhongShrm(const std::vector<int>&, const std::string& name, int, const std::string& outputPath,
                                     bool, float)
{
    requests.push_back("phong " + outputPath);
    debugPrint(stderr, "No reflection-map builder: %s of %s not rendered\n", outputPath.c_str(), name.c_str());
    return false;
}

bool SHRMManagerBase::build1DBrdfShrm(const std::string& brdf, float, float, const std::string& outputPath)
{
    requests.push_back("brdf " + outputPath);
    debugPrint(stderr, "No reflection-map builder: %s of %s not rendered\n", outputPath.c_str(), brdf.c_str());
    return false;
}

} // namespace orvane
