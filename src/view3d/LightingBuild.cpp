#include "view3d/LightingBuild.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <stop_token>

#include "foundation/Path.h"
#include "foundation/ThreadedTask.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

bool exists(const std::string& path) { return fileAccessUtf8(path.c_str(), 0) == 0; }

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

// ---- the build's thread ---------------------------------------------------------------

/// What the build's thread uses, as a task of the process's list: the view's
/// handle holds it, and the thread holds it itself once the last view has
/// gone while a stop was still on its way.
class LightingBuild::Job final : public ovThreadedTask {
public:
    Job(std::string environment, std::vector<Map> maps, std::shared_ptr<Job> previous, std::function<void()> changed);
    /// From another thread the task's thread ends first (its members are
    /// still in use until then); on its own thread (run()'s end) at once.
    ~Job() override { waitForEnd(); }

    const std::string& environment() const { return myEnvironment; }
    bool finished() const { return myFinished.load(); }
    int percent() const { return myProgress->percent(); }
    double seconds() const;

    /// Starts the thread; false, the job ended, when none could be made.
    bool begin();
    /// Asks the builders to give up; any thread.
    void stop() { myStop.request_stop(); }
    /// True once run() has ended, waiting at most `bound`; else the job
    /// keeps `self` until it ends and lets go of it as its last step.
    bool endWithin(std::chrono::milliseconds bound, std::shared_ptr<Job> self);
    /// Until run() has ended or `stop` is asked.
    void waitForRun(std::stop_token stop);

    int run() override;

private:
    void build();

    const std::string myEnvironment;
    std::vector<Map> myMaps;
    /// The folder's earlier build, stopped and not yet ended: its files are
    /// this one's too.
    std::shared_ptr<Job> myPrevious;
    std::function<void()> myChanged;
    std::unique_ptr<LightingProgress> myProgress;
    std::chrono::steady_clock::time_point myStart;
    std::atomic<std::int64_t> myMilliseconds{-1};
    std::atomic<bool> myFinished{false};
    std::stop_source myStop;

    std::mutex myEndLock;
    std::condition_variable_any myEnd;
    bool myRunEnded = false;     ///< under myEndLock
    std::shared_ptr<Job> myKeep; ///< under myEndLock: the last hold, once no view has one
};

LightingBuild::Job::Job(std::string environment, std::vector<Map> maps, std::shared_ptr<Job> previous,
                        std::function<void()> changed)
    : myEnvironment(std::move(environment)), myMaps(std::move(maps)), myPrevious(std::move(previous)),
      myChanged(std::move(changed)), myStart(std::chrono::steady_clock::now())
{
    setName("lighting maps");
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

double LightingBuild::Job::seconds() const
{
    const std::int64_t done = myMilliseconds.load();
    if (done >= 0) return double(done) / 1000.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - myStart).count();
}

bool LightingBuild::Job::begin()
{
    if (start()) return true;
    std::lock_guard hold(myEndLock);
    myRunEnded = true;
    return false;
}

bool LightingBuild::Job::endWithin(std::chrono::milliseconds bound, std::shared_ptr<Job> self)
{
    std::unique_lock hold(myEndLock);
    if (myEnd.wait_for(hold, bound, [this] { return myRunEnded; })) return true;
    myKeep = std::move(self);
    return false;
}

void LightingBuild::Job::waitForRun(std::stop_token stop)
{
    std::unique_lock hold(myEndLock);
    myEnd.wait(hold, stop, [this] { return myRunEnded; });
}

int LightingBuild::Job::run()
{
    // Nothing may leave run() by an exception: the thread may hold the job's
    // last hold, and the task's handler would read the freed task.
    try {
        build();
    } catch (const std::exception& e) {
        debugPrint(stderr, "The lighting maps of %s stopped: %s\n", myEnvironment.c_str(), e.what());
    } catch (...) {
        debugPrint(stderr, "The lighting maps of %s stopped by an unknown error\n", myEnvironment.c_str());
    }
    std::shared_ptr<Job> keep;
    {
        std::lock_guard hold(myEndLock);
        myRunEnded = true;
        keep = std::move(myKeep);
        myEnd.notify_all();
    }
    // With no view left, `keep` frees the job here, the last step: its
    // thread is joined by the process's list.
    return 0;
}

