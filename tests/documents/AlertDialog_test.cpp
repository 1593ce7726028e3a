// The layout's alert dialog: its group document, read back object by
// object, and built in a real UI-objects layer.

#include "documents/AlertDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "../tiles/gpu/GLTestSupport.h"
#include "DocumentFakes.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/UIObjectsLayer.h"
#include "support/PngFile.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/UIScale.h"
#include "ui/text/TextField.h"
#include "ui/widgets/TitleBar.h"

namespace orvane {
namespace {

// A layout as the viewer completes it: a UI layer master of its own view,
// the group documents built in that layer.
class AlertLayout : public test::FakeImagesLayout {
public:
    // The view needs its instance before it is added, and the UI-objects layer must exist before
    // createGroupFromMarkup() asks the master for it. The members' initializers, view among them,
    // have run before this body.
    AlertLayout()
    {
        view->instance = instance;
        master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(view, "test", 0));
        master->createUIObjectsLayer(0);
    }
    int showAlertDialog(const std::string& message, const std::string& title, int width, int height, int x, int y,
                        const std::string& okLabel, const std::string& okAction) override
    {
        // The qualified call runs qvlImagesLayout's own code, whatever the fake layout between the
        // two classes does with this method.
        return qvlImagesLayout::showAlertDialog(message, title, width, height, x, y, okLabel, okAction);
    }
    // With withMaster off the layout finds no UI layer, and a test gets the documents without
    // building anything.
    std::shared_ptr<qvlLayerMaster> getUILayerMaster() override { return withMaster ? master : nullptr; }
    qvlRect getViewRect() override { return viewRect; }
    bool showsSeveralDisplays() override { return severalDisplays; }
    void createGroupFromMarkup(const std::string& markup) override
    {
        // Kept before the build, so the document can be read even when no group comes of it. built
        // holds only the group of the latest document.
        documents.push_back(markup);
        if (withMaster) built = master->getUIObjectsLayer()->CreateGroup(markup, true, nullptr, {});
    }
    void setGroupAttribute(const std::string& group, const std::string& attribute, const std::string& value) override
    {
        // Only noted and not applied to the group; the tests read the request from calls.
        calls.push_back("attribute " + group + " " + attribute + "=" + value);
    }

    std::shared_ptr<ShellView> view = std::make_shared<ShellView>();
    std::shared_ptr<qvlLayerMaster> master;
    std::vector<std::string> documents;
    std::shared_ptr<qvlUIGroup> built;
    // The order is top, left, bottom, right: this is a view 1600 wide and 900 high, the size the
    // centring numbers below come from.
    qvlRect viewRect{0, 0, 900, 1600};
    bool withMaster = true, severalDisplays = false;
};

// The decoded content of each element of a group document, by its id.
std::map<std::string, std::string> decode(const std::string& document)
{
    std::map<std::string, std::string> parts;
    myXmlDoc doc(document);
    // A document that does not parse gives no root and so an empty map, on which the tests' at()
    // calls then throw.
    const xmlNodePtr root = doc.document ? xmlDocGetRootElement(doc.document) : nullptr;
    for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next) {
        // Skips text nodes, such as white space between the elements.
        if (child->type != XML_ELEMENT_NODE) continue;
        xmlChar* id = xmlGetProp(child, BAD_CAST "id");
        xmlChar* content = xmlGetProp(child, BAD_CAST "content");
        // Each element is expected to carry both attributes, as xmlGetProp returns null for a
        // missing one. If an id came twice, the later element would replace the earlier.
        parts[reinterpret_cast<const char*>(id)] = base64Decode(reinterpret_cast<const char*>(content));
        // xmlGetProp returns a copy that the caller must free, which is done once the map has its
        // own strings.
        xmlFree(id);
        xmlFree(content);
    }
    return parts;
}

