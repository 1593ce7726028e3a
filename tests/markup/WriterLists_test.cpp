// Combo boxes, list views, row collections, menu rows and the colour-mark strip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"
#include "session/SessionState.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using Names = std::vector<std::string>;

// The fixture guards two pieces of state that outlive a single test: the sorted lists file on disk
// and the administrator flag. Both are reset before and after each test, so a test gets the same
// start whatever ran before it, even when that run stopped halfway.
class ListWriters : public orvane::test::WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        // Removing a file that does not exist just returns an error code, which is ignored here,
        // so the first run needs no special case.
        std::remove(uiActions::sortedListsFilePath().c_str());
        setIsCompanyAdministrator(false);
    }
    void TearDown() override
    {
        // A test may leave the flag set, as the strip test does, so it is lowered here. The base
        // class is torn down last, the reverse of the order in SetUp.
        setIsCompanyAdministrator(false);
        std::remove(uiActions::sortedListsFilePath().c_str());
        WriterTest::TearDown();
    }
};

// The rows of a collection, each decoded on its own.
std::vector<std::string> rowsOf(const std::string& markup)
{
    // Each row is a small document of its own, encoded inside the content attribute. The search
    // goes to any depth, so a whole combo box or list view can be passed as well as a bare
    // collection. Separators are not encoded and so are missing from the result.
    std::vector<std::string> rows;
    for (const std::string& content : Markup(markup, true).all("//listItem64", "content"))
        rows.push_back(base64Decode(content));
    return rows;
}

Names rowAttribute(const std::string& markup, const std::string& path, const char* attribute)
{
    Names values;
    for (const std::string& row : rowsOf(markup))
        values.push_back(Markup(row).at(path, attribute));
    return values;
}

TEST_F(ListWriters, rowsAlternateTheirColoursAndStack)
{
    uiBuilder builder;
    // The index decides both place and colour: row 2 lies at 2 times 20, which is 40, and being
    // even it takes the first colour again. The empty tag list leaves the labels at their plain
    // start.
    const std::string rows = builder.listItemCollection({"a", "b", "c"}, {"1", "2", "3"}, {}, "100%", 20,
                                                        "white", "grey", "black", 12);
    EXPECT_EQ(Markup(rows).at("/listItemCollection", "count"), "3");
    EXPECT_EQ(rowAttribute(rows, "//HBox", "y"), (Names{"0", "20", "40"}));
    EXPECT_EQ(rowAttribute(rows, "//HBox", "color"), (Names{"white", "grey", "white"}));
    EXPECT_EQ(rowAttribute(rows, "//HBox", "data"), (Names{"1", "2", "3"}));
    EXPECT_EQ(rowAttribute(rows, "//textField", "x"), (Names{"4", "4", "4"})) << "untagged rows start at 4";

    const std::string shortData =
        builder.listItemCollection({"a", "b"}, {"1"}, {}, "100%", 20, "w", "w", "k", 12);
    EXPECT_EQ(rowAttribute(shortData, "//HBox", "data"), (Names{"1", "<none>"}))
        << "a row without data gets none rather than a read past the list";
    // Empty lists still give the collection element, with a count of zero. Code that looks for the
    // element finds it and does not have to treat the empty list as a case of its own.
    EXPECT_EQ(builder.listItemCollection({}, {}, {}, "100%", 20, "", "", "", 12),
              "<listItemCollection count='0'></listItemCollection>");
}

// One case of the tag table. The tag list may be shorter than the three rows being written; the
// expected values have one entry for each row.
struct TagRow {
    const char* why;
    Names tags;
    Names labelX;
    // A dash means that the row has neither an image nor a swatch.
    Names marks; // the marker image, or the swatch colour
};

// A single tag is shared by all rows, but two tags for three rows are not repeated, so the last
// row is untagged. An unknown tag is not the same as no tag: its label moves to 0, while an
// untagged row or the word none keeps 4. Image marks put the label at 20, swatches at 58.
const TagRow kTags[] = {
    {"one tag marks every row",
     {"colorTag:Red"},
     {"20", "20", "20"},
     {"toolbar/colorMarkRed.png", "toolbar/colorMarkRed.png", "toolbar/colorMarkRed.png"}},
    {"unknown tags, the third row untagged", {"a", "b"}, {"0", "0", "4"}, {"-", "-", "-"}},
    {"empty mark name is Grey, none is no mark",
     {"colorTag:", "none", "swatchTag:"},
     {"20", "4", "58"},
     {"toolbar/colorMarkGrey.png", "-", "grey"}},
};

