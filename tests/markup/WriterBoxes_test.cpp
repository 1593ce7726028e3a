// Object writers that file one object64 each, and the wide-text snippets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "foundation/Path.h"
#include "markup/MarkupSnippets.h"
#include "markup/MarkupWriter.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using BoxWriters = orvane::test::WriterTest;
using Names = std::vector<std::string>;

// The objects a builder filed, each as its object64 element and decoded body.
struct Filed {
    // The builder is finished here, so a test has to make its add calls before it constructs this.
    // The pieces are then taken from the document text rather than from the builder, which means a
    // test sees what a reader of the document would see.
    explicit Filed(uiBuilder& builder)
    {
        // The text is read after finish(), so the checks are made on the completed document.
        builder.finish();
        // Without a group the document has no opening root.
        document = "<root>" + builder.documentText();
        const Markup doc(document);
        ids = doc.all("/root/object64", "id");
        for (const std::string& content : doc.all("/root/object64", "content"))
            bodies.push_back(base64Decode(content));
    }
    // An index past the last filed object makes at() throw, so a builder that filed too few
    // objects fails the test instead of reading beyond the vector.
    Markup body(std::size_t i = 0) const { return Markup(bodies.at(i)); }
    std::string document;
    Names ids;
    std::vector<std::string> bodies;
};

// Two buttons cover the two places the actions can go: one with an image source and an id, one
// with neither. In both calls the size passed is 30 by 20.
TEST_F(BoxWriters, imageButtonsSitInABoxTwoPixelsLarger)
{
    uiBuilder builder;
    builder.addImageButton(true, "zoomIn", "toolbar/zoomIn.png", "toolbar/zoomInDown.png", "", "zoomIn()",
                           "zoomInHold()", "Zoom in", false, "10", "5", 30, 20, true, false, "", "", 0, 0, 12,
                           "", false, false, 0.4f);
    builder.addImageButton(true, "", "", "", "", "pressed()", "held()", "", false, "0", "0", 30, 20, true,
                           true, "lbl", "Label", 34, 2, 11, "white", true, true, 0.25f);
    const Filed filed(builder);
    ASSERT_EQ(filed.ids.size(), 2u);
    EXPECT_EQ(filed.ids[0], "zoomIn");
    // rfind with position 0 is a prefix test. Only the start of the generated id is fixed, so
    // whatever follows "object" may change without breaking this.
    EXPECT_EQ(filed.ids[1].rfind("object", 0), 0u) << "an empty id is generated";

    // The box is 30+2 by 20+2, and the image keeps its own size at 1,1, which leaves a one-pixel
    // border on all four sides.
    const Markup withSource = filed.body(0);
    EXPECT_EQ(withSource.at("//HBox", "width"), "32");
    EXPECT_EQ(withSource.at("//HBox", "height"), "22");
    EXPECT_EQ(withSource.at("//HBox", "onClick"), "<none>") << "with a source the box carries no actions";
    EXPECT_EQ(withSource.at("//image", "width"), "30");
    EXPECT_EQ(withSource.at("//image", "height"), "20");
    EXPECT_EQ(withSource.at("//image", "x"), "1");
    EXPECT_EQ(withSource.at("//image", "y"), "1");
    EXPECT_EQ(withSource.count("//textField"), 0u);

    // With both sources empty the box has to answer the pointer itself, so it carries the click,
    // the hold and the hold delay. The delay of 0.25 has an exact binary form, so its text can be
    // compared without rounding digits.
    const Markup bare = filed.body(1);
    EXPECT_EQ(bare.at("//HBox", "onClick"), "pressed()");
    EXPECT_EQ(bare.at("//HBox", "onHold"), "held()");
    EXPECT_EQ(bare.at("//HBox", "holdTriggerDelay"), "0.25");
    EXPECT_EQ(bare.at("//HBox", "maskOverPrevious"), "1");
    EXPECT_EQ(bare.at("//image", "onHold"), "held()") << "the image is written too, with the same actions";
    EXPECT_EQ(bare.at("//image", "source64"), "<none>");
    EXPECT_EQ(bare.at("//textField", "id"), "lbl");
    EXPECT_EQ(bare.at("//textField", "weight"), "bold");
}

