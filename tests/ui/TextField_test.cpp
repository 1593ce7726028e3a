// The text field's markup, text and layout as drawing would lay it out
// (without OpenGL), and the combo box's label fitting.

#include <gtest/gtest.h>

#include "BoxTestSupport.h"
#include "foundation/Base64.h"
#include "shell/ViewerPorts.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"

using namespace orvane;

namespace {

/// Counts the times its texture is marked dirty.
class CountingField : public qvlUITextField {
public:
    using qvlUITextField::qvlUITextField;
    // Only calls that mark the texture are counted, not those that clear the mark. Both are passed
    // on, so the field behaves as it would without the counter.
    void setTextureDirty(bool dirty) override
    {
        if (dirty) ++dirtied;
        qvlUITextField::setTextureDirty(dirty);
    }
    // Parsing may raise this as well, so tests compare it with a value taken beforehand instead of
    // with zero.
    int dirtied = 0;
};

// The 400 by 300 view size enters the expected normalised coordinates in the layout test; change
// them together.
struct Fields : testing::Test, test::MasterFixture {
    Fields() : test::MasterFixture(400, 300) { test::useViewerFonts(); }
    // Parses the attributes directly, without adding the field to its owner box, so nothing is
    // drawn and no OpenGL is needed.
    std::shared_ptr<CountingField> make(const std::string& attributes)
    {
        auto box = test::makeBox(master, "");
        auto field = std::make_shared<CountingField>(master, box);
        const test::Markup markup("<textField " + attributes + "/>");
        field->parseAttributes(markup.element());
        // Holds the owner box until the test ends, since the local pointer is gone once this
        // method returns.
        boxes.push_back(box);
        return field;
    }
    // Copies the texts out of the line cache, so the result stays valid when a later layout
    // replaces the records.
    std::vector<std::wstring> lines(qvlUITextField& field)
    {
        std::vector<std::wstring> texts;
        for (const qvlTextLineRecord& record : field.layoutText()) texts.push_back(record.text);
        return texts;
    }
    std::vector<std::shared_ptr<qvlUIObjectRect>> boxes;
};

} // namespace

