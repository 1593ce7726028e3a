#pragma once

// The lighting maps an environment's first start builds from its panorama
// when its folder holds none: the diffuse cross "DiffuseCrosses.tif" and
// the specular stack "Specular.tif" (Phong reflection maps, with the light
// coefficients "AngularMap.lsh" first when they are missing too). A build
// takes seconds, so it runs on a thread of its own while the viewer goes on
// drawing its progress; the object view loads the written files once it is
// done.
//
// Ownership: shared by the views that wait on it. The last one's release
// asks the build to stop: the builders give up between rows and faces, and
// every file goes under its own name only once whole, so a stopped build
// leaves no map that reads as built and the next start builds it again. The
// release waits for the thread only as long as a stop takes (kStopWait); a
// thread slower than that holds the build itself and is left to the
// process's list of task threads, which joins it once it has ended and at
// the latest at the program's end (ThreadedTask.h). Nothing is detached.
// One build of a folder at a time in the process: a view asking for a
// folder already being built shares that build, and a build of a folder
// whose stopped build still ends begins once that one has.
// Threads: start, finished, percent and the destructor on the viewer thread;
// the builders and the progress hook on the build's thread, counted as
// "lighting maps" in the thread census.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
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
    /// own with builders from `makeBuilder`; null when the folder has both
    /// (or no thread could be made: the caller builds them itself).
    /// `changed` runs on the build's thread at each new percentage.
    static std::shared_ptr<LightingBuild> start(const std::string& folder, const std::string& environment,
                                                const BuilderMaker& makeBuilder, std::function<void()> changed);
    /// The last view's release: a build still running is stopped, its thread
    /// waited for at most kStopWait.
    ~LightingBuild();
    LightingBuild(const LightingBuild&) = delete;
    LightingBuild& operator=(const LightingBuild&) = delete;

    const std::string& environment() const;
    bool finished() const;
    int percent() const;
    /// From the start to the end (or to now).
    double seconds() const;

private:
    class Job;
    /// The longest a release waits for a stopped build's thread: well inside
    /// the 100 ms a view's release may take; a stop between rows takes a few.
    static constexpr std::chrono::milliseconds kStopWait{50};
    /// The maps the folder lacks, each with its builder; empty when it has both.
    static std::vector<Map> missingMaps(const std::string& folder, const BuilderMaker& makeBuilder);
    explicit LightingBuild(std::shared_ptr<Job> job);

    /// Shared with the build's thread, which keeps it past this handle when
    /// the stop takes longer than kStopWait.
    std::shared_ptr<Job> myJob;
};

} // namespace orvane
