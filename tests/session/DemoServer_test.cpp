// The client's proof-session calls against the demo proof server's page side
// (tools/proof-server): what the client sends is kept and comes back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

#include "DemoServerPage.h"
#include "foundation/Base64.h"
#include "session/AsyncCalls.h"
#include "session/Uploads.h"
#include "session/ViewerParmsReader.h"

namespace orvane {
namespace {

using nlohmann::json;

// Joins the live page to gtest's fixture, so each test gets its own server, script recorder and
// sent count. The session state lives outside the fixture, behind free functions, and is therefore
// reset before and after the test.
struct DemoServerTest : ::testing::Test, test::DemoServerPage {
    void SetUp() override
    {
        resetSessionState();
        // A fatal failure here keeps the test body from running, so no script goes out without a
        // local server to run against.
        ASSERT_EQ(server.url.rfind("http://127.0.0.1:", 0), 0u) << server.url;
    }
    void TearDown() override { resetSessionState(); }
};

TEST_F(DemoServerTest, notesAndSignoffsSentByTheClientAreKept)
{
    auto viewer = std::make_shared<test::FakeViewerInstance>();
    ViewerParameters session;
    session.owner = viewer;
    viewer->params = &session;
    ASSERT_TRUE(parseViewerParms(session, fetchProof(1), nullptr, nullptr));
    EXPECT_EQ(getCurrentSecurityTicket(), "demo-ticket");
    EXPECT_TRUE(session.permissions.CanAddProofNote);
    EXPECT_EQ(session.permissions.maxImageZoom, 800);
    ProofImage* cover = findProofImageById(&session, 101);
    ASSERT_NE(cover, nullptr);
    ASSERT_EQ(cover->notes.size(), 1u);
    EXPECT_EQ(cover->notes[0]->getMarkupText(), "Logo a touch warmer, please");

    // Two notes and a sign-off before any answer: each gets its own id.
    auto first = std::make_unique<qvlProofNote>();
    first->ObjectID = 101;
    first->setMarkupText("First <new> note & more");
    auto second = std::make_unique<qvlProofNote>();
    second->ObjectID = 101;
    second->setMarkupText("Second note");
    auto signoff = std::make_unique<qvlProofSignoff>();
    signoff->ObjectID = 101;
    signoff->setStatusName("Approved");
    signoff->setSigneeStatus("demo");
    // Ownership passes to the image below; these plain pointers stay behind to read the ids that
    // the answers fill in later.
    qvlProofNote* firstPtr = first.get();
    qvlProofNote* secondPtr = second.get();
    qvlProofSignoff* signoffPtr = signoff.get();
    // Nothing is pumped between these calls, so all three items wait for an id at the same time
    // and the answers have to find them in the order they were sent.
    cover->appendNote(std::move(first));
    cover->appendNote(std::move(second));
    cover->appendSignoff(std::move(signoff));
    cover->updateViewedBy();
    // Runs the whole batch against the server. A new id comes back as a bare number, with nothing
    // to say which item it belongs to; the status list goes to the session, and the image's total
    // is read after it.
    pump({{"viewer_newNoteAddedCallback", [&](const json& args) { cover->onNewNoteAdded(args[0].get<int>()); }},
          {"viewer_calculateSignoffCallback",
           [&](const json& args) { session.setSignoffStatus(args[0].get<std::vector<std::string>>()); }}});
    EXPECT_GT(firstPtr->NoteID, 0);
    // Consecutive ids show that the order held: if the first note got 5, the second must have 6
    // and the sign-off 7.
    EXPECT_EQ(secondPtr->NoteID, firstPtr->NoteID + 1);
    EXPECT_EQ(signoffPtr->NoteID, firstPtr->NoteID + 2);
    EXPECT_EQ(cover->getTotalSignoffStatus(), "Approved");

    // A fresh read of the proof holds them, under their ids.
    ViewerParameters fresh;
    // Parsed into a separate object, so that what is found here came from the server and not from
    // the local image.
    ASSERT_TRUE(parseViewerParms(fresh, fetchProof(1), nullptr, nullptr));
    ProofImage* again = findProofImageById(&fresh, 101);
    ASSERT_NE(again, nullptr);
    // One note was there from the start and two were added; the sign-off is held in a list of its
    // own.
    ASSERT_EQ(again->notes.size(), 3u);
    ASSERT_NE(again->findNote(firstPtr->NoteID), nullptr);
    ASSERT_NE(again->findNote(secondPtr->NoteID), nullptr);
    // The angle brackets and the ampersand have to survive the page script, the server and the
    // proof's XML.
    EXPECT_EQ(again->findNote(firstPtr->NoteID)->getMarkupText(), "First <new> note & more");
    EXPECT_EQ(again->findNote(secondPtr->NoteID)->getMarkupText(), "Second note");
    ASSERT_EQ(again->signoffs.size(), 1u);
    EXPECT_EQ(again->signoffs[0]->getStatusName(), "Approved");
    EXPECT_NE(again->viewedBy.find("demo"), std::string::npos);

    cover->deleteNotes(secondPtr->NoteID);
    // No answer is awaited, but the pump is what carries the deletion to the server. Three notes
    // less one leaves two.
    pump({});
    ViewerParameters afterDelete;
    ASSERT_TRUE(parseViewerParms(afterDelete, fetchProof(1), nullptr, nullptr));
    EXPECT_EQ(findProofImageById(&afterDelete, 101)->notes.size(), 2u);
}

// The finish callback is a free function, so its results are kept at file scope. The call count
// tells a second finish from an id left by the first.
int gUploadedID = 0;
int gFinishedCalls = 0;
void onProfileUploaded(const UploadOwner&, const std::string&, int id, const std::string&)
{
    gUploadedID = id;
    ++gFinishedCalls;
}

TEST_F(DemoServerTest, uploadedProfileIsKnownTheSecondTime)
{
    setCurrentSecurityTicket("demo-ticket");
    const auto file = test::freshDir("demo-upload") / "press.icc";
    std::string bytes(2560000 + 4000, 'p');
    test::writeFile(file, bytes);
    // An answer from the page leads to the session's next upload call, and pump picks up the
    // script of that call in its following round. The exchange ends by itself once the handlers
    // send nothing new.
    const std::map<std::string, std::function<void(const json&)>> handlers = {
        {"viewer_profileIDReturned", [](const json& a) { callS_APIAddProfileRecordV6(a[0].get<int>()); }},
        {"viewer_profileIDCreated", [](const json& a) { reportProfileUploadFailure(a[0].get<int>()); }},
        {"viewer_profileChunkUploaded", [](const json&) { continueProfileUpload(); }},
    };
    // The upload record is shared too, so a running flag left set must not carry over into this
    // start.
    profileUpload().running = false;
    ASSERT_TRUE(startProfileUpload(file.string(), onProfileUploaded, nullptr, nullptr));
    pump(handlers);
    EXPECT_EQ(gFinishedCalls, 1);
    const int created = gUploadedID;
    EXPECT_GT(created, 0);
    const std::size_t before = recorder.count();
    // Same path and same bytes: the look-up now finds the id the first upload created, and the
    // file is not sent again.
    ASSERT_TRUE(startProfileUpload(file.string(), onProfileUploaded, nullptr, nullptr));
    pump(handlers);
    EXPECT_EQ(gFinishedCalls, 2);
    EXPECT_EQ(gUploadedID, created);
    EXPECT_EQ(recorder.count(), before + 1);   // the look-up alone
}

} // namespace
} // namespace orvane
