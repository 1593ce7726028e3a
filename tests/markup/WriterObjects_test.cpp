// Title bars, toggles, check boxes, colour pickers and strips, thumbs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WriterTestSupport.h"
#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"

using namespace orvane;
using orvane::test::Markup;

namespace {

using ObjectWriters = orvane::test::WriterTest;
using Names = std::vector<std::string>;

// The one object a builder without a group filed, decoded.
std::string onlyObject(uiBuilder& builder)
{
    // The document has to be finished before its text is read. The search text is 10 characters
    // long, which moves the start to the first character of the value, and base64 has no
    // apostrophe, so the next one ends it. Only the first object is found, so each test uses a new
    // builder for each object.
    builder.finish();
    const std::string& text = builder.documentText();
    const std::size_t start = text.find(" content='") + 10;
    return base64Decode(text.substr(start, text.find('\'', start) - start));
}

TEST_F(ObjectWriters, colorMarkListIsAHiddenRowOfTenSwatches)
{
    uiBuilder builder;
    const Markup list(builder.writeColorMarkList());
    ASSERT_TRUE(list.parsed());
    // The size follows from the swatches: 6 in front, ten steps of 19 and 3 behind make 199, and a
    // swatch of 16 with 6 above and below makes 28.
    EXPECT_EQ(list.at("//HBox", "width"), "199");
    EXPECT_EQ(list.at("//HBox", "height"), "28");
    EXPECT_EQ(list.at("//HBox", "visible"), "false");
    // This value is a number, while visible is written as a word.
    EXPECT_EQ(list.at("//HBox", "dismissOnClick"), "0");
    EXPECT_EQ(list.all("//colorSwatch", "x"),
              (Names{"6", "25", "44", "63", "82", "101", "120", "139", "158", "177"}));
    EXPECT_EQ(list.all("//colorSwatch", "y"), Names(10, "6"));
    EXPECT_EQ(list.all("//colorSwatch", "width"), Names(10, "16"));
    EXPECT_EQ(list.all("//colorSwatch", "color"), (Names{"grey", "red", "green", "blue", "cyan", "magenta",
                                                         "yellow", "orange", "white", "black"}));
    // The action is the same for all swatches; its placeholders are what tell one from another
    // when it is run.
    EXPECT_EQ(list.all("//colorSwatch", "onSelected"), Names(10, "listItemColorPicked(?#,?*)"));
    EXPECT_EQ(list.at("/objectXml", "id"), "object2") << "a generated id";
}

TEST_F(ObjectWriters, colorPickersOfNoColourAreOnlyTheirMargins)
{
    uiColorPickerParams column;
    // Stacking the swatches makes the height the side that grows with the number of colours, while
    // the width stays fixed.
    column.horizontal = false;
    column.width = 28;
    uiBuilder builder;
    const Markup empty(builder.writeColorPicker(column));
    // The sum has no steps of 19 in it when there are no colours, so only the margins are left and
    // the size does not become zero or negative.
    EXPECT_EQ(empty.at("//HBox", "height"), "9") << "a + b with a = 6, b = 3";
    EXPECT_EQ(empty.count("//colorSwatch"), 0u);
    column.colors = {"red", "x'y"};
    // An empty border colour means no border attribute. The swatches still step by 19, from 6 to
    // 25, so the border has no part in the spacing.
    column.swatchBorderColor.clear();
    const Markup two(builder.writeColorPicker(column));
    EXPECT_EQ(two.all("//colorSwatch", "y"), (Names{"6", "25"}));
    EXPECT_EQ(two.all("//colorSwatch", "color"), (Names{"red", "x'y"}));
    EXPECT_EQ(two.at("//colorSwatch", "borderColor"), "<none>");
}

TEST_F(ObjectWriters, folderThumbsPlaceIconAndLabelsFromTheTileHeight)
{
    uiBuilder builder;
    const Markup tile(builder.writeFolderThumb("12", "Proofs", 0, 0, 120, 90, 1234567, 1234567, true, false,
                                               "selectFolder(1234567)"));
    // In a tile of height 90 the icon takes 60 and is one and a half times as wide. The name
    // starts right below it at 60, and the info line follows 14 lower.
    EXPECT_EQ(tile.at("//image", "height"), "60");
    EXPECT_EQ(tile.at("//image", "width"), "90");
    EXPECT_EQ(base64Decode(tile.at("//image", "source64")), "toolbar/folderUp.png");
    EXPECT_EQ(tile.at("//image", "folderID"), "1234567");
    EXPECT_EQ(tile.at("//image", "filesCount"), "1234567") << "a count of a million or more reads back";
    EXPECT_EQ(tile.at("//image", "home"), "false");
    EXPECT_EQ(tile.at("//textField[@id='folderName']", "y"), "60");
    EXPECT_EQ(tile.at("//textField[@id='folderName']", "tooltip"), "<none>");
    EXPECT_EQ(tile.at("//textField[@id='folderInfo']", "y"), "74");
    EXPECT_EQ(tile.at("//textField[@id='folderInfo']", "text"), "1234567 items");

    // The three counts surround the one case that differs: just 1 is singular, and zero takes the
    // plural.
    struct Count {
        int files;
        const char* text;
    };
    for (const Count& c : {Count{0, "0 items"}, Count{1, "1 item"}, Count{2, "2 items"}})
        EXPECT_EQ(Markup(builder.writeFolderThumb("u", "n", 0, 0, 120, 90, 1, c.files, true, false, ""))
                      .at("//textField[@id='folderInfo']", "text"),
                  c.text);

    const Markup home(
        builder.writeFolderThumb("0", "Back to Root", 0, 0, 120, 90, 0, 0, false, true, "selectFolder(0)"));
    // The home tile shows one blank in place of "0 items", so the count is not simply formatted
    // for it. It also has an icon of its own.
    EXPECT_EQ(home.at("//textField[@id='folderInfo']", "text"), " ");
    EXPECT_EQ(home.at("//HBox", "visible"), "false");
    EXPECT_EQ(home.at("//image", "down"), "toolbar/folderHome.png");

    const std::string hostile = "R&D's <folder> with a name far too long for the tile";
    const Markup longName(
        builder.writeFolderThumb("u'", hostile, 0, 0, 120, 90, 3, 2, true, false, "sel(3)"));
    // The checks below rely on a parsed document. The name and the address both carry an
    // apostrophe, so a missed escape in either would show here first.
    ASSERT_TRUE(longName.parsed());
    EXPECT_EQ(longName.at("//HBox", "folderName"), hostile);
    EXPECT_EQ(longName.at("//HBox", "url"), "u'");
    EXPECT_EQ(longName.at("//textField[@id='folderName']", "tooltip"), hostile);
    const std::string shown = longName.at("//textField[@id='folderName']", "text");
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // The names are compared with those of the plain tile. A long name adds its tooltip to the
    // text field and not to the box, so the two lists must be equal.
    EXPECT_EQ(longName.attributeNames("//HBox"), tile.attributeNames("//HBox")) << "no attribute added";
}

TEST_F(ObjectWriters, titleBarNamesItsFirstButtonAndCopiesTheTextureFlag)
{
    uiTitleBarParams bar;
    bar.text = "Curves";
    bar.background = "rgba(10%,10%,10%,80%)";
    bar.color = "rgba(90%,90%,90%,100%)";
    bar.draggable = true;
    // The apostrophe after the percent sign shows that even a size is escaped, since sizes are
    // text and can hold anything.
    bar.width = "100%'";
    uiBuilder builder;
    builder.addTitleBar(bar);
    const std::string body = onlyObject(builder);
    // The raw text is compared because a parser would hide the double blank and turn the entity
    // back into an apostrophe.
    EXPECT_NE(body.find("<titleBar  hideButton='false' text='Curves' maximizeButton='false' draggable='true'"
                        " notexture='false' x='0' y='0' width='100%&apos;' height='28'"),
              std::string::npos)
        << body;
    EXPECT_EQ(Markup(body).at("//HBox", "ignoreMouseEvents"), "false");

    // The scope lasts to the end of the test, so the flag is up when the second title bar is
    // added. The first bar was written before it and has notexture false.
    ForceNoTextureScope widget;
    bar.ignoreMouseEvents = true;
    // A second builder is needed because the first is finished and the helper reads only the first
    // object.
    uiBuilder second;
    second.addTitleBar(bar);
    const Markup ignoring(onlyObject(second));
    // The first button changes its attribute name with ignoreMouseEvents: it is hideButton when
    // the bar takes the mouse and minimizeButton when it does not. Both names must be checked,
    // since a bar with both would have one button too many.
    EXPECT_EQ(ignoring.at("//titleBar", "minimizeButton"), "false");
    EXPECT_EQ(ignoring.at("//titleBar", "hideButton"), "<none>");
    EXPECT_EQ(ignoring.at("//titleBar", "notexture"), "true");
    EXPECT_EQ(ignoring.at("//titleBar", "spacing"), "4");
    EXPECT_EQ(ignoring.at("/objectXml", "id"), "titleBar");
}

TEST_F(ObjectWriters, togglesWidenTheirBoxButKeepTheirImage)
{
    uiToggleButtonParams toggle;
    toggle.id = "manage";
    // The width differs from the height so that the two can be told apart: the box becomes 40 plus
    // 4, while the image is a square of the height, 32.
    toggle.width = 40;
    toggle.height = 32;
    toggle.hasLabel = true;
    toggle.labelText = "Manage";
    toggle.labelX = 45;
    uiBuilder builder;
    builder.addToggleButton(toggle);
    const Markup plain(onlyObject(builder));
    EXPECT_EQ(plain.at("//HBox", "width"), "44");
    EXPECT_EQ(plain.at("//HBox", "toggle"), "true");
    EXPECT_EQ(plain.at("//image", "width"), "32");
    EXPECT_EQ(plain.at("//image", "height"), "32");
    EXPECT_EQ(plain.at("//textField", "x"), "45");

    // The same record goes to the other kind of button, which takes its image width from the
    // record, 40, and uses a fixed picture of its own. The label moves below and is centred.
    uiBuilder uv;
    toggle.hasLabel = true;
    toggle.labelY = 30;
    uv.addUVButton(toggle);
    const Markup light(onlyObject(uv));
    EXPECT_EQ(light.at("//image", "width"), "40");
    EXPECT_EQ(base64Decode(light.at("//image", "source64")), "toolbar/uvOff.png");
    EXPECT_EQ(light.at("//textField", "y"), "30");
    EXPECT_EQ(light.at("//textField", "align"), "center");
}

TEST_F(ObjectWriters, checkBoxLabelsMakeRoomForTheirBox)
{
    uiCheckboxParams box;
    box.id = "agree";
    box.onClick = "agree()";
    box.labelText = "I agree";
    box.showNewBanner = true;
    uiBuilder builder;
    const std::string text = builder.writeCheckbox(box);
    // The label gives up 20 for the box, and 33 for the wider toggle further down, so the text
    // does not run under the image.
    EXPECT_EQ(Markup(text).at("//textField", "width"), "100%-20");
    EXPECT_EQ(Markup(text).at("//HBox", "onClick"), "agree()");
    // The banner is placed at minus its own width of 32, which puts it directly left of the check
    // box without moving anything else.
    EXPECT_NE(text.find("<image align='absolute' x = '-32' y = '0' width ='32' height = '32' source = "
                        "'toolbar/new_banner.png'/>"),
              std::string::npos);
    box.toggleStyle = true;
    const Markup toggle(builder.writeCheckbox(box));
    EXPECT_EQ(toggle.at("//textField", "width"), "100%-33");
    EXPECT_EQ(toggle.at("//image", "y"), "-6");
}

TEST_F(ObjectWriters, colorStripsWriteTheirPatchesAndCursorFrames)
{
    uiColorStripParams strip;
    strip.width = 300;
    strip.height = 40;
    strip.spacing = 3;
    // The fraction in the second channel shows that colours are written as they are, without
    // rounding to whole numbers.
    strip.colors = {{255, 127.5f, 0}, {1, 2, 3}};
    // The four numbers of a rectangle are top, left, bottom and right. The first one therefore
    // gives a width of 30 and a height of 20, and the second starts at x 30.5. Reading them as
    // left and top first would swap the sides of each patch.
    strip.rects = {{0, 0, 20, 30}, {0, 30.5, 20, 60}};
    strip.cursorImage = "toolbar/icon-frame.png";
    uiBuilder builder;
    const std::string text = builder.addColorStrip(strip);
    EXPECT_NE(
        text.find("<swatchCollection count='2'><colorSwatch x='0' y='0' color='rgb(255,127.5,0)'"
                  " cornerSize='0' borderColor='black' width='30' height='20'/>\n<colorSwatch x='30.5'"),
        std::string::npos)
        << text;
    const Markup doc(text);
    // The cursor frame surrounds a patch with the spacing on both sides: 30 plus 2 times 3 is 36,
    // and 20 plus 2 times 3 is 26.
    EXPECT_EQ(doc.at("//image[@id='cursor_image']", "width"), "36");
    EXPECT_EQ(doc.at("//image[@id='cursor_image']", "height"), "26");
    EXPECT_EQ(doc.count("//image[@id='cursor_image2']"), 0u);

    // A record with no patches still writes its collection with a count of zero.
    uiColorStripParams none;
    EXPECT_NE(builder.addColorStrip(none).find("<swatchCollection count='0'></swatchCollection>"),
              std::string::npos);
}

TEST_F(ObjectWriters, floatingThumbsAreDraggableShadowedImages)
{
    uiBuilder builder;
    // The address goes into both the box and the image, each time with its apostrophe, so both
    // places have to escape it.
    const Markup thumb(builder.writeFloatingThumb("http://srv/a'.jpg", 5, 6, 80, 60));
    EXPECT_EQ(thumb.at("/objectXml", "type"), "floatingThumb");
    EXPECT_EQ(thumb.at("//HBox", "url"), "http://srv/a'.jpg");
    EXPECT_EQ(thumb.at("//HBox", "draggable"), "true");
    EXPECT_EQ(thumb.at("//HBox", "shadow"), "true");
    EXPECT_EQ(thumb.at("//image", "source"), "http://srv/a'.jpg");
    EXPECT_EQ(thumb.at("//image", "margin"), "2");
    // The wide version is only checked for the object type; the details are covered by the narrow
    // one above.
    EXPECT_NE(builder.floatingThumbMarkup(u"u", 0, 0, 1, 1).find(u"floatingThumb"), std::u16string::npos);
}

} // namespace
