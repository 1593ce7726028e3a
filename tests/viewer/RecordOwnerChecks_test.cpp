// The viewer's record checked on every way in: a thread has taken the images
// layout's master, and with it the record, as the viewer thread does; this
// test's thread, marked as the main loop, reaches into the record by each way
// there is: the viewer's accessors, the mutators of the record, of its server
// preferences and of their print processes. Each reach is reported with its
// place; the same call on the owner is not. What no viewer owns (a floating
// widget's copy of the preferences, the default preferences, a list just
// parsed) is never reported as the viewer's, and a record made for the
// instance is the main loop's until the viewer thread takes it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OwnerCheckSupport.h"
#include "ViewerObjectSupport.h"
#include "foundation/LoopWake.h"
#include "session/PrintProcess.h"
#include "session/ServerPrefs.h"
#include "session/SessionServices.h"
#include "session/ViewerParameters.h"
#include "shell/SessionWiring.h"
#include "shell/ViewerInstance.h"
#include "viewer/ViewerLaunch.h"

namespace orvane {
namespace {

const char* const kPlace = "RecordOwnerChecks_test.cpp";
const char* const kRecord = "the viewer's record";
const char* const kProof = "<viewerParameters><proof id='5' name='P'/><images>"
                           "<image imageID='1' proofImageID='101' name='a.tif' folderID='3' "
                           "imageLocation='http://srv/ProofServer/Images/31.tiles'/>"
                           "</images></viewerParameters>";

/// A process of that name with an "All" curve.
std::unique_ptr<PrintProcess> process(const std::string& name)
{
    auto made = std::make_unique<PrintProcess>();
    made->name = name;
    made->curves["All"] = curvePointsToText(defaultCurvePoints());
    return made;
}

struct RecordOwnerChecks : testing::Test, test::ViewerFixture {
    RecordOwnerChecks()
    {
        markMainLoopThread();
        setViewerInstanceSource([this] { return ViewerInstanceRef(instance); });
        // Records made for the instance, as a start and a proof update make them.
        record->setOwner(instance);
        fresh->setOwner(instance);
        viewer->setParameters(record);
        record->serverPrefs.printProcesses.append(process("Press"));
        addProofImage(101, 100, 100);
    }
    ~RecordOwnerChecks() override
    {
        owner.stop();
        setViewerInstanceSource({});
    }

