// Spot colour adaptation: the expected Lab of a spot name, the search's
// phases and evaluation, the driver's run to the stored colour, the
// adapted-Lab file and the colour library's three steps.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "MeasPanelFixture.h"
#include "calibration/ui/measure/MeasAdapt.h"
#include "calibration/ui/measure/MeasMarkup.h"
#include "documents/ColorReadout.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "session/SessionServices.h"
#include "ui/layers/LayerMaster.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Checks how a spot colour's target is read from its channel name, how the search walks its phases
// around that target, and how the best colour is stored and uploaded. The small tests step a
// search record by hand, while the longer ones call updateSpotColor repeatedly: the first call
// creates the record in the shared settings, later calls advance it, and the last one stores the
// result and drops the record. The upload then moves one step for each answer from the page. The
// settings are shared, so a test sets its upload flags before it starts a run or stores a colour.
std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    (void)readLines(path, lines);
    return lines;
}

// The three numbers are read from the part before "_++_", so those after it are ignored and
// "Red_++_45 60 40" has none. A caret separates as a space does. All zeros count as no target, and
// L may be 128 but not 128.5.
TEST(SpotNames, theExpectedLabComesFromTheNameBeforeTheSeparator)
{
    const struct {
        const char* name;
        bool found;
        LabTriple lab;
    } rows[] = {
        {"Blue 45.2 20 -60.5", true, {45.2f, 20, -60.5f}},
        {"Blue 45.2 20 -60.5_++_Library 1 2 3", true, {45.2f, 20, -60.5f}},
        {"Blue^45.2^20^-60.5", true, {45.2f, 20, -60.5f}},
        {"Red_++_45 60 40", false, {}},
        {"Grey 0 0 0", false, {}},
        {"Grey 128 0 0", true, {128, 0, 0}},
        {"Grey 128.5 0 0", false, {}},
        {"Sky", false, {}},
    };
    for (const auto& row : rows) {
        LabTriple lab{};
        std::array<float, 4> devices{};
        // An ASSERT, so that a wrong answer stops the test before the outputs are compared. For
        // names without a target the outputs are not checked.
        ASSERT_EQ(expectedLabFromName(row.name, lab, devices), row.found) << row.name;
        if (!row.found) continue;
        EXPECT_EQ(lab, row.lab) << row.name;
        EXPECT_EQ(devices, (std::array<float, 4>{-1, -1, -1, -1})) << row.name;
    }
}

TEST(AdaptPhases, withoutAnEarlyEndEachPhaseTriesItsOffsets)
{
    // Steps the phases without evaluating a trial, so no best offset is ever recorded and each
    // phase starts from the bare target. The first trials show the starting offsets: 50 - 3.5 =
    // 46.5 in phase 0, 10 - 4.5 = 5.5 in phase 1 and 50 - 1.25 = 48.75 in phase 3.
    adaptSearchRecord search(false);
    search.offsetL = -4.0f; // as start leaves it
    search.targetLab = {50, 10, -20};
    std::map<int, int> trials;
    std::map<int, LabTriple> first;
    std::vector<int> progress;
    while (search.phase < 6) {
        // Read before the call, since advancing may move the record on to the next phase.
        const int phase = search.phase;
        const adaptPhaseStep step = advanceAdaptPhase(search);
        progress.push_back(step.progress);
        // A closing step ends its phase and carries no trial to count, though its progress is
        // still recorded.
        if (step.closed) continue;
        // The count is 0 just once for each phase, so this keeps that phase's first trial.
        if (!trials[phase]++) first[phase] = step.trial;
    }
    EXPECT_EQ(trials, (std::map<int, int>{{0, 15}, {1, 29}, {2, 29}, {3, 11}, {4, 11}, {5, 11}}));
    EXPECT_EQ(first[0], (LabTriple{46.5f, 10, -20}));
    EXPECT_EQ(first[1], (LabTriple{50, 5.5f, -20}));
    EXPECT_EQ(first[3], (LabTriple{48.75f, 10, -20}));
    EXPECT_EQ(progress.front(), 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 100);
}

