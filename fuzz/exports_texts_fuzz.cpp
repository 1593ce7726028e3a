// Texts a host or the page hands the calibrator exports: white targets,
// gamut names, booth, illuminant and profile names. Each goes through its
// export to a calibrator that records what arrives and to a BenQ plug-in
// without a display.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CloseStderr.h"
#include "SessionFuzz.h"
#include "calibration/engine/CalibratorApi.h"
#include "calibration/run/Calibrator.h"
#include "calibration/run/exports/BenQExports.h"
#include "calibration/run/exports/BoothExports.h"
#include "calibration/run/exports/CalibratorExports.h"
#include "calibration/run/exports/ReportPage.h"
#include "devices/booths/ViewBooth.h"
#include "foundation/XmlDoc.h"
#include "plugins/monitors/benq/UUPluginMonitor_BENQ_LCD.h"

namespace {

using namespace orvane;

// Keeps what the exports pass on, so the checks below can compare it with the text that went in.
// One object serves all inputs, and each call overwrites the record of the one before.
class RecordingCalibrator : public QVLCalibratorPrivate {
public:
    RecordingCalibrator() : QVLCalibratorPrivate("") {}
    bool initialize() override { return true; }
    // Only the white target is recorded; the numbers, flags and text that come with it are
    // dropped.
    bool setCalibrationParameters(qvlWhiteTarget& white, double, double, bool, std::int32_t, bool, const std::string&,
                                  double) override
    {
        params.whiteTarget = white;
        return true;
    }
    // Hands out the record itself, not a copy, so a reader sees the white target stored last.
    qvlCalibrationParams* calibrationParameters() override { return &params; }
    void setGamutTargetType4Validation(const std::vector<qvlLabTriple>& targets) override { gamutTargets = targets; }

    qvlCalibrationParams params;
    std::vector<qvlLabTriple> gamutTargets;
};

// Does not own the calibrator: it is set by the creator in LLVMFuzzerInitialize and is valid only
// while the object handed out there lives.
RecordingCalibrator* theCalibrator = nullptr;
UUPluginMonitor_BENQ_LCD* theBenQ = nullptr;

// A trap ends the process at once, so libFuzzer reports the input, and unlike assert it also works
// in builds with NDEBUG.
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

void whiteTarget(const std::string& text)
{
    check(::setCalibrationParameters(text.c_str(), 120, -1, 1, 1, 1, "", -1));
    const qvlWhiteTarget& w = theCalibrator->params.whiteTarget;
    // Whole names come before prefixes: "D65" ends in its own branch, while "D65 lamp" falls
    // through to the last one, where it is kind 6 as well but must keep its name. "D50" alone must
    // leave the name empty.
    if (text == "D50") check(w.kind == 4 && w.illuminantName.empty());
    else if (text == "D65") check(w.kind == 6);
    else if (text == "P3") check(w.kind == 8);
    else if (text.rfind("K:", 0) == 0) check(w.kind == 11);
    else if (text.rfind("xy:", 0) == 0) check(w.kind == 12);
    else {
        // Any other text names a booth illuminant and keeps its name.
        check(w.kind == (text.rfind("D65", 0) == 0 ? 6 : 4));
        check(w.illuminantName == text);
        const std::vector<std::string> back = ::calibrationParameters();
        check(!back.empty());
        // "Booth A" must read back as "dStandard:Booth A". Kind 6 and the empty text are not
        // compared here.
        if (w.kind == 4 && !text.empty()) check(back.front() == "dStandard:" + text);
    }
}

void primaries(const std::string& name)
{
    ::sendPrimariesToSDK(name.c_str());
    // The same lookup gives the expected values. A redX of 0 marks a name without a gamut; the
    // target list must then be empty, even if an earlier input had filled it, since the plug-in
    // object is kept between inputs.
    const BenQPrimaries p = namedGamutPrimaries(name);
    if (p.redX == 0) {
        check(theBenQ->targetPrimariesXy.empty());
    } else {
        check(theBenQ->targetPrimariesXy.size() == 3);
        // The expected values are narrowed to float first, so both sides are rounded alike and can
        // be compared exactly.
        check(theBenQ->targetPrimariesXy[1].x == float(p.greenX) && theBenQ->targetPrimariesXy[1].y == float(p.greenY));
    }
    check(::setTemperature4MatrixCalculation(name.c_str()) == 0);
    check(theBenQ->whitePointText == name);
}

void names(const std::string& name)
{
    // Must hold although earlier inputs have already recorded models: "None" is the only name that
    // may match.
    check(::isSelectedViewboothSameAs(name.c_str()) == (name == "None"));
    // Without initializing, a model is only recorded: no device comes of it.
    check(::selectViewBoothModel(name.c_str(), false));
    check(!viewBoothStatus().present);
    ::selectViewBoothIlluminant(name.c_str());

    setReportProfileName(name);
    const std::string escaped = escapeText(name);
    check(escaped.find('<') == std::string::npos);
    // The search text includes the cell's style and its end, so a name that was cut short or
    // escaped twice would not be found.
    check(buildReportPage().find("color: black;'>" + escaped + "</td>") != std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    orvane::fuzz::closeTargetStderr(argc, argv);
    orvane::fuzz::quietSession();
    // Switched off before the first export runs, as a fuzz run repeats the same calls for a great
    // many inputs.
    for (const char* log : {"QA.log", "BenQ.log", "Tarnello.log", "calibrator.log", "debug.log", "DBLOG.log"})
        disableLogFile(log);
    // Must be set before QVLCreateCalibrator below, which is to receive this calibrator. The raw
    // pointer is taken before the move, which leaves made empty.
    setCalibratorCreator([](const std::shared_ptr<qvlViewerInstance>&, const std::string&) {
        auto made = std::make_unique<RecordingCalibrator>();
        theCalibrator = made.get();
        return std::unique_ptr<QVLCalibratorEntry>(std::move(made));
    });
    if (!QVLCreateCalibrator(nullptr, "", "")) __builtin_trap();
    // Never deleted: it serves every input until the process ends.
    theBenQ = new UUPluginMonitor_BENQ_LCD;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return -1;
    // Exported texts end at their first NUL, as the host's do.
    std::string text(reinterpret_cast<const char*>(data), size);
    // The exports take C strings, while the checks compare whole strings. Without this cut, "D65",
    // a NUL and "x" would arrive as "D65" but be compared as five characters.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    whiteTarget(text);
    primaries(text);
    names(text);
    return 0;
}
