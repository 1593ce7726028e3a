/*
 * Drives the session's start-up queue and the proof fetch by hand. The tests play the page and
 * hand in its answers through the receive functions and startGetProof, while a ScriptRecorder
 * holds the scripts sent out and the fake current viewer holds the replies. The session and fetch
 * records outlive a single test, so the tests reset what they use before they start. Queue steps
 * post their scripts from other threads and need a bounded wait; fetch scripts can be counted
 * straight after the call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SessionFakes.h"
#include "foundation/Base64.h"
#include "session/AsyncCalls.h"
#include "session/ServerOperations.h"

namespace orvane {
namespace {

using test::CurrentViewer;
using test::FakeWidget;
using test::ScriptRecorder;

// Task threads post their scripts a moment later; wait for the count.
bool waitForScripts(const ScriptRecorder& recorder, std::size_t count)
{
    // Waits about 2.5 s at most, 500 naps of 5 ms, so a script that does not come ends in a failed
    // check and not in a hang.
    for (int i = 0; i < 500 && recorder.count() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return recorder.count() >= count;
}

TEST(AsyncCallQueue, sevenStepsRunInOrderEachAfterThePreviousAnswer)
{
    resetSessionState();
    ScriptRecorder recorder;
    CurrentViewer current;
    auto widget = std::make_shared<FakeWidget>();
    queueWidgetStartCalls(widget);

    // Seven steps were queued: the first is out with its script and six still wait. The script
    // must be seen first, or the length could be read before the step has left the queue.
    ASSERT_TRUE(waitForScripts(recorder, 1));
    EXPECT_EQ(recorder.last(), kHostURLScript);
    EXPECT_EQ(asyncCallQueueLength(), 6u);

    // Each answer, failures included, moves the chain on by exactly one step.
    const std::vector<std::pair<std::function<void()>, const char*>> answers = {
        {[] { receiveHostURL("https://proof.example:8443"); }, "proxy.version("},
        {[] { receiveServerVersion("0"); }, "proxy.S_APIAuthenticateTicket("},
        {[] { receiveLoggedInUsername("0"); }, "proxy.S_APIGetCompanyIdFromTicket("},
        {[] { receiveLoggedInUserCompany(0); }, "proxy.S_IsValidServerAdminTicket("},
        {[] { receiveServerAdministrator(false); }, "proxy.S_IsValidCompanyAdminTicket("},
    };
    // Scripts expected so far: 1 before the first answer, 6 after the fifth.
    std::size_t expected = 1;
    for (const auto& [answer, next] : answers) {
        // A step that ran too early would post from its own thread, so the pause gives it time to
        // show up before the count is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(recorder.count(), expected) << "a step ran before its answer";
        answer();
        ASSERT_TRUE(waitForScripts(recorder, ++expected));
        EXPECT_NE(recorder.last().find(next), std::string::npos) << recorder.last();
    }
    // The seventh step sends no script. It tells the widget, and may do so only after the sixth
    // answer, which is why six scripts stand for seven steps.
    EXPECT_TRUE(widget->seen().empty());
    receiveCompanyAdministrator(true);
    for (int i = 0; i < 500 && widget->seen().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(widget->seen(), std::vector<int>{1});
    EXPECT_EQ(asyncCallQueueLength(), 0u);
    EXPECT_EQ(getPageHostURL(), "https://proof.example:8443");
    EXPECT_EQ(getServerBuildCode(), "0");
    EXPECT_TRUE(getIsCompanyAdministrator());

    // Nothing is left to start; an extra answer changes nothing.
    startNextAsyncCall();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(recorder.count(), 6u);
    resetSessionState();
}

TEST(ProofFetch, retriesFourTimesThenAlerts)
{
    ScriptRecorder recorder;
    CurrentViewer current;
    // The fetch record is shared, and attempts left by an earlier test would bring the alert
    // forward.
    proofFetch().resetAttempts();
    callS_APIGetCompleteProofXMLString(42, "~stopEverything()~updateProofCallback()");
    // The call above sends script 0 and the four failures send scripts 1 to 4, five in all. The
    // first four hand a page failure back as 0, the value that makes startGetProof retry; the
    // fifth carries the alert in its place.
    for (int i = 0; i < 4; ++i) startGetProof("0");
    ASSERT_EQ(recorder.count(), 5u);
    const auto scripts = recorder.scripts();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(scripts[std::size_t(i)].find("window.viewer_getProofDataReturned(0);"), std::string::npos);
        EXPECT_NE(scripts[std::size_t(i)].find("({inProofID:'42',securityTicket:ticket}"), std::string::npos);
    }
    EXPECT_NE(scripts[4].find("alert('get proof data failed');"), std::string::npos);
    EXPECT_EQ(scripts[4].find("viewer_getProofDataReturned(0)"), std::string::npos);
    EXPECT_TRUE(current.viewer->sent.empty());

    // The page's fifth failure alerts in the page itself and answers nothing.
    const nlohmann::json page = test::runInNode({scripts[4]}, {{"answers", {{"S_APIGetCompleteProofXMLString", {{"fail", true}}}}}});
    ASSERT_TRUE(page.contains("events")) << page.dump();
    EXPECT_EQ(page["events"].back()["alert"], "get proof data failed");
}

TEST(ProofFetch, answerIsDeliveredAsPrefixAndBase64)
{
    ScriptRecorder recorder;
    CurrentViewer current;
    proofFetch().resetAttempts();
    callS_APIGetCompleteProofXMLString(7, "~stopEverything()~updateProofCallback()");
    // One failure first, so the answer also has to clear a count that stands at 2.
    startGetProof("0");
    startGetProof("<proof id='7'/>");
    ASSERT_EQ(current.viewer->sent.size(), 1u);
    // The prefix keeps its own brackets and the payload follows in a second pair. As base64, the
    // XML brings no quotes or angle brackets into the reply.
    EXPECT_EQ(current.viewer->sent[0].first,
              "~stopEverything()~updateProofCallback()(" + base64Encode("<proof id='7'/>") + ")");
    EXPECT_EQ(current.viewer->sent[0].second, "");
    EXPECT_EQ(proofFetch().attempts(), 0);

    startGetProof("");   // empty is an answer, not a failure
    // The prefix is still there after the first answer, so a second one goes out under it without
    // a new call.
    ASSERT_EQ(current.viewer->sent.size(), 2u);
    EXPECT_EQ(current.viewer->sent[1].first, "~stopEverything()~updateProofCallback()()");
}

// The viewer's refresh starts fetches on its thread while the main loop hands
// the page's answers in: the record is one, and no attempt or reply is torn
// or lost between them.
TEST(ProofFetch, theViewerStartsFetchesWhileThePageAnswers)
{
    ScriptRecorder recorder;
    CurrentViewer current;
    proofFetch().resetAttempts();
    constexpr int kRounds = 200;
    std::thread viewer([] {
        for (int i = 0; i < kRounds; ++i) callS_APIGetCompleteProofXMLString(i, "~refresh" + std::to_string(i) + "()");
    });
    // A failure may come before the thread's first start. It counts and sends a script all the
    // same, so the totals of 400 do not depend on how the threads interleave.
    for (int i = 0; i < kRounds; ++i) startGetProof("0");
    viewer.join();
    EXPECT_EQ(proofFetch().attempts(), 2 * kRounds) << "each start and each retry counts once";
    EXPECT_EQ(recorder.count(), std::size_t(2 * kRounds));

    // Answers while the viewer starts: every reply is one request's whole prefix.
    std::thread again([] {
        for (int i = 0; i < kRounds; ++i) callS_APIGetCompleteProofXMLString(i, "~refresh" + std::to_string(i) + "()");
    });
    // An answer that overtakes the new thread's first start goes out under the prefix left from
    // the first round, so 200 answers still make 200 replies.
    for (int i = 0; i < kRounds; ++i) startGetProof("<proof n='" + std::to_string(i) + "'/>");
    again.join();
    std::lock_guard lock(current.viewer->mutex);
    ASSERT_EQ(current.viewer->sent.size(), std::size_t(kRounds));
    for (const auto& [reply, target] : current.viewer->sent) {
        const std::size_t open = reply.find("()(");
        ASSERT_NE(open, std::string::npos) << reply;
        EXPECT_EQ(reply.rfind("~refresh", 0), 0u) << reply;
        EXPECT_EQ(reply.back(), ')') << reply;
    }
}

} // namespace
} // namespace orvane