// A viewer with one selected image whose fifth channel is the spot, index 4 throughout, with 50,
// 10, -20 as the target in its name. Page scripts are recorded instead of run.
struct MeasAdapt : testing::Test, MeasPanelFixture {
    MeasAdapt()
    {
        // Starts from the installed seams and replaces one, so the others stay as the base fixture
        // set them.
        MeasPanelSeams seams = installedMeasPanelSeams();
        seams.chooseSpot = chooseSpot;
        setMeasPanelSeams(seams);
        image = std::make_shared<qvlImg>(viewer);
        image->channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Blue^Spot 50 10 -20"};
        image->channelColorsRGB.resize(5);
        image->sourceProfileURL = "http://srv/Profiles/p.icc";
        viewer->selected = image;
        viewer->proofParameters()->companyId = "77";
        viewer->layerMaster = master; // the desktop view gives it its master
        viewer->publishLayerMaster();
        setPageScriptRunner([this](const std::string& script) {
            pageScripts.push_back(script);
            return true;
        });
        // A file left by an earlier run would add lines to the stored list, so the folder is
        // removed before the path is made.
        fs::remove_all(getProgramDataPath("OV Lab"));
        labFile = getProgramDataPath("OV Lab/AdaptedLABs.srv_(adapted).txt", true);
    }
    // The runner's lambda captures this fixture, so it must not stay installed once the fixture is
    // gone.
    ~MeasAdapt() override { setPageScriptRunner(nullptr); }

    // Drives the chain as the deferred queue would, each trial recorded.
    void runAdaptation(int stopInPhase = -1)
    {
        // The first updateSpotColor creates the record, so applyTrial can be replaced only after
        // it. Later calls advance the search until the settings drop the record, and the default
        // stopInPhase of -1 matches no phase. The callback passed at the start stays in use,
        // although later calls pass null.
        measSettings& settings = theMeasSettings();
        // The instrument reads the same colour at every step.
        const auto panel = build();
        ASSERT_TRUE(panel);
        panel->measuredLab = {40, 5, -25};
        panel->hasMeasurement = true;
        settings.measureIntoMeasured = true;
        updateSpotColor(*viewer, 4, [this](float L, float, float) { shown.push_back(L); });
        ASSERT_TRUE(settings.adaptSearch);
        // Stands in for applying the colour: it notes the trial and marks the step as pending,
        // which is what lets the next call evaluate it.
        settings.adaptSearch->applyTrial = [this](const LabTriple& lab) {
            adaptSearchRecord& search = *theMeasSettings().adaptSearch;
            search.trialLab = lab;
            search.stepPending = true;
            trials.push_back(lab);
        };
        // The bound ends the loop if the search never finishes; a full run needs far fewer turns.
        for (int guard = 0; settings.adaptSearch && guard < 1000; ++guard) {
            if (settings.adaptSearch->phase == stopInPhase) {
                // Phase 7 marks a stopped search. The pending step is cleared too, so nothing is
                // left to evaluate.
                settings.adaptSearch->phase = 7;
                settings.adaptSearch->stepPending = false;
            }
            updateSpotColor(*viewer, 4, nullptr);
        }
    }
    std::vector<std::string> scriptsWith(const std::string& operation)
    {
        std::vector<std::string> out;
        for (const std::string& s : pageScripts)
            if (s.find(operation) != std::string::npos) out.push_back(s);
        return out;
    }

    std::shared_ptr<qvlImg> image;
    std::vector<std::string> pageScripts;
    std::vector<LabTriple> trials;
    // The L of each result passed to the callback, used to count the calls.
    std::vector<float> shown;
    std::string labFile;
};

// A CMYK proof's profile colours only its four inks; its spots are listed by
// the colours the set-up read for every channel.
TEST_F(MeasAdapt, theSpotsAreListedByThePerChannelColours)
{
    image->channelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Violet"};
    // Six channels in each row. Set-up colours for all six list both spots, and without set-up
    // colours six profile colours do the same. Five set-up and four profile colours cover the
    // channels in neither way, so nothing is listed.
    const struct {
        std::size_t setUp, profile;
        std::vector<std::string> listed;
    } rows[] = {{6, 4, {"Orange", "Violet"}}, {0, 6, {"Orange", "Violet"}}, {5, 4, {}}};
    for (const auto& row : rows) {
        image->channelColors.assign(row.setUp, {});
        if (row.setUp == 6) image->channelColors[4] = {{"R", "1"}, {"G", "0.5"}, {"B", "0"}};
        image->channelColorsRGB.assign(row.profile, {});
        std::vector<std::string> listed;
        const std::vector<measSpotEntry> entries = imageSpotEntries(*image);
        for (const measSpotEntry& entry : entries) listed.push_back(entry.name);
        EXPECT_EQ(listed, row.listed) << row.setUp << " " << row.profile;
        if (row.setUp == 6 && !entries.empty()) {
            EXPECT_EQ(entries[0].channel, 4);
            // The set-up's texts run from 0 to 1 and are scaled by 255: "0.5" gives 127.5.
            EXPECT_EQ(entries[0].rgb, (std::array<float, 3>{255.0f, 127.5f, 0.0f}));
        }
    }
}

