// The viewing booth's selection commands, its outcome with the offset file,
// and the failure alert; the commands are recorded as the calibrator command
// handler receives them.

#include <gtest/gtest.h>

#include "CalibrationUIFixture.h"
#include "calibration/ui/BoothSelection.h"
#include "foundation/Folders.h"
#include "support/TempRoot.h"

namespace orvane::test {
namespace {

using Commands = std::vector<std::string>;

// Holds the values that a BoothState refers to. What the selection code writes through the state
// shows up in these fields, so a Booth has to outlive each state made from it. The offset starts
// at -1000, a value that stands for nothing sent yet.
struct Booth {
    std::string modelSent;
    std::int32_t offsetSent = -1000;
    bool ready = false, pending = false;
    BoothState state() { return {modelSent, offsetSent, ready, pending}; }
};

// Runs one selection against the booth and returns the commands in the order they were sent. The
// booth keeps its changes, so calling this twice on one booth plays a repeated selection; log
// lines are dropped when no log is given.
Commands select(Booth& booth, const BoothRequest& request, Commands* log = nullptr)
{
    Commands sent;
    BoothState state = booth.state();
    selectViewBooth(
        request, state, [&](const std::string& c) { sent.push_back(c); },
        [&](const std::string& line) {
            if (log) log->push_back(line);
        });
    return sent;
}

// The fields are the model, the connection, the white point and the right to connect.
const BoothRequest kJust{"JUST LED Lighting D50", "JUST Normlicht", "D50", true};

TEST(BoothSelection, theCommandsFollowTheModelTheConnectionAndTheRight)
{
    struct Case {
        const char* what;
        BoothRequest request;
        Commands expected;
    };
    // The quoted command goes out without the right to connect; the unquoted one and the two after
    // it need both the right and a connection other than None. An empty model is replaced by the
    // connection's name. One text with a quote, parenthesis or comma stops the whole selection,
    // because such a character could end an argument early and start another command.
    const Case cases[] = {
        {"full selection",
         kJust,
         {"selectViewBoothModel('JUST LED Lighting D50', true)", "selectViewBoothModel(JUST LED Lighting D50,true)",
          "selectViewBoothHardcopyMode(false)", "selectViewBoothIlluminant(D50)"}},
        {"no right to connect", {"JUST LED Lighting D50", "JUST Normlicht", "D50", false},
         {"selectViewBoothModel('JUST LED Lighting D50', true)"}},
        {"no model, no connection", {"", "None", "D65", true}, {"selectViewBoothModel('None', true)"}},
        {"nothing at all", {"", "", "D50", true}, {}},
        {"quote in the model", {"JUST', false); x('", "JUST Normlicht", "D50", true}, {}},
        {"parenthesis in the white point", {"JUST LED Lighting D50", "JUST Normlicht", "D50)", true}, {}},
        {"comma in the connection", {"JUST LED Lighting D50", "a,b", "D50", true}, {}},
        {"double quote in the connection as model", {"", "SLS\"", "D50", true}, {}},
    };
    for (const Case& c : cases) {
        // A new booth for each case, since a model remembered from the case before would drop the
        // unquoted command.
        Booth booth;
        EXPECT_EQ(select(booth, c.request), c.expected) << c.what;
    }
}

// The first selection sends four commands and the repeat three: the unquoted model command is left
// out because modelSent already holds that model.
TEST(BoothSelection, aSecondSelectionOfTheSameModelSkipsTheCalibratorSelection)
{
    Booth booth;
    (void)select(booth, kJust);
    EXPECT_EQ(booth.modelSent, "JUST LED Lighting D50");
    // The quoted command raises pending and the unquoted one that follows lowers it again. In the
    // repeat below nothing lowers it, so it stays true.
    EXPECT_FALSE(booth.pending);
    booth.offsetSent = 5;
    EXPECT_EQ(select(booth, kJust),
              (Commands{"selectViewBoothModel('JUST LED Lighting D50', true)", "selectViewBoothHardcopyMode(false)",
                        "selectViewBoothIlluminant(D50)"}));
    EXPECT_EQ(booth.offsetSent, 5); // only a new model resets it
    EXPECT_TRUE(booth.pending);
}

TEST(BoothSelection, refusedAndMissingTextsAreLogged)
{
    Booth booth;
    Commands log;
    (void)select(booth, {"", "", "D50", true}, &log);
    EXPECT_EQ(log, Commands{"No viewbooth selected in Admin or Proof parameters\n"});
    log.clear();
    (void)select(booth, {"a(b", "None", "D50", true}, &log);
    ASSERT_EQ(log.size(), 1u);
    // Only a part of the message is compared, so its wording can change around that word.
    EXPECT_NE(log[0].find("Refusing"), std::string::npos);
    EXPECT_FALSE(booth.pending);
}

// The return value asks for the alert. An offset is sent only when it differs from the last one
// sent, which the state remembers between calls.
TEST(BoothSelection, theOutcomeSendsTheOffsetOnceOrAsksForTheAlert)
{
    Booth booth;
    Commands sent;
    const auto send = [&](const std::string& c) { sent.push_back(c); };
    // Starts at a value the file does not contain, so the 12 below must have been written by the
    // call.
    std::int32_t offset = -1;
    BoothState state = booth.state();
    EXPECT_FALSE(viewBoothSelected(true, " 12 \n", state, offset, send));
    EXPECT_EQ(offset, 12);
    // The same 12 again: offsetSent already holds it, so the list below still has one command.
    EXPECT_FALSE(viewBoothSelected(true, " 12 ", state, offset, send));
    EXPECT_EQ(sent, Commands{"setViewBoothEnvironmentalOffset(12)"});
    EXPECT_TRUE(booth.ready);

    // A missing file is 0, sent once after a reset.
    Booth fresh;
    sent.clear();
    BoothState freshState = fresh.state();
    // An empty text reads as 0. It is sent because 0 differs from the initial -1000; had the field
    // started at 0, the offset would look unchanged and stay unsent.
    EXPECT_FALSE(viewBoothSelected(true, "", freshState, offset, send));
    EXPECT_EQ(sent, Commands{"setViewBoothEnvironmentalOffset(0)"});

    // Failed while nothing is pending: the alert, nothing sent.
    sent.clear();
    // The 3 differs from the 0 sent before, so it is the failure and not an unchanged offset that
    // holds the command back.
    EXPECT_TRUE(viewBoothSelected(false, "3", freshState, offset, send));
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(fresh.ready);
    // Failed while the first selection is pending: the offset goes on.
    fresh.pending = true;
    // The state still refers to the fields of fresh, so the flag raised above is seen here. The
    // same failure now gives no alert.
    EXPECT_FALSE(viewBoothSelected(false, "3", freshState, offset, send));
    EXPECT_EQ(sent, Commands{"setViewBoothEnvironmentalOffset(3)"});
}

TEST(BoothSelection, aCalibratorAnsweringWithinTheSendReportsTheSelectionsFailure)
{
    Booth booth;
    BoothState state = booth.state();
    std::vector<bool> alerts;
    // A std::function and not auto, because the lambda hands itself on by reference while it is
    // running.
    std::function<void(const std::string&)> send = [&](const std::string& command) {
        // The in-process calibrator calls back before the send returns; no booth is attached.
        if (command.rfind("selectViewBoothModel(", 0) != 0) return;
        std::int32_t offset = 0;
        // The first failure goes on to send an offset through the same function. That command does
        // not match the prefix above, so the nested call returns at once and the recursion ends.
        alerts.push_back(viewBoothSelected(false, "", state, offset, send));
    };
    selectViewBooth(kJust, state, send, [](const std::string&) {});
    // The first, quoted selection is pending; the calibrator's own is not.
    EXPECT_EQ(alerts, (std::vector<bool>{false, true}));
}

TEST(BoothSelection, theMessageNamesTheConnectedBooth)
{
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the message begins with this text.
    EXPECT_EQ(viewBoothFailureMessage("LacunaSolutions SmartLightningSystem")
                  .rfind("The LacunaSolutions SmartLightningSystem viewbooth could not be initialized.\n", 0),
              0u);
    // With no connection named, the message falls back to JUST Normlicht.
    const std::string just = viewBoothFailureMessage("None");
    EXPECT_EQ(just.rfind("The JUST Normlicht viewbooth could not be initialized.\nCheck that the booth", 0), 0u);
    EXPECT_NE(just.find("Account Admin Preferences to None."), std::string::npos);
}

struct ViewerBooth : testing::Test, CalibrationUIFixture {
    ViewerBooth()
    {
        viewer->proofParameters()->viewBooth = "JUST LED Lighting D50";
        viewer->proofParameters()->boothConnection = "JUST Normlicht";
        viewer->proofParameters()->illuminantCode = 4;
        viewer->proofParameters()->permissions.CanConnectViewbooth = true;
        // The file outlives a single test, so an offset left by another one would be read here.
        // Removing a file that is not there is no error.
        std::filesystem::remove(getProgramDataPath("ViewBoothOffset.txt", true));
    }
};

TEST_F(ViewerBooth, retryAndTheCallbackRunThroughTheViewer)
{
    ASSERT_TRUE(viewer->commandActions("initializeViewbooth", {}));
    EXPECT_EQ(commands,
              (Commands{"selectViewBoothModel('JUST LED Lighting D50', true)",
                        "selectViewBoothModel(JUST LED Lighting D50,true)", "selectViewBoothHardcopyMode(false)",
                        "selectViewBoothIlluminant(" + viewer->proofParameters()->getWhitePointName() + ")"}));
    // Written after the selection and before the answer: the viewer reads the file when the booth
    // answers. The second answer finds the same 12 and sends nothing.
    writeFile(getProgramDataPath("ViewBoothOffset.txt", true), " 12 ");
    commands.clear();
    viewer->onViewboothSelected(true);
    viewer->onViewboothSelected(true);
    EXPECT_EQ(commands, Commands{"setViewBoothEnvironmentalOffset(12)"});
    EXPECT_EQ(viewer->proofParameters()->boothOffset, 12);
    EXPECT_EQ(group("viewBoothAlert"), nullptr);
}

TEST_F(ViewerBooth, closingTheProofForgetsTheBoothsAnswer)
{
    ASSERT_TRUE(viewer->commandActions("initializeViewbooth", {}));
    viewer->onViewboothSelected(true);
    // The viewer keeps the booth's state in fields with other names: viewBoothFlags[0] is the
    // ready flag, pendingDisplayProfile the model sent and pendingDisplayProfileState the offset
    // sent.
    ASSERT_TRUE(viewer->viewBoothFlags[0]) << "the booth is ready";
    ASSERT_EQ(viewer->pendingDisplayProfileState, 0) << "the offset went out";

    viewer->closeProof();
    EXPECT_FALSE(viewer->viewBoothFlags[0]) << "not ready until the booth answers again";
    EXPECT_TRUE(viewer->pendingDisplayProfile.empty());
    EXPECT_EQ(viewer->pendingDisplayProfileState, -1000);
    // The next proof selects its booth and sends its offset again.
    commands.clear();
    ASSERT_TRUE(viewer->commandActions("initializeViewbooth", {}));
    // Four commands and not three show that the model was forgotten along with the answer.
    EXPECT_EQ(commands.size(), 4u);
}

TEST_F(ViewerBooth, aFailureWithNothingPendingShowsTheRetryAlert)
{
    viewer->proofParameters()->boothConnection = "LacunaSolutions SmartLightningSystem";
    // Set as if this model had been selected before. The failure has to clear it, or the retry
    // below would send three commands and leave out the calibrator's own selection.
    viewer->pendingDisplayProfile = "JUST LED Lighting D50";
    viewer->onViewboothSelected(false);
    const auto alert = group("viewBoothAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(viewer->pendingDisplayProfile.empty());
    EXPECT_TRUE(commands.empty());
    // RETRY takes the alert away and selects again.
    ASSERT_TRUE(viewer->commandActions("initializeViewbooth", {}));
    EXPECT_EQ(group("viewBoothAlert"), nullptr);
    EXPECT_EQ(commands.size(), 4u);
}

} // namespace
} // namespace orvane::test
