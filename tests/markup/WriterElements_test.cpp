// Element writers: images, text fields, bars, radio groups, note items,
// file thumbs and the native input description.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using ElementWriters = orvane::test::WriterTest;
using Names = std::vector<std::string>;

// The whole list of names is compared, so an attribute that is added, dropped or moved fails here
// even when its value is right. Only names are compared, which leaves the values to the searches
// further down and to the other tests.
TEST_F(ElementWriters, textFieldWritesItsAttributesInOrder)
{
    uiTextFieldParams field;
    field.text64 = base64Encode("x");
    field.tooltip = "tip";
    field.emptyValue = "0";
    field.editable = true;
    field.editCallback = "edited(?*)";
    field.backgroundColor = "white";
    uiBuilder builder;
    const std::string text = builder.writeTextField(field);
    // The closing text is 13 characters long, so the cut takes exactly the end of the element. The
    // field is closed by a full end tag, not by a slash in the opening one.
    EXPECT_EQ(text.substr(text.size() - 13), "></textField>");
    // Two names come from settings made indirectly. The record sets no changed callback, yet
    // changedCallback is written because the edit callback stands in for it, and background
    // appears because a background colour was given.
    EXPECT_EQ(Markup(text).attributeNames("/textField"), (Names{"x",
                                                                "y",
                                                                "width",
                                                                "height",
                                                                "id",
                                                                "align",
                                                                "color",
                                                                "text64",
                                                                "text",
                                                                "tooltip",
                                                                "emptyValue",
                                                                "fontSize",
                                                                "weight",
                                                                "number",
                                                                "numberMinValue",
                                                                "numberMaxValue",
                                                                "maximumCount",
                                                                "multiline",
                                                                "native",
                                                                "topmost",
                                                                "editCallback",
                                                                "changedCallback",
                                                                "editable",
                                                                "centerVertically",
                                                                "backgroundColor",
                                                                "background",
                                                                "notexture"}));
    EXPECT_NE(text.find(" text=' '"), std::string::npos)
        << "the default text is one blank, written beside text64";
    // This run of text pins the defaults together with their order and spacing. The number limits
    // are written even while number is false, so the list of names does not depend on that switch.
    EXPECT_NE(text.find(" fontSize='12' weight='normal' number='false' numberMinValue='-200000'"),
              std::string::npos);
}

// One case of the callback table: the inputs first, then the two attributes expected from them.
// The text in why is there for the failure message and does not reach the writer.
struct CallbackRow {
    const char* why;
    // Either switch is enough to let the edit callback be written. With both false, its text can
    // still turn up as the changed callback.
    bool editable, multiline;
    const char* edit;
    const char* changed;
    const char* expectEdit;
    const char* expectChanged;
};

// The changed callback uses its own text first and falls back to the edit one. In the first case
// "e()" is therefore left out as editCallback but written as changedCallback, while in the third
// "c()" wins over the fallback. With both texts empty, neither attribute is written at all.
const CallbackRow kCallbacks[] = {
    {"plain label: only the changed callback, from the edit one", false, false, "e()", "", "<none>", "e()"},
    {"multiline alone still writes the edit callback", false, true, "e()", "", "e()", "e()"},
    {"editable with both", true, false, "e()", "c()", "e()", "c()"},
    {"neither callback", true, false, "", "", "<none>", "<none>"},
};

TEST_F(ElementWriters, textFieldCallbacksFollowEditingAndFallBack)
{
    for (const CallbackRow& row : kCallbacks) {
        // The checks below are the same lines for each case, so the trace text is what tells which
        // case failed.
        SCOPED_TRACE(row.why);
        // The record is made anew for each case because writing can change it, as the next test
        // shows. A shared record could carry a raised flag from one case into the next.
        uiTextFieldParams field;
        field.editable = row.editable;
        field.multiline = row.multiline;
        field.editCallback = row.edit;
        field.changedCallback = row.changed;
        uiBuilder builder;
        const Markup doc(builder.writeTextField(field));
        EXPECT_EQ(doc.at("/textField", "editCallback"), row.expectEdit);
        EXPECT_EQ(doc.at("/textField", "changedCallback"), row.expectChanged);
    }
}