TEST(AlertDialog, theDocumentIsThePartsMarkupObjectByObject)
{
    // The request's own -1, -1 does not place the boxes: the position is worked out beforehand and
    // passed in as 650, 380.
    AlertDialogRequest request{"warn", {"First line", "Second"}, "doIt()", "", "Orvane", 300, 140, -1, -1, "OK"};
    const auto parts = decode(alertDialogGroupDocument(request, 650, 380, "CANCEL"));
    // The boxes derive from the main one at 650, 380 with 300 x 140. The message starts 5 in and
    // 28 down, below the title bar, at 655, 408; the second line is 20 lower. The button strip
    // starts 37 above the bottom edge, 520 - 37 = 483, and the buttons 6 below that, at 489. OK
    // stands 100 left of the right edge, at 850, and CANCEL another 100 left, at 750.
    const std::map<std::string, std::string> expected = {
        {"warn",
         "<root><HBox mouseEventsOnInvisible='true' visibleBackground='false' x='0' y='0' width='100%' height='100%' "
         "color='rgba(0%,0%,0%,0%)' fadeEffect='false'></HBox></root>"},
        {"mainBox_warn",
         "<root><HBox visible='true' x='650' y='380' width='300' height='140' align='top' spacing='4' cornerSize='0' "
         "shadow='on' shadowSize='10' color='rgba(25%,25%,25%,90%)' borderColor='white' fadeEffect='false'></HBox>"
         "<titleBar hideButton='false' draggable='false' text='Orvane' x='0' y='0' width='100%' height='28' "
         "align='left' spacing='4' background='rgba(10%,10%,10%,90%)' color='rgba(90%,90%,90%,100%)'></titleBar>"
         "</root>"},
        {"msgBox_warn",
         "<root><HBox x='655' y='408' width='290' height='100' align='top' spacing='4' cornerSize='0' shadow='off' "
         "shadowSize='0' color='rgba(20%,20%,20%,90%)' fadeEffect='false'></HBox><textField multiline='true' x='0' "
         "y='15' width='100%' height='18' align='center' color='white' fontSize='12' text='First line'/></root>"},
        {"msgBoxAlt_warn",
         "<root><HBox x='655' y='428' width='290' height='20' align='top' spacing='4' cornerSize='0' shadow='off' "
         "shadowSize='0' color='rgba(20%,20%,20%,0%)' fadeEffect='false'></HBox><textField multiline='true' x='0' "
         "y='15' width='100%' height='18' align='center' color='white' fontSize='12' text='Second'/></root>"},
        {"msgLowButton_warn",
         "<root><HBox x='651' y='483' width='298' height='36' shadow='off' color='rgba(10%,10%,10%,100%)'/></root>"},
        {"msgOKButton_warn",
         "<root><VBox x='850' y='489' onClick='doIt()' width='95' height='20' shadow='on' shadowSize='4' "
         "color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
         "clickHighlight='rgba(0%,0%,90%,100%)'/><textField id='label' y='0' height='15' margin='0' width='100%' "
         "align='center' color='white' fontSize='13' text='OK'/></root>"},
        {"msgCancelButton_warn",
         "<root><VBox x='750' y='489' onClick='cancelAlert(warn)' width='95' height='20' shadow='on' shadowSize='4' "
         "color='rgba(15%,15%,15%,100%)' overHighlight='rgba(40%,40%,40%,100%)' "
         "clickHighlight='rgba(0%,0%,90%,100%)'/><textField id='label' y='0' height='15' margin='0' width='100%' "
         "align='center' color='white' fontSize='13' text='CANCEL'/></root>"},
    };
    // Comparing whole maps also catches an element too many: two lines must not bring a box for a
    // third.
    EXPECT_EQ(parts, expected);
}