TEST_F(BoxWriters, wideImageButtonsConvertEveryTextWithoutThrowing)
{
    uiBuilder builder;
    // A low surrogate with no high one before it is not valid UTF-16 and has no UTF-8 form. The
    // conversion must put U+FFFD, the bytes EF BF BD, in its place and keep the text before it,
    // where é becomes C3 A9.
    const std::u16string broken = std::u16string(u"caf\u00e9 ") + char16_t(0xDC00);
    builder.addImageButtonW(true, u"b", u"", u"", u"", u"go()", u"", broken, false, u"0", u"0", 16, 16, true,
                            true, u"l", broken, 0, 0, 12, u"white", false, false, 0.4f);
    const Filed filed(builder);
    // The same broken string goes in as label and as tooltip, so both paths through the conversion
    // are checked.
    EXPECT_EQ(filed.body().at("//textField", "text"), "caf\xc3\xa9 \xef\xbf\xbd");
    EXPECT_EQ(filed.body().at("//image", "tooltip"), "caf\xc3\xa9 \xef\xbf\xbd");
}

TEST_F(BoxWriters, inputAndLabelBoxesNameTheirFieldsApart)
{
    uiBuilder builder;
    builder.addInputBox(true, "name", false, 40, "0", "0", 200, 24, false, "x", "", "edit(?*)", "", 8, 12,
                        "black", "white", "left");
    builder.addLabel(true, "title", "0", "0", "100%", "20", "Title", 4, 12, "white", "black", "left", true);
    const Filed filed(builder);
    // The two writers give the caller's id to different elements. For the input box the field is
    // "name" and the object gets "nameBox"; for the label the object is "title" and the field gets
    // "titleText". Code that looks either up by id depends on this.
    EXPECT_EQ(filed.ids, (Names{"nameBox", "title"}));
    EXPECT_EQ(filed.body(0).at("//textField", "id"), "name");
    // 192 is the width of 200 less the 8 passed to the input box. The label's "100%" goes through
    // to its field unchanged.
    EXPECT_EQ(filed.body(0).at("//textField", "width"), "192");
    EXPECT_EQ(filed.body(0).at("//textField", "editable"), "true");
    EXPECT_EQ(filed.body(1).at("//textField", "id"), "titleText");
    EXPECT_EQ(filed.body(1).at("//textField", "width"), "100%");
    EXPECT_EQ(filed.body(1).at("//textField", "notexture"), "true")
        << "the background flag asks for no texture";
    EXPECT_EQ(filed.body(1).at("//textField", "maximumCount"), "1000");
}

// One size passed to addScroller and the positions expected from it, kept as strings because
// attributes are compared as text. fieldX and percentX belong to the number field and the "%"
// field, which share fieldY.
struct ScrollerRow {
    const char* why;
    int width, height;
    const char* barWidth;
    const char* barHeight;
    const char* fieldX;
    const char* fieldY;
    const char* percentX;
};

// Wide: the bar gives up 48 of its 200 and keeps the full height, the number field starts 6 past
// its end at 158, and "%" follows 28 later at 186. Tall: the bar keeps its full width and gives up
// 20 of its height, and both fields sit at the bar's end, y 180. The square takes the tall layout,
// 50-20=30. A field may start left of the box, as -10 shows.
const ScrollerRow kScrollers[] = {
    {"wide", 200, 24, "152", "24", "158", "0", "186"},
    {"tall", 24, 200, "24", "180", "-10", "180", "17"},
    {"square counts as tall", 50, 50, "50", "30", "2", "30", "29"},
};

TEST_F(BoxWriters, scrollersPlaceTheirPercentField)
{
    for (const ScrollerRow& row : kScrollers) {
        SCOPED_TRACE(row.why);
        uiBuilder builder;
        builder.addScroller(true, "zoom", "c", "cd", "minus", "plus", "zoomChanged(?*)", "0", "0", row.width,
                            row.height, true, 0.5f);
        const Markup body = Filed(builder).body();
        EXPECT_EQ(body.at("//scrollBar", "width"), row.barWidth);
        EXPECT_EQ(body.at("//scrollBar", "height"), row.barHeight);
        EXPECT_EQ(body.at("//scrollBar", "horizontal"), "true");
        EXPECT_EQ(body.at("//scrollBar", "incrementPerStep"), "0.5");
        // Both fields have the id "txt", so an id lookup could not tell them apart. The lists rely
        // on document order instead: number first, then "%".
        EXPECT_EQ(body.all("//textField", "x"), (Names{row.fieldX, row.percentX}));
        EXPECT_EQ(body.all("//textField", "y"), (Names{row.fieldY, row.fieldY}));
        // The scroller's own id is written into the callback ahead of the ?* marker, so the one
        // handler name can serve several scrollers.
        EXPECT_EQ(body.at("//textField", "editCallback"), "magnificationFieldEdited(zoom?*)");
        EXPECT_EQ(body.all("//textField", "id"), (Names{"txt", "txt"}));
        EXPECT_EQ(body.all("//textField", "text"), (Names{"100", "%"}));
    }
    // With the flag off, neither the number nor the "%" is written, even at a size that has room
    // for them.
    uiBuilder plain;
    plain.addScroller(true, "z", "", "", "", "", "", "0", "0", 200, 24, false, 0);
    EXPECT_EQ(Filed(plain).body().count("//textField"), 0u);
}