TEST_F(Fields, markup)
{
    const std::string encoded = base64Encode("from base64");
    auto both = make("text64='" + encoded + "' text='plain'");
    EXPECT_EQ(both->mText, "from base64") << "text64 wins";
    EXPECT_EQ(make("text64='' text='plain'")->mText, "plain") << "unless it is empty";
    EXPECT_EQ(make("text64='====' text='plain'")->mText, "plain") << "or decodes to nothing";

    // Only a text is given, so the values checked below are the defaults that markup parsing sets.
    auto plain = make("text='x'");
    EXPECT_EQ(plain->mColor, (uiColor{1, 1, 1, 1}));
    EXPECT_EQ(plain->mWeight, "bold");
    EXPECT_EQ(plain->mAlign, "left");
    EXPECT_TRUE(plain->mCenterVertically);
    EXPECT_EQ(plain->mBackgroundMargin, 2);
    EXPECT_EQ(plain->mBorderSize, 2);
    EXPECT_EQ(plain->mSpacing, 2);
    EXPECT_EQ(plain->mGeometry.margin, 2) << "the geometry is inset by the spacing";
    EXPECT_TRUE(plain->rendersToTexture()) << "labels are drawn into their texture";
    EXPECT_EQ(plain->mBackgroundBox, nullptr) << "no background asked for";

    auto multiline = make("multiline='true' native='false'");
    EXPECT_TRUE(multiline->mNative) << "multi-line forces the native editor";
    EXPECT_FALSE(multiline->rendersToTexture()) << "and direct drawing";
    EXPECT_FALSE(make("number='true'")->rendersToTexture());
    // Here notexture is given explicitly; the check says nothing about an editable field that
    // leaves it out.
    EXPECT_TRUE(make("editable='true' notexture='false'")->rendersToTexture());

    // Red 1 becomes 0.5, green 0.5 becomes 0.25 and blue stays 0, while alpha keeps its 0.8.
    auto grey = make("color='rgba(100%,50%,0%,80%)'");
    EXPECT_EQ(grey->mDisabledColor, (uiColor{0.5f, 0.25f, 0, 0.8f})) << "half the colour, its alpha";

    auto secret = make("secret='true'");
    EXPECT_TRUE(secret->mSecret);
    EXPECT_TRUE(secret->mMaskText);

    // The two bytes of the u umlaut are both above 127, so the field switches to Unicode and the
    // requested bold is overridden.
    auto unicode = make("text='gr\xc3\xbcn' weight='bold'");
    EXPECT_TRUE(unicode->mUnicode);
    EXPECT_EQ(unicode->mWeight, "normal") << "a byte of 128 or more takes the Unicode face's one weight";

    // A border colour unlike the fill keeps the border and the shadow. The next field leaves the
    // colour out and loses both, even though it asks for a shadow of 4.
    auto framed = make("background='true' backgroundColor='blue' borderColor='red' borderSize='3' shadowSize='4'");
    ASSERT_NE(framed->mBackgroundBox, nullptr);
    EXPECT_EQ(framed->mBackgroundBox->mBorderWidth, 3);
    EXPECT_FLOAT_EQ(framed->mBackgroundBox->mShadowSize, 4);
    auto unframed = make("background='true' backgroundColor='blue' shadowSize='4'");
    ASSERT_NE(unframed->mBackgroundBox, nullptr);
    EXPECT_EQ(unframed->mBorderColor, unframed->mBackgroundColor) << "the border defaults to the fill";
    EXPECT_EQ(unframed->mBackgroundBox->mBorderWidth, 0) << "so there is no border";
    EXPECT_FLOAT_EQ(unframed->mBackgroundBox->mShadowSize, 0) << "and no shadow";

    auto placed = make("x='10' y='20' width='100' height='30' spacing='0'");
    // The order is top, left, bottom, right: bottom is 20 + 30 = 50 and right is 10 + 100 = 110.
    EXPECT_EQ(placed->mGeometry.absoluteRect, (qvlRect{20, 10, 50, 110})) << "laid out in the owner's bounds";
    EXPECT_TRUE(placed->isTextureDirty());

    // Neither owner nor element is given: parsing must accept both, and the colour stays as
    // constructed instead of becoming the white markup default.
    auto nothing = std::make_shared<qvlUITextField>(master, nullptr);
    nothing->parseAttributes(nullptr);
    EXPECT_EQ(nothing->mColor, uiColor{});
}

TEST_F(Fields, settingText)
{
    auto field = make("text='old'");
    // Counts are compared as differences, because creating the field may already have marked it.
    const int before = field->dirtied;
    field->setText("new");
    field->setText("new");
    EXPECT_EQ(field->dirtied, before + 1) << "an equal text marks nothing";
    EXPECT_EQ(field->getText(), "new") << "before any render";
    EXPECT_EQ(field->mText, "old") << "shown from the next content pass";
    // This equals the shown text but not the waiting "new", so it counts as a change. Comparing
    // with mText instead would drop the call and leave "new" to be shown.
    field->setText("old");
    EXPECT_EQ(field->getText(), "old") << "compared with the waiting text";
    EXPECT_EQ(field->dirtied, before + 2);

    // The euro sign is three bytes above 127. The switch to the Unicode face happens at once,
    // without waiting for a content pass.
    field->setText("\xe2\x82\xac 5");
    EXPECT_TRUE(field->mUnicode);
    EXPECT_EQ(field->mWeight, "normal");

    int grown = 0;
    // At 40 pixels "a" and "b" take one line each, so the first change reports no growth; the long
    // text has to wrap and does.
    auto narrow = make("width='40' height='20' spacing='0' text='a'");
    narrow->setLinesGrownCallback([&grown](const std::shared_ptr<void>&) { ++grown; }, nullptr);
    narrow->setText("b");
    EXPECT_EQ(grown, 0);
    narrow->setText("a much longer text that needs lines");
    EXPECT_EQ(grown, 1) << "more lines than the shown text";
}