TEST(AlertDialog, linesGrowTheDialogAndOnlyThreeAreShown)
{
    struct Case {
        const char* message;
        // The requested 120 comes out as 120 + 20 and 20 more for each line break: 140 without a
        // break, 180 with two, 200 with three.
        int height;
        // alt tells whether the second line's box has content, third whether a third box exists at
        // all.
        bool alt, third;
    } cases[] = {
        {"one", 140, false, false},
        {"one\ntwo\nthree", 180, true, true},
        {"one\ntwo\nthree\nfour", 200, true, true},
        {"", 140, false, false},
    };
    for (const Case& c : cases) {
        auto layout = std::make_shared<AlertLayout>();
        // Without a layer no dialog is ever open, and only the document is made.
        layout->withMaster = false;
        layout->showAlertDialog(c.message, "Orvane", 300, 120, -1, -1, "OK", "");
        ASSERT_EQ(layout->documents.size(), 1u);
        const auto parts = decode(layout->documents[0]);
        EXPECT_NE(parts.at("mainBox_alertDialogLast").find("height='" + std::to_string(c.height) + "'"),
                  std::string::npos)
            << c.message;
        ASSERT_EQ(parts.count("msgBoxAlt_alertDialogLast"), 1u) << "always present";
        // The second box is in the document even for one line, with empty content; the third is
        // left out altogether when it is not needed.
        EXPECT_EQ(parts.at("msgBoxAlt_alertDialogLast").empty(), !c.alt);
        EXPECT_EQ(parts.count("msgBoxThird_alertDialogLast"), c.third ? 1u : 0u);
        EXPECT_EQ(parts.count("msgCancelButton_alertDialogLast"), 0u) << "one button";
        EXPECT_NE(parts.at("msgOKButton_alertDialogLast").find("onClick='cancelAlert(alertDialogLast)'"),
                  std::string::npos);
        // The fourth line makes the dialog higher but its text appears in no part.
        for (const auto& [id, text] : parts) EXPECT_EQ(text.find("four"), std::string::npos) << id;
        // The last call made, so the priority is set once the group has been created.
        EXPECT_EQ(layout->calls.back(), "attribute alertDialogLast priority=10");
    }
}

TEST(AlertDialog, aCentredDialogSitsMidViewOrLeftOfTheMiddleOnTwoDisplays)
{
    // (1600 - 300) / 2 = 650 and (900 - 140) / 2 = 380.
    EXPECT_EQ(alertDialogPosition(1600, 900, 300, 140, -1, -1, false), (std::array<int, 2>{650, 380}));
    // On two displays the dialog is centred in the left half: 250 + 150 = 400, a quarter of 1600,
    // so it does not straddle the gap. The height is treated as before.
    EXPECT_EQ(alertDialogPosition(1600, 900, 300, 140, -1, -1, true), (std::array<int, 2>{250, 380}));
    // With odd sizes the exact places are 649.5 and 379.5. The expected values match halving each
    // size in whole numbers first: 800 - 150 and 450 - 70.
    EXPECT_EQ(alertDialogPosition(1600, 900, 301, 141, -1, -1, false), (std::array<int, 2>{650, 380}));
    // Centring needs -1 for both. With x given, the pair is taken as it stands, the -1 for y
    // included, and the second display plays no part.
    EXPECT_EQ(alertDialogPosition(1600, 900, 300, 140, 10, -1, true), (std::array<int, 2>{10, -1}));

    auto layout = std::make_shared<AlertLayout>();
    layout->severalDisplays = true;
    layout->showAlertDialog("x", "Orvane", 300, 120, -1, -1, "OK", "");
    // The 380 is worked out from the grown height: the 120 asked for becomes 140 before the dialog
    // is centred.
    EXPECT_NE(decode(layout->documents[0]).at("mainBox_alertDialogLast").find("x='250' y='380'"), std::string::npos);
}

