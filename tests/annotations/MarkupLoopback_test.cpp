// A note's annotations over loopback with the demo proof server: read from
// the proof, rebuilt from their node as saving rebuilds them, sent with
// updateImageNote and read back the same.

#include "AnnotationTestSupport.h"

#include <regex>

#include "DemoServerPage.h"
#include "session/ProofImage.h"
#include "session/ViewerParmsReader.h"
#include "viewer/ViewerSeams.h"

namespace orvane {
namespace {

struct MarkupLoopback : testing::Test, test::DemoServerPage {
    void SetUp() override
    {
        resetSessionState();
        ASSERT_EQ(server.url.rfind("http://127.0.0.1:", 0), 0u) << server.url;
    }
    void TearDown() override { resetSessionState(); }
    ProofImage* chartOf(ViewerParameters& session)
    {
        session.owner = viewer;
        viewer->params = &session;
        if (!parseViewerParms(session, fetchProof(1), nullptr, nullptr)) return nullptr;
        return findProofImageById(&session, 102);
    }
    std::shared_ptr<test::FakeViewerInstance> viewer = std::make_shared<test::FakeViewerInstance>();
};

TEST_F(MarkupLoopback, aNoteRebuiltFromItsNodeComesBackWithItsShapesTextAndIds)
{
    ViewerParameters session;
    ProofImage* chart = chartOf(session);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->notes.size(), 1u) << "the demo's note on the chart";
    qvlProofNote& note = *chart->notes.front();
    const std::string id = std::to_string(note.NoteID);

    test::AnnotationFixture drawn;
    loadImageNotes(*chart, *drawn.layer);
    const auto node = drawn.layer->findNode(id);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->mItems.size(), 2u) << "its frame and its pin";
    // One more shape, as a reviewer would draw it into the note.
    drawn.layer->mCurrentNode = node;
    drawn.layer->mNoteId = id;
    drawn.layer->mDrawingColour = {0, 0.5f, 1, 1};
    ASSERT_TRUE(drawn.layer->createAnnotation("oval", {900, 600, 1100, 1400}));
    rebuildNoteMarkup(note, *drawn.layer);
    EXPECT_EQ(note.getMarkupText(), "The flat patch: is its grey neutral?");
    chart->sendUpdateImageNote(note);
    pump({});

    ViewerParameters fresh;
    ProofImage* again = chartOf(fresh);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->notes.size(), 1u);
    EXPECT_EQ(again->notes.front()->NoteID, note.NoteID);
    EXPECT_EQ(again->notes.front()->getMarkupText(), "The flat patch: is its grey neutral?");
    test::AnnotationFixture read;
    loadImageNotes(*again, *read.layer);
    const auto back = read.layer->findNode(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mItems.size(), 3u);
    // The saved text is dumped with indentation, which the node keeps
    // among its children as it keeps any other text.
    const auto plain = [](const std::optional<std::string>& text) {
        return std::regex_replace(text.value_or(""), std::regex(">\\s+<"), "><");
    };
    EXPECT_EQ(plain(read.layer->nodeMarkup(id)), plain(drawn.layer->nodeMarkup(id)))
        << "shapes, text, id and stamps alike";
}

} // namespace
} // namespace orvane