TEST_F(Fields, constructedWhileTheViewerIsSuspended)
{
    // The switch is read at construction. It is turned off again before the second field is made,
    // and the checks on the first one still hold afterwards, so its state was fixed when it was
    // built.
    toolkitSwitches().textTextureDeferral = true;
    auto deferred = std::make_shared<qvlUITextField>(master, nullptr);
    toolkitSwitches().textTextureDeferral = false;
    auto fresh = std::make_shared<qvlUITextField>(master, nullptr);
    EXPECT_TRUE(deferred->isTextureDirty());
    EXPECT_TRUE(deferred->getUserFlag());
    EXPECT_FALSE(fresh->isTextureDirty());
    EXPECT_FALSE(fresh->getUserFlag());
}

TEST_F(Fields, shownText)
{
    struct Row {
        const char* why;
        std::string attributes;
        std::string text;
        std::vector<std::wstring> lines;
    };
    // In the first row only the first "_++_" turns into " @ ". In the second, the space and the
    // byte 0x7f are masked like letters, which gives four asterisks, while the accented letter
    // stays readable.
    const Row rows[] = {
        {"the first value separator only", "", "PANTONE 185_++_C_++_x", {L"PANTONE 185 @ C_++_x"}},
        {"a secret field masks printable ASCII only", "secret='true'", "a b\x7f\xc3\xa9", {L"****\u00e9"}},
        {"bad bytes are drawn as U+FFFD", "", "ok\xff\xfe", {L"ok\ufffd\ufffd"}},
        {"tabs as five spaces", "", "a\tb", {L"a     b"}},
        {"an unknown alignment draws no text", "align='justify'", "text", {}},
        {"no text, no lines", "", "", {}},
        {"hidden, no lines", "visible='false'", "text", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto field = make("width='300' height='30' " + row.attributes);
        // Set directly, because bytes such as 0xff are not valid UTF-8 for the XML parser, and
        // setText would leave mText unchanged until the next content pass.
        field->mText = row.text;
        EXPECT_EQ(lines(*field), row.lines);
    }
}

TEST_F(Fields, layoutInTheFieldsRectangle)
{
    auto field = make("x='10' y='20' width='200' height='40' backgroundMargin='0' centerVertically='false' "
                      "spacing='0' text='Hello'");
    const auto& records = field->layoutText();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pixelX, 10);
    EXPECT_EQ(records[0].pixelY, 20);
    const float ascender = records[0].font->ascender();
    // Pixels are mapped to -1..1 across the view: 10 * 2 / 400 - 1 = -0.95. For y the pixel is
    // first subtracted from the height, because markup counts downwards.
    EXPECT_FLOAT_EQ(records[0].x, (10.0f - 0) * 2 / 400 - 1);
    EXPECT_FLOAT_EQ(records[0].y, (300 - (ascender + 20)) * 2 / 300 - 1) << "the baseline, y up";
    EXPECT_EQ(records[0].direction, 1);
    EXPECT_FLOAT_EQ(records[0].lineHeight, 15) << "size 12 + 3";
    // A marker written into the cached record: it survives as long as the cache is reused, and a
    // new layout puts "Hello" back. The checks below rely on this.
    field->mLineCache.lines[0].text = L"kept";
    EXPECT_EQ(field->layoutText()[0].text, L"kept") << "the cache is kept while nothing changes";

    field->mTextOffset = 4;
    EXPECT_EQ(field->layoutText()[0].pixelY, 24) << "a changed first-line top lays out again";
    EXPECT_EQ(field->layoutText()[0].text, L"Hello");
    field->mLineCache.lines[0].text = L"kept";
    field->setTextureDirty(true);
    EXPECT_EQ(field->layoutText()[0].text, L"Hello") << "a dirty texture drops the lines";

    auto centred = make("x='10' y='20' width='200' height='40' backgroundMargin='0' spacing='0' text='Hello'");
    const float faceSize = float(centred->getFont()->faceSize());
    // For a face size of 12 this is 20 + (40 - 12) / 2 = 34.
    EXPECT_FLOAT_EQ(centred->layoutText()[0].pixelY, 20 + (40 - faceSize) / 2);

    // This alignment adds a second shift to the default vertical centring. It uses the line height
    // of 15 instead of the face size, and a negative descender makes it smaller.
    auto both = make("x='10' y='20' width='200' height='40' backgroundMargin='0' spacing='0' align='centerBoth' "
                     "text='Hello'");
    const float descender = both->getFont()->descender();
    EXPECT_FLOAT_EQ(both->layoutText()[0].pixelY, 20 + (40 - faceSize) / 2 + ((40 - 15) + descender) / 2)
        << "both vertical shifts";

    auto wide = make("x='0' y='0' width='60' height='200' backgroundMargin='0' spacing='0' align='center' "
                     "text='centred words that wrap'");
    EXPECT_GT(wide->layoutText().size(), 1u) << "too wide to centre: wrapped from the left";
    EXPECT_EQ(wide->layoutText()[0].pixelX, 0);
}