TEST_F(MeasAdapt, theEvaluationKeepsTheEarliestBestAndEndsOnlyCoarseSweepsEarly)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    adaptSearchRecord search(true);
    search.targetLab = {50, 10, -20};
    // Puts the record into a given phase and best value with a fresh reading waiting, so each call
    // evaluates exactly one step.
    const auto evaluate = [&](int phase, LabTriple measured, float best) {
        search.phase = phase;
        search.bestDeltaE = best;
        search.stepPending = true;
        search.waitingForMeasurement = true;
        panel->hasMeasurement = true;
        panel->measuredLab = measured;
        return evaluateAdaptStep(search, *image, *viewer);
    };
    // Phase 0: |L - 50| = 3 becomes the best with the offset in force.
    search.offsetL = -1.5f;
    // Phase 0 compares L alone: a and b are 10 and 20 off, yet the difference is 3.
    ASSERT_TRUE(evaluate(0, {53, 0, 0}, 100));
    EXPECT_FLOAT_EQ(search.bestDeltaE, 3);
    EXPECT_EQ(search.bestCoarseOffsets[0], -1.5f);
    // Phase 1: 5 against a best of 2 closes the sweep.
    search.offsetA = 1.0f;
    // a is 15 against 10, a difference of 5. Moving the offset to 10, the end of the sweep, is how
    // the phase is cut short.
    evaluate(1, {0, 15, 0}, 2.0f);
    EXPECT_EQ(search.offsetA, 10.0f);
    // An equal step keeps the earlier offsets.
    search.bestCoarseOffsets[1] = -3.0f;
    search.offsetA = 2.0f;
    // 12 against 10 equals the best of 2. An equal result neither replaces the stored offset nor
    // closes the sweep.
    evaluate(1, {0, 12, 0}, 2.0f);
    EXPECT_EQ(search.bestCoarseOffsets[1], -3.0f);
    EXPECT_EQ(search.offsetA, 2.0f);
    // Phase 4 never ends early.
    search.offsetA = 0.25f;
    // Far off the target on all three axes, yet the offset stays where it was, so the fine sweep
    // goes on, and the best is kept.
    evaluate(4, {60, 30, 10}, 0.8f);
    EXPECT_EQ(search.offsetA, 0.25f);
    EXPECT_FLOAT_EQ(search.bestDeltaE, 0.8f);
    // Without a new measurement the step waits.
    search.stepPending = true;
    search.waitingForMeasurement = true;
    panel->hasMeasurement = false;
    // False with the step still pending, so a later call can finish it once a reading arrives.
    EXPECT_FALSE(evaluateAdaptStep(search, *image, *viewer));
    EXPECT_TRUE(search.stepPending);
    // A stopped search evaluates to true and changes nothing.
    search.phase = 7;
    EXPECT_TRUE(evaluateAdaptStep(search, *image, *viewer));
}

TEST_F(MeasAdapt, aSimulatedStepReadsTheRenderedColourAMissingEntryAsZero)
{
    // A record built with false takes its colour from the image's channel entry, not from the
    // instrument.
    adaptSearchRecord search(false);
    image->channelColors.assign(5, {});
    // G is left out on purpose: 0.5 and 0.25 scale to 127.5 and 63.75, and the absent entry counts
    // as 0.
    image->channelColors[4] = {{"R", "0.5"}, {"B", "0.25"}};
    search.spotIndex = 4;
    search.stepPending = true;
    LabTriple got{-1, -1, -1};
    search.resultCallback = [&](float L, float a, float b) { got = {L, a, b}; };
    // While the colours are marked dirty the entry may be older than the trial, so the step has to
    // wait.
    image->channelColorsDirty = true;
    EXPECT_FALSE(evaluateAdaptStep(search, *image, *viewer)) << "the frame has not read the colour back";
    image->channelColorsDirty = false;
    ASSERT_TRUE(evaluateAdaptStep(search, *image, *viewer));
    qvlColorReadout readout;
    EXPECT_EQ(got, readout.displayRGBToLab(127.5f, 0, 63.75f));
}