TEST(AlertDialog, anOpenDialogStaysAndASecondChangesNothing)
{
    auto layout = std::make_shared<AlertLayout>();
    layout->showAlertDialog("first", "Orvane", 300, 120, -1, -1, "OK", "");
    ASSERT_NE(layout->built, nullptr) << "the document builds through our reader";
    const auto layer = layout->master->getUIObjectsLayer();
    // The layer knows the group by this id, which is how a later call can find that the dialog is
    // already open.
    EXPECT_EQ(layer->getGroup("alertDialogLast"), layout->built);
    EXPECT_NE(std::dynamic_pointer_cast<qvlAlertDialog>(layout->built), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<qvlUIObjectTitle>(layout->built->getObject("mainBox_alertDialogLast")),
              nullptr);

    layout->showAlertDialog("second", "Orvane", 300, 120, -1, -1, "OK", "");
    // No second document: the id is the same and the first dialog is still open, so its text
    // stays.
    EXPECT_EQ(layout->documents.size(), 1u);
    layout->showAlertDialogWithActions("other", "ask", "yes()", "no()", "Orvane", 300, 120, 5, 5, "Yes");
    EXPECT_EQ(layout->documents.size(), 2u) << "another id is another dialog";
    EXPECT_NE(layer->getGroup("other"), nullptr);
}

TEST(AlertDialog, markupCharactersInTextsStayText)
{
    auto layout = std::make_shared<AlertLayout>();
    // Has the quote that delimits the markup's attributes as well as the bracket and the ampersand
    // that XML reserves, so each needs escaping on the way in.
    const std::string text = "it's <x> & y.icc";
    layout->showAlertDialogWithActions("q", text, "a('b')", "", "T'itle", 300, 120, -1, -1, "O'K");
    ASSERT_NE(layout->built, nullptr);
    const auto parts = decode(layout->documents[0]);
    // The decoded part goes through a real XML parser, so the text has to survive escaping and
    // reading back, however the escapes are written.
    myXmlDoc line(parts.at("msgBox_q"));
    ASSERT_NE(line.document, nullptr);
    // The box is the root's first child and the text field the next. This counts on the markup
    // having no white space between them, which would be a node of its own.
    xmlNodePtr field = xmlDocGetRootElement(line.document)->children->next;
    ASSERT_NE(field, nullptr);
    xmlChar* value = xmlGetProp(field, BAD_CAST "text");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value)), text);
    xmlFree(value);
    // A quote left unescaped would end the attribute early and turn the rest of the text into
    // further attributes, or break the parse.
    int attributes = 0;
    for (xmlAttrPtr a = field->properties; a; a = a->next) ++attributes;
    // The nine of a line's field and centerVertically: the whole message wraps.
    EXPECT_EQ(attributes, 10) << "no attribute made of the text";
    myXmlDoc ok(parts.at("msgOKButton_q"));
    ASSERT_NE(ok.document, nullptr);
    value = xmlGetProp(xmlDocGetRootElement(ok.document)->children, BAD_CAST "onClick");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value)), "a('b')");
    xmlFree(value);
}


// Draws real dialogs into a framebuffer and judges them by their pixels. drawingLayout() must run
// before clearFrame(), which uses the viewport record that it stores.
class AlertDrawing : public test::GLTest {
protected:
    /// A layout whose UI layer draws into the whole w x h frame at scale 1.
    std::shared_ptr<AlertLayout> drawingLayout(int w, int h)
    {
        auto layout = std::make_shared<AlertLayout>();
        layout->master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        // A plain pointer into the layer master, so it is good only as long as the caller keeps
        // the returned layout.
        record = layout->master->getViewportRect();
        // Gives window, viewport and layout one rectangle, with the height before the width. The
        // dialog is then placed in the same space it is drawn in.
        record->windowRect = record->rect = layout->viewRect = {0, 0, double(h), double(w)};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        layout->master->setFrameGeometry(record->rect, 1, {0, 0}, {0, 0}, identity, 1);
        return layout;
    }
    /// Dark blue, so the dialog's greys tell from the background.
    void clearFrame()
    {
        // A blue of 0.25 reads back as about 64 of 255, while the dialog's greys have equal parts
        // of the three colours.
        glClearColor(0, 0, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Comes after both matrices are reset, so nothing from an earlier test is left in them.
        setGLViewportForRect(*record, record->rect);
    }
    /// The frame as a screenshot, when the run asks for them.
    static void saveShot(const std::vector<std::uint16_t>& pixels, int w, int h, const char* name)
    {
        const char* folder = std::getenv("ORVANE_SCREENSHOTS");
        if (!folder) return;
        std::vector<std::uint8_t> rgb;
        // The frame is read with its bottom row first, as OpenGL stores it, and a PNG starts at
        // the top, so the rows are turned over. Of the four values of a pixel the alpha is
        // dropped.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.push_back(std::uint8_t(pixels[(std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)) * 4 +
                                                      std::size_t(c)]));
        test::writePng(std::string(folder) + "/" + name, w, h, 3, rgb);
    }
    // Null until drawingLayout() has run.
    qvlViewportRect* record = nullptr;
};

