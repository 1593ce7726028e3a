/*
 * Gives each test a viewer with a current proof image and the measurement panel's part installed.
 * The constructor replaces process-wide state (measurement state, engine clock, panel seams) and
 * the destructor resets it, so two of these fixtures must not be alive at once. Work the panel
 * hands to its seams becomes one line of text in `calls`, which tests compare in order. The
 * helpers look the panel up through the viewer on every use, so they still work after a rebuild
 * has replaced it. Actions queued on the layer master run when the test calls runQueuedActions().
 */
#pragma once

// What the measurement panel's tests share: a viewer its instance knows
// (so the panel's factories find it behind the layer master) with the
// panel's part, a current proof image the role may measure, recording
// seams for the parts built apart, and an instrument whose answers the test
// sets.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/VirtualClock.h"
#include <lcms2.h>

#include "ViewerObjectSupport.h"
#include "calibration/ui/measure/MeasBuilder.h"
#include "calibration/ui/measure/MeasPanel.h"
#include "calibration/ui/measure/MeasSeams.h"
#include "calibration/ui/measure/MeasState.h"
#include "colour/ProfileManager.h"
#include "devices/drivers/Instrument.h"
#include "foundation/Folders.h"
#include "plugins/framework/EngineClock.h"
#include "support/TempRoot.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "viewer/ViewerFeatureRegistry.h"

namespace orvane::test {

/// An instrument that answers what the test sets.
class SetInstrument : public instrument {
public:
    // Stores and returns the same value, so with `opens` false the attempt fails and also leaves
    // the instrument marked unconnected.
    bool connect() override { return myConnected = opens; }
    bool calibrate() override { return true; }
    bool isCalibrated() override { return calibrated; }
    bool selectDefaultMode() override { return true; }
    bool setMeasurementMode(int) override { return true; }
    // The reading calls fail without touching their output pointers, so a caller's buffers keep
    // what they held.
    bool measure(float*, SpectrumRecord*) override { return false; }
    bool takeReading() override { return false; }
    bool getMeasurement(float*, SpectrumRecord*) override { return false; }
    // Independent of `calibrated`: a test can set both, and the panel then has to offer MEASURE
    // rather than CALIBRATE.
    bool calibrationRequired() override { return wantsCalibration; }
    bool isBuiltInSensor() override { return builtIn; }
    void parkSensor() override { ++parks; }
    bool opens = true, calibrated = false, wantsCalibration = false, builtIn = false;
    int parks = 0;
};

/// Press (Debian's default CMYK), Lab and display (sRGB) profiles the
/// CMYK-to-display conversion opens: the first two in `resources`, the
/// display's while this lives.
struct ConvertingProfiles {
    // `kept` is filled before the body runs, so it holds the services from before the replacement
    // below. The copy throws when its source is missing, and at that point nothing has been
    // replaced yet.
    explicit ConvertingProfiles(const std::filesystem::path& resources) : kept(displayProfileServices())
    {
        std::filesystem::copy_file("/usr/share/color/icc/ghostscript/default_cmyk.icc", resources / "CGATS21_CRPC6.icc",
                                   std::filesystem::copy_options::overwrite_existing);
        // A null white point makes lcms2 use D50.
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // A failed save does not throw; it shows in `saved`, which the test has to check. The
        // profile must stay open until this returns.
        saved = cmsSaveProfileToFile(lab, (resources / "QVL Lab.icc").c_str());
        cmsCloseProfile(lab);
        // Starts from a copy of the current services, so just the system profile path changes and
        // the other slots go on working.
        DisplayProfileServices fake = kept;
        fake.systemProfilePath = [](int, std::string& path) {
            path = "/usr/share/color/icc/colord/sRGB.icc";
            return 0;
        };
        setDisplayProfileServices(fake);
    }
    ~ConvertingProfiles() { setDisplayProfileServices(kept); }
    // A copy would put the old services back when it died, while the first object still needs the
    // replacement.
    ConvertingProfiles(const ConvertingProfiles&) = delete;
    ConvertingProfiles& operator=(const ConvertingProfiles&) = delete;
    const DisplayProfileServices kept;
    bool saved = false;
};

struct MeasPanelFixture : ViewerFixture {
    MeasPanelFixture()
    {
        // Clears what an earlier test left in the shared settings and session before anything here
        // reads them.
        resetMeasurementStateForTest();
        setEngineClock(std::make_shared<VirtualClock>());
        writeFile(getProgramDataPath("OV/devices.json", true),
                  R"({"instruments": {"DCX": {"backend": "none"}, "DC": {"backend": "none"},
                      "i1d3": {"backend": "none"}, "I1": {"backend": "none"}, "I1PRO3": {"backend": "none"}}})");
        // The panel finds its viewer through the master's instance; the
        // viewer gets the panel's part as every viewer of the program does.
        installMeasurementPanel();
        // createViewer() hands back a more general type, and the tests need the members of the
        // derived one.
        viewer = std::dynamic_pointer_cast<qvlViewer>(instance->createViewer());
        viewer->setLayoutPort(layout);
        viewer->setParameters(std::make_shared<ViewerParameters>());
        viewer->proofParameters()->proofID = 1234;
        grantAll(viewer->proofParameters()->permissions);
        viewer->proofParameters()->permissions.CanEditSourceProfile = true;
        viewer->config.loaded = true;
        ProofImage& proof = addProofImage(7, 400, 300);
        proof.name = "chart.tif";
        // A plain pointer to the image addProofImage() returned by reference. Tests set it to null
        // for the case without an image.
        viewer->currentProofImage = &proof;