TEST_F(ListWriters, tagsChooseTheMarkerInFrontOfTheLabel)
{
    for (const TagRow& row : kTags) {
        SCOPED_TRACE(row.why);
        uiBuilder builder;
        const std::string rows = builder.listItemCollection({"x", "y", "z"}, {"1", "2", "3"}, row.tags,
                                                            "100%", 20, "w", "g", "k", 12);
        EXPECT_EQ(rowAttribute(rows, "//textField", "x"), row.labelX);
        Names marks;
        // A marker is told by its element: image marks by their down picture, swatches by their
        // colour. Asking for the count first keeps a row without a marker from being read as one
        // with a missing attribute.
        for (const std::string& item : rowsOf(rows)) {
            const Markup doc(item);
            if (doc.count("//image"))
                marks.push_back(doc.at("//image", "down"));
            else if (doc.count("//colorSwatch"))
                marks.push_back(doc.at("//colorSwatch", "color"));
            else
                marks.push_back("-");
        }
        EXPECT_EQ(marks, row.marks);
    }
    uiBuilder builder;
    // A single row is enough to look at the marker closely. The row is 25 high, which puts the
    // image at 6, and the tag is stored without its prefix, as Red.
    const Markup marked(
        rowsOf(builder.listItemCollection({"x"}, {"1"}, {"colorTag:Red"}, "100%", 25, "w", "g", "k", 12))
            .front());
    EXPECT_EQ(marked.at("//image", "y"), "6");
    EXPECT_EQ(marked.at("//image", "onClick"), "listItemImageClicked(?#,?*)");
    EXPECT_EQ(marked.at("//HBox", "colorTag"), "Red");
    EXPECT_EQ(marked.at("//HBox", "overHighlight"), "black");
}

TEST_F(ListWriters, separatorRowsAreWrittenInline)
{
    uiBuilder builder;
    // The tag, not the dash in the label, makes the middle row a separator.
    const std::string rows = builder.listItemCollection(
        {"a", "-", "b"}, {"1", "2", "3"}, {"", "listItemSeparation", ""}, "100%", 20, "w", "g", "k", 12);
    const Markup doc(rows);
    // Two encoded rows are left of three because the separator is written straight into the
    // collection. Code that counts only the encoded rows will miss it.
    EXPECT_EQ(doc.count("/listItemCollection/listItem64"), 2u);
    EXPECT_EQ(doc.at("/listItemCollection/objectXml", "type"), "listItemSeparation");
    // The separator takes a full place in the stack, index 1 times 20. Its highlight is the
    // alternate row colour, which its position would give it anyway, so pointing at it changes
    // nothing.
    EXPECT_EQ(doc.at("/listItemCollection/objectXml/HBox", "y"), "20");
    EXPECT_EQ(doc.at("/listItemCollection/objectXml/HBox", "overHighlight"), "g");
    EXPECT_EQ(doc.count("/listItemCollection/objectXml//textField"), 0u);
}