TEST_F(MeasAdapt, startWithoutASpotLeavesTheRecordAndRemovesOnlyItsOwnSpectralFile)
{
    adaptSearchRecord search(false);
    // No channel is chosen, so the record keeps its defaults; a real start would set offsetL to
    // -4.
    startAdaptSearch(search, *viewer, -1, image.get());
    EXPECT_EQ(search.phase, 0);
    EXPECT_EQ(search.bestDeltaE, 100.0f);
    EXPECT_EQ(search.offsetL, 0.0f);
    EXPECT_TRUE(search.spotFileName.empty());

    // Without a provider's folder nothing is removed, whatever the name.
    const fs::path folder = freshDir("provider");
    std::ofstream(folder / "x_spectral.tif") << "x";
    // A name with path parts in it. Spaces become carets in the file name, and with no provider
    // folder the spectral path stays empty.
    image->channelNames[4] = "../../x 50 10 -20";
    startAdaptSearch(search, *viewer, 4, image.get());
    EXPECT_EQ(search.spotFileName, "../../x^50^10^-20");
    EXPECT_TRUE(search.spectralTiffPath.empty());
    EXPECT_EQ(search.offsetL, -4.0f);
    EXPECT_TRUE(fs::exists(folder / "x_spectral.tif"));
}

TEST_F(MeasAdapt, anAdaptationRunsEveryPhaseStoresTheBestAndSendsIt)
{
    theMeasSettings().adaptedColorUpload.applyWanted = true;
    // The best colour is the target plus the first coarse and the first fine offset on each axis:
    // 50 - 3.5 - 1.25 = 45.25, 10 - 4.5 - 1.25 = 4.25 and -20 - 4.5 - 1.25 = -25.75.
    runAdaptation();
    EXPECT_FALSE(theMeasSettings().adaptSearch);
    // 106 trials and the best applied last.
    ASSERT_EQ(trials.size(), 15u + 29 + 29 + 11 + 11 + 11 + 1);
    // Every step measured the same colour: the first trial of each phase stayed best.
    EXPECT_EQ(trials.back(), (LabTriple{45.25f, 4.25f, -25.75f}));
    const std::vector<std::string> lines = fileLines(labFile);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Blue^Spot^50^10^-20#", 0), 0u) << lines[0];
    EXPECT_EQ(scriptsWith("S_APIAddLabColorToLibrary").size(), 1u);
    EXPECT_EQ(shown.size(), trials.size()) << "each evaluated step and the stored best";
}

TEST_F(MeasAdapt, aCancelInPhaseTwoStoresNothingAndTheNextStartsAgain)
{
    // Phases 0 and 1 run in full, 15 + 29 trials, and the stop comes before phase 2 makes its
    // first.
    runAdaptation(2);
    EXPECT_FALSE(theMeasSettings().adaptSearch);
    EXPECT_EQ(trials.size(), 15u + 29);
    EXPECT_FALSE(fs::exists(labFile));
    EXPECT_TRUE(pageScripts.empty());
    // The cancelled record is gone, so this call builds a new one at phase 0 instead of resuming.
    updateSpotColor(*viewer, 4, nullptr);
    ASSERT_TRUE(theMeasSettings().adaptSearch);
    EXPECT_EQ(theMeasSettings().adaptSearch->phase, 0);
    EXPECT_EQ(theMeasSettings().adaptSearch->offsetL, -4.0f);
}

TEST_F(MeasAdapt, aSpotWithoutAnExpectedLabIsAnInvalidTarget)
{
    // A name without numbers gives no target, so the call ends in a message box and leaves no
    // record behind.
    image->channelNames[4] = "Sky";
    updateSpotColor(*viewer, 4, nullptr);
    EXPECT_FALSE(theMeasSettings().adaptSearch);
    EXPECT_EQ(calls, (std::vector<std::string>{"box Invalid Target|Select a channel that contains the expected LAB values "
                                               "in its name"}));
}