TEST_F(Fields, countingLines)
{
    // Empty text has no lines at all, whereas the empty paragraph between two line feeds in the
    // next field counts as one.
    auto empty = make("width='100' spacing='0' text=''");
    EXPECT_EQ(empty->countLines(), 0);
    auto field = make("width='100' spacing='0' text='a&#10;&#10;b'");
    EXPECT_EQ(field->countLines(), 3) << "the field's own text";
    EXPECT_EQ(field->countLines("one"), 1);
    // The spacing is taken off both sides, 4 - 2 * 2 = 0, so nothing can be wrapped and only the
    // line feed separates lines.
    auto narrow = make("width='4' spacing='2' text='abc&#10;def'");
    EXPECT_EQ(narrow->countLines(), 2) << "no width left: one line a paragraph";
}

TEST_F(Fields, comboLabelFitting)
{
    // Bold Liberation Sans 12: the alphabet advances 214.67 px, plus its 26 bytes.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Row {
        const char* why;
        std::string text;
        double width;
        bool capitalize;
        std::string full, label;
    };
    // In the first row 120 - 20 leaves 100 pixels: 26 / 2.4067 is 10.8, minus 4 is 6.8, cut to 6
    // bytes. In the last, the two bytes of the umlaut are left as they are, and only the label is
    // capitalised, not the full text.
    const Row rows[] = {
        {"26 / (240.67 / 100) - 4 bytes kept", alphabet, 120, false, alphabet, "ABCDEF..."},
        {"a label that fits is kept", "  Fits  ", 120, false, "Fits", "Fits"},
        {"narrower than 20 px: the whole text", "Coated", 15, false, "Coated", "Coated..."},
        {"an empty label in a narrow box", "", 10, false, "", "..."},
        {"capitalised byte by byte", "gr\xc3\xbcn", 200, true, "gr\xc3\xbcn", "GR\xc3\xbcN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The label starts with a text that no row expects, so a call that failed to write it
        // would be noticed.
        std::string full, label = "untouched";
        ASSERT_TRUE(fitTextWithEllipsis(row.text, row.width, 12, true, row.capitalize, full, label));
        EXPECT_EQ(full, row.full);
        EXPECT_EQ(label, row.label);
    }
}

TEST_F(Fields, hugeFontSizesGetNoFont)
{
    // The capture has to exist before the field does, or a refusal logged while the field is set
    // up would be missed.
    test::DebugCapture log;
    auto field = make("width='100' fontSize='30000' text='big'");
    EXPECT_EQ(field->getFont(), nullptr) << "its glyphs would take gigabytes";
    // Without a font, counting and layout give empty results. Each of these calls may ask for the
    // font again, yet the refusal is logged a single time.
    EXPECT_EQ(field->countLines(), 0);
    EXPECT_TRUE(field->layoutText().empty());
    EXPECT_EQ(log.count("Font size 30000 refused"), 1) << "said once";
    auto largest = make("width='100' fontSize='256' text='big'");
    EXPECT_NE(largest->getFont(), nullptr);
}