// The notexture attribute has more than one source: the record's own state, the number switch and
// the global flag raised by ForceNoTextureScope. The steps go through them in turn, with new
// records wherever an earlier write could have left its mark.
TEST_F(ElementWriters, noTextureFollowsEditingTheFlagAndStaysRaisedInTheRecord)
{
    uiBuilder builder;
    uiTextFieldParams label;
    EXPECT_EQ(Markup(builder.writeTextField(label)).at("/textField", "notexture"), "false");
    EXPECT_EQ(Markup(builder.writeTextField(label)).at("/textField", "background"), "<none>");

    uiTextFieldParams number;
    number.number = true;
    EXPECT_EQ(Markup(builder.writeTextField(number)).at("/textField", "notexture"), "true");
    // Clearing number does not undo what the previous write stored in the record. A caller that
    // wants a textured field after a number field has to start from a new record.
    number.number = false;
    EXPECT_EQ(Markup(builder.writeTextField(number)).at("/textField", "notexture"), "true")
        << "a reused record keeps the raised flag";

    {
        // The scope object raises the global flag and its destructor lowers it, so the braces
        // matter. Without them the flag would still be up for the check after the block, and the
        // coloured field would be written with notexture true.
        ForceNoTextureScope floatingWidget;
        uiTextFieldParams plain;
        EXPECT_EQ(Markup(builder.writeTextField(plain)).at("/textField", "notexture"), "true");
        // This reads the record after the write, not the markup, so it covers the state a later
        // write of the same record would start from.
        EXPECT_TRUE(plain.background);
    }
    EXPECT_FALSE(forceNoTexture());
    uiTextFieldParams coloured;
    // The colour has an alpha of zero, yet it still counts as a background colour: giving the text
    // is what turns the background attribute on, not how visible the result is.
    coloured.backgroundColor = "rgba(0, 0, 0, 0)";
    const Markup doc(builder.writeTextField(coloured));
    EXPECT_EQ(doc.at("/textField", "background"), "true");
    EXPECT_EQ(doc.at("/textField", "notexture"), "false") << "the background attribute is not the flag";
}

TEST_F(ElementWriters, imagesCarryTheirSourceInBase64AndExtrasLast)
{
    uiImageButtonParams image;
    image.id = "i";
    image.source = "toolbar/a b.png";
    image.down = "toolbar/down.png";
    image.onClick = "go()";
    // Extra attributes are put in as they stand, directly after the last regular one. The text
    // must therefore bring its own leading space and its own quotes.
    image.extraAttributes = " fileID='7'";
    uiBuilder builder;
    const std::string text = builder.writeImage(image);
    // The full text is compared, so order, spacing and defaults such as the 16 by 16 size are all
    // pinned. Only the main source is encoded, as source64; the down image stays readable, and the
    // space in "a b.png" sits inside the encoded part.
    EXPECT_EQ(text,
              "<image id='i' x='0' y='0' width='16' height='16' margin='0' transferAction='true' align='left'"
              " source64='" +
                  base64Encode("toolbar/a b.png") +
                  "' down='toolbar/down.png' onClick='go()' isDown='false' holdTriggerDelay='0.4'"
                  " preserveRatio='true' fileID='7'></image>");
    // The simple form has no id here and so writes no id attribute. Its path goes into a plain
    // source attribute, not into source64, so a reader of the markup has to expect both forms.
    uiImageParams plain;
    plain.source = "a.png";
    EXPECT_EQ(builder.writeSimpleImage(plain),
              "<image x='0' y='0' width='16' height='16' margin='0' align='left'"
              " source='a.png' preserveRatio='true'></image>");
}

TEST_F(ElementWriters, barsAndClickableRects)
{
    uiBuilder builder;
    uiScrollBarParams bar;
    bar.horizontal = true;
    const Markup scroll(builder.writeScrollBar(bar));
    EXPECT_EQ(scroll.at("/scrollBar", "orientation"), "horizontal");
    EXPECT_EQ(scroll.at("/scrollBar", "range"), "10000");
    // Looking at the last name pins the end of the attribute order without listing the rest, so a
    // new attribute written after barThickness fails here.
    EXPECT_EQ(scroll.attributeNames("/scrollBar").back(), "barThickness");

    uiProgressBarParams progress;
    // Height is text and not a number. The label height is appended to it as a sum, "22" and 10
    // giving "22+10", and the writer does not work the sum out.
    progress.height = "22";
    progress.label = "...";
    progress.labelHeight = 10;
    const Markup labelled(builder.writeProgressBar(progress));
    EXPECT_EQ(labelled.at("/progressBar", "height"), "22+10");
    EXPECT_EQ(labelled.at("/progressBar", "percentOutside"), "false");
    EXPECT_EQ(labelled.attributeNames("/progressBar").back(), "labelHeight");
    // The label height stays at 10 in the record, but it counts only while there is a label. With
    // the text cleared, the height is plain "22" again and labelHeight is not written.
    progress.label.clear();
    const Markup bare(builder.writeProgressBar(progress));
    EXPECT_EQ(bare.at("/progressBar", "height"), "22");
    EXPECT_EQ(bare.at("/progressBar", "labelHeight"), "<none>");

    const std::string rect = builder.writeClickableRect(true, "r", "1", "2", "3", "4", "red", "hit()");
    // A reverse search limited to position 0 can match only at the start, which makes it a test
    // for a prefix. The ending is checked separately by its 24 characters, so attributes between
    // the two parts are left open.
    EXPECT_EQ(rect.rfind("<rect id='r' x='1' y='2' width='3' height='4' color='red'", 0), 0u) << rect;
    EXPECT_EQ(rect.substr(rect.size() - 24), " onClick='hit()'></rect>");
}