TEST_F(ListWriters, colorMarkStripPlacesElevenMarksAndItsButtons)
{
    uiBuilder builder;
    const Markup strip(builder.writeColorMarkStrip("0", "0", "100%", 25, "below", "grp", "list"));
    // Positions are left as expressions. For "below", half the width is taken and 100 subtracted
    // to centre the strip; for "right", the full width plus 3 puts it beside the list. The 12 in y
    // is half of the height 25, rounded down.
    EXPECT_EQ(strip.at("//HBox", "x"), "50%+0-100");
    EXPECT_EQ(strip.at("//HBox", "y"), "0+12-9");
    EXPECT_EQ(strip.at("//HBox", "align"), "below");
    EXPECT_EQ(strip.at("//HBox", "imageIds"),
              "colorMarkAlpha|colorMarkGrey|colorMarkRed|colorMarkGreen|colorMarkBlue|colorMarkCyan|"
              "colorMarkMagenta|colorMarkYellow|colorMarkOrange|colorMarkWhite|colorMarkBlack");
    // The marks start at 2 and step by 18, so the last of the eleven is at 2 plus 10 times 18,
    // which is 182.
    EXPECT_EQ(strip.all("//imageCollection/image", "x"),
              (Names{"2", "20", "38", "56", "74", "92", "110", "128", "146", "164", "182"}));
    // XPath counts from one, so the second image is Grey, the mark that follows Alpha. The colour
    // is written into the action by name, and the part before it is left for the viewer to fill
    // in.
    EXPECT_EQ(strip.at("//imageCollection/image[2]", "onClick"), "imageClickedFromImageStrip(?#,Grey)");
    // The path without a collection reaches only the buttons beside the strip, so the marks do not
    // disturb the count. The clear button lies left of the strip, at a negative x.
    EXPECT_EQ(strip.at("/objectXml/image", "x"), "-18");
    EXPECT_EQ(strip.at("/objectXml/image", "width"), "14");
    EXPECT_EQ(strip.at("/objectXml/image", "onClick"), "clearLocalSortedList(grp,list)");
    EXPECT_EQ(strip.count("/objectXml/image"), 1u) << "no upload button for other users";

    // The flag is read when the strip is written, so the same builder now adds the upload button.
    // It lies at 204, past the last mark.
    setIsCompanyAdministrator(true);
    const Markup admin(builder.writeColorMarkStrip("0", "0", "100%", 25, "right", "grp", "list"));
    EXPECT_EQ(admin.at("//HBox", "x"), "0+100%+3");
    EXPECT_EQ(admin.at("/objectXml/image[2]", "x"), "204");
    EXPECT_EQ(admin.at("/objectXml/image[2]", "onClick"), "uploadSortedList(grp,list)");
    EXPECT_EQ(admin.at("/objectXml/image[2]", "down"), "toolbar/uploadDown.png");
}

TEST_F(ListWriters, imageStripsStackAlongTheirLongSide)
{
    uiBuilder builder;
    const Names images(11, "toolbar/colorMarkRed.png");
    // The area is 16 wide and 200 high, so the images run downwards, each 16 below the one before.
    // The empty action leaves out onClick, which makes the images plain pictures.
    const Markup column(builder.writeImageStrip(images, {}, "0", "0", 16, 200, 2, "", "", "", "", ""));
    EXPECT_EQ(column.all("//image", "y"),
              (Names{"0", "16", "32", "48", "64", "80", "96", "112", "128", "144", "160"}));
    EXPECT_EQ(column.at("//image", "height"), "16");
    EXPECT_EQ(column.at("//image", "onClick"), "<none>");
    // With no images the id list is left out, not written empty, while the collection stays with a
    // count of zero.
    const Markup none(builder.writeImageStrip({}, {}, "0", "0", 200, 16, 2, "", "", "", "", ""));
    EXPECT_EQ(none.at("//HBox", "imageIds"), "<none>");
    EXPECT_EQ(none.at("//imageCollection", "count"), "0");
    // A path that ends in its directory has no file name to make an id from, so the word invalid
    // takes its place and the list keeps one entry for the image.
    EXPECT_EQ(Markup(builder.writeImageStrip({"dir/"}, {}, "0", "0", 200, 16, 2, "", "", "", "", ""))
                  .at("//HBox", "imageIds"),
              "invalid");
}

