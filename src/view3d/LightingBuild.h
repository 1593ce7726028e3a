#pragma once

// The lighting maps an environment's first start builds from its panorama
// when its folder holds none: the diffuse cross "DiffuseCrosses.tif" and
// the specular stack "Specular.tif" (Phong reflection maps, with the light
// coefficients "AngularMap.lsh" first when they are missing too). A build
// takes seconds, so it runs on a thread of its own while the viewer goes on
// drawing its progress; the object view loads the written files once it is
// done.
//
// Ownership: shared by the views that wait on it; the last one's release
// waits for the thread. One build of a folder at a time in the process: a
// view asking for a folder already being built shares that build.
// Threads: start, finished, percent and the destructor on the viewer thread;
// the builders and the progress hook on the build's thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "view3d/SHRMManager.h"

namespace orvane {

/// A build's reports as one percentage: the light coefficients (when they
/// are built) as one stage, then each reflection map built as a stage of
/// two stepped passes (the convolution and the map's rows).
class LightingProgress {
public:
    LightingProgress(bool lightFile, int reflectionMaps);
    /// The hooks a builder reports to (`changed` after each new percentage).
    ShrmProgress hooks(std::function<void(int)> changed);
    /// 0 to 99 while building, never lower than before; 100 once finish().
    int percent() const { return myPercent.load(); }
    void finish() { myPercent = 100; }

private:
    void onStatus(const std::string& text);
    void onSteps(int count);
    void onStep();
    void publish();

    const int myStages;
    const bool myLightFile;
    int myStage = -1;  ///< the stage reporting: the light file is stage 0 when built
    int myPass = -1;   ///< 0 convolution, 1 map rows, -1 another part
    int mySteps = 0, myStep = 0;
    std::function<void(int)> myChanged;
    std::atomic<int> myPercent{0};
};

class LightingBuild {
public:
    /// One file to write: Phong maps of these exponents side by side (cube
    /// crosses) or one under the other (lat-long).
    struct Map {
        std::vector<int> exponents;
        int faceSize = 0;
        std::string outputPath;
        bool latLong = false;
        std::unique_ptr<SHRMManagerBase> builder;
    };

    using BuilderMaker = std::function<std::unique_ptr<SHRMManagerBase>()>;
    /// The build of the maps the folder of `environment` lacks: the one
    /// running for that folder already, else a new one on a thread of its
    /// own with builders from `makeBuilder`; null when the folder has both.
    /// `changed` runs on the build's thread at each new percentage.
    static std::shared_ptr<LightingBuild> start(const std::string& folder, const std::string& environment,
                                                const BuilderMaker& makeBuilder, std::function<void()> changed);
    ~LightingBuild();
    LightingBuild(const LightingBuild&) = delete;
    LightingBuild& operator=(const LightingBuild&) = delete;

    const std::string& environment() const { return myEnvironment; }
    bool finished() const { return myFinished.load(); }
    int percent() const { return myProgress ? myProgress->percent() : 0; }
    /// From the start to the end (or to now).
    double seconds() const;

private:
    /// The maps the folder lacks, each with its builder; empty when it has both.
    static std::vector<Map> missingMaps(const std::string& folder, const BuilderMaker& makeBuilder);
    LightingBuild(std::string folder, std::string environment, std::vector<Map> maps);
    void run(std::function<void()> changed);

    const std::string myFolder, myEnvironment;
    std::vector<Map> myMaps;
    std::unique_ptr<LightingProgress> myProgress;
    std::chrono::steady_clock::time_point myStart;
    std::atomic<std::int64_t> myMilliseconds{-1};
    std::atomic<bool> myFinished{false};
    std::thread myThread;
};

} // namespace orvane