// The same two labels are laid out as a column and then as a row. The longer second label shows
// that positions along a row depend on the label widths, while those in a column do not.
TEST_F(ElementWriters, radioButtonsAreLaidOutFromTheirLabels)
{
    uiRadioParams radio;
    radio.id = "units";
    radio.height = 30;
    radio.labels = {"A", "Long"};
    radio.data = {"a", "long"};
    // The selection counts from zero, so 1 marks the second button, "Long".
    radio.selection = 1;
    uiBuilder builder;
    const Markup column(builder.writeRadio(radio));
    // In a column the buttons start at 4 and step by their height of 24, giving 4 and 28. The
    // widths 28 and 46 differ by 18 for three more characters. The record's height of 30 does not
    // show in the buttons here.
    EXPECT_EQ(column.all("//radioButton", "y"), (Names{"4", "28"}));
    EXPECT_EQ(column.all("//radioButton", "x"), (Names{"0", "0"}));
    EXPECT_EQ(column.all("//radioButton", "width"), (Names{"28", "46"}));
    EXPECT_EQ(column.all("//radioButton", "height"), (Names{"24", "24"}));
    EXPECT_EQ(column.all("//radioButton", "selected"), (Names{"false", "true"}));
    EXPECT_EQ(column.at("//HBox", "selection"), "1");

    radio.horizontal = true;
    radio.data = {"a"}; // a label without data gets none, not a read past the list
    const Markup row(builder.writeRadio(radio));
    // In a row the second button starts where the first one ends: 4 plus its width of 28 is 32.
    // Now the buttons take their height from the record, 30 instead of 24.
    EXPECT_EQ(row.all("//radioButton", "x"), (Names{"4", "32"}));
    EXPECT_EQ(row.all("//radioButton", "height"), (Names{"30", "30"}));
    EXPECT_EQ(row.all("//radioButton", "data"), (Names{"a", "<none>"}));
}