TEST_F(AlertDrawing, theMainBoxDrawsItsTitleInItsTitleBar)
{
    // Room for the 300 x 140 box at 20, 10, which ends at 320, 150, and for a margin that its
    // shadow can fall on.
    constexpr int kW = 340, kH = 180;
    test::Framebuffer frame(kW, kH);
    ASSERT_TRUE(frame.complete());
    auto layout = drawingLayout(kW, kH);
    layout->showAlertDialog("Proof saved", "Orvane", 300, 120, 20, 10, "OK", "");
    ASSERT_NE(layout->built, nullptr);
    const auto main = std::dynamic_pointer_cast<qvlUIObjectTitle>(layout->built->getObject("mainBox_alertDialogLast"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->mTitleBar, nullptr) << "the titleBar element makes the box's title bar";
    ASSERT_NE(main->mTitleBar->caption(), nullptr);
    EXPECT_EQ(main->mTitleBar->caption()->getText(), "Orvane");

    // On dark blue, so the bar's near-black strip tells from the background.
    clearFrame();
    // Only the main box is drawn. The light pixels counted below can therefore not come from the
    // message or the button.
    main->draw();
    const std::vector<std::uint16_t> pixels = frame.read();
    // Takes y from the top, as the layout does, and turns it into the frame's row: y 0 is row 179
    // of 180.
    const auto at = [&](int x, int y) { return &pixels[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4]; };
    // Inside the white border: the bar (y 11 to 38) is a near-black strip
    // with the title's light letters at its left; the body below is grey.
    std::array<int, 2> letters{0, 0}; // left of x 120, right of it
    int strip = 0;
    // Stays a pixel or more inside the border, whose white would otherwise count as letters.
    for (int y = 12; y < 37; ++y)
        for (int x = 22; x < 317; ++x) {
            const std::uint16_t* p = at(x, y);
            if (p[0] > 170 && p[1] > 170 && p[2] > 170) ++letters[x < 120 ? 0 : 1];
            if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++strip;
        }
    EXPECT_GT(letters[0], 30) << "the title's letters";
    EXPECT_EQ(letters[1], 0) << "left-aligned: a short title stays at the bar's left";
    // The area searched has 25 * 295 = 7375 pixels, so more than two thirds of it must be the
    // bar's dark ground.
    EXPECT_GT(strip, 5000) << "the bar's dark strip";
    // Lies below the bar, which ends at y 38, and above the place of the button strip, 150 - 37 =
    // 113.
    const std::uint16_t* body = at(200, 80);
    EXPECT_GT(body[0], 45) << "the lighter body below the bar";

    saveShot(pixels, kW, kH, "alert-dialog.png");
}

TEST_F(AlertDrawing, aLongMessageWrapsDownToTheButtonsAndKeepsEveryLine)
{
    // The viewing booth's failure: one line of three paragraphs, too wide
    // for its 350 x 180 dialog, which its breaks make 220 high.
    const std::string message =
        "The JUST Normlicht viewbooth could not be initialized.\nCheck that the booth is connected via USB and is "
        "turned on.\nOr, change the Viewbooth Connection selection in your Account Admin Preferences to None.";
    // The grown box ends at 20 + 220 = 240 and 20 + 350 = 370, inside the 260 x 390 frame.
    constexpr int kW = 390, kH = 260, kX = 20, kY = 20, kGrown = 180 + 2 * 20;
    test::Framebuffer frame(kW, kH);
    ASSERT_TRUE(frame.complete());
    auto layout = drawingLayout(kW, kH);
    layout->showAlertDialogWithActions("booth", message, "retry()", "?", "Orvane", 350, 180, kX, kY, "RETRY");
    ASSERT_NE(layout->built, nullptr);

    clearFrame();
    // The order matters, as later parts are painted over earlier ones: the button strip would
    // cover letters that ran into it, which is why the words are also compared below.
    for (const char* id : {"mainBox_booth", "msgBox_booth", "msgLowButton_booth", "msgOKButton_booth"}) {
        const std::shared_ptr<qvlUIObject> part = layout->built->getObject(id);
        ASSERT_NE(part, nullptr) << id;
        part->draw();
    }

    // Every word is laid out, the paragraphs' breaks kept.
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(layout->built->getObject("msgBox_booth"));
    ASSERT_TRUE(box && !box->mTextFields.empty());
    // The lines are joined by one space and the message's breaks become spaces too. The two
    // strings agree only if wrapping loses no word, repeats none and cuts none in two.
    std::wstring shown;
    for (const qvlTextLineRecord& line : box->mTextFields.front()->layoutText()) {
        if (!shown.empty()) shown += L' ';
        shown += line.text;
    }
    std::wstring words;
    for (const char c : message) words += c == '\n' ? L' ' : wchar_t(c);
    EXPECT_EQ(shown, words);
    EXPECT_GE(box->mTextFields.front()->layoutText().size(), 3u);

    // Letters stand between the first line and the button strip, and none
    // in the strip.
    const std::vector<std::uint16_t> pixels = frame.read();
    const auto at = [&](int x, int y) { return &pixels[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4]; };
    // Counts light pixels between two rows, the lower one excluded. The columns 26 to 363 leave
    // out the white border at both sides.
    const auto letters = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = kX + 6; x < kX + 344; ++x)
                if (const std::uint16_t* p = at(x, y); p[0] > 170 && p[1] > 170 && p[2] > 170) ++n;
        return n;
    };
    EXPECT_GT(letters(kY + 65, kY + kGrown - 37), 200) << "the wrapped lines below the first";
    // Looks at rows 203 to 206 only. The button, with light letters of its own, starts 6 below the
    // strip's top, at 209.
    EXPECT_EQ(letters(kY + kGrown - 37, kY + kGrown - 33), 0) << "nothing drawn over the strip's top";
    const auto parts = decode(layout->documents[0]);
    EXPECT_NE(parts.at("mainBox_booth").find("height='" + std::to_string(kGrown) + "'"), std::string::npos)
        << "two breaks grow it by 40";

    saveShot(pixels, kW, kH, "alert-dialog-wrapped.png");
}

