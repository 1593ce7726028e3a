// The measurement panel drawn for real on Mesa's software rasteriser into an
// 800 x 600 framebuffer and read back: its background down the right edge,
// the measured box's light grey with the value rows written into it, and the
// "Lab:" strip.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>


#include "MeasPanelFixture.h"
#include "OwnDisplayDrawing.h"
#include "RenderedProof.h"
#include "calibration/engine/DisplayCalibrator.h"
#include "calibration/run/exports/ReportClock.h"
#include "calibration/ui/CalibrationParts.h"
#include "calibration/ui/CalibrationServices.h"
#include "calibration/ui/measure/MeasAdapt.h"
#include "calibration/ui/measure/MeasMediaSets.h"
#include "calibration/ui/measure/MeasReport.h"
#include "calibration/ui/measure/MeasRuns.h"
#include "RendererFixtures.h"
#include "colour/Colorimetry.h"
#include "devices/sim/SimInstrument.h"
#include "documents/ColorReadout.h"
#include "ui/layers/LayerMaster.h"
#include "documents/ImageDocument.h"
#include "foundation/ApplicationServices.h"
#include "ui/lists/ColorPickers.h"
#include "ui/renders/BoxRenders.h"
#include "viewer/ActionRouter.h"
#include "viewer/WhitePointSimulation.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct MeasPanelDrawing : OwnDisplayDrawing<MeasPanelFixture> {
    MeasPanelDrawing() { viewer->config.panelLocked = true; }

    /// The panel in certification mode, its runs' steps the real ones, over
    /// an instrument that reads nothing (each step leaves its mark).
    std::shared_ptr<qvlMeasPanel> certificationPanel()
    {
        MeasPanelSeams seams = installedMeasPanelSeams();
        seams.certifyStep = certifyStep;
        seams.markStripPatch = markStripPatch;
        seams.showCurrentPatch = showCurrentPatch;
        seams.askYesNo = [](const std::string&, const std::string&) { return YesNoAnswer::yes; };
        setMeasPanelSeams(seams);
        viewer->layerMaster = master;
        viewer->publishLayerMaster();
        setReportClock([] { return std::string("2025-10-07T14:05:09Z"); });
        theMeasSettings().currentInstrument = std::make_shared<SetInstrument>();
        theMeasSettings().currentSensorName = "Other";
        theMeasSettings().certificationMode = true;
        return build();
    }
    ~MeasPanelDrawing() override { setReportClock(nullptr); }
    void correlateOnAnSRGBDisplay(int turnsPerFrame, bool presented);
    void certifyOnACalibratedDisplay(const char* name, double x, double y, bool passes);
    /// The viewer's layout drawn with the proof's one cell filling the
    /// frame (the cell's size reaches the view through the image's own
    /// master in the client, the window's size its viewport record).
    std::vector<std::uint8_t> layoutFrame(RenderedProof& proof)
    {
        viewer->layoutArea = {0, 0, double(kH), double(kW)};
        proof.image->getViewportRect()->windowRect = {0, 0, double(kH), double(kW)};
        proof.view->viewSize = {kW, kH};
        target.clear();
        viewer->drawLayout();
        return target.pixels();
    }
};

bool near(const std::array<int, 3>& c, int r, int g, int b, int tolerance = 6)
{
    return std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance;
}

/// A simulated i1Display Pro: it reads the simulated display at the colour
/// the run shows.
struct SimulatedSensor : SetInstrument {
    SimInstrument sim{"i1d3", {}};
    bool measure(float* out, SpectrumRecord*) override
    {
        const std::array<double, 3> seen = sim.reading();
        for (int k = 0; k < 3; ++k) out[k] = float(seen[std::size_t(k)]);
        return true;
    }
};

/// A resources folder of the test's own, with its "Verification" folder and
/// the profiles the sets are converted with, the viewer's until the test
/// ends (an assertion that ends it early too: the next test reads its own).
struct OwnResources {
    explicit OwnResources(const char* name) : root(freshDir(name)), kept(viewerResourcesFolder()), profiles(root)
    {
        setViewerResourcesFolder(root.string());
        std::filesystem::create_directories(root / "Verification");
    }
    ~OwnResources() { setViewerResourcesFolder(kept); }
    OwnResources(const OwnResources&) = delete;
    OwnResources& operator=(const OwnResources&) = delete;
    const std::filesystem::path root;
    const std::string kept;
    const ConvertingProfiles profiles;
};

} // namespace

TEST_F(MeasPanelDrawing, theBackgroundAndTheValueBoxesAreDrawn)
{
    theMeasSettings().certificationMode = false;
    const auto panel = build();
    ASSERT_TRUE(panel);
    theMeasSettings().measureIntoMeasured = true;
    panel->referenceLab = {50, 0, 0};
    panel->showValues(60, 10, -20);
    panel->setLabInfo("L(60) A(10) B(-20)");
    const std::vector<std::uint8_t> f = frame();
    target.savePng(screenshotPath("calibration-measurement-panel.png"));

    // The panel takes the right 450 pixels: the viewer's blue stays left of it.
    EXPECT_EQ(at(f, 100, 300), (std::array<int, 3>{0, 0, 64}));
    const std::array<int, 3> background = at(f, 800 - 440, 560);
    EXPECT_NE(background, (std::array<int, 3>{0, 0, 64})) << "the panel's background";
    // The measured box (60 % grey) at x 20 .. 220, y 215 .. 300 of the panel.
    const int left = 800 - 450;
    const int grey = count(f, left + 22, 217, left + 218, 298, [](auto c) { return near(c, 153, 153, 153); });
    EXPECT_GT(grey, 196 * 81 * 6 / 10) << "mostly its grey";
    // Its rows are written in black.
    const int ink = count(f, left + 30, 235, left + 218, 278, [](auto c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; });
    EXPECT_GT(ink, 40) << "the Lab and XYZ rows";
    // The "Lab:" strip (20 % grey) with its white text.
    EXPECT_TRUE(near(at(f, left + 400, 100), 51, 51, 51)) << "the strip";
    const int white = count(f, left + 10, 98, left + 300, 118, [](auto c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; });
    EXPECT_GT(white, 30) << "the read-out text";
}

