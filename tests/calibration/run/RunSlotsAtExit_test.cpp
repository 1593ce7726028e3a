// What a calibration run left to the process's exit still reaches while the
// exit handlers destroy static objects: the slots the run, its plug-ins and
// its devices share, each behind its lock. They used to be function-local
// statics, destroyed there under the run's next call: a look-up copied from
// freed memory, an instrument's backend called after it was freed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "calibration/run/ManualEntry.h"
#include "devices/sim/SimBackends.h"
#include "devices/sim/SimInstrument.h"
#include "devices/vendor/I1d3Library.h"
#include "plugins/monitors/CalibrationRunState.h"
#include "plugins/monitors/DDCParams.h"
#include "support/ReadsAtExit.h"

namespace orvane {
namespace {

// Long enough to live on the heap, so that a slot freed under the reader
// shows in what it reads.
const char* const kModel = "a display model name long enough to live on the heap";

struct Row {
    const char* what;
    std::function<void()> setUp;
    std::function<bool()> read;
};

// Never destroyed: the readers read it to the end.
std::string& entered = *new std::string;
int& devicesBefore = *new int(-1);

const Row kRows[] = {
    {"the monitor plug-ins' DDC look-up",
     [] {
         setDDCParamsLookup([model = std::string(kModel)](const std::string& name) -> std::optional<DDCParamsEntry> {
             if (name != model) return std::nullopt;
             DDCParamsEntry entry;
             entry.name = model;
             return entry;
         });
     },
     [] {
         const std::optional<DDCParamsEntry> entry = findQuickDDCParamsMatch(kModel);
         return entry && entry->name == kModel;
     }},
    {"the plug-ins' view of the run",
     [] { setCalibrationRunAccessor([name = std::string(kModel)] { return CalibrationRunView{name, 1}; }); },
     [] { return currentCalibrationRun().targetName == kModel; }},
    {"the manual sensor's entry window",
     [] {
         ManualEntry entry;
         entry.open = [model = std::string(kModel)](const ManualReadingRequest&) { entered = model; };
         setManualEntry(std::move(entry));
     },
     [] {
         const ManualEntry entry = manualEntry();
         if (!entry.open) return false;
         entered.clear();
         entry.open(ManualReadingRequest{});
         return entered == kModel;
     }},
    {"a simulated display's reading",
     [] {
         setSimulatedDisplayReading([model = std::string(kModel)](int, const float*, float xyz[3]) {
             xyz[0] = float(model.size());
         });
     },
     [] {
         const float rgb[3] = {255, 255, 255};
         float xyz[3] = {0, 0, 0};
         readSimulatedDisplay(0, rgb, xyz);
         return xyz[0] == float(std::string(kModel).size());
     }},
    {"an instrument library's backend",
     [] {
         setI1d3Backend(std::make_shared<SimI1d3>(SimInstrumentSettings{}));
         devicesBefore = i1d3Backend()->numberOfDevices();
     },
     [] { return i1d3Backend()->numberOfDevices() == devicesBefore; }},
};

TEST(RunSlotsAtExitDeathTest, aRunLeftToTheExitStillReadsEverySlotWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no slot made yet
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(test::readWhileExiting(row.setUp, row.read), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace orvane
