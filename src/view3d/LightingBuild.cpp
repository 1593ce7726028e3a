#include "view3d/LightingBuild.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "foundation/Path.h"
#include "foundation/ThreadCensus.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

bool exists(const std::string& path) { return fileAccessUtf8(path.c_str(), 0) == 0; }

std::mutex theBuildsLock;
std::map<std::string, std::weak_ptr<LightingBuild>>& theBuilds()
{
    static std::map<std::string, std::weak_ptr<LightingBuild>> builds;
    return builds;
}

} // namespace

// ---- progress ----------------------------------------------------------------------------

LightingProgress::LightingProgress(bool lightFile, int reflectionMaps)
    : myStages(std::max(1, reflectionMaps + (lightFile ? 1 : 0))), myLightFile(lightFile)
{
}

ShrmProgress LightingProgress::hooks(std::function<void(int)> changed)
{
    myChanged = std::move(changed);
    ShrmProgress hooks;
    hooks.status = [this](const std::string& text) { onStatus(text); };
    hooks.steps = [this](int count) { onSteps(count); };
    hooks.step = [this] { onStep(); };
    return hooks;
}

void LightingProgress::onStatus(const std::string& text)
{
    // The builder names each part it starts; only these mark the stages.
    if (text == "Calculating Light Coefficients...") {
        myStage = 0;
        myPass = -1;
    } else if (text == "Building SHRM...") {
        myStage = std::max(myStage, myLightFile ? 0 : -1) + 1;
        myPass = -1;
    } else if (text == "Convolve Light and BRDF...") {
        myPass = 0;
    } else if (text == "Creating reflection map...") {
        myPass = 1;
    } else {
        myPass = -1;
    }
    mySteps = myStep = 0;
    publish();
}

void LightingProgress::onSteps(int count)
{
    if (myPass < 0) return;
    mySteps = std::max(count, 0);
    myStep = 0;
}

void LightingProgress::onStep()
{
    if (myPass < 0 || myStep >= mySteps) return;
    ++myStep;
    publish();
}

void LightingProgress::publish()
{
    if (myStage < 0) return;
    double stage = 0;
    const bool mapStage = !(myLightFile && myStage == 0);
    if (mapStage && myPass >= 0) stage = (myPass + (mySteps > 0 ? double(myStep) / mySteps : 0.0)) / 2;
    const int value = std::min(99, int(100.0 * (std::min(myStage, myStages - 1) + stage) / myStages));
    if (value <= myPercent.load()) return;
    myPercent = value;
    if (myChanged) myChanged(value);
}

// ---- the build -----------------------------------------------------------------------------

std::vector<LightingBuild::Map>
LightingBuild::missingMaps(const std::string& folder, const BuilderMaker& makeBuilder)
{
    std::vector<Map> maps;
    // A prepared diffuse cross, else one an earlier start generated.
    if (!exists(folder + "/DiffuseCrosses.tiff") && !exists(folder + "/DiffuseCrosses.tif"))
        maps.push_back({{1}, 128, folder + "/DiffuseCrosses.tif", false, makeBuilder()});
    if (!exists(folder + "/Specular.tif"))
        maps.push_back({{3000, 1000, 270, 90, 30, 10}, 256, folder + "/Specular.tif", true, makeBuilder()});
    return maps;
}

std::shared_ptr<LightingBuild> LightingBuild::start(const std::string& folder, const std::string& environment,
                                                    const BuilderMaker& makeBuilder, std::function<void()> changed)
{
    std::lock_guard lock(theBuildsLock);
    auto& builds = theBuilds();
    if (const auto running = builds[folder].lock(); running && !running->finished()) return running;
    std::vector<Map> maps = missingMaps(folder, makeBuilder);
    if (maps.empty()) return nullptr;
    std::shared_ptr<LightingBuild> build(new LightingBuild(folder, environment, std::move(maps)));
    builds[folder] = build;
    build->myThread = std::thread([raw = build.get(), changed = std::move(changed)] {
        const ThreadCensusMember counted("lighting maps");
        raw->run(changed);
    });
    return build;
}

LightingBuild::LightingBuild(std::string folder, std::string environment, std::vector<Map> maps)
    : myFolder(std::move(folder)), myEnvironment(std::move(environment)), myMaps(std::move(maps)),
      myStart(std::chrono::steady_clock::now())
{
    // The stages ahead: the light file when it is missing, and each map of
    // an exponent whose reflection map is not on disk yet.
    bool lightFile = false;
    int reflectionMaps = 0;
    if (!myMaps.empty() && myMaps.front().builder) {
        const SHRMManagerBase& builder = *myMaps.front().builder;
        lightFile = !exists(builder.sh.environmentFolder(myEnvironment) + "/AngularMap.lsh");
        for (const Map& map : myMaps)
            for (const int exponent : map.exponents)
                reflectionMaps += !exists(builder.path("SHRMs/Phong" + std::to_string(exponent) + "_" + myEnvironment));
    }
    myProgress = std::make_unique<LightingProgress>(lightFile, reflectionMaps);
}

LightingBuild::~LightingBuild()
{
    if (myThread.joinable()) myThread.join();
    std::lock_guard lock(theBuildsLock);
    auto& builds = theBuilds();
    for (auto at = builds.begin(); at != builds.end();) at = at->second.expired() ? builds.erase(at) : std::next(at);
}

double LightingBuild::seconds() const
{
    const std::int64_t done = myMilliseconds.load();
    if (done >= 0) return double(done) / 1000.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - myStart).count();
}

void LightingBuild::run(std::function<void()> changed)
{
    const ShrmProgress hooks = myProgress->hooks([&changed](int) {
        if (changed) changed();
    });
    for (Map& map : myMaps) {
        if (!map.builder) continue;
        map.builder->progress = hooks;
        if (!map.builder->buildPhongShrm(map.exponents, myEnvironment, map.faceSize, map.outputPath, map.latLong, 1.0f))
            debugPrint(stderr, "Cannot build %s\n", map.outputPath.c_str());
        map.builder.reset();
    }
    myProgress->finish();
    myMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - myStart).count();
    myFinished = true;
    if (changed) changed();
}

} // namespace orvane