TEST_F(MeasPanelDrawing, clicksReachTheTypeRadioAndTheInstrumentSelectorsRows)
{
    const auto panel = build();
    ASSERT_TRUE(panel);
    (void)frame(2);
    const int left = 800 - 450;
    const auto click = [this](int x, int y) {
        master->handleMouseEvent(0, x, y);
        master->handleMouseEvent(1, x, y);
        (void)frame(2);
        for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
    };
    posted.clear();
    // Where the demo tour presses: "Spots Adjustment", the selector, its seventh row.
    click(left + 150, 144);
    click(left + 120, 175);
    EXPECT_TRUE(combo("sensorsCombo")->isOpen());
    target.savePng(screenshotPath("calibration-measurement-sensors.png"));
    click(left + 120, 342);
    EXPECT_EQ(posted, (std::vector<std::string>{"measTypeOption(Spots Adjustment)", "sensorsCombo.changedTo(i1Display Pro)"}));
}

TEST_F(MeasPanelDrawing, theStripsSwatchesShowTheSetsDisplayColours)
{
    namespace fs = std::filesystem;
    // A set through press and display profiles the conversion can open.
    const OwnResources own("strip-resources");
    const fs::path& resources = own.root;
    ASSERT_TRUE(own.profiles.saved);
    {
        std::ofstream set(resources / "Verification" / "W.cie");
        set << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
               "END_DATA_FORMAT\nNUMBER_OF_SETS 4\nBEGIN_DATA\n1 0 0 0 0 95 0 0\n2 100 0 0 0 55 -37 -50\n"
               "3 0 100 0 0 48 74 -3\n4 0 0 0 100 20 0 0\nEND_DATA\n";
    }
    theMeasSettings().certificationMode = true;
    const auto image = std::make_shared<qvlImg>(viewer);
    viewer->selected = image;
    const auto panel = build();
    ASSERT_TRUE(panel);
    chooseMediaSet(*panel, (resources / "Verification" / "W.cie").string());
    const auto strip = std::dynamic_pointer_cast<qvlUIObjectColorStrip>(panel->getObject("mediaSetStrip"));
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->mSwatches.size(), 4u);
    const std::vector<std::uint8_t> f = frame();
    target.savePng(screenshotPath("measurement-strip.png"));
    const measSession& session = theMeasSession();
    for (std::size_t i = 0; i < 4; ++i) {
        const qvlRect r = strip->mSwatches[i]->mGeometry.absoluteRect;
        const Triple& want = session.displayRGB[i];
        const int R = int(std::lround(want[0])), G = int(std::lround(want[1])), B = int(std::lround(want[2]));
        // The swatch's whole inside (as far as the frame shows it), within 2 of its colour.
        const int left = int(r.left) + 2, top = int(r.top) + 2;
        const int right = std::min(int(r.right) - 2, kW), bottom = std::min(int(r.bottom) - 2, kH);
        ASSERT_TRUE(left < right && top < bottom) << i;
        const int matching = count(f, left, top, right, bottom, [&](auto c) { return near(c, R, G, B, 2); });
        const std::array<int, 3> got = at(f, int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
        EXPECT_EQ(matching, (right - left) * (bottom - top)) << i << ": " << got[0] << "," << got[1] << "," << got[2] << " for " << want[0]
                                    << "," << want[1] << "," << want[2];
    }
    EXPECT_GT(session.displayRGB[0][0], 200.0f) << "the paper";
}

