/*
 * Lets export tests run against a real calibrator object whose answers they choose.
 * ProcessCalibrator installs a creator, has the entry point build a ResultsCalibrator and keeps a
 * bare pointer to it; the process owns the object. Tests reach through that pointer to set public
 * fields, which the overrides hand back to the code under test, and then read the recorded calls.
 * gamutRow builds the measured rows that go into it.
 */
#pragma once

// The process's calibrator for the booth, report and BenQ export tests: a
// real calibrator object whose results (report, validation rows, displays,
// illuminants) the test sets and whose calls the test reads. It is made
// through the entry point, as the shell makes it, and destroyed with it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calibration/engine/CalibrationRecord.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"

namespace orvane::test {

// Overrides with an effect to check add a line to calls, made of the method's name and its
// arguments, for example "setCurrentDisplayByIndex 1 true". The plain getters leave no trace.
class ResultsCalibrator : public QVLCalibratorPrivate {
public:
    ResultsCalibrator() : QVLCalibratorPrivate("") {}

    bool initialize() override { return true; }
    std::vector<std::string> displays(bool) override { return displayNames; }
    std::vector<std::string> illuminants() override { return illuminantNames; }
    bool isMultiBenQDisplays() override { return multiBenQ; }
    bool setCurrentDisplayByIndex(std::int32_t index, bool flag) override
    {
        calls.push_back("setCurrentDisplayByIndex " + std::to_string(index) + (flag ? " true" : " false"));
        return true;
    }
    bool setDisplayParameters(const std::string& pluginName, bool flag) override
    {
        calls.push_back("setDisplayParameters " + pluginName + (flag ? " true" : " false"));
        return true;
    }
    void setGamutTargetType4Validation(const std::vector<qvlLabTriple>& targets) override
    {
        // The full targets are kept here because the call's line holds only their number.
        gamutTargets = targets;
        calls.push_back("setGamutTargetType4Validation " + std::to_string(targets.size()));
    }
    std::string calibrationReport() override { return reportText; }
    // Points into this object, so it is valid only while the calibrator lives. setReport does not
    // fill the block; a test that needs it sets reportBlock itself.
    const qvlCalibrationReport* calibrationReportData() override { return &reportBlock; }
    qvlCalibrationParams* calibrationParameters() override { return &params; }
    const std::vector<qvlGamutRow>* gamutResultRows(bool reload) override
    {
        calls.push_back(std::string("gamutResultRows ") + (reload ? "true" : "false"));
        // Null means no results at all, which differs from results with no rows.
        return rows ? &*rows : nullptr;
    }

    /// A calibration record text, as the report gives it, with these targets.
    void setReport(const std::string& dateTimeUTC, float targetLuminance, float targetX, float targetY)
    {
        calibrationRecord record{};
        // The numeric date stays the same whatever text the caller passes for dateTimeUTC.
        record.dateTime = 20251007140509.0;
        std::snprintf(record.dateTimeUTC, sizeof record.dateTimeUTC, "%s", dateTimeUTC.c_str());
        record.whiteTargetY = targetLuminance;
        record.whiteTargetx = targetX;
        record.whiteTargety = targetY;
        char* text = nullptr;
        std::int32_t length = 0;
        // On failure this returns at once and reportText keeps its former value. On success the
        // text is the caller's to free, so it is copied first.
        ASSERT_EQ(writeCalibrationRecord(record, &text, &length), 0);
        reportText.assign(text);
        std::free(text);
    }

    std::vector<std::string> displayNames;
    std::vector<std::string> illuminantNames;
    bool multiBenQ = false;
    std::string reportText;
    qvlCalibrationReport reportBlock;
    qvlCalibrationParams params;
    std::optional<std::vector<qvlGamutRow>> rows;
    std::vector<qvlLabTriple> gamutTargets;
    std::vector<std::string> calls;
};

/// Makes the process's calibrator a ResultsCalibrator for the scope.
class ProcessCalibrator {
public:
    ProcessCalibrator()
    {
        // The creator must be in place before QVLCreateCalibrator runs, as that call uses it to
        // make the object.
        setCalibratorCreator([this](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
            auto made = std::make_unique<ResultsCalibrator>();
            myCalibrator = made.get();
            return std::unique_ptr<QVLCalibratorEntry>(std::move(made));
        });
        // Not a fatal check, because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(QVLCreateCalibrator(nullptr, "", ""));
    }
    ~ProcessCalibrator()
    {
        // After this call myCalibrator dangles. The creator is cleared as well, since it captures
        // this object.
        QVLDestroyCalibrator();
        setCalibratorCreator({});
    }
    // A copy would destroy the process's calibrator a second time, and the creator would still
    // point to the first object.
    ProcessCalibrator(const ProcessCalibrator&) = delete;
    ProcessCalibrator& operator=(const ProcessCalibrator&) = delete;

    ResultsCalibrator* operator->() const { return myCalibrator; }
    ResultsCalibrator& operator*() const { return *myCalibrator; }

private:
    ResultsCalibrator* myCalibrator = nullptr;
};

// The Lab values and the chromaticity are the same for every row, and deltaE is taken as given,
// not computed from them. A test that depends on the chromaticity has to set xyY afterwards.
inline qvlGamutRow gamutRow(int r, int g, int b, float measuredY, float deltaE)
{
    qvlGamutRow row;
    row.r = r;
    row.g = g;
    row.b = b;
    row.targetLab = {54.29f, 80.81f, 69.89f};
    row.measuredLab = {54.1f, 80.5f, 69.7f};
    row.xyY = {0.6401f, 0.3302f, measuredY};
    row.deltaE = deltaE;
    return row;
}

} // namespace orvane::test