        MeasPanelSeams seams;
        // Captures `this`, so the seams must be taken out before the fixture goes; the destructor
        // does that first.
        const auto note = [this](std::string what) { calls.push_back(std::move(what)); };
        // Flags are written as 1 or 0 in all these lines, so a call with an empty name and notify
        // set reads "fillMediaSetsList '' 1".
        seams.fillMediaSetsList = [note](qvlMeasPanel&, const std::string& name, bool notify) {
            note("fillMediaSetsList '" + name + "' " + (notify ? "1" : "0"));
        };
        seams.chooseMediaSet = [note](qvlMeasPanel&, const std::string& path) { note("chooseMediaSet '" + path + "'"); };
        seams.removePatchStrip = [note](qvlMeasPanel&) { note("removePatchStrip"); };
        seams.markStripPatch = [note](qvlMeasPanel&, int index, bool second) {
            note("markStripPatch " + std::to_string(index) + (second ? " 1" : " 0"));
        };
        seams.showCurrentPatch = [note](qvlMeasPanel&) { note("showCurrentPatch"); };
        seams.measureColor = [note](qvlMeasPanel&, bool prompt) { note(std::string("measureColor ") + (prompt ? "1" : "0")); };
        seams.chooseSpot = [note](qvlMeasPanel&, const std::string& name) { note("chooseSpot '" + name + "'"); };
        // Keeps the callback instead of answering, so a test decides when the values arrive by
        // calling showValues itself.
        seams.updateSpotColor = [this, note](qvlViewer&, int index, std::function<void(float, float, float)> show,
                                             qvlMeasPanel&) {
            note("updateSpotColor " + std::to_string(index));
            showValues = std::move(show);
        };
        // The flags are joined without blanks in argument order: true, true, false gives
        // "certifyStep 110".
        seams.certifyStep = [note](qvlMeasPanel&, bool a, bool b, bool c) {
            note(std::string("certifyStep ") + (a ? "1" : "0") + (b ? "1" : "0") + (c ? "1" : "0"));
        };
        seams.correlateStep = [note](qvlMeasPanel&, bool a, bool b) {
            note(std::string("correlateStep ") + (a ? "1" : "0") + (b ? "1" : "0"));
        };
        seams.alertImageLocked = [note](qvlViewer&) { note("alertImageLocked"); };
        seams.messageBox = [note](const std::string& title, const std::string& text) {
            note("box " + title + "|" + text);
            return DialogShown::shown;
        };
        seams.alert = [note](qvlViewer&, const std::string& title, const std::string& text) {
            note("alert " + title + "|" + text);
        };
        seams.shellCommand = [note](const std::string& command) {
            note("shell " + command);
            return 0;
        };
        setMeasPanelSeams(seams);
    }
    ~MeasPanelFixture()
    {
        // The recording seams point into this object, so they go before any other teardown step
        // that might reach them.
        setMeasPanelSeams({});
        resetMeasurementStateForTest();
        setEngineClock(nullptr);
        // The instance and its viewer hold each other.
        instance->releaseViewer();
        clearViewerFeaturesForTest();
    }

    std::shared_ptr<qvlMeasPanel> build()
    {
        // The result comes from a lookup, not from the builder, so it is null when the builder
        // made nothing.
        buildMeasPanel(*viewer);
        return findMeasPanel(*viewer);
    }
    std::shared_ptr<qvlUIObjectButton> button(const std::string& id)
    {
        const auto panel = findMeasPanel(*viewer);
        return panel ? panel->findButtonById(id) : nullptr;
    }
    std::string caption(const std::string& id)
    {
        const auto b = button(id);
        const auto field = b ? std::dynamic_pointer_cast<qvlUITextField>(b->findRenderById("text")) : nullptr;
        // "?" marks a missing panel, button or text field, which keeps it apart from a caption
        // that is really empty.
        return field ? field->getText() : "?";
    }
    bool shown(const std::string& id)
    {
        const auto panel = findMeasPanel(*viewer);
        const auto object = panel ? panel->getObject(id) : nullptr;
        // A missing object also counts as not shown, so a false answer does not prove that the
        // object exists.
        return object && object->isVisible();
    }
    std::shared_ptr<qvlUIObjectComboBox> combo(const std::string& id)
    {
        const auto panel = findMeasPanel(*viewer);
        return panel ? std::dynamic_pointer_cast<qvlUIObjectComboBox>(panel->getObject(id)) : nullptr;
    }
    int groupsOfType(const std::string& type)
    {
        int n = 0;
        // Counts the groups on the UI layer itself, so an old panel left behind by a rebuild shows
        // up as 2.
        for (const auto& group : uiLayer()->groups()) n += group->mType == type ? 1 : 0;
        return n;
    }
    bool action(const std::string& name, const std::vector<std::string>& args = {})
    {
        return measPanelOnAction(*viewer, name, args);
    }
    /// Runs the actions the panel's steps queued, as the idle pass would;
    /// false when none was queued.
    bool runQueuedActions()
    {
        // Copied and cleared before the first action runs, so actions queued meanwhile stay for
        // the next call instead of being wiped or run now.
        const std::vector<std::string> queued = master->delayedActions();
        if (queued.empty()) return false;
        master->clearDelayedActions();
        for (const std::string& queuedAction : queued) {
            const std::size_t open = queuedAction.find('(');
            std::vector<std::string> args;
            // Expects "name(args)" with the closing parenthesis last. For "certifyMeasPanel(true,
            // false)" `open` is 16 and the size 29, so 11 characters from 17 on give "true,
            // false".
            std::string rest = queuedAction.substr(open + 1, queuedAction.size() - open - 2);
            // Splits at comma plus blank, so an argument must not contain that pair. "true, false"
            // gives "true" here and "false" after the loop; "name()" gives no arguments.
            for (std::size_t at; (at = rest.find(", ")) != std::string::npos; rest.erase(0, at + 2))
                args.push_back(rest.substr(0, at));
            if (!rest.empty()) args.push_back(rest);
            (void)action(queuedAction.substr(0, open), args);
        }
        return true;
    }
    std::vector<std::string> calls;
    // Empty until the updateSpotColor seam has been called, so check it before use.
    std::function<void(float, float, float)> showValues;
};

} // namespace orvane::test
