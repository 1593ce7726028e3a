// FLTK is the main loop's: every entry point of ours that reaches it (the
// dialogs, the input manager's pass, the value windows of the curve editor,
// the colour widgets and the manual sensor) reports a call from any other
// thread with its place, and takes the main loop's own call quietly. The
// test's thread is the main loop; there is no display, so no FLTK window
// opens on either thread, and nothing hands a task over to the main loop: a
// dialog asked on another thread runs there, as it would if the main loop's
// runner declined it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calibration/run/patch/ManualEntryWindow.h"
#include "channels/curves/FlexoValueEditWindow.h"
#include "foundation/Dialogs.h"
#include "foundation/ThreadOwner.h"
#include "support/TempRoot.h"
#include "support/WrongThreadReports.h"
#include "ui/widgets/InputField.h"
#include "widgets/libraries/LabEditWindow.h"

namespace orvane {
namespace {

// The windows the rows reach, made on the main loop as their owners make them.
struct Windows {
    myFl_Window plain{10, 10, 40, 30};
    LabEditWindow lab{10, 10, 290, 150};
    ManualEntryWindow manual{ManualReadingRequest{}};
    FlexoValueEditWindow flexo{10, 10, 230, 140};
};

struct Entry {
    const char* what;
    const char* place; // the checked function, in the report's place
    void (*call)(Windows&);
};

const Entry kEntries[] = {
    {"a message box", "showMessageBox", [](Windows&) { (void)messageBox("Title", "Text", nullptr); }},
    {"a question", "showYesNo", [](Windows&) { (void)askYesNo("Title", "Text?", nullptr); }},
    {"a file chooser", "showFileChooser",
     [](Windows&) {
         std::vector<std::string> chosen;
         (void)openFileDialog(nullptr, "Open", chosen, "icc", "", false, false);
     }},
    {"a folder chooser", "showFolderChooser",
     [](Windows&) {
         std::vector<std::string> chosen;
         (void)pickFolderDialog(nullptr, "Folder", chosen, "");
     }},
    {"the clipboard", "copyToClipboard", [](Windows&) { (void)copyTextToClipboard("text"); }},
    {"FLTK's display", "openDisplay", [](Windows&) { (void)fltkDisplayReady(); }},
    {"the input manager's pass", "focusField", [](Windows&) { (void)runInputFieldPass(); }},
    {"FLTK's events", "waitForInputEvents", [](Windows&) { waitForInputEvents(); }},
    {"the curve value window's slot", "curveValueWindow", [](Windows&) { (void)curveValueWindow(); }},
    {"the Lab window's slot", "labEntryWindow", [](Windows&) { (void)labEntryWindow(); }},
    {"a value window made", "makeWindow", [](Windows& w) { (void)w.plain.makeWindow(); }},
    {"a value window hidden", "hide", [](Windows& w) { w.plain.hide(); }},
    {"a value window raised", "bringToFront", [](Windows& w) { w.plain.bringToFront(); }},
    {"the Lab window built", "build",
     [](Windows& w) {
         const float lab[3] = {50, 0, 0};
         w.lab.build(nullptr, true, lab, false, {}, "add()", "cancel()", 1);
     }},
    {"the Lab window's name checked", "validateName", [](Windows& w) { (void)w.lab.validateName(); }},
    {"the Lab window's ADD rule", "updateAdd", [](Windows& w) { w.lab.updateAdd(); }},
    {"the Lab window's number filter", "filterNumberField",
     [](Windows&) { (void)LabEditWindow::filterNumberField(nullptr, 0, 100); }},
    {"the Lab window's name read", "nameText", [](Windows& w) { (void)w.lab.nameText(); }},
    {"the Lab window's L read", "lText", [](Windows& w) { (void)w.lab.lText(); }},
    {"the Lab window's ADD state", "addActive", [](Windows& w) { (void)w.lab.addActive(); }},
    {"the Lab window's title", "titleText", [](Windows& w) { (void)w.lab.titleText(); }},
    {"the Lab window typed into", "type", [](Windows& w) { w.lab.type('L', "5"); }},
    {"the Lab window's ADD pressed", "post", [](Windows& w) { w.lab.pressAdd(); }},
    {"the Lab window's append switch", "toggleAppend", [](Windows& w) { w.lab.toggleAppend(); }},
    {"the manual entry window made", "ManualEntryWindow",
     [](Windows&) { ManualEntryWindow made{ManualReadingRequest{}}; }},
    {"the manual entry's OK", "okPressed", [](Windows& w) { w.manual.okPressed(); }},
    {"the manual entry's CANCEL", "cancelPressed", [](Windows& w) { w.manual.cancelPressed(); }},
    {"the manual entry's field read", "fieldText", [](Windows& w) { (void)w.manual.fieldText('X'); }},
    {"the manual entry's message", "message", [](Windows& w) { (void)w.manual.message(); }},
    {"the manual entry's window id", "handle", [](Windows& w) { (void)w.manual.handle(); }},
    {"the manual entry's control found", "controlCentre",
     [](Windows& w) {
         int x = 0, y = 0;
         (void)w.manual.controlCentre('O', x, y);
     }},
    {"the manual entry on show", "shownManualEntryWindow", [](Windows&) { (void)shownManualEntryWindow(); }},
    // Opened on a drawing thread with no main loop to take the build.
    {"the curve popup built", "build",
     [](Windows& w) { w.flexo.open(50, 50, 0, 100, 0, 100, "done()", "cancel()", nullptr); }},
    {"the curve popup's value read", "valueText", [](Windows& w) { (void)w.flexo.valueText(); }},
    {"the curve popup typed into", "typeValue", [](Windows& w) { w.flexo.typeValue("7"); }},
    {"the curve popup's OK state", "okActive", [](Windows& w) { (void)w.flexo.okActive(); }},
    {"the curve popup's OK colour", "okColour", [](Windows& w) { (void)w.flexo.okColour(); }},
    {"the curve popup's message", "message", [](Windows& w) { (void)w.flexo.message(); }},
    {"the curve popup's OK pressed", "post", [](Windows& w) { w.flexo.okPressed(); }},
};

} // namespace

TEST(FltkThreadChecks, eachEntryReportsAnotherThreadWithItsPlaceAndTakesTheMainLoopsCall)
{
    const test::ScopedEnv noDisplay("DISPLAY", std::nullopt);
    test::WrongThreadReports reports;
    Windows windows;
    ASSERT_TRUE(reports.take().empty()) << "made on the main loop";
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.what);
        entry.call(windows);
        EXPECT_TRUE(reports.take().empty()) << "the main loop's own call";

        std::thread([&] { entry.call(windows); }).join();
        const std::vector<WrongThreadReport> seen = reports.take();
        if (seen.empty()) {
            ADD_FAILURE() << "the reach went unreported";
            continue;
        }
        // The first is the entry itself; what it calls in turn may report too.
        EXPECT_NE(seen.front().where.find(entry.place), std::string::npos) << seen.front().where;
        for (const WrongThreadReport& report : seen) {
            EXPECT_EQ(report.what, "FLTK");
            EXPECT_EQ(report.owner, std::thread::id()) << "the main loop's";
        }
    }
}

} // namespace orvane
