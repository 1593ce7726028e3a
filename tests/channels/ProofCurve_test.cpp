// The curve editor over the demo server's chart, in the viewer as the page
// starts it (ChartViewer.h), with the GPU and with the CPU renderer: a point
// of the process's "All" curve dragged down in the docked editor lightens
// the chart's flat patch (40 % cyan, 30, 30, 10), with auto-apply off only
// once APPLY is pressed. The viewer's UI is its viewer thread's: what the
// test does to the editor, or reads of it, is handed to that thread.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "ChartViewer.h"
#include "channels/ChannelsFeatures.h"
#include "channels/curves/PrintProcessEditor.h"
#include "channels/curves/SplineEditorDialog.h"
#include "foundation/Folders.h"
#include "platform/NativeWindow.h"
#include "session/ViewerParameters.h"
#include "shell/SessionWiring.h"
#include "support/PngFile.h"
#include "tiles/TileRenderer.h"
#include "ui/renders/UIImage.h"

namespace orvane {
namespace {

const std::string kPressProfile = std::string(ORVANE_SAMPLE_PROOF) + "/Profiles/12.icc";

template <class Done>
bool turnUntil(test::ChartViewer& chart, Done done, int seconds = 90)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        chart.mainPass();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

/// The patch's colour where patchShown last found it, read again.
std::array<int, 3> patchNow(test::ChartViewer& chart)
{
    const auto pixels = platform::readPixels(chart.window, chart.patchX, chart.patchY, 1, 1);
    if (pixels.size() != 1) return {-1, -1, -1};
    return {int(pixels[0] >> 16 & 0xFF), int(pixels[0] >> 8 & 0xFF), int(pixels[0] & 0xFF)};
}

int brightness(const std::array<int, 3>& c) { return c[0] + c[1] + c[2]; }

void post(test::ChartViewer& chart, unsigned message, double x, double y)
{
    const std::intptr_t at = std::intptr_t(int(x) & 0xFFFF) | std::intptr_t(int(y) & 0xFFFF) << 16;
    (void)platform::postWindowMessage(chart.window, message, message == platform::kMessageMouseMove ? 0 : 1, at);
}

class ProofCurve : public testing::TestWithParam<bool> {};

TEST_P(ProofCurve, aLowerAllPointLightensTheFlatPatchOnlyAtApplyWithoutAutoApply)
{
    const bool cpu = GetParam();
    // The CPU path is forced by the common data folder's marker file.
    if (cpu) std::ofstream(getProgramDataPath("CPU.txt", true)) << "1";
    readCPUForcingFile();
    ASSERT_EQ(cpuRenderingForced(), cpu);

    // The session model as the start-up wires it: the viewer thread's lists
    // find their order in the viewer's record through it.
    struct SessionModel {
        SessionModel() { installSessionModel(); }
        ~SessionModel() { uninstallSessionModel(); }
    } session;
    test::LoopbackShell shell;
    ASSERT_TRUE(shell.started()) << "the demo server did not start";
    test::ChartViewer chart(shell, ORVANE_VIEWER_RESOURCES, kPressProfile);
    ASSERT_TRUE(chart.started()) << "no window: is the test running on a display of its own?";
    ASSERT_TRUE(turnUntil(chart, [&] { return chart.patchShown() && chart.tilesIn(); })) << "the chart was not drawn";
    const std::array<int, 3> before = chart.shown;

    // On the viewer thread, with the value `read` gives there.
    auto editor = [&](auto read) {
        decltype(read()) value{};
        EXPECT_TRUE(chart.onViewerThread([&] { value = read(); })) << "the viewer thread took no task";
        return value;
    };
    // A dot-gain curve of six points: the patch's inks sit on its 30-50 % span.
    qvlViewer& viewer = *chart.viewer;
    const std::string gain = "10|14|30|38|50|60|70|78|90|94|100|100|";
    ChannelsParts parts;
    ProofImage* const proof = editor([&] {
        ProofImage* current = viewer.currentProofImage;
        if (!current) return current;
        parts = makeChannelsParts(chart.viewer);
        viewer.addFeaturePart({parts.features, parts.panels});
        auto stored = std::make_unique<PrintProcess>();
        stored->name = "Gain";
        stored->curves["All"] = gain;
        viewer.proofParameters()->serverPrefs.printProcesses.append(std::move(stored));
        parts.editor->setImagePrintProcess("Gain", true);
        return current;
    });
    ASSERT_TRUE(proof);
    ASSERT_TRUE(turnUntil(chart, [&] { return brightness(patchNow(chart)) < brightness(before) - 30; }))
        << "the dot gain darkens the patch";
    // Tiles come in one by one, and the docked editor narrows the view: the
    // patch's colour where the view now shows it, once it holds for a second.
    auto steadyPatch = [&] {
        (void)chart.patchShown();
        std::array<int, 3> held = patchNow(chart);
        auto steadySince = std::chrono::steady_clock::now();
        (void)turnUntil(chart, [&] {
            (void)chart.patchShown();
            const std::array<int, 3> now = patchNow(chart);
            if (now != held) {
                held = now;
                steadySince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - steadySince > std::chrono::seconds(1);
        }, 30);
        return held;
    };

    const std::shared_ptr<qvlSplineEditorDialog> dialog = editor([&] {
        parts.editor->openCurveEditor(false);
        parts.editor->toggleAutoApplyFlexoCurve();
        return parts.editor->getSplineEditorDialog();
    });
    ASSERT_TRUE(dialog && !editor([&] { return dialog->mAutoApply; }));
    ASSERT_TRUE(turnUntil(chart, [&] {
        return editor([&] {
            return dialog->mDocked && dialog->mMarkers.size() == 6 && dialog->mMarkers[2]->isVisible();
        });
    })) << "the editor docks and shows the curve's six points";

    // The 50 % point dragged from 60 to 30 in the window. Docking lays the
    // editor out once more after its points show: the point's place once it
    // holds for a second.
    qvlRect marker, graph;
    auto place = [&] {
        const auto [m, g] = editor([&] {
            return std::pair<qvlRect, qvlRect>{dialog->mMarkers[2]->getGeometry()->absoluteRect,
                                               {dialog->mGraphBottom - dialog->mGraphHeight,
                                                dialog->mGraphLeft, dialog->mGraphBottom,
                                                dialog->mGraphLeft + dialog->mGraphWidth}};
        });
        const bool same = m == marker && g == graph;
        marker = m;
        graph = g;
        return same;
    };
    (void)place();
    auto placedSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(turnUntil(chart, [&] {
        if (!place()) placedSince = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - placedSince > std::chrono::seconds(1);
    }, 30)) << "the docked editor settles";
    const std::array<int, 3> gained = steadyPatch();
    EXPECT_LT(brightness(gained), brightness(before) - 30) << "the docked view still shows the dot gain";
    const double x = (marker.left + marker.right) / 2, y = (marker.top + marker.bottom) / 2;
    const double target = graph.bottom - 0.30 * graph.height();
    // Each step waits for the editor to have taken the one before.
    post(chart, platform::kMessageMouseMove, x, y);
    post(chart, platform::kMessageLeftButtonDown, x, y);
    ASSERT_TRUE(turnUntil(
        chart, [&] { return editor([&] { return dialog->mGrabbedPoint == 2; }); }, 20))
        << "the press grabs the 50 % point; grabbed " << editor([&] { return dialog->mGrabbedPoint; });
    for (int step = 1; step <= 5; ++step) post(chart, platform::kMessageMouseMove, x, y + (target - y) * step / 5);
    ASSERT_TRUE(turnUntil(
        chart,
        [&] {
            return editor([&] {
                return dialog->mCurveDragged && dialog->mValues[2] <= 31 && dialog->mValues[2] >= 29;
            });
        },
        20))
        << "the moves drag the point to 30; it is at " << editor([&] { return dialog->mValues[2]; });
    post(chart, platform::kMessageLeftButtonUp, x, target);
    ASSERT_TRUE(turnUntil(
        chart, [&] { return editor([&] { return proof->printProcess.curves["All"] != gain; }); }, 20))
        << "the release stores the curve; grabbed " << editor([&] { return dialog->mGrabbedPoint; });
    const std::string stored = editor([&] { return proof->printProcess.curves["All"]; });
    EXPECT_NE(stored.find("50|30|"), std::string::npos) << stored;

    // Stored, not rendered: the patch keeps its colour for a second of frames.
    (void)turnUntil(chart, [] { return false; }, 1);
    EXPECT_NEAR(brightness(patchNow(chart)), brightness(gained), 3);

    (void)editor([&] {
        parts.editor->applyFlexoCurve(true);
        return true;
    });
    EXPECT_TRUE(turnUntil(chart, [&] { return brightness(patchNow(chart)) > brightness(gained) + 30; }, 30))
        << "APPLY renders the lighter patch";
    if (const char* folder = std::getenv("ORVANE_SCREENSHOTS")) {
        const auto all = platform::readPixels(chart.window, 0, 0, chart.width, chart.height);
        std::vector<std::uint8_t> rgb;
        for (const std::uint32_t p : all)
            for (int shift : {16, 8, 0}) rgb.push_back(std::uint8_t(p >> shift));
        test::writePng(std::string(folder) + (cpu ? "/proof-curve-cpu.png" : "/proof-curve-gpu.png"), chart.width,
                       chart.height, 3, rgb);
    }
    (void)editor([&] {
        parts.editor->closeSplineEditor();
        return true;
    });
    chart.quit();
    if (cpu) std::remove(getProgramDataPath("CPU.txt", false).c_str());
    readCPUForcingFile();
}

INSTANTIATE_TEST_SUITE_P(Renderers, ProofCurve, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "cpu" : "gpu"; });

} // namespace
} // namespace orvane