TEST_F(ListWriters, listViewsWithColourTagsStartGreyAndEndWithTheirStrip)
{
    uiListViewParams list;
    // The id and the group name return inside the actions: the search callback is built from the
    // search field, the group and the list, in that order.
    list.id = "spots";
    list.groupName = "channels";
    list.itemHeight = 20;
    list.labels = {"Cyan", "Magenta"};
    list.data = {"c", "m"};
    // No tags are given, so switching colour tags on is what gives each row its grey start value.
    list.colorTags = true;
    list.progressBar = true;
    list.enableSearchField = true;
    // Both row colours are set alike on purpose, because the writer leaves the colour attributes
    // out when there is nothing to alternate.
    list.itemColor = list.itemColorAlt = "white";
    uiBuilder builder;
    const std::string text = builder.writeListView(list);
    const Markup doc(text);
    ASSERT_TRUE(doc.parsed()) << text;
    EXPECT_EQ(doc.at("/objectXml/HBox", "itemColor"), "<none>") << "equal row colours are not written";
    EXPECT_EQ(rowAttribute(text, "//HBox", "colorTag"), (Names{"grey", "grey"}));
    EXPECT_EQ(doc.at("/objectXml/scrollBar", "x"), "100%-16");
    EXPECT_EQ(doc.at("/objectXml/objectXml[@id='defaultListSearch']//textField", "changedCallback"),
              "searchFilterList(defaultListSearch,channels,spots)");
    // The width of 199 is that of the ten-colour picker: a margin of 6, ten steps of 19 and a
    // closing 3.
    EXPECT_EQ(doc.at("/objectXml/objectXml[@type='colorPicker']/HBox", "width"), "199");
    EXPECT_EQ(doc.at("/objectXml/objectXml[@type='imageStrip']/HBox", "y"), "0+12-9");
    // The progress bar hangs 8 below the list and starts hidden. Its height is again a sum, since
    // it carries a label.
    EXPECT_EQ(doc.at("/objectXml/progressBar", "y"), "100%+8");
    EXPECT_EQ(doc.at("/objectXml/progressBar", "height"), "22+10");
    EXPECT_EQ(doc.at("/objectXml/progressBar", "visible"), "false");
}

TEST_F(ListWriters, comboBoxesFrameTheirListAndLabelIt)
{
    uiComboBoxParams combo;
    // The record starts without labels, which shows the frame alone; labels, tags and search are
    // added for the second part, on the same record.
    combo.id = "printProcesses";
    combo.groupName = "infos";
    combo.itemHeight = 22;
    combo.labelBoxHeight = 24;
    combo.progressBar = true;
    combo.itemColor = "white";
    combo.itemColorAlt = "light grey";
    uiBuilder builder;
    const std::string text = builder.writeComboBox(combo);
    const Markup doc(text);
    ASSERT_TRUE(doc.parsed()) << text;
    // With nothing to choose, the box shows a prompt. As soon as there are labels, the first one
    // takes its place, as the second part shows.
    EXPECT_EQ(doc.at("/objectXml/textField", "text"), "Select an item...");
    EXPECT_EQ(doc.at("/objectXml/listItemCollection", "count"), "0");
    EXPECT_EQ(doc.at("/objectXml/HBox", "enableSearchField"), "false");
    // The name of the search field is written even though the field is switched off and not built,
    // so a reader must look at enableSearchField before relying on it.
    EXPECT_EQ(doc.at("/objectXml/HBox", "searchFieldId"), "defaultListSearch");
    EXPECT_EQ(doc.at("/objectXml/HBox", "labelBoxHeight"), "24");
    EXPECT_EQ(doc.at("/objectXml/HBox", "itemColorAlt"), "light grey");
    EXPECT_EQ(doc.count("//objectXml[@id='defaultListSearch']"), 0u);
    EXPECT_EQ(doc.at("/objectXml/progressBar", "height"), "22+10");
    // In a combo box the bar starts at the top, where a list view puts it below its list.
    EXPECT_EQ(doc.at("/objectXml/progressBar", "y"), "0");
    EXPECT_EQ(doc.at("/objectXml/progressBar", "textColor"), "cyan");
    EXPECT_EQ(doc.count("//objectXml[@type='imageStrip']"), 0u);

    combo.enableSearchField = true;
    combo.colorTags = true;
    combo.labels = {"ISO Coated"};
    combo.data = {"1"};
    const Markup tagged(builder.writeComboBox(combo));
    EXPECT_EQ(tagged.at("/objectXml/textField", "text"), "ISO Coated");
    EXPECT_EQ(tagged.at("//objectXml[@id='defaultListSearch']/HBox", "y"), "2");
    EXPECT_EQ(tagged.at("//objectXml[@type='imageStrip']/HBox", "y"), "0+13-9");
    // The arguments are the group and then the list. If they changed places, the action would
    // still be well formed but would clear a different list.
    EXPECT_EQ(tagged.at("//objectXml[@type='imageStrip']/image", "onClick"),
              "clearLocalSortedList(infos,printProcesses)");
}