// A centred alert stands at the middle of the window at any UI scale: its
// place is in markup units, which the scale turns into pixels as its size.
TEST_F(AlertDrawing, aCentredAlertStandsAtTheWindowsMiddleAtEveryScale)
{
    constexpr int kW = 900, kH = 600;
    struct Scale {
        bool highDPI;
        float scale;
    };
    // The scale goes back to 1 however the case ends.
    struct ScaleBack {
        ~ScaleBack() { ui::setHighDPIMode(false); }
    } back;
    // At 0.72 the 350 x 180 box should measure 252 x 129.6 pixels and span 324 to 576 across the
    // window; at 1 it spans 275 to 625.
    for (const Scale c : {Scale{true, 0.72f}, Scale{false, 1.0f}}) {
        // Set before the layout is made, since both the place and the size of the dialog depend on
        // the scale in force.
        ui::setHighDPIMode(c.highDPI);
        ASSERT_NEAR(ui::uiScale(), c.scale, 0.001f) << "the test's own screen at 72 dpi";
        SCOPED_TRACE(c.scale);
        test::Framebuffer frame(kW, kH);
        ASSERT_TRUE(frame.complete());
        auto layout = drawingLayout(kW, kH);
        layout->showAlertDialogWithActions("centred", "The booth could not be initialized.", "retry()", "?", "Orvane",
                                           350, 180, -1, -1, "RETRY");
        ASSERT_NE(layout->built, nullptr);
        clearFrame();
        for (const char* id : {"mainBox_centred", "msgBox_centred", "msgLowButton_centred", "msgOKButton_centred"})
            if (const std::shared_ptr<qvlUIObject> part = layout->built->getObject(id)) part->draw();
        const std::vector<std::uint16_t> pixels = frame.read();
        saveShot(pixels, kW, kH, c.highDPI ? "alert-centred-072.png" : "alert-centred-1.png");

        // The box: every pixel that is not the dark blue background.
        int left = kW, right = -1, top = kH, bottom = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint16_t* p = &pixels[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4];
                // The cleared blue of 0.25 is about 64 of 255; the band of 57 to 71 allows for
                // rounding.
                if (p[0] < 8 && p[1] < 8 && p[2] > 56 && p[2] < 72) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, left) << "nothing drawn";
        // The shadow reaches out on one side: the box's own edges are its
        // white border.
        const auto white = [&](int x, int y) {
            const std::uint16_t* p = &pixels[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4];
            return p[0] > 240 && p[1] > 240 && p[2] > 240;
        };
        int borderLeft = -1, borderRight = -1, borderTop = -1, borderBottom = -1;
        // The middle of the drawn area, shadow included. It may be a few pixels off the box's own
        // middle, but a line through it still crosses all four borders.
        const int midY = (top + bottom) / 2, midX = (left + right) / 2;
        // Each scan comes in from outside and stops at its first white pixel. That is the border,
        // because the shadow is dark and the white letters lie further in.
        for (int x = left; x <= right && borderLeft < 0; ++x)
            if (white(x, midY)) borderLeft = x;
        for (int x = right; x >= left && borderRight < 0; --x)
            if (white(x, midY)) borderRight = x;
        for (int y = top; y <= bottom && borderTop < 0; ++y)
            if (white(midX, y)) borderTop = y;
        for (int y = bottom; y >= top && borderBottom < 0; --y)
            if (white(midX, y)) borderBottom = y;
        ASSERT_TRUE(borderLeft >= 0 && borderRight >= 0 && borderTop >= 0 && borderBottom >= 0) << "the white border";
        // Both edges belong to the box, hence the + 1: columns 275 to 624 make 350.
        EXPECT_NEAR(borderRight - borderLeft + 1, 350 * c.scale, 2) << "the box's width at the scale";
        EXPECT_NEAR(borderBottom - borderTop + 1, 180 * c.scale, 2);
        // Again with the + 1 for whole pixels: (275 + 624 + 1) / 2 = 450, the middle of 900. The
        // 1.5 leaves room for edges that fall between pixels at 0.72.
        EXPECT_NEAR((borderLeft + borderRight + 1) / 2.0, kW / 2.0, 1.5)
            << "box " << borderLeft << "-" << borderRight << " in a window " << kW << " wide";
        EXPECT_NEAR((borderTop + borderBottom + 1) / 2.0, kH / 2.0, 1.5)
            << "box " << borderTop << "-" << borderBottom << " in a window " << kH << " high";
    }
}

} // namespace
} // namespace orvane