// The set selector's open list lies over the patch strip below it: the list
// is drawn over the swatches, not they over it, and its rows show the names.
TEST_F(MeasPanelDrawing, theOpenSetListIsDrawnOverThePatchStrip)
{
    namespace fs = std::filesystem;
    const OwnResources own("open-list-resources");
    const fs::path& resources = own.root;
    // Four sets for a long list; the chosen one's strip all in cyan.
    for (const char* name : {"A.cie", "B.cie", "C.cie", "D.cie"}) {
        std::ofstream set(resources / "Verification" / name);
        set << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
               "END_DATA_FORMAT\nNUMBER_OF_SETS 14\nBEGIN_DATA\n";
        for (int i = 1; i <= 14; ++i) set << i << " 100 0 0 0 55 -37 -50\n";
        set << "END_DATA\n";
    }
    theMeasSettings().certificationMode = true;
    const auto image = std::make_shared<qvlImg>(viewer);
    viewer->selected = image;
    const auto panel = build();
    ASSERT_TRUE(panel);
    chooseMediaSet(*panel, (resources / "Verification" / "A.cie").string());
    const auto strip = std::dynamic_pointer_cast<qvlUIObjectColorStrip>(panel->getObject("mediaSetStrip"));
    ASSERT_TRUE(strip);
    const Triple cyan = theMeasSession().displayRGB[0];
    const auto swatchColoured = [&](const std::array<int, 3>& c) {
        return near(c, int(std::lround(cyan[0])), int(std::lround(cyan[1])), int(std::lround(cyan[2])), 2);
    };
    (void)frame(2);
    const auto sets = combo("mediaSetsCombo");
    ASSERT_TRUE(sets);
    // A click on its label opens it, as the tour's does.
    const qvlRect label = sets->labelBox();
    const int x = int((label.left + label.right) / 2), y = int((label.top + label.bottom) / 2);
    master->handleMouseEvent(0, x, y);
    master->handleMouseEvent(1, x, y);
    (void)frame(2);
    for (int pass = 0; pass < 3; ++pass) master->runDelayedActions();
    ASSERT_TRUE(sets->isOpen());
    const std::vector<std::uint8_t> f = frame(2);
    target.savePng(screenshotPath("measurement-open-set-list.png"));

    // Where the open list covers the strip's first row.
    const qvlRect list = sets->getBounds(), swatches = strip->mGeometry.absoluteRect;
    const int left = int(std::max(list.left, swatches.left)) + 2, right = int(std::min(list.right, swatches.right)) - 2;
    const int top = int(std::max(list.top, swatches.top)) + 2, bottom = int(std::min(list.bottom, swatches.bottom)) - 2;
    ASSERT_TRUE(left < right && top < bottom) << "the open list reaches over the strip";
    const int covered = count(f, left, top, right, bottom, swatchColoured);
    EXPECT_EQ(covered, 0) << "swatch pixels inside the open list, of " << (right - left) * (bottom - top);
    // Its rows name the sets in white: "None" in the first.
    const int written = count(f, int(list.left) + 2, int(list.top) + 2, int(list.right) - 2, int(list.top) + 18,
                              [](auto c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; });
    EXPECT_GT(written, 20) << "the first row's name";
    // Closed, the strip shows there again.
    sets->closeList();
    const std::vector<std::uint8_t> closed = frame(2);
    EXPECT_GT(count(closed, left, top, right, bottom, swatchColoured), (right - left) * (bottom - top) / 2);
}