void LightingBuild::Job::build()
{
    const std::stop_token stop = myStop.get_token();
    if (myPrevious) {
        // It was stopped before this build began: it ends within a few rows.
        myPrevious->waitForRun(stop);
        myPrevious.reset();
    }
    const ShrmProgress hooks = myProgress->hooks([this, stop](int) {
        if (myChanged && !stop.stop_requested()) myChanged();
    });
    for (Map& map : myMaps) {
        if (stop.stop_requested()) break;
        if (!map.builder) continue;
        map.builder->progress = hooks;
        map.builder->sh.stop = stop;
        if (!map.builder->buildPhongShrm(map.exponents, myEnvironment, map.faceSize, map.outputPath, map.latLong, 1.0f) &&
            !stop.stop_requested())
            debugPrint(stderr, "Cannot build %s\n", map.outputPath.c_str());
        map.builder.reset();
    }
    if (stop.stop_requested()) {
        // Their buffers go on this thread, not on the releasing one.
        for (Map& map : myMaps) map.builder.reset();
        return;
    }
    myProgress->finish();
    myMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - myStart).count();
    myFinished = true;
    if (myChanged) myChanged();
}

// ---- the build -----------------------------------------------------------------------------

namespace {

/// A folder's build as its views share it, and its thread's job (LightingBuild's
/// own class), which may outlive the last view for the moment a stop takes.
struct BuildEntry {
    std::weak_ptr<LightingBuild> build;
    std::weak_ptr<void> job;
};

/// Every folder's build, under its lock. Never destroyed: a view's start or
/// release on a thread left to the process's exit may still take it.
struct Builds {
    std::mutex lock;
    std::map<std::string, BuildEntry> entries;
};
Builds& theBuilds()
{
    static auto* builds = new Builds;
    return *builds;
}

/// Under the builds' lock.
void forgetEndedBuilds()
{
    auto& builds = theBuilds().entries;
    for (auto at = builds.begin(); at != builds.end();)
        at = at->second.build.expired() && at->second.job.expired() ? builds.erase(at) : std::next(at);
}

} // namespace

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
    std::shared_ptr<LightingBuild> build;
    {
        std::lock_guard lock(theBuilds().lock);
        forgetEndedBuilds();
        BuildEntry& entry = theBuilds().entries[folder];
        if (const auto running = entry.build.lock(); running && !running->finished()) return running;
        std::vector<Map> maps = missingMaps(folder, makeBuilder);
        if (maps.empty()) return nullptr;
        auto previous = std::static_pointer_cast<Job>(entry.job.lock());
        auto job = std::make_shared<Job>(environment, std::move(maps), std::move(previous), std::move(changed));
        build.reset(new LightingBuild(job));
        entry = {build, job};
    }
    if (build->myJob->begin()) return build;
    debugPrint(stderr, "No thread for the lighting maps of %s\n", environment.c_str());
    return nullptr;
}

LightingBuild::LightingBuild(std::shared_ptr<Job> job) : myJob(std::move(job)) {}

LightingBuild::~LightingBuild()
{
    myJob->stop();
    // A finished or stopped build's thread is joined here, as the job goes; a
    // slower one keeps the job itself and the process's list joins its thread.
    (void)myJob->endWithin(kStopWait, myJob);
    myJob.reset();
    std::lock_guard lock(theBuilds().lock);
    forgetEndedBuilds();
}

const std::string& LightingBuild::environment() const { return myJob->environment(); }
bool LightingBuild::finished() const { return myJob->finished(); }
int LightingBuild::percent() const { return myJob->percent(); }
double LightingBuild::seconds() const { return myJob->seconds(); }

} // namespace orvane