    ServerPrefs& prefs() { return record->serverPrefs; }
    PrintProcessList& list() { return record->serverPrefs.printProcesses; }
    std::shared_ptr<ViewerParameters> record = std::make_shared<ViewerParameters>();
    std::shared_ptr<ViewerParameters> fresh = std::make_shared<ViewerParameters>();
    test::OwnerThread owner{master};
};

struct Reach {
    const char* what;
    std::function<void(RecordOwnerChecks&)> call;
    const char* place = kPlace; // in the report's place: the call's, or the checked function's
};

// Each row is called on the owner first, then on the main loop, so a row
// leaves what the next ones reach.
const Reach kReaches[] = {
    // The viewer's accessors.
    {"the proof's parameters", [](RecordOwnerChecks& t) { (void)t.viewer->proofParameters(); }},
    {"the proof's parameters, read-only",
     [](RecordOwnerChecks& t) { (void)std::as_const(*t.viewer).proofParameters(); }},
    {"the shared record", [](RecordOwnerChecks& t) { (void)t.viewer->sharedParameters(); }},
    {"the record set", [](RecordOwnerChecks& t) { t.viewer->setParameters(t.record); }},
    {"the shell's proof parameters",
     [](RecordOwnerChecks& t) { (void)static_cast<ShellViewer&>(*t.viewer).proofParameters(); }},
    {"the images layout's session",
     [](RecordOwnerChecks& t) { (void)static_cast<qvlImagesLayout&>(*t.viewer).getViewerParameters(); }},
    {"the viewer's server preferences", [](RecordOwnerChecks& t) { (void)t.viewer->getServerPrefs(); }},
    {"the read-only record replaced",
     [](RecordOwnerChecks& t) { t.viewer->replaceReadOnlyParameters(std::make_shared<ViewerParameters>()); },
     "replaceReadOnlyParameters"},
    {"the instance's parameters", [](RecordOwnerChecks& t) { (void)t.instance->viewerParameters(); }},
    {"the current preferences", [](RecordOwnerChecks& t) { EXPECT_EQ(&getServerPrefs(), &t.prefs()); }},
    {"the colour sort map", [](RecordOwnerChecks&) { (void)getColorSortMap(); }},
    // The record's mutators.
    {"a white point switched", [](RecordOwnerChecks& t) { t.record->switchWhitePoint("D65"); }},
    {"the profiles sorted", [](RecordOwnerChecks& t) { t.record->sortProfiles(); }},
    {"the sign-off status set", [](RecordOwnerChecks& t) { t.record->setSignoffStatus({"<signoffs/>"}); }},
    {"the server address set",
     [](RecordOwnerChecks& t) { t.record->setServerAddress("http://proofs.example:8080/ProofServer"); }},
    {"an update merged", [](RecordOwnerChecks& t) { (void)updateFrom(*t.record, *t.fresh); }},
    {"the image notes read", [](RecordOwnerChecks& t) { (void)parseImageNotes(*t.record, "<images/>"); }},
    // The preferences' mutators.
    {"the company processes received", [](RecordOwnerChecks& t) { t.prefs().receiveCompanyPrintProcesses(""); }},
    {"a process found", [](RecordOwnerChecks& t) { (void)t.prefs().findPrintProcess("Offset/Gravure"); }},
    {"a process's curves", [](RecordOwnerChecks& t) { (void)t.prefs().getProcessCurves("Offset/Gravure", "All"); }},
    {"a process's tables", [](RecordOwnerChecks& t) { (void)t.prefs().getProcessLuts("Offset/Gravure", "Cyan"); }},
    {"the sort map merged", [](RecordOwnerChecks& t) { t.prefs().mergeColorSortMapText("spots:b,a"); }},
    {"the preferences swapped", [](RecordOwnerChecks& t) { t.prefs().swap(t.fresh->serverPrefs); }},
    {"a preference document read", [](RecordOwnerChecks& t) { (void)parseServerPrefs(t.prefs(), "<xmlPrefs/>"); }},
    // The print processes' mutators.
    {"a process appended", [](RecordOwnerChecks& t) { t.list().append(process("Appended")); }},
    {"a process to change", [](RecordOwnerChecks& t) { (void)t.list().at(0); }},
    {"a process copied", [](RecordOwnerChecks& t) { (void)t.list().addCopy(*process("Base"), "Copied"); }},
    {"a process updated", [](RecordOwnerChecks& t) { t.list().update(*process("Copied")); }},
    {"a process removed", [](RecordOwnerChecks& t) { t.list().remove("Copied"); }},
    {"a process looked up", [](RecordOwnerChecks& t) { (void)t.list().find("Appended"); }},
    {"the lists swapped", [](RecordOwnerChecks& t) { t.list().swap(t.fresh->serverPrefs.printProcesses); }},
    {"the list rebuilt in place", [](RecordOwnerChecks& t) { t.list().replaceKeepingEntries(PrintProcessList()); }},
    // Last: what they take away, the rows above use.
    {"the processes cleared", [](RecordOwnerChecks& t) { t.prefs().clearPrintProcesses(); }},
    {"the list cleared", [](RecordOwnerChecks& t) { t.list().clear(); }},
    {"the proof images deleted", [](RecordOwnerChecks& t) { deleteProofImages(t.record.get()); }},
};

TEST_F(RecordOwnerChecks, eachWayIntoTheRecordFromTheMainLoopIsReportedWithItsPlaceAndTheOwnersIsNot)
{
    test::WrongThreadReports reports;
    owner.start();
    for (const Reach& reach : kReaches) {
        SCOPED_TRACE(reach.what);
        test::expectReportedOffTheOwner(owner, reports, [&] { reach.call(*this); }, kRecord, reach.place);
    }
}

// A start parses its record on the main loop while no viewer thread runs, a
// start handed to the running viewer on that viewer's thread, a proof update
// on the thread that runs the viewer's actions: each is the record's owner
// there, and none is reported. The record follows the instance's owner from
// the start on.
TEST_F(RecordOwnerChecks, aRecordMadeForTheInstanceIsItsOwnersWhereverThatIsAsItIsRead)
{
    test::WrongThreadReports reports;
    const std::shared_ptr<ViewerParameters> first =
        startViewerCommon(instance, "http://srv/ProofServer", 101, kProof, "", "");
    instance->resumeViewerInteraction();
    first->sortProfiles();
    EXPECT_TRUE(reports.take().empty()) << "a start read on the main loop before the hand-over";

    owner.start();
    std::shared_ptr<ViewerParameters> handed, update;
    installSessionModel();
    owner.runThere([&] {
        handed = startViewerCommon(instance, "http://srv/ProofServer", 101, kProof, "", "");
        instance->resumeViewerInteraction();
        update = sessionModelServices().makeViewerParameters(instance);
        (void)sessionModelServices().parseViewerParms(*update, kProof, "", "");
        (void)updateFrom(*handed, *update);
    });
    uninstallSessionModel();
    EXPECT_TRUE(reports.take().empty()) << "a handed start and an update read on the viewer thread";

    for (const std::shared_ptr<ViewerParameters>& made : {first, handed, update}) {
        made->sortProfiles();
        made->serverPrefs.mergeColorSortMapText("spots:a");
        (void)made->serverPrefs.printProcesses.find("Offset/Gravure");
        const std::vector<WrongThreadReport> seen = reports.take();
        ASSERT_EQ(seen.size(), 3u) << "the main loop, once the viewer thread has the record";
        for (const WrongThreadReport& report : seen) EXPECT_EQ(report.owner, owner.id());
    }

    owner.stop();
    first->sortProfiles();
    handed->serverPrefs.mergeColorSortMapText("spots:b");
    EXPECT_TRUE(reports.take().empty()) << "the main loop's again once given back";
}

// A floating widget keeps its own copy of the server's preferences on the
// main loop, and the default preferences stand in there while no viewer has
// a record: the main loop's both, whoever has the viewer's record. A list or
// preferences swapped with the record's keep their own owners.
TEST_F(RecordOwnerChecks, whatNoViewerOwnsIsTheMainLoopsAndASwapMovesNoOwner)
{
    test::WrongThreadReports reports;
    owner.start();
    ServerPrefs widgetsCopy;
    (void)parseServerPrefs(widgetsCopy, "<xmlPrefs><inkWarning>300</inkWarning></xmlPrefs>");
    widgetsCopy.printProcesses.append(process("Mine"));
    setViewerInstanceSource({});
    (void)getServerPrefs().findPrintProcess("Offset/Gravure");
    EXPECT_TRUE(reports.take().empty()) << "a widget's copy and the default record on the main loop";

    owner.runThere([&] {
        widgetsCopy.mergeColorSortMapText("spots:a");
        getServerPrefs().mergeColorSortMapText("spots:a");
    });
    std::vector<WrongThreadReport> seen = reports.take();
    ASSERT_EQ(seen.size(), 3u) << "the copy's merge, the default record's look-up and its merge";
    for (const WrongThreadReport& report : seen) {
        EXPECT_EQ(report.owner, std::thread::id()) << "the main loop's";
        EXPECT_EQ(report.caller, owner.id());
        EXPECT_NE(report.what, kRecord);
    }

    // A list parsed on its way into the record is no thread's; swapped in,
    // the record's list still checks the record's owner, and the scratch
    // list, with the record's old entries, still checks nothing.
    PrintProcessList scratch;
    owner.runThere([&] {
        scratch.append(process("Parsed"));
        list().swap(scratch);
        record->serverPrefs.swap(widgetsCopy);
    });
    seen = reports.take();
    ASSERT_EQ(seen.size(), 2u) << "only the widget's copy and its list, which the viewer thread swapped";
    for (const WrongThreadReport& report : seen) EXPECT_EQ(report.owner, std::thread::id());
    scratch.append(process("More"));
    widgetsCopy.mergeColorSortMapText("spots:c");
    EXPECT_TRUE(reports.take().empty()) << "the scratch list and the widget's copy, on the main loop";
    (void)list().find("Parsed");
    seen = reports.take();
    ASSERT_EQ(seen.size(), 1u) << "the record's list, whichever entries it holds now";
    EXPECT_EQ(seen[0].owner, owner.id());
}

} // namespace
} // namespace orvane