TEST_F(ElementWriters, noteItemsCarryTheNoteIdInEveryAction)
{
    uiBuilder builder;
    // The note holds an apostrophe, angle brackets, an ampersand and double quotes, the characters
    // that have a meaning in XML, so it must come back unchanged from both escaping and encoding.
    const std::string note = "It's <fine> & \"done\"";
    // The seven-digit id shows that large numbers are written digit by digit in every callback,
    // with no exponent and no grouping, either of which would make the action name another note.
    const Markup item(builder.writeNoteItem(1234567, 0, 40, "100%", 90, note, "2024-01-02", "users/a.png",
                                            "Ann", false, true, false));
    // This stops the test when the markup is not well formed, because the lookups below would then
    // fail without saying why.
    ASSERT_TRUE(item.parsed());
    EXPECT_EQ(item.at("//HBox", "noteID"), "1234567");
    EXPECT_EQ(item.at("/objectXml", "type"), "noteItem");
    // The condition on onClick picks the image that carries an action, which is the delete button,
    // and passes over any image that is only a picture.
    EXPECT_EQ(item.at("//image[@onClick]", "onClick"), "deleteNote(1234567)");
    EXPECT_EQ(item.at("//objectXml[@id='reply']//HBox", "onClick"), "replyToNote(1234567)");
    EXPECT_EQ(item.at("//objectXml[@id='done']//HBox", "onClick"), "doneEditingNote(1234567)");
    EXPECT_EQ(item.at("//textField[@id='text']", "changedCallback"), "updateNoteField(1234567?*)");
    EXPECT_EQ(item.at("//textField[@id='text']", "editCallback"), "updateNoteField(1234567?*)");
    EXPECT_EQ(item.at("//textField[@id='text']", "notexture"), "true");
    EXPECT_EQ(base64Decode(item.at("//textField[@id='text']", "text64")), note);
    // The width stays an expression relative to the item. Here 65 is taken off; the second item,
    // which shows the fxLogo field, takes off 110, so the text gives up 45 more.
    EXPECT_EQ(item.at("//textField[@id='text']", "width"), "100%-65");
    EXPECT_EQ(item.at("//objectXml[@id='reply']//textField", "notexture"), "true")
        << "Reply is drawn untextured";
    EXPECT_EQ(item.at("//objectXml[@id='done']//textField", "notexture"), "false");
    EXPECT_EQ(item.count("//textField[@id='fxLogo']"), 0u);
    EXPECT_FALSE(forceNoTexture()) << "the flag is put back";

    // All three trailing flags are reversed against the first item. The reply and delete buttons
    // go, the logo field comes, and the done button stays in both, so its presence does not depend
    // on these flags.
    const Markup reply(builder.writeNoteItem(5, 0, 0, "100%", 90, "r", "d", "", "Bob", true, false, true));
    EXPECT_EQ(reply.count("//objectXml[@id='reply']"), 0u);
    EXPECT_EQ(reply.count("//objectXml[@id='done']"), 1u);
    EXPECT_EQ(reply.count("//image[@onClick]"), 0u) << "no delete button";
    EXPECT_EQ(reply.at("//textField[@id='fxLogo']", "text"), "FX");
    EXPECT_EQ(reply.at("//textField[@id='text']", "width"), "100%-110");

    // The flags are those of the first item, so the empty note is the only cause of the
    // difference. A text field with default text would write one blank, which a user would then
    // have to delete before typing.
    const Markup empty(builder.writeNoteItem(6, 0, 0, "100%", 90, "", "d", "", "Bob", false, true, false));
    EXPECT_EQ(empty.at("//textField[@id='text']", "text"), "<none>") << "an empty note is no space";
    EXPECT_EQ(empty.at("//textField[@id='text']", "text64"), "<none>");
}

TEST_F(ElementWriters, fileThumbsShortenLongNamesAndKeepServerTextsInside)
{
    uiBuilder builder;
    // The short name is the reference case: nothing is cut, so no tooltip is needed. In this tile
    // of height 90 the name sits at 60 and the revision 14 lower, at 74. The empty icon argument
    // leaves its attribute out.
    const Markup fits(builder.writeFileThumb("http://srv/f", "a.tif", "rev 2", 0, 0, 120, 90, 1234567, 3, 42,
                                             7, true, "", "", "open(1)", false));
    EXPECT_EQ(fits.at("//textField[@id='thumbName']", "tooltip"), "<none>");
    EXPECT_EQ(fits.at("//textField[@id='thumbName']", "y"), "60");
    EXPECT_EQ(fits.at("//textField[@id='thumbRevision']", "y"), "74");
    EXPECT_EQ(fits.at("//image", "fileID"), "1234567");
    EXPECT_EQ(fits.at("//image", "fileOpenIcon"), "<none>");
    // The address passed in is only the base. The writer adds "/icon.jpg" and then encodes the
    // whole, so the result has to be decoded before it can be compared.
    EXPECT_EQ(base64Decode(fits.at("//image", "source64")), "http://srv/f/icon.jpg");

    // The name is both too long for the tile and full of markup characters. Its apostrophe would
    // end a single-quoted attribute if it were written as it stands.
    const std::string hostile = "Client's <proof> & a very long name that does not fit.tif";
    const Markup longName(builder.writeFileThumb("u", hostile, "", 0, 0, 120, 90, 1, 1, 1, 1, true, "o'.png",
                                                 "c.png", "", false));
    ASSERT_TRUE(longName.parsed());
    // Shortening affects the visible label alone. The full name stays in imageName, where other
    // code can read it, and in the tooltip for the user.
    EXPECT_EQ(longName.at("//HBox", "imageName"), hostile);
    EXPECT_EQ(longName.at("//textField[@id='thumbName']", "tooltip"), hostile);
    // The cut must not split an escaped character, since half an entity would have failed the
    // parse check above. The label ends in three dots to show that something is left out.
    const std::string shown = longName.at("//textField[@id='thumbName']", "text");
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(longName.at("//image", "fileOpenIcon"), "o'.png");
    // Comparing the number of attributes catches text that leaves its quotes: any piece of the
    // name read as an attribute would raise the count beyond the one tooltip.
    EXPECT_EQ(longName.attributeNames("//textField[@id='thumbName']").size(),
              fits.attributeNames("//textField[@id='thumbName']").size() + 1)
        << "the tooltip, and no attribute a server name adds";

    // With the last flag set, the word CLONE takes the place of the file name. The revision "r" is
    // passed but not shown, so the field itself is left out and not written empty.
    const Markup clone(
        builder.writeFileThumb("u", "a.tif", "r", 0, 0, 120, 90, 1, 1, 1, 1, true, "", "", "", true));
    EXPECT_EQ(clone.at("//textField[@id='thumbName']", "text"), "CLONE");
    EXPECT_EQ(clone.at("//textField[@id='thumbName']", "color"), "light gray");
    EXPECT_EQ(clone.at("//textField[@id='thumbName']", "fontSize"), "16");
    EXPECT_EQ(clone.count("//textField[@id='thumbRevision']"), 0u);

    // A lone surrogate from the wide side becomes U+FFFD, nothing throws.
    const std::u16string bad = std::u16string(u"bad") + char16_t(0xD800) + u".tif";
    // The wide version takes the same arguments as writeFileThumb. This name is eight characters
    // long, short enough to stay uncut, so the replaced character can be looked for in its place
    // between "bad" and ".tif".
    const std::u16string wide =
        builder.fileThumbMarkup(u"u", bad, u"", 0, 0, 120, 90, 1, 1, 1, 1, true, u"", u"", u"", false);
    EXPECT_NE(wide.find(u"bad\uFFFD.tif"), std::u16string::npos);
}