TEST_F(BoxWriters, renameBoxCentresItsPanel)
{
    uiBuilder builder;
    builder.addRenameBox("rename", "0", "0", "100%", "100%", "rgba(0%,0%,0%,50%)", 300, 120, "grey",
                         "newName", 200, "Rename", "old'name", 12, "OK", "renameDone()", true);
    const Markup body = Filed(builder).body();
    // The outer box is sized in percent, so centring has to be an expression: 50% less half the
    // size. The 300 by 120 panel gives 150 and 60, and the 200 wide name field gives 100.
    EXPECT_EQ(body.at("//rect[@id='renameBox2']", "x"), "50%-150");
    EXPECT_EQ(body.at("//rect[@id='renameBox2']", "y"), "50%-60");
    EXPECT_EQ(body.at("//textField[@id='txt']", "x"), "50%-97");
    EXPECT_EQ(body.at("//textField[@id='txt']", "y"), "50%-50");
    EXPECT_EQ(body.at("//textField[@id='newName']", "x"), "50%-100");
    EXPECT_EQ(body.at("//textField[@id='newName']", "y"), "50%-10");
    // The apostrophe must come back intact from the attribute it was written into.
    EXPECT_EQ(body.at("//textField[@id='newName']", "text"), "old'name");
    // The button is a nested object inside the same body, so its box is reached through its own
    // objectXml element.
    EXPECT_EQ(body.at("//objectXml[@type='button']/HBox", "x"), "50%-40");
    EXPECT_EQ(body.at("//objectXml[@type='button']/HBox", "y"), "50%+35");
    EXPECT_EQ(body.at("//objectXml[@type='button']/HBox", "onClick"), "renameDone()");
}

TEST_F(BoxWriters, menuEntriesStackTwentySixApart)
{
    uiBuilder builder;
    int y = 1;
    // addMenuEntry moves y on for the next entry, so the caller sets the first position and passes
    // the same variable again. From 1, three entries land at 1, 27 and 53 and leave y at 79, where
    // a fourth would go. The empty id checks that an entry without one still gets a generated
    // name.
    for (const char* id : {"a", "b", ""})
        builder.addMenuEntry(contextMenuItem(id, id, "act()", true, false), y, true);
    EXPECT_EQ(y, 79);
    const Filed filed(builder);
    ASSERT_EQ(filed.ids.size(), 3u);
    EXPECT_EQ(filed.ids[0], "a");
    EXPECT_EQ(filed.ids[2].rfind("object", 0), 0u);
    Names rows;
    for (std::size_t i = 0; i < 3; ++i) {
        rows.push_back(filed.body(i).at("/objectXml/HBox", "y"));
        // An x of 5 with a width of 100%-10 leaves 5 free on both sides.
        EXPECT_EQ(filed.body(i).at("/objectXml/HBox", "x"), "5");
        EXPECT_EQ(filed.body(i).at("/objectXml/HBox", "width"), "100%-10");
    }
    EXPECT_EQ(rows, (Names{"1", "27", "53"}));
}