TEST_F(MeasPanelDrawing, eachPatchACertificationShowsFillsTheProofsCellInItsDisplayColour)
{
    namespace fs = std::filesystem;
    const OwnResources own("run-resources");
    const fs::path& resources = own.root;
    ASSERT_TRUE(own.profiles.saved);
    // The proof through the press profile the sets are converted with, at
    // the absolute intent of that conversion.
    const std::string press = (resources / "CGATS21_CRPC6.icc").string();
    RenderedProof proof(viewer, {"Cyan", "Magenta", "Yellow", "Black"}, press, true, {}, 3);
    ASSERT_TRUE(proof.loaded);
    // What lcms2 makes of a patch: a CMYK patch's ink bytes through the
    // press profile, an RGB set's patch (no inks) its target Lab.
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(press.c_str(), "r");
    cmsHPROFILE rgb = cmsOpenProfileFromFile("/usr/share/color/icc/colord/sRGB.icc", "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(cmyk && rgb && lab);
    cmsHTRANSFORM inks = cmsCreateTransform(cmyk, TYPE_CMYK_8, rgb, TYPE_RGB_8, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    cmsHTRANSFORM labs = cmsCreateTransform(lab, TYPE_Lab_DBL, rgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(inks && labs);
    const auto lcmsColour = [&](const std::array<float, 4>& d, const std::array<float, 3>& target) {
        cmsUInt8Number out[3];
        if (d[3] == -1) {
            const cmsCIELab in{target[0], target[1], target[2]};
            cmsDoTransform(labs, &in, out, 1);
        } else {
            cmsUInt8Number ink[4];
            for (int k = 0; k < 4; ++k) ink[k] = cmsUInt8Number(std::trunc(double(d[std::size_t(k)]) * 2.55));
            cmsDoTransform(inks, ink, out, 1);
        }
        return std::array<int, 3>{out[0], out[1], out[2]};
    };

    const auto panel = certificationPanel();
    ASSERT_TRUE(panel);

    const struct {
        const char* file;
        const char* fields;
        std::vector<const char*> rows;
    } sets[] = {
        {"W.cie", "CMYK_C CMYK_M CMYK_Y CMYK_K",
         {"0 0 0 0 95 0 0", "100 0 0 0 55 -37 -50", "0 100 0 0 48 74 -3", "0 0 100 0 89 -5 93", "20 40 60 80 30 5 10"}},
        {"R.cie", "RGB_R RGB_G RGB_B", {"255 0 0 54 80 67", "0 128 255 55 19 -69", "200 200 200 81 0 0"}},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.file);
        const int fields = std::string(set.fields).find("CMYK") == 0 ? 8 : 7;
        {
            std::ofstream file(resources / "Verification" / set.file);
            file << "CGATS.17\nNUMBER_OF_FIELDS " << fields << "\nBEGIN_DATA_FORMAT\nSAMPLE_ID " << set.fields
                 << " LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS " << set.rows.size() << "\nBEGIN_DATA\n";
            int id = 1;
            for (const char* row : set.rows) file << id++ << " " << row << "\n";
            file << "END_DATA\n";
        }
        chooseMediaSet(*panel, (resources / "Verification" / set.file).string());
        const measSession& session = theMeasSession();
        ASSERT_EQ(session.deviceValues.size(), set.rows.size());

        action("certifyMeasPanel", {"true", "true", "false"});
        std::vector<std::size_t> shown;
        for (int guard = 0; guard < 20 && session.running && !session.stopped; ++guard) {
            const std::size_t patch = std::size_t(session.step - 1);
            const std::vector<std::uint8_t> f = layoutFrame(proof);
            if (patch == 2) target.savePng(screenshotPath(std::string("measurement-run-patch-") + set.file + ".png"));
            ASSERT_EQ(proof.image->imageRect, (qvlRect{0, 0, double(kH), double(kW)}));
            // Every pixel of the cell inside the grid's lines along its left
            // and lower edges, in the patch's colour.
            const std::array<int, 3> want = lcmsColour(session.deviceValues[patch], session.targetLab[patch]);
            int off = 0;
            for (int y = 0; y < kH - 1; ++y)
                for (int x = 1; x < kW; ++x) off += near(at(f, x, y), want[0], want[1], want[2], 2) ? 0 : 1;
            const std::array<int, 3> middle = at(f, kW / 2, kH / 2);
            EXPECT_EQ(off, 0) << "patch " << patch << ": " << middle[0] << "," << middle[1] << "," << middle[2]
                              << " for lcms2's " << want[0] << "," << want[1] << "," << want[2];
            // The inked patches in the strip's colour too.
            const Triple& strip = session.displayRGB[patch];
            if (fields == 8 && session.deviceValues[patch] != std::array<float, 4>{0, 0, 0, 0}) {
                EXPECT_TRUE(
                    near(middle, int(std::lround(strip[0])), int(std::lround(strip[1])), int(std::lround(strip[2])), 2))
                    << "patch " << patch << ": the strip shows " << strip[0] << "," << strip[1] << "," << strip[2];
            }
            // The read-out the step records as the patch's expected colour reads the patch.
            const qvlColorReadout& readout = viewer->colorReadouts[0];
            ASSERT_EQ(readout.rgbValues.size(), 1u) << patch;
            EXPECT_TRUE(near({int(readout.rgbValues[0][0]), int(readout.rgbValues[0][1]), int(readout.rgbValues[0][2])},
                             middle[0], middle[1], middle[2], 0))
                << patch;
            shown.push_back(patch);
            if (!runQueuedActions()) break;
        }
        std::vector<std::size_t> order(set.rows.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        EXPECT_EQ(shown, order) << "one frame a patch, in the set's order";
        // The end of the run, and a frame that takes its read-out.
        while (runQueuedActions()) {
        }
        (void)layoutFrame(proof);
    }
    cmsDeleteTransform(inks);
    cmsDeleteTransform(labs);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(rgb);
    cmsCloseProfile(lab);
}

// A simulated sensor on a display that shows its profile exactly (sRGB,
// white at Y 100): it reads the patch the proof draws for the step, so the
// correlation finds a factor of 1 and the certification after it passes.
// A correlation then a certification over a simulated i1d3 on a display
// that shows sRGB exactly, the main loop taking `turnsPerFrame` turns for
// each frame painted; a window's frame reaches the screen after its swap.
void MeasPanelDrawing::correlateOnAnSRGBDisplay(int turnsPerFrame, bool presented)
{
    namespace fs = std::filesystem;
    const OwnResources own("correlation-resources");
    const fs::path& resources = own.root;
    RenderedProof proof(viewer, {"Cyan", "Magenta", "Yellow", "Black"}, (resources / "CGATS21_CRPC6.icc").string(), true);
    ASSERT_TRUE(proof.loaded);

    // The display's XYZ through sRGB, uninstalled however the test ends.
    struct SRGBDisplay {
        SRGBDisplay()
        {
            cmsHPROFILE srgb = cmsOpenProfileFromFile("/usr/share/color/icc/colord/sRGB.icc", "r");
            cmsHPROFILE xyz = cmsCreateXYZProfile();
            if (srgb && xyz)
                toXYZ = cmsCreateTransform(srgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
            if (srgb) cmsCloseProfile(srgb);
            if (xyz) cmsCloseProfile(xyz);
        }
        ~SRGBDisplay()
        {
            setSimulatedDisplayReading(nullptr);
            if (toXYZ) cmsDeleteTransform(toXYZ);
        }
        cmsHTRANSFORM toXYZ = nullptr;
    } display;
    ASSERT_TRUE(display.toXYZ);
    setSimulatedDisplayReading([toXYZ = display.toXYZ](int, const float rgb[3], float out[3]) {
        const double in[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
        cmsCIEXYZ seen{};
        cmsDoTransform(toXYZ, in, &seen, 1);
        out[0] = float(seen.X * 100);
        out[1] = float(seen.Y * 100);
        out[2] = float(seen.Z * 100);
    });
    // An RGB set of 24 in-gamut patches: the proof shows each one's target.
    {
        std::ofstream file(resources / "Verification" / "G.cie");
        file << "CGATS.17\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\n"
                "END_DATA_FORMAT\nNUMBER_OF_SETS 24\nBEGIN_DATA\n";
        for (int i = 0; i < 24; ++i)
            file << i + 1 << " 0 0 0 " << 25 + i * 3 << " " << (i % 5 - 2) * 8 << " " << (i % 3 - 1) * 12 << "\n";
        file << "END_DATA\n";
    }
    const auto panel = certificationPanel();
    ASSERT_TRUE(panel);
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.correlateStep = correlateStep;
    seams.messageBox = [](const std::string&, const std::string&) { return DialogShown::shown; };
    setMeasPanelSeams(seams);
    theMeasSettings().currentInstrument = std::make_shared<SimulatedSensor>();
    viewer->config.lastCorrelationFactor = 0.8f;
    chooseMediaSet(*panel, (resources / "Verification" / "G.cie").string());
    const measSession& session = theMeasSession();
    ASSERT_GT(session.correlationCount, 0);

    action("correlateMeasPanel", {"true", "false"});
    for (int turn = 0; turn < 200 * turnsPerFrame; ++turn) {
        const bool frame = turn % turnsPerFrame == 0;
        if (frame) {
            (void)layoutFrame(proof);
            if (presented) viewer->notePresentedFrame();
        }
        if (!runQueuedActions() && frame) break;
    }
    EXPECT_FALSE(session.running);
    ASSERT_EQ(session.deltaE.size(), 24u) << "the certification after the correlation";
    EXPECT_NEAR(viewer->config.lastCorrelationFactor, 1.0f, 0.02f);
    EXPECT_LT(session.meanDeltaE, 1.0f);
    for (std::size_t i = 0; i < session.deltaE.size(); ++i) EXPECT_LT(session.deltaE[i], 2.0f) << "patch " << i;
}

TEST_F(MeasPanelDrawing, aCorrelationOnAWellBehavedSimulatedDisplayFindsAFactorNearOne)
{
    correlateOnAnSRGBDisplay(1, false);
}

// Each step measures the patch the step before showed once a frame with it
// has reached the screen, however many turns the main loop takes meanwhile.
TEST_F(MeasPanelDrawing, aRunOnAWindowThatPaintsEveryThirdTurnMeasuresEachPatchOnceShown)
{
    correlateOnAnSRGBDisplay(3, true);
}

TEST_F(MeasPanelDrawing, amongFourImagesTheRunsReadOutReadsThePatchInTheFirstCell)
{
    namespace fs = std::filesystem;
    const OwnResources own("four-resources");
    const fs::path& resources = own.root;
    const std::string press = (resources / "CGATS21_CRPC6.icc").string();
    const std::vector<std::string> cmyk{"Cyan", "Magenta", "Yellow", "Black"};
    RenderedProof first(viewer, cmyk, press, true), second(viewer, cmyk, press, true), third(viewer, cmyk, press, true),
        fourth(viewer, cmyk, press, true);
    viewer->selected = first.image;
    // Two rows of two: the first cell at the top left.
    second.image->column = 1;
    third.image->row = 1;
    fourth.image->row = fourth.image->column = 1;
    std::ofstream(resources / "Verification" / "P.cie")
        << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
           "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 0 100 0 0 48 74 -3\n2 100 0 0 0 55 -37 -50\nEND_DATA\n";
    const auto panel = certificationPanel();
    ASSERT_TRUE(panel);
    const auto frame4 = [&] {
        viewer->layoutArea = {0, 0, double(kH), double(kW)};
        for (RenderedProof* proof : {&first, &second, &third, &fourth}) {
            proof->image->getViewportRect()->windowRect = {0, 0, double(kH), double(kW)};
            proof->view->viewSize = {int(proof->image->imageRect.width()), int(proof->image->imageRect.height())};
        }
        target.clear();
        viewer->drawLayout();
        return target.pixels();
    };
    (void)frame4(); // the cells are laid out
    chooseMediaSet(*panel, (resources / "Verification" / "P.cie").string());
    action("certifyMeasPanel", {"true", "true", "false"});
    const std::vector<std::uint8_t> f = frame4();
    target.savePng(screenshotPath("measurement-run-four-images.png"));
    const qvlRect cell = first.image->imageRect;
    ASSERT_LT(cell.width(), kW) << "the first of several cells";
    const std::array<int, 3> patch = at(f, int(cell.left + cell.width() / 2), int(cell.top + cell.height() / 2));
    EXPECT_GT(patch[0], 150) << "the magenta patch";
    EXPECT_LT(patch[1], 100);
    const qvlColorReadout& readout = viewer->colorReadouts[0];
    ASSERT_EQ(readout.rgbValues.size(), 1u);
    EXPECT_TRUE(near({int(readout.rgbValues[0][0]), int(readout.rgbValues[0][1]), int(readout.rgbValues[0][2])}, patch[0],
                     patch[1], patch[2], 0))
        << "the read-out " << readout.rgbValues[0][0] << "," << readout.rgbValues[0][1] << "," << readout.rgbValues[0][2];
    while (runQueuedActions()) {
        (void)frame4();
    }
}

TEST_F(MeasPanelDrawing, aSpotOfTheProofIsShownSolidInItsRunStep)
{
    namespace fs = std::filesystem;
    const OwnResources own("spot-run-resources");
    const fs::path& resources = own.root;
    // A library spot: its patch is named by the part before "_++_".
    const std::string spot = "Teal^55^-30^-20_++_Library";
    const std::string definitions = writeSpotDefinitions((resources / "proof").string(), {{spot, 88, 30, 20}});
    RenderedProof proof(viewer, {"Cyan", "Magenta", "Yellow", "Black", spot}, std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc",
                        false, definitions);
    ASSERT_TRUE(proof.loaded);
    std::ofstream(resources / "Verification" / "P.cie")
        << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
           "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 100 0 0 0 55 -37 -50\nEND_DATA\n";
    const auto panel = certificationPanel();
    ASSERT_TRUE(panel);
    (void)layoutFrame(proof);
    ASSERT_EQ(proof.image->channelColors.size(), 5u) << "the frame read the channel colours back";
    ChannelColor& solid = proof.image->channelColors[4];
    const std::array<int, 3> spotColour{int(std::lround(std::stod(solid["R"]) * 255)),
                                        int(std::lround(std::stod(solid["G"]) * 255)),
                                        int(std::lround(std::stod(solid["B"]) * 255))};
    // The set-up's per-channel colours, which the panel lists the spots by.
    proof.image->channelColorsRGB = proof.image->channelColors;
    chooseMediaSet(*panel, (resources / "Verification" / "P.cie").string());
    const measSession& session = theMeasSession();
    ASSERT_EQ(session.patchNames, (std::vector<std::string>{"", "Teal^55^-30^-20"}));

    action("certifyMeasPanel", {"true", "true", "false"});
    ASSERT_TRUE(runQueuedActions());
    ASSERT_EQ(session.step, 2) << "the spot's step";
    const std::vector<std::uint8_t> f = layoutFrame(proof);
    target.savePng(screenshotPath("measurement-run-spot.png"));
    const std::array<int, 3> shown = at(f, kW / 2, kH / 2);
    EXPECT_TRUE(near(shown, spotColour[0], spotColour[1], spotColour[2], 2))
        << shown[0] << "," << shown[1] << "," << shown[2] << " for the spot's " << spotColour[0] << "," << spotColour[1]
        << "," << spotColour[2];
    while (runQueuedActions()) {
    }
}

// What the panel shows on the proof goes when the user leaves the panel: the
// set's first patch a certification puts back as it ends, and a spot chosen
// alone with its patch. Left on, the patch covered the proof's cell in every
// other panel and in the next proof the viewer opened (the demo's wedge
// starts with paper white: a white view).
TEST_F(MeasPanelDrawing, thePatchesThePanelLeftOnTheProofGoWhenAnotherPanelOpens)
{
    namespace fs = std::filesystem;
    const OwnResources own("leave-resources");
    const fs::path& resources = own.root;
    const std::string spot = "Teal^55^-30^-20";
    const std::string definitions = writeSpotDefinitions((resources / "proof").string(), {{spot, 88, 30, 20}});
    RenderedProof proof(viewer, {"Cyan", "Magenta", "Yellow", "Black", spot},
                        std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc", false, definitions);
    ASSERT_TRUE(proof.loaded);
    std::ofstream(resources / "Verification" / "P.cie")
        << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
           "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 100 0 0 0 55 -37 -50\nEND_DATA\n";

    // The panel's parts as the program's start-up installs them.
    struct StartedCalibrationUI {
        StartedCalibrationUI() : services(calibrationUIServices()), calibrator(calibratorServices())
        {
            installCalibrationUI();
        }
        ~StartedCalibrationUI()
        {
            setEngineAlertHook({});
            setManagedDisplayProfiles(nullptr);
            setCalibratorServices(calibrator);
            setCalibrationUIServices(services);
        }
        const CalibrationUIServices services;
        const CalibratorServices calibrator;
    } started;
    ASSERT_TRUE(certificationPanel());
    const auto post = [this](const std::string& action) { viewerActionRouter(viewer, action, 0, 0); };
    // Left of the report dialog and the panel, inside the grid's lines.
    const auto proofPart = [this](const std::vector<std::uint8_t>& f) {
        std::vector<std::array<int, 3>> part;
        for (int y = 0; y < kH - 1; y += 3)
            for (int x = 1; x < 200; x += 3) part.push_back(at(f, x, y));
        return part;
    };
    const auto settled = [&] {
        std::vector<std::array<int, 3>> last = proofPart(layoutFrame(proof));
        for (int i = 0; i < 8; ++i) {
            std::vector<std::array<int, 3>> now = proofPart(layoutFrame(proof));
            if (now == last) break;
            last = std::move(now);
        }
        return last;
    };
    // The cell as the proof's view draws it (its renderer colours patches and
    // read-outs but puts no tile on the screen: the view's white).
    const std::vector<std::array<int, 3>> wholeProof = settled();
    proof.image->channelColorsRGB = proof.image->channelColors;

    // The panel open as the user opens it, a certification run to its end.
    post("togglePanel(meas)");
    ASSERT_EQ(viewer->config.panelSelected, "meas");
    ASSERT_TRUE(findMeasPanel(*viewer));
    chooseMediaSet(*findMeasPanel(*viewer), (resources / "Verification" / "P.cie").string());
    const measSession& session = theMeasSession();
    ASSERT_EQ(session.targetLab.size(), 2u) << "the set's patch and the proof's spot";
    post("certifyMeasPanel(true, true, false)");
    const std::vector<std::array<int, 3>> firstPatch = settled();
    ASSERT_NE(firstPatch, wholeProof) << "the run's first step shows the set's first patch";
    while (runQueuedActions()) (void)layoutFrame(proof);
    ASSERT_FALSE(session.running);
    ASSERT_FALSE(session.reportPath.empty()) << "the run ended with its report";
    EXPECT_EQ(settled(), firstPatch) << "the set's first patch again, while the panel is open";
    target.savePng(screenshotPath("measurement-run-ended.png"));

    // The information panel's tab: the proof as before the run.
    post("togglePanel(infos)");
    ASSERT_EQ(viewer->config.panelSelected, "infos");
    EXPECT_EQ(settled(), wholeProof) << "the first patch stayed over the proof";
    EXPECT_FALSE(viewer->colorReadoutSet());
    target.savePng(screenshotPath("measurement-panel-left.png"));

    // Back in the panel, the spot alone with its patch; then the channels panel.
    post("togglePanel(meas)");
    post("measTypeOption(" + translateString("Spots Adjustment") + ")");
    post("spotColorsCombo.changedTo(" + spot + ")");
    ASSERT_EQ(theMeasSettings().selectedSpotIndex, 4);
    EXPECT_NE(settled(), wholeProof) << "the spot's patch";
    post("togglePanel(channels)");
    EXPECT_EQ(theMeasSettings().selectedSpotIndex, -1);
    EXPECT_EQ(settled(), wholeProof) << "the spot's patch stayed over the proof";
}

TEST_F(MeasPanelDrawing, aSimulatedAdaptationBringsTheRenderedSpotToItsTarget)
{
    namespace fs = std::filesystem;
    const OwnResources own("adapt-resources");
    const fs::path& resources = own.root;
    // One spot whose definitions (flat, greyish) are far from the Lab its name asks for.
    const std::string spot = "Teal^55^-30^-20";
    const LabTriple aim{55, -30, -20};
    const std::string definitions = writeSpotDefinitions((resources / "proof").string(), {{spot, 88, 60, 45}});
    RenderedProof proof(viewer, {"Cyan", "Magenta", "Yellow", "Black", spot}, std::string(ORVANE_VIEWER_RESOURCES) + "/OVS.icc",
                        false, definitions);
    ASSERT_TRUE(proof.loaded);
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.chooseSpot = chooseSpot;
    setMeasPanelSeams(seams);
    theMeasSettings().certificationMode = false;
    theMeasSettings().measureIntoMeasured = false;
    const auto panel = build();
    ASSERT_TRUE(panel);

    // The frame reads the spot's rendered colour back; the patch shows the spot solid.
    qvlColorReadout readout;
    readout.prepareColorReadout(0);
    const auto spotDeltaE = [&](const std::vector<std::uint8_t>& f) {
        const std::array<int, 3> c = at(f, kW / 4, kH / 2);
        const LabTriple lab = readout.displayRGBToLab(float(c[0]), float(c[1]), float(c[2]));
        return deltaE2000(lab[0], lab[1], lab[2], aim[0], aim[1], aim[2]);
    };
    chooseSpot(*panel, spot);
    ASSERT_EQ(theMeasSettings().selectedSpotIndex, 4);
    (void)layoutFrame(proof);
    ASSERT_FALSE(proof.image->channelColorsDirty) << "the frame read the channel colours back";
    // The spot's own colour, not the bare paper.
    ASSERT_EQ(proof.image->channelColors.size(), 5u);
    EXPECT_LT(std::stod(proof.image->channelColors[4]["R"]), 0.9);
    const float before = spotDeltaE(layoutFrame(proof));
    target.savePng(screenshotPath("measurement-adapt-before.png"));
    ASSERT_GT(before, 10.0f) << "the definitions start far from the target";

    std::vector<float> shown;
    updateSpotColor(*viewer, 4, [&](float L, float a, float b) {
        shown.push_back(deltaE2000(L, a, b, aim[0], aim[1], aim[2]));
    });
    ASSERT_TRUE(theMeasSettings().adaptSearch);
    int frames = 0;
    for (; theMeasSettings().adaptSearch && frames < 400; ++frames) {
        (void)layoutFrame(proof);
        updateSpotColor(*viewer, 4, nullptr);
    }
    EXPECT_FALSE(theMeasSettings().adaptSearch) << "the search ended within " << frames << " frames";
    const std::vector<std::uint8_t> f = layoutFrame(proof);
    target.savePng(screenshotPath("measurement-adapt-after.png"));
    const float after = spotDeltaE(f);
    std::fprintf(stderr, "adaptation: %d frames, %zu evaluations, dE00 %.2f -> %.2f, best evaluated %.2f\n", frames,
                 shown.size(), double(before), double(after),
                 double(shown.empty() ? -1 : *std::min_element(shown.begin(), shown.end())));
    EXPECT_LE(after, before);
    EXPECT_LT(after, 2.0f) << "the rendered spot within the tolerance of a certification";
}

// A display calibrated for proofing shows the proof's D50 white: measured
// against the D50 white, a wedge whose Lab is what the proof shows of each
// patch certifies there within 2 on average. The same display calibrated
// to D65 shows every grey bluish against that white (the demo's first
// calibration: b* about -14 at mid grey, a failed certification).
void MeasPanelDrawing::certifyOnACalibratedDisplay(const char* name, double x, double y, bool passes)
{
    namespace fs = std::filesystem;
    const OwnResources own("certified-resources");
    const fs::path& resources = own.root;
    ASSERT_TRUE(own.profiles.saved);

    // The display as its calibration leaves it: sRGB primaries, the
    // target white at 100 cd/m2, gamma 2.2, and its profile saying so.
    // What it emits is its profile's colour taken back from the
    // profile's D50 to the display's own white.
    const fs::path profile = resources / (std::string("Calibrated_") + name + ".icc");
    const cmsCIExyY white{x, y, 1.0};
    {
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
        cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {gamma, gamma, gamma};
        cmsHPROFILE rgb = cmsCreateRGBProfile(&white, &primaries, curves);
        ASSERT_TRUE(rgb && cmsSaveProfileToFile(rgb, profile.c_str()));
        cmsCloseProfile(rgb);
        cmsFreeToneCurve(gamma);
    }
    DisplayProfileServices shown = displayProfileServices();
    shown.systemProfilePath = [profile](int, std::string& path) {
        path = profile.string();
        return 0;
    };
    setDisplayProfileServices(shown);
    struct Emitting {
        Emitting(const fs::path& path, const cmsCIExyY& white)
        {
            cmsHPROFILE rgb = cmsOpenProfileFromFile(path.c_str(), "r");
            cmsHPROFILE xyz = cmsCreateXYZProfile();
            if (rgb && xyz) toXYZ = cmsCreateTransform(rgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
            if (rgb) cmsCloseProfile(rgb);
            if (xyz) cmsCloseProfile(xyz);
            cmsxyY2XYZ(&whiteXYZ, &white);
            setSimulatedDisplayReading([this](int, const float rgb[3], float out[3]) {
                const double in[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
                cmsCIEXYZ pcs{}, seen{};
                cmsDoTransform(toXYZ, in, &pcs, 1);
                cmsAdaptToIlluminant(&seen, cmsD50_XYZ(), &whiteXYZ, &pcs);
                out[0] = float(seen.X * 100);
                out[1] = float(seen.Y * 100);
                out[2] = float(seen.Z * 100);
            });
        }
        ~Emitting()
        {
            setSimulatedDisplayReading(nullptr);
            if (toXYZ) cmsDeleteTransform(toXYZ);
        }
        Emitting(const Emitting&) = delete;
        Emitting& operator=(const Emitting&) = delete;
        cmsHTRANSFORM toXYZ = nullptr;
        cmsCIEXYZ whiteXYZ{};
    } display(profile, white);
    ASSERT_TRUE(display.toXYZ);

    // The proof at the demo proofs' intent (relative colorimetric), the
    // wedge's Lab what the press profile makes of each patch at it.
    const std::string press = (resources / "CGATS21_CRPC6.icc").string();
    RenderedProof proof(viewer, {"Cyan", "Magenta", "Yellow", "Black"}, press, true, {}, 1);
    ASSERT_TRUE(proof.loaded);
    const std::vector<std::array<float, 4>> wedge{
        {0, 0, 0, 0},    {100, 0, 0, 0},  {0, 100, 0, 0},  {0, 0, 100, 0},   {0, 0, 0, 100},   {100, 100, 0, 0},
        {0, 100, 100, 0}, {100, 0, 100, 0}, {25, 0, 0, 0},  {0, 50, 0, 0},    {0, 0, 75, 0},    {0, 0, 0, 25},
        {0, 0, 0, 50},   {0, 0, 0, 75},   {25, 19, 19, 0}, {50, 40, 40, 0},  {75, 66, 66, 0},  {50, 40, 40, 30}};
    const std::size_t midGrey = 15;
    {
        cmsHPROFILE cmyk = cmsOpenProfileFromFile(press.c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM toLab = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_TRUE(toLab);
        std::ofstream file(resources / "Verification" / "Wedge.cie");
        file << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A "
                "LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS "
             << wedge.size() << "\nBEGIN_DATA\n";
        for (std::size_t i = 0; i < wedge.size(); ++i) {
            const double ink[4] = {wedge[i][0], wedge[i][1], wedge[i][2], wedge[i][3]};
            cmsCIELab target{};
            cmsDoTransform(toLab, ink, &target, 1);
            file << i + 1 << " " << ink[0] << " " << ink[1] << " " << ink[2] << " " << ink[3] << " " << target.L
                 << " " << target.a << " " << target.b << "\n";
        }
        file << "END_DATA\n";
        cmsDeleteTransform(toLab);
        cmsCloseProfile(cmyk);
        cmsCloseProfile(lab);
    }

    const auto panelView = certificationPanel();
    ASSERT_TRUE(panelView);
    MeasPanelSeams seams = installedMeasPanelSeams();
    seams.messageBox = [](const std::string&, const std::string&) { return DialogShown::shown; };
    setMeasPanelSeams(seams);
    theMeasSettings().currentInstrument = std::make_shared<SimulatedSensor>();
    chooseMediaSet(*panelView, (resources / "Verification" / "Wedge.cie").string());
    measSession& session = theMeasSession();
    ASSERT_EQ(session.deviceValues.size(), wedge.size());
    session.tolerance = 2.0f;
    // The white at 100 cd/m2: the readings as they come.
    theMeasSettings().xyzCorrection = {1, 1, 1};

    action("certifyMeasPanel", {"true", "true", "false"});
    for (int turn = 0; turn < 100; ++turn) {
        (void)layoutFrame(proof);
        if (!runQueuedActions()) break;
    }
    EXPECT_FALSE(session.running);
    ASSERT_EQ(session.deltaE.size(), wedge.size());
    ASSERT_EQ(session.measuredXYZList.size(), wedge.size());
    std::array<float, 3> grey{};
    const Triple& seen = session.measuredXYZList[midGrey];
    XYZValues2Lab_D50(seen[0], seen[1], seen[2], &grey[0], &grey[1], &grey[2]);
    if (passes) {
        EXPECT_LT(session.meanDeltaE, 2.0f);
        EXPECT_TRUE(certificationPassed(session)) << session.meanDeltaE;
        EXPECT_NEAR(grey[2], 0.0f, 1.5f) << "a neutral grey";
    } else {
        EXPECT_GT(session.meanDeltaE, 4.0f);
        EXPECT_FALSE(certificationPassed(session));
        EXPECT_LT(grey[2], -8.0f) << "a bluish grey";
    }
    while (runQueuedActions()) {
    }
}

TEST_F(MeasPanelDrawing, aDisplayCalibratedToTheProofsD50WhiteCertifiesWithinTwoOnAverage)
{
    certifyOnACalibratedDisplay("D50", 0.3457, 0.3585, true);
}

TEST_F(MeasPanelDrawing, theSameDisplayCalibratedToD65FailsWithBluishGreys)
{
    certifyOnACalibratedDisplay("D65", 0.3127, 0.3290, false);
}
