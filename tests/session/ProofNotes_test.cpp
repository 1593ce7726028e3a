/*
 * Checks the note and signoff records on their own, with no viewer or page. The records keep their
 * content as markup text, and the setters edit that text in place while the getters scan it again,
 * so most checks compare exact strings. The FX part also follows values from the markup into the
 * note's fields and back out.
 */
#include <gtest/gtest.h>

#include "session/ProofNotes.h"

namespace orvane {
namespace {

TEST(ProofNote, constructorDefaults)
{
    qvlProofNote note;
    EXPECT_EQ(note.noteType, "pageNote");
    EXPECT_EQ(note.markupRoot, "markup");
    EXPECT_EQ(note.ParentNoteID, -1);
    // Only the shape is checked, since the value depends on the clock: 19 characters with a space
    // at index 10, and 20 ending in Z for modDate.
    EXPECT_EQ(note.createDate.size(), 19u);
    EXPECT_EQ(note.createDate[10], ' ');
    EXPECT_EQ(note.modDate.size(), 20u);
    EXPECT_EQ(note.modDate.back(), 'Z');
    qvlProofSignoff signoff;
    EXPECT_EQ(signoff.noteType, "pageSignoff");
    EXPECT_EQ(signoff.markupRoot, "signoff");
}

TEST(ProofNote, newSignoffMarkup)
{
    qvlProofSignoff signoff;
    signoff.setStatusName("Approved");
    signoff.setSignoffComments("Looks <fine> & ready");
    signoff.setSigneeStatus("ann");
    signoff.setStatusColor(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(signoff.signoffStatus, "Approved");
    EXPECT_EQ(signoff.getStatusName(), "Approved");
    EXPECT_EQ(signoff.getSigneeStatus(), "ann");
    EXPECT_EQ(signoff.getSignoffComments(), "Looks <fine> & ready");
    // Components are scaled to 0..255 and cut off, not rounded: 0.5 gives 127.5, hence 7f. Reading
    // the colour back therefore yields 127/255 and not 0.5.
    EXPECT_EQ(signoff.getMarkupAttribute("status", "color"), "0xff7f00");
    const auto rgb = signoff.getStatusColor();
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[1], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
    const std::size_t root = signoff.markupXML.find("<signoff>");
    ASSERT_NE(root, std::string::npos) << signoff.markupXML;
    // "<signoff>" is nine characters long, so this asks that the comments directly follow the root
    // even though the status was set first.
    EXPECT_EQ(signoff.markupXML.compare(root + 9, 10, "<comments>"), 0) << signoff.markupXML;
    // Equal first and last positions mean a single status element, shared by name, signee and
    // colour.
    EXPECT_EQ(signoff.markupXML.find("<status"), signoff.markupXML.rfind("<status"));

    // Voiding sets the flag, marks the root element and replaces the orange status colour with
    // grey.
    signoff.setVoid();
    EXPECT_TRUE(signoff.isVoid);
    EXPECT_EQ(signoff.getMarkupAttribute("signoff", "void"), "true");
    EXPECT_EQ(signoff.getMarkupAttribute("status", "color"), "0xb2b2b2");
}

TEST(ProofNote, markupTextAndScans)
{
    qvlProofNote note;
    note.setMarkupText("a < b");
    EXPECT_EQ(note.markupXML, "<markup><text>a &lt; b</text></markup>");
    EXPECT_EQ(note.getMarkupText(), "a < b");
    note.setMarkupText("second");
    EXPECT_EQ(note.markupXML, "<markup><text>second</text></markup>");

    // Only a bare text tag is recognised; one with an attribute reads as no text.
    note.markupXML = "<markup><text id='1'>hidden</text></markup>";
    EXPECT_EQ(note.getMarkupText(), "");
    note.markupXML = "<other/>";
    note.setMarkupText("lost");
    EXPECT_EQ(note.markupXML, "<other/>");
    // With no closing tag the extent of the old text is unknown, so only the opening tag is
    // replaced and "no end" stays behind the new element.
    note.markupXML = "<markup><text>no end";
    note.setMarkupText("x");
    EXPECT_EQ(note.markupXML, "<markup><text>x</text>no end");

    note.markupXML = "no markup here";
    note.setMarkupAttribute("v", "status", "name");
    EXPECT_EQ(note.markupXML, "no markup here");
    EXPECT_EQ(note.getStatusName(), "");
    EXPECT_EQ(note.getStatusColor(), (std::array<float, 3>{0, 0, 0}));
}

TEST(ProofNote, fxSnapshotReadAndRefreshed)
{
    qvlProofNote note;
    // The type is compared with case, so the first snapshot and its zoom of 9 are passed over.
    note.markupXML = "<markup><snapshot type='FX' zoom='9'/><snapshot type='fx' environment='Studio &amp; co' zoom='2.5' "
                     "curvature='0.25' object_rotation='1,2,3,4' camera_rotation='0.5,x'/>\n</markup>";
    parseFxData(note);
    ASSERT_TRUE(note.hasFxSnapshot());
    EXPECT_EQ(note.environment, "Studio & co");
    EXPECT_FLOAT_EQ(note.zoom, 2.5f);
    EXPECT_FLOAT_EQ(note.curvature, 0.25f);
    EXPECT_EQ(note.objectRotation, (std::array<float, 4>{1, 2, 3, 4}));
    // Components that are missing or not numeric become 0.
    EXPECT_EQ(note.cameraRotation, (std::array<float, 4>{0.5f, 0, 0, 0}));

    note.markupXML = "<markup></markup>\n  ";
    note.markupXML = "<markup>\n</markup>";
    // Setting the text also writes the snapshot back from the note's fields, although the markup
    // no longer held one. The second call replaces it, so neither the element nor its line breaks
    // pile up.
    note.setMarkupText("hello");
    note.setMarkupText("again");
    const std::string expected = "<snapshot type=\"fx\" environment=\"Studio &amp; co\" zoom=\"2.5\" curvature=\"0.25\" "
                                 "object_rotation=\"1,2,3,4\" camera_rotation=\"0.5,0,0,0\"></snapshot>";
    EXPECT_EQ(note.markupXML, "<markup><text>again</text>\n\n  " + expected + "\n</markup>");

    qvlProofNote other;
    // The type has to match as a whole; "fxa" is not taken for "fx", and zoom keeps its default of
    // 1.
    other.markupXML = "<markup><snapshot type='fxa' zoom='3'/></markup>";
    parseFxData(other);
    EXPECT_FALSE(other.hasFx);
    EXPECT_FLOAT_EQ(other.zoom, 1.0f);
}

} // namespace
} // namespace orvane