TEST_F(BoxWriters, smallObjectsKeepTheirKinds)
{
    uiBuilder builder;
    builder.addSpacer("10", "100%", true);
    builder.addSpacerW(u"0", u"4", false);
    builder.addSticker("note", "1", "2", 30, 40, 4, "yellow", true);
    builder.addImageSticker("pin", "toolbar/pin.png", "1", "2", 30, 40, 4, "white", false);
    builder.addHSLPicker("hsl", "0", "0", 100, 100, "red", "changed(?*)", "apply()", true);
    builder.addClickableRect(false, "hit", "0", "0", "10", "10", "red", "hit()", true, 3);
    builder.addTextButton(true, "ok", "ok()", false, true, "0", "0", 80, 22, "OK", 0, 12, "white", true);
    const Filed filed(builder);
    // This stops the test on a wrong count, since the checks below index the objects by the order
    // of the calls above.
    ASSERT_EQ(filed.bodies.size(), 7u);
    // The type is not always the writer's name: both sticker writers file "sticker", and the
    // clickable rect is a plain "rect".
    EXPECT_EQ(Markup(filed.document).all("/root/object64", "type"),
              (Names{"spacer", "spacer", "sticker", "sticker", "hslPicker", "rect", "button"}));
    EXPECT_EQ(filed.ids[0].rfind("object", 0), 0u) << "a spacer's id is always generated";
    EXPECT_EQ(filed.body(0).at("//HBox", "dynamic"), "1");
    // A width of "0" still gives an HBox here, unlike spacerMarkup, which switches to a VBox for
    // it.
    EXPECT_EQ(filed.body(1).at("//HBox", "width"), "0");
    EXPECT_EQ(filed.body(2).count("//image"), 0u);
    EXPECT_EQ(filed.body(2).at("//HBox", "positionCentered"), "1");
    EXPECT_EQ(filed.body(3).at("//image", "id"), "pin_image");
    EXPECT_EQ(filed.body(3).at("//image", "margin"), "5");
    // Attribute order has no meaning in XML, so the names are listed to check that colorChanged is
    // written last.
    EXPECT_EQ(filed.body(4).attributeNames("//HBox").back(), "colorChanged");
    EXPECT_EQ(filed.body(5).at("//HBox", "priority"), "3");
    EXPECT_EQ(filed.body(5).at("//HBox", "onClick"), "hit()");
    EXPECT_EQ(filed.body(6).at("/objectXml", "id"), "ok");
    EXPECT_EQ(filed.body(6).at("//HBox", "overHighlight"), "rgba(40%,40%,40%,100%)");
    EXPECT_EQ(filed.body(6).at("//HBox", "shadowSize"), "4");
}

// --- wide-text snippets ------------------------------------------------------------

Markup wide(const std::u16string& text)
{
    // Converting first lets the wide snippets be queried with the same paths as the builder's
    // documents.
    return Markup(wideToUtf8(text));
}

TEST_F(BoxWriters, toolbarButtonSnippetsGrowTheirBox)
{
    const Markup button = wide(toolbarButtonMarkup(true, u"fit", u"toolbar/fit.png", u"d", u"x", u"fit()",
                                                   u"", u"Fit", false, u"0", u"0", 26, 26, true, true, u"l",
                                                   u"Fit's", 30, 2, 11, u"white", true, false));
    ASSERT_TRUE(button.parsed());
    // This snippet's box grows by 4, from 26 to 30, while the image stays at 26. The variant
    // without a mask, further down, grows by 2, from 16 to 18.
    EXPECT_EQ(button.at("/root/HBox", "width"), "30");
    EXPECT_EQ(button.at("/root/HBox", "height"), "30");
    EXPECT_EQ(button.at("/root/image", "width"), "26");
    EXPECT_EQ(button.at("/root/textField", "height"), "15");
    EXPECT_EQ(button.at("/root/textField", "text"), "Fit's");

    const std::u16string release =
        toolbarButtonMarkupRelease(true, u"a", u"s", u"d", u"x", u"c()", u"r()", u"h()", u"", false, u"0",
                                   u"0", 16, 16, true, false, u"", u"", 0, 0, 0, u"", false, false);
    // The raw text is searched because parsing would lose what is checked here: the order of the
    // three actions and the exact spacing.
    EXPECT_NE(release.find(u" onRelease='r()' onClick='c()' onHold='h()' transferAction='true'/>"),
              std::u16string::npos);
    EXPECT_EQ(wide(release).count("//textField"), 0u);
    const Markup noMask = wide(toolbarButtonMarkupNoMask(true, u"a", u"s", u"d", u"x", u"c()", u"", u"",
                                                         false, u"0", u"0", 16, 16, true));
    EXPECT_EQ(noMask.at("/root/HBox", "width"), "18");
    EXPECT_EQ(noMask.at("/root/HBox", "maskOverPrevious"), "false");
}