TEST_F(ElementWriters, inputDescriptionMarksSecretFieldsAndNeverNamesThem)
{
    uiBuilder builder;
    const std::string text = builder.inputFieldMarkup(
        "ftlk_edit", false, false, true, 10, 20, 200, 24, base64Encode("pass"), 255, 0, 0, "", 4, true,
        "helvetica", 12, "rgb(255,255,255)", "rgb(0,0,0)", "rgb(0,0,255)", "ok(?*)", "", true);
    // The prefix ends at the opening quote of text, so the position and the attribute order are
    // pinned but not the value that follows. The numbers 10, 20, 200 and 24 become x, y, width and
    // height in that order.
    EXPECT_EQ(text.rfind("<root x='10' y='20' width='200' height='24' topmost='true' text='", 0), 0u) << text;
    // Unlike a text field, this element closes itself, and the secret mark is its last attribute.
    EXPECT_NE(text.find(" native='true' secret='true'/>"), std::string::npos);
    // The raw text is searched, not one attribute, so the field's name is ruled out anywhere in
    // the description.
    EXPECT_EQ(text.find("ftlk_edit"), std::string::npos);
    // An empty callback is left out here. There is no fallback as in writeTextField, where the
    // edit callback would have filled the gap.
    EXPECT_EQ(Markup(text).at("/root", "onChanged"), "<none>");
}

TEST_F(ElementWriters, textRowsAddTheirIconByHand)
{
    uiTextRowParams row;
    // The row's id is the base for the field inside it: "defaultListSearch" becomes
    // "defaultListSearchText". A callback that names the row therefore does not name the field
    // itself.
    row.id = "defaultListSearch";
    row.height = 20;
    row.editAction = "searchFilterList(defaultListSearch,g,l)";
    row.iconSource = "toolbar/search.png";
    row.iconWidth = 15;
    row.iconHeight = 17;
    uiBuilder builder;
    const std::string text = builder.writeTextRow(row);
    // The icon has blanks around its equals signs, unlike the other elements, so the raw text is
    // compared. Its x takes the icon width off the right edge, and its y of 1 fits half of the 3
    // left over between heights 20 and 17, rounded down. One source serves all three states.
    EXPECT_NE(text.find("<image align='absolute' x = '100%-15' y = '1' width ='15' height = '17' source = "
                        "'toolbar/search.png' down = 'toolbar/search.png' disabled = 'toolbar/search.png'/>"),
              std::string::npos)
        << text;
    // Parsing the same text shows that the spaced icon is still well formed beside the regular
    // field.
    const Markup doc(text);
    EXPECT_EQ(doc.at("//textField", "id"), "defaultListSearchText");
    // The field gives up the same 15 that the icon takes, so the two meet without overlapping.
    EXPECT_EQ(doc.at("//textField", "width"), "100%-15");
    // The row starts without text, and so the field gets no text attribute, where a plain text
    // field would write one blank. For a search field a blank would count as something to search
    // for.
    EXPECT_EQ(doc.at("//textField", "text"), "<none>");
    EXPECT_EQ(doc.at("//textField", "changedCallback"), row.editAction);
    EXPECT_EQ(doc.at("//textField", "notexture"), "true");
}

} // namespace