TEST_F(MeasAdapt, theAdaptedLabFileKeepsOneLinePerSpot)
{
    storeAdaptedLab(*viewer, "Blue^Spot", {50, 10, -20}, "http://srv/Profiles/p.icc");
    std::vector<std::string> lines = fileLines(labFile);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Blue^Spot#50,10,-20#20", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].size(), std::string("Blue^Spot#50,10,-20#").size() + 20) << "YYYY-MM-DDTHH:MM:SSZ";
    // The spot's line sits between two others, next to one too short to be an entry. Storing again
    // replaces the spot's line in place and drops the short one, so four lines become three.
    writeLines(labFile, {"Other#1,2,3#2020-01-01T00:00:00Z", "short", lines[0], "Last#4,5,6#2020-01-01T00:00:00Z"});
    // Values are cut to two decimals, not rounded: 51.239 becomes 51.23 and -0.005 becomes 0. The
    // file is named after the server, so https reaches the same one as http.
    storeAdaptedLab(*viewer, "Blue^Spot", {51.239f, -0.005f, 7.5f}, "https://srv/Profiles/p.icc");
    lines = fileLines(labFile);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Other#1,2,3#2020-01-01T00:00:00Z");
    EXPECT_EQ(lines[1].rfind("Blue^Spot#51.23,0,7.5#", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "Last#4,5,6#2020-01-01T00:00:00Z");

    // No server part: nothing stored, no upload; a strange server is one component.
    pageScripts.clear();
    storeAdaptedLab(*viewer, "A", {1, 2, 3}, "p.icc");
    EXPECT_TRUE(pageScripts.empty());
    const std::string odd = adaptedLabFilePath("http://../../etc/p.icc");
    EXPECT_EQ(fs::path(odd).parent_path(), fs::path(labFile).parent_path()) << odd;
}

TEST_F(MeasAdapt, theUploadAddsCreatesAndAppliesInTurn)
{
    // With no ticket of its own, the script has to name the page's variable, unquoted.
    viewer->proofParameters()->securityTicket.clear();
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        pageScripts.clear();
        // The channel name has a space where the stored name has a caret. When applied, the part
        // before the separator is kept and the library part becomes "(adapted)".
        image->channelNames[4] = "Blue Spot_++_Library";
        theMeasSettings().selectedSpotIndex = 4;
        theMeasSettings().adaptedColorUpload.applyWanted = apply;
        storeAdaptedLab(*viewer, "Blue^Spot_++_Library", {50, 10, -20}, "http://srv/Profiles/p.icc");
        ASSERT_EQ(pageScripts.size(), 1u);
        const std::string& add = pageScripts[0];
        EXPECT_NE(add.find("S_APIAddLabColorToLibrary"), std::string::npos) << add;
        EXPECT_NE(add.find("'77/ADAPTED__colorLib'"), std::string::npos) << add;
        EXPECT_NE(add.find("'Blue^Spot_++_(adapted)[50,10,-20]'"), std::string::npos) << add;
        EXPECT_EQ(add.find("'ticket'"), std::string::npos) << "the page's own variable: " << add;
        EXPECT_NE(add.find("ticket"), std::string::npos);
        // The page's answers come back through the viewer.
        viewer->addAdaptedColorToLibrary();
        ASSERT_EQ(pageScripts.size(), 2u);
        EXPECT_NE(pageScripts[1].find("S_CreateColorLibrary"), std::string::npos);
        EXPECT_NE(pageScripts[1].find("false"), std::string::npos);
        viewer->addAdaptedColorToLibrary();
        EXPECT_EQ(pageScripts.size(), 2u);
        EXPECT_EQ(image->channelNames[4], apply ? "Blue Spot_++_(adapted)" : "Blue Spot_++_Library");
        const std::vector<std::string> queued = viewer->layerMaster->delayedActions();
        EXPECT_EQ(std::count(queued.begin(), queued.end(), "applyChannelNameChanges()"), apply ? 1 : 0);
        // Emptied so that the next round counts its own queued actions.
        viewer->layerMaster->clearDelayedActions();
        viewer->addAdaptedColorToLibrary();
        EXPECT_EQ(pageScripts.size(), 2u) << "idle";
    }

    // A failed creation leaves its flag; a new upload starts at the add and
    // never applies the old colour.
    pageScripts.clear();
    theMeasSettings().adaptedColorUpload.applyWanted = true;
    storeAdaptedLab(*viewer, "Sky", {50, 10, -20}, "http://srv/Profiles/p.icc");
    viewer->addAdaptedColorToLibrary(); // create runs, the page fails: nothing calls back
    storeAdaptedLab(*viewer, "Sky", {60, 0, 0}, "http://srv/Profiles/p.icc");
    // Add, create, then add again: the second colour does not continue from the step where the
    // first one stopped.
    ASSERT_EQ(pageScripts.size(), 3u);
    EXPECT_NE(pageScripts[2].find("'Sky_++_(adapted)[60,0,0]'"), std::string::npos) << pageScripts[2];
    viewer->addAdaptedColorToLibrary();
    EXPECT_NE(pageScripts[3].find("S_CreateColorLibrary"), std::string::npos);
}

} // namespace
} // namespace orvane::test