TEST_F(BoxWriters, dropDownAndScrollerSnippets)
{
    const std::u16string text =
        dropDownMarkup(u"0", u"0", 160, 24, u"i", u"id", 24, 20, u"c", u"cc", u"b", u"l",
                       {u"Approved", u"Rejected", u"A & B"}, {u"ok", u"no"}, u"w", u"g", 12, 11, u"black");
    const Markup drop = wide(text);
    ASSERT_TRUE(drop.parsed());
    EXPECT_EQ(drop.at("/root/scrollBar", "x"), "144");
    EXPECT_EQ(drop.at("/root/textField", "text"), "Approved");
    EXPECT_EQ(drop.at("/root/textField", "height"), "20");
    // Rows take the two colours in turn, so the third is back to the first one. There are three
    // labels but two data values, and the third item is then written without a data attribute
    // instead of being dropped.
    EXPECT_EQ(drop.all("/root/listItem", "color"), (Names{"w", "g", "w"}));
    EXPECT_EQ(drop.all("/root/listItem", "data"), (Names{"ok", "no", "<none>"}));
    // The ampersand has to be escaped on writing, or the snippet would not be well-formed XML.
    EXPECT_EQ(drop.at("/root/listItem[3]", "text"), "A & B");
    // A parser treats spaces around the equals sign as nothing, so this spelling can be checked
    // only in the raw text.
    EXPECT_NE(text.find(u"' height = '20'"), std::u16string::npos);
    // With no labels there is no first item to show, so the field falls back to a prompt.
    EXPECT_EQ(wide(dropDownMarkup(u"0", u"0", 160, 24, u"", u"", 24, 20, u"", u"", u"", u"", {}, {}, u"", u"",
                                  12, 11, u""))
                  .at("/root/textField", "text"),
              "Select an item...");

    const Markup zoom =
        wide(zoomScrollerMarkup(u"zoom", u"c", u"cd", u"m", u"p", u"zoomed(?*)", u"0", u"0", 200, 20, true));
    // The bar is 200-48 wide as in addScroller, but the number field starts right at its end, 152,
    // with no gap, and "%" comes 32 later at 184. Its id is "percent" here, not "txt", so the two
    // markups cannot share lookups.
    EXPECT_EQ(zoom.at("/root/scrollBar", "width"), "152");
    EXPECT_EQ(zoom.at("/root/textField[@id='percent']", "x"), "152");
    EXPECT_EQ(zoom.at("/root/textField[@id='percent']", "editCallback"), "magnificationFieldEdited(zoom?*)");
    EXPECT_EQ(zoom.at("/root/textField[2]", "x"), "184");
    EXPECT_EQ(wide(zoomScrollerMarkup(u"z", u"", u"", u"", u"", u"", u"0", u"0", 200, 20, false))
                  .count("//textField"),
              0u);
}

TEST_F(BoxWriters, spacerSnippetsChooseTheirBoxByWidth)
{
    // Whole strings are compared, down to the two spaces after the tag name. A width of "0" or an
    // empty one gives a VBox, and dynamic is left out when it is false rather than written as
    // false. When true it is spelled "true", where addSpacer writes "1".
    EXPECT_EQ(spacerMarkup(u"0", u"10", false), u"<root type='spacer'><VBox  width='0' height='10'/></root>");
    EXPECT_EQ(spacerMarkup(u"", u"10", false), u"<root type='spacer'><VBox  width='' height='10'/></root>");
    EXPECT_EQ(spacerMarkup(u"00", u"10", true),
              u"<root type='spacer'><HBox  width='00' height='10' dynamic='true'/></root>");
    EXPECT_EQ(wide(spacerMarkup(u"10", u"1", false)).count("/root/HBox"), 1u);
}

TEST_F(BoxWriters, writerSnippetsConvertTheirRecords)
{
    const Markup box =
        wide(checkboxMarkup(u"agree", u"I agree", u"agree()", u"0", u"0", 120, 20, false, false));
    // The width is handed on as an unevaluated expression, so the text is "120-20" and not "100".
    EXPECT_EQ(box.at("//textField", "width"), "120-20");
    EXPECT_EQ(box.at("//textField", "color"), "white");

    uiComboBoxParamsW combo;
    combo.id = u"units";
    combo.labels = {u"mm", u"inch"};
    combo.data = {u"0", u"1"};
    const Markup comboDoc = wide(comboBoxMarkup(combo));
    EXPECT_EQ(comboDoc.at("/objectXml", "type"), "comboBox");
    // No selection is set in the record, and the field shows the first label.
    EXPECT_EQ(comboDoc.at("/objectXml/textField", "text"), "mm");

    uiListViewItemsParamsW list;
    list.id = u"whites";
    list.labels = {u"D50"};
    list.swatchColors = {u"white"};
    EXPECT_EQ(wide(listViewItemsMarkup(list)).at("//listItemCollection", "count"), "1");
    EXPECT_EQ(wideListToUtf8({u"a", u"\u00e9"}), (Names{"a", "\xc3\xa9"}));
}

} // namespace