TEST_F(ListWriters, serverNamesStayTextInRowsAndLabels)
{
    // The apostrophe near the end would close the text attribute and start an onClick of its own,
    // and the writer's closing quote would complete it. The missing onClick in the checks below
    // proves that the name stayed text.
    const std::string hostile = "Client's <spot> & \"gold\"' onClick='exitViewer()";
    uiComboBoxParams combo;
    combo.id = "spotsCombo";
    combo.groupName = "g'<";
    combo.labels = {hostile};
    combo.data = {hostile};
    combo.enableSearchField = true;
    uiBuilder builder;
    const std::string text = builder.writeComboBox(combo);
    const Markup doc(text);
    ASSERT_TRUE(doc.parsed()) << text;
    EXPECT_EQ(doc.at("/objectXml/textField", "text"), hostile);
    EXPECT_EQ(doc.at("/objectXml/textField", "onClick"), "<none>");
    // A row is escaped once inside its own document and then encoded, so its name takes a
    // different way from that in the box label and is checked separately.
    EXPECT_EQ(rowAttribute(text, "//textField", "text"), Names{hostile});
    EXPECT_EQ(rowAttribute(text, "//HBox", "data"), Names{hostile});
    EXPECT_EQ(rowAttribute(text, "//HBox", "onClick"), Names{"<none>"});
    // The group name becomes part of a longer callback. It reads back exactly once unescaped;
    // escaping it twice would leave entities in the action.
    EXPECT_EQ(doc.at("//objectXml[@id='defaultListSearch']//textField", "changedCallback"),
              "searchFilterList(defaultListSearch,g'<,spotsCombo)");
}

TEST_F(ListWriters, menuRowsAreWhiteAndTwentySixHigh)
{
    // The final 16 fits both positions below: the label starts one past it, at 17, and the icon is
    // centred in the row, since 26 minus 16, halved, is 5.
    contextMenuItem entry("zoomFit", "Fit", "zoomFit()", true, true, "toolbar/fit.png", "toolbar/fitDown.png",
                          "", false, 16);
    uiBuilder builder;
    const std::string text = builder.writeListItem(entry);
    const Markup row(text);
    EXPECT_EQ(row.at("//HBox", "height"), "26");
    EXPECT_EQ(row.at("//HBox", "color"), "white");
    EXPECT_EQ(row.at("//HBox", "onClick"), "zoomFit()");
    EXPECT_EQ(row.at("//HBox", "overHighlight"), "rgba(80%,80%,80%,100%)");
    EXPECT_EQ(row.at("//textField", "x"), "17");
    EXPECT_EQ(row.at("//image", "y"), "5");
    // The line is written with blanks around its equals signs, so the raw text is compared. It
    // lies at 24, inside the row's 26, and so does not add to the height.
    EXPECT_NE(text.find("<listItemSeparation x = '0' y = '24' width = '100%' height = '1' color = "
                        "'rgba(90%,90%,90%,100%)' />"),
              std::string::npos);

    // The disabled entry has no icon, which moves the label to 5. Its click highlight is white
    // like the row, so a click shows no effect, and the empty action leaves onClick out.
    contextMenuItem disabled("x", "Off", "", false, false);
    const Markup off(builder.writeListItem(disabled));
    EXPECT_EQ(off.at("//textField", "x"), "5");
    EXPECT_EQ(off.at("//textField", "color"), "grey");
    EXPECT_EQ(off.at("//HBox", "clickHighlight"), "rgba(100%,100%,100%,100%)");
    EXPECT_EQ(off.at("//HBox", "onClick"), "<none>");
    EXPECT_EQ(off.count("//listItemSeparation"), 0u);
}

TEST_F(ListWriters, swatchListsTagEveryRowWithItsColour)
{
    uiListViewItemsParams list;
    list.id = "whites";
    list.itemHeight = 20;
    list.labels = {"D50", "D65"};
    // The second colour is empty on purpose. Its row still gets a swatch, in grey, so that the
    // labels stay in line.
    list.swatchColors = {"rgb(255,250,240)", ""};
    uiBuilder builder;
    const std::string text = builder.writeListViewItems(list);
    EXPECT_EQ(rowAttribute(text, "//colorSwatch", "color"), (Names{"rgb(255,250,240)", "grey"}));
    // No data was given, so each label also serves as the data of its row.
    EXPECT_EQ(rowAttribute(text, "//HBox", "data"), (Names{"D50", "D65"}));
    EXPECT_EQ(Markup(text).count("//progressBar"), 0u);
}

} // namespace
