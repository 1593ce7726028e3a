// Text fields edited in place through FLTK inputs on a real X server: the
// editor's window over the field, typing (keys handed to the input as FLTK
// would), the actions it posts, number limits, the manager's queues, the
// caret's place and the idle pass that must never block.

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Enumerations.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <atomic>
#include <chrono>
#include <thread>

#include "BoxTestSupport.h"
#include "EditorKeys.h"
#include "foundation/XmlDoc.h"
#include "platform/ForeignWindows.h"
#include "platform/NativeWindow.h"
#include "shell/MainThreadTick.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"

using namespace orvane;

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr int kHostX = 120, kHostY = 80;

struct InputFields : testing::Test {
    InputFields() : view(400, 300)
    {
        test::useViewerFonts();
        received = test::receiveActions(*view.master);
        platform::WindowStyle style;
        host = platform::createWindow(style, 0, kHostX, kHostY, 400, 300);
        platform::showWindow(host, true);
        view.master->viewWindow = host;
    }
    ~InputFields() override
    {
        ovInputManager::instance().closeAllNow();
        platform::destroyWindow(host);
    }
    template <class Field = qvlUITextField>
    std::shared_ptr<Field> field(const std::string& attributes, const std::string& boxAttributes = "")
    {
        owner = test::makeBox(view.master, boxAttributes);
        auto f = std::make_shared<Field>(view.master, owner);
        std::string all = attributes;
        for (const char* d : {"x='10'", "y='20'", "width='200'", "height='20'", "editable='true'"}) {
            const std::string name = std::string(d).substr(0, std::string(d).find('=') + 1);
            if (attributes.find(" " + name) == std::string::npos && attributes.rfind(name, 0) != 0)
                all += std::string(" ") + d;
        }
        const test::Markup markup("<textField " + all + "/>");
        owner->addRender(f, markup.element());
        return f;
    }
    // A press in the middle of the field, then the idle pass that makes the window.
    qvlUIInputField* open(const std::shared_ptr<qvlUITextField>& f)
    {
        const qvlRect& box = f->mGeometry.absoluteRect;
        EXPECT_TRUE(f->mouseLeftButton(
            true, qvlViewPoint(float(box.left + 5), float(box.top + 5), false, false, view.master)));
        EXPECT_TRUE(f->mEditing);
        runInputFieldPass();
        return f->mEditor;
    }
    static void key(qvlUIInputField* editor, int keysym, const char* text)
    {
        ASSERT_NE(editor->nativeInput(), nullptr);
        test::pressKey(*editor, keysym, text);
    }
    static void type(qvlUIInputField* editor, const std::string& text)
    {
        for (const char c : text) key(editor, static_cast<unsigned char>(c), std::string(1, c).c_str());
    }
    std::vector<std::string> delivered()
    {
        view.master->runDelayedActions();
        std::vector<std::string> out = *received;
        received->clear();
        return out;
    }
    test::MasterFixture view;
    std::shared_ptr<std::vector<std::string>> received;
    platform::WindowHandle host = 0;
    std::shared_ptr<qvlUIObjectRect> owner;
};

} // namespace

TEST_F(InputFields, aPressOpensOneWindowExactlyOverTheField)
{
    ASSERT_NE(host, 0u) << "no X server: is the test running under xvfb-run?";
    auto f = field("text='ab'");
    const qvlRect box = f->mGeometry.absoluteRect;
    EXPECT_TRUE(f->mouseLeftButton(true, qvlViewPoint(float(box.left + 5), float(box.top + 5), false, false,
                                                      view.master)));
    ASSERT_NE(f->mEditor, nullptr);
    EXPECT_EQ(f->mEditor->fltkWindow(), nullptr) << "the press only queues: windows are the idle pass's";
    EXPECT_FALSE(fltkWindowsOpen());

    EXPECT_TRUE(runInputFieldPass());
    qvlUIInputField* editor = f->mEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->nativeWindow(), 0u);
    EXPECT_EQ(ovInputManager::instance().runningCount(), 1u);
    int count = 0;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) ++count;
    EXPECT_EQ(count, 1);

    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(platform::foreignWindowGeometry(editor->nativeWindow(), x, y, width, height));
    EXPECT_EQ(x, kHostX + int(box.left));
    EXPECT_EQ(y, kHostY + int(box.top));
    EXPECT_EQ(width, int(box.right - box.left));
    EXPECT_EQ(height, int(box.bottom - box.top));
    const Fl_Input_* input = editor->nativeInput();
    EXPECT_EQ(input->x(), -1);
    EXPECT_EQ(input->y(), -1);
    EXPECT_EQ(input->w(), width + 1);
    EXPECT_EQ(input->h(), height + 1);
    EXPECT_STREQ(input->value(), "ab") << "the field's text, through base64";
    EXPECT_EQ(platform::focusedWindow(), editor->nativeWindow());

    // A second press on the open field only asks for the focus again and
    // moves the caret: left of the text, after its first character.
    editor->nativeInput()->position(2, 2);
    ASSERT_FALSE(f->layoutText().empty()) << "the caret is found in the drawn lines";
    EXPECT_TRUE(f->mouseLeftButton(true, qvlViewPoint(float(box.left), float(box.top + 5), false, false,
                                                      view.master)));
    EXPECT_TRUE(editor->mFocusRequested);
    EXPECT_TRUE(runInputFieldPass());
    EXPECT_FALSE(editor->mFocusRequested);
    EXPECT_EQ(editor->nativeInput()->position(), 1);
    EXPECT_EQ(editor->nativeInput()->mark(), 1);
    EXPECT_EQ(ovInputManager::instance().runningCount(), 1u);
}

TEST_F(InputFields, pressesThatOpenNothing)
{
    auto fixed = field("editable='false' text='x'");
    const qvlRect box = fixed->mGeometry.absoluteRect;
    const qvlViewPoint inside(float(box.left + 5), float(box.top + 5), false, false, view.master);
    EXPECT_FALSE(fixed->mouseLeftButton(true, inside));
    EXPECT_FALSE(fixed->mEditing);
    auto editable = field("");
    EXPECT_FALSE(editable->mouseLeftButton(true, qvlViewPoint(300, 200, false, false, view.master)));
    EXPECT_FALSE(editable->mouseLeftButton(false, inside)) << "a release";
    EXPECT_EQ(editable->mEditor, nullptr);

    // A field not held by a shared_ptr cannot own an editor.
    qvlUITextField loose(view.master, nullptr);
    EXPECT_THROW(loose.startEditing(0), std::bad_weak_ptr);
    EXPECT_EQ(ovInputManager::instance().creationCount(), 0u);
}

TEST_F(InputFields, typingPostsTheTextInBase64AndEnterCommits)
{
    struct Row {
        std::string attributes, typed;
        std::vector<std::string> changes;
        std::string onEnter;
    } rows[] = {
        {"editCallback='done(?*)' changedCallback='f(?*)'", "12", {"f(MQ==)", "f(MTI=)"}, "done(MTI=)"},
        {"editCallback='g(12?*)'", "1", {"g(12,MQ==)"}, "g(12,MQ==)"},
        {"editCallback='plain()'", "1", {"plain()"}, "plain()"},
    };
    for (const Row& row : rows) {
        auto f = field(row.attributes);
        qvlUIInputField* editor = open(f);
        ASSERT_NE(editor, nullptr) << row.attributes;
        std::vector<std::string> changes;
        std::vector<std::string> texts;
        for (const char c : row.typed) {
            type(editor, std::string(1, c));
            for (const std::string& a : delivered()) changes.push_back(a);
            texts.push_back(f->getText());
        }
        EXPECT_EQ(changes, row.changes) << row.attributes;
        std::vector<std::string> prefixes;
        for (std::size_t n = 1; n <= row.typed.size(); ++n) prefixes.push_back(row.typed.substr(0, n));
        EXPECT_EQ(texts, prefixes) << "the owner's text follows every key";
        EXPECT_TRUE(f->mEditing);

        key(editor, FL_Enter, "");
        EXPECT_EQ(delivered(), std::vector<std::string>{row.onEnter}) << row.attributes;
        EXPECT_FALSE(f->mEditing);
        EXPECT_EQ(f->mEditor, nullptr);
        EXPECT_EQ(f->getText(), row.typed);
        runInputFieldPass();
        EXPECT_EQ(ovInputManager::instance().runningCount(), 0u) << "Enter removes the window";
        EXPECT_FALSE(fltkWindowsOpen());
    }
}

TEST_F(InputFields, anEditorOpenedRightAfterANewTextEditsThatText)
{
    // The new text waits for the next frame to be drawn; the editor takes it.
    auto f = field("multiline='true' text='old'");
    f->setText("");
    qvlUIInputField* editor = open(f);
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(editor->nativeInput()->value(), "");
}

TEST_F(InputFields, numberFieldsKeepToDigitsAndTheirLimits)
{
    auto f = field("number='true' numberMinValue='0' numberMaxValue='100' editCallback='n(?*)'");
    qvlUIInputField* editor = open(f);
    ASSERT_NE(editor, nullptr);
    type(editor, "a");
    EXPECT_STREQ(editor->nativeInput()->value(), "") << "a letter goes at once";
    const char* const shown[] = {"1", "15", "100"};
    for (int i = 0; i < 3; ++i) {
        type(editor, std::string(1, "150"[i]));
        EXPECT_STREQ(editor->nativeInput()->value(), shown[i]);
    }
    EXPECT_EQ(f->getText(), "100");
    type(editor, "7");
    EXPECT_STREQ(editor->nativeInput()->value(), "100") << "never above the limit";
}

TEST_F(InputFields, anEmptyCommitHandsTheOwnerTheEmptyValue)
{
    auto f = field("text='' emptyValue='none' editCallback='e(?*)'");
    qvlUIInputField* editor = open(f);
    ASSERT_NE(editor, nullptr);
    key(editor, FL_Enter, "");
    EXPECT_EQ(f->getText(), "none");
    EXPECT_EQ(delivered(), std::vector<std::string>{"e()"}) << "the action carries what was typed";
}

TEST_F(InputFields, stoppingKeepsOrDropsWhatWasTyped)
{
    for (const bool cancel : {true, false}) {
        auto f = field("multiline='true' text='old'");
        qvlUIInputField* editor = open(f);
        ASSERT_NE(editor, nullptr);
        editor->nativeInput()->position(3, 3);
        type(editor, "er");
        EXPECT_EQ(f->getText(), "old") << "multi-line editors hand nothing over while typing";
        EXPECT_TRUE(f->stopEditing(cancel));
        EXPECT_EQ(f->getText(), cancel ? "old" : "older");
        EXPECT_FALSE(f->mEditing);
        EXPECT_EQ(f->mEditor, nullptr);
        EXPECT_FALSE(f->stopEditing(cancel)) << "not editing any more";
        runInputFieldPass();
        EXPECT_EQ(ovInputManager::instance().runningCount(), 0u);
    }
}

// A field whose text hand-over is slow off the test's thread: it widens
// the window in which the idle pass may delete an editor still in use there.
struct SlowHandOverField : qvlUITextField {
    using qvlUITextField::qvlUITextField;
    void setText(const std::string& text) override
    {
        if (std::this_thread::get_id() != mainThread) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        qvlUITextField::setText(text);
    }
    static inline std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(InputFields, aStopFromTheMouseThreadRacesFltksCommitAndTheIdlePass)
{
    // The view's mouse thread stops the field at the instant FLTK commits
    // the same editor (Enter) and the pass deletes it, or while only passes
    // run: the edit ends once, and no thread touches a deleted editor.
    for (int round = 0; round < 40; ++round) {
        const bool enter = round % 2 == 0, cancel = round % 4 >= 2;
        auto f = field<SlowHandOverField>("editCallback='done(?*)'");
        qvlUIInputField* editor = open(f);
        ASSERT_NE(editor, nullptr);
        type(editor, "x");
        delivered();
        std::atomic<bool> ready{false}, go{false}, stopped{false};
        // The mouse thread is the view's UI thread, as the drawing thread is
        // in the client; what the pass hands the field waits for the main
        // thread's turn once it gives the UI back.
        std::thread mouse([&] {
            view.master->takeUIThread();
            ready = true;
            while (!go) std::this_thread::yield();
            f->stopEditing(cancel);
            view.master->giveUIThreadBack();
            stopped = true;
        });
        while (!ready) std::this_thread::yield();
        go = true;
        if (enter) key(editor, FL_Enter, "");
        do runInputFieldPass();
        while (!stopped);
        mouse.join();
        runInputFieldPass();
        const std::vector<std::string> committed{"done(eA==)"};
        EXPECT_EQ(delivered(), enter || !cancel ? committed : std::vector<std::string>{})
            << "round " << round << (enter ? ", Enter" : "") << (cancel ? ", cancel" : "");
        // A close the pass handed over while the mouse thread held the UI
        // ran only now, on the main thread: the next pass removes its window.
        runInputFieldPass();
        EXPECT_EQ(f->getText(), "x");
        EXPECT_FALSE(f->mEditing);
        EXPECT_EQ(f->mEditor, nullptr);
        EXPECT_EQ(ovInputManager::instance().runningCount(), 0u);
        EXPECT_FALSE(fltkWindowsOpen());
    }
}

TEST_F(InputFields, aPressThatOnlyRemovesTheEditorRacesCloseAll)
{
    // The editor ended the edit itself but the field still holds it; a press
    // from the view's mouse thread removes it while the main thread closes
    // every editor and deletes the removed ones. Each editor is queued and
    // deleted once and never touched after (ASan).
    ovInputManager& manager = ovInputManager::instance();
    for (int round = 0; round < 400; ++round) {
        auto f = field("");
        f->startEditing(0);
        ASSERT_NE(f->mEditor, nullptr);
        f->mEditing = false;
        std::atomic<bool> ready{false}, go{false}, pressed{false};
        std::thread mouse([&] {
            view.master->takeUIThread();
            ready = true;
            while (!go) std::this_thread::yield();
            f->startEditing(0);
            view.master->giveUIThreadBack();
            pressed = true;
        });
        while (!ready) std::this_thread::yield();
        go = true;
        do manager.closeAllNow();
        while (!pressed);
        mouse.join();
        manager.closeAllNow();
        ASSERT_EQ(f->mEditor, nullptr) << "round " << round;
        EXPECT_EQ(manager.creationCount() + manager.removalCount() + manager.runningCount(), 0u);
    }
}

TEST_F(InputFields, aFadeOrRestyleFromTheDrawingThreadWhileEditorsComeAndGo)
{
    // The drawing thread, the master's UI thread, opens and stops the field
    // and fades and recolours it meanwhile (its editor is told through
    // flags), taking what the edits hand back between rounds, while the main
    // thread's passes make and delete the editors: no flag is set on an
    // editor already deleted (ASan), and the field is changed on its own
    // thread only (TSan).
    auto f = field("");
    std::atomic<bool> done{false};
    std::thread drawing([&] {
        view.master->takeUIThread();
        const auto fadeAndRecolour = [&] {
            for (int i = 0; i < 20; ++i) {
                f->setOpacity(i % 2 ? 255 : 0);
                f->setTextColor(0, 0, float(i % 2), 1);
            }
        };
        for (int round = 0; round < 300; ++round) {
            f->startEditing(0);
            fadeAndRecolour();
            f->stopEditing(round % 2 == 0);
            fadeAndRecolour();
            view.master->runDelayedActions();
        }
        view.master->giveUIThreadBack();
        done = true;
    });
    while (!done) runInputFieldPass();
    drawing.join();
    for (int pass = 0; pass < 5; ++pass) {
        runInputFieldPass();
        view.master->runDelayedActions();
    }
    EXPECT_EQ(f->mEditor, nullptr);
    EXPECT_EQ(ovInputManager::instance().runningCount(), 0u);
}

TEST_F(InputFields, theEditorTakesTheFieldsLook)
{
    // No background of its own: the owning box's colour.
    auto plain = field("color='rgb(255,0,0)' fontSize='14'", "color='rgb(51,102,153)'");
    plain->startEditing(0);
    qvlUIInputField* editor = plain->mEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_NEAR(editor->mBackgroundColour.red, 0.2f, 1e-3);
    EXPECT_NEAR(editor->mBackgroundColour.green, 0.4f, 1e-3);
    EXPECT_NEAR(editor->mBackgroundColour.blue, 0.6f, 1e-3);
    EXPECT_FLOAT_EQ(editor->mTextColour.red, 1);
    EXPECT_EQ(editor->mFontSize, 14);
    plain->stopEditing(true);

    auto boxed = field("background='true' backgroundColor='rgb(0,255,0)'", "color='rgb(51,102,153)'");
    boxed->startEditing(7);
    editor = boxed->mEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_FLOAT_EQ(editor->mBackgroundColour.green, 1);
    EXPECT_FLOAT_EQ(editor->mBackgroundColour.red, 0);
    EXPECT_EQ(editor->mY, kHostY + int(boxed->mGeometry.absoluteRect.top) + 7) << "the panel's shift";

    // A new text colour reaches the open editor at the next pass.
    runInputFieldPass();
    boxed->setTextColor(0, 0, 1, 1);
    EXPECT_TRUE(editor->mRestyleRequested);
    runInputFieldPass();
    EXPECT_EQ(editor->nativeInput()->textcolor(), fl_rgb_color(0, 0, 255));

    // An opacity other than 0 shows a hidden window again. (Hiding takes
    // the focus from the input, which FLTK reports as leaving the field: a
    // commit, unless the editor ignores it.)
    editor->mActive = false;
    editor->fltkWindow()->hide();
    editor->mActive = true;
    boxed->setOpacity(0);
    runInputFieldPass();
    EXPECT_FALSE(editor->fltkWindow()->shown()) << "0 only redraws";
    boxed->setOpacity(200);
    runInputFieldPass();
    EXPECT_TRUE(editor->fltkWindow()->shown());
}

TEST_F(InputFields, aSecretIsAMaskedSingleLineAtEveryScale)
{
    auto f = field("secret='true' multiline='true'");
    qvlUIInputField* editor = open(f);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->mMultiline);
    EXPECT_EQ(editor->nativeInput()->input_type(), FL_SECRET_INPUT);

    // Device pixels: a 200 x 20 field at scale 2 gets a 200 x 20 editor.
    ovInputManager::instance().closeAllNow();
    test::PinnedUIScale scale(200);
    auto big = std::make_shared<qvlUITextField>(view.master, owner);
    const test::Markup markup("<textField x='5' y='5' width='100' height='10' spacing='0' editable='true' fontSize='11'/>");
    owner->addRender(big, markup.element());
    const qvlRect box = big->mGeometry.absoluteRect;
    ASSERT_EQ(box.right - box.left, 200);
    ASSERT_EQ(box.bottom - box.top, 20);
    big->startEditing(0);
    runInputFieldPass();
    ASSERT_NE(big->mEditor, nullptr);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(platform::foreignWindowGeometry(big->mEditor->nativeWindow(), x, y, width, height));
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(big->mEditor->nativeInput()->w(), 201);
    EXPECT_EQ(big->mEditor->nativeInput()->textsize(), 22) << "the field's own scaled size";
    ui::setHighDPIMode(false);
}

TEST_F(InputFields, theManagersQueues)
{
    ovInputManager& manager = ovInputManager::instance();
    const auto editor = [&](const std::string& id) {
        auto* e = new qvlUIInputField(view.master, nullptr);
        myXmlDoc doc;
        EXPECT_TRUE(doc.parse("<root id='" + id + "' x='10' y='10' width='50' height='20'/>", false));
        e->parseAttributes(xmlDocGetRootElement(doc.document));
        return e;
    };
    qvlUIInputField* first = editor("first");
    qvlUIInputField* second = editor("second");
    manager.queueCreation(first);
    manager.queueCreation(second);
    manager.queueCreation(first);
    EXPECT_EQ(manager.creationCount(), 2u) << "queued once";
    EXPECT_TRUE(manager.manageCreations());
    EXPECT_EQ(manager.runningCount(), 1u);
    EXPECT_EQ(manager.runningEditors().front(), first);
    EXPECT_NE(first->nativeWindow(), 0u);
    EXPECT_TRUE(manager.manageCreations());
    EXPECT_EQ(manager.runningCount(), 2u);
    EXPECT_FALSE(manager.manageCreations()) << "nothing waits";

    manager.closeOthers(first);
    EXPECT_FALSE(first->mCloseRequested);
    EXPECT_TRUE(second->mCloseRequested);

    manager.scheduleRemoval(first);
    manager.scheduleRemoval(second);
    manager.scheduleRemoval(first);
    EXPECT_EQ(manager.removalCount(), 2u);
    EXPECT_TRUE(manager.removeFromRunningLoop(false)) << "single mode removes one";
    EXPECT_EQ(manager.removalCount(), 1u);
    EXPECT_EQ(manager.runningCount(), 1u);
    EXPECT_FALSE(manager.removeFromRunningLoop(true)) << "all mode empties the queue";
    EXPECT_EQ(manager.removalCount(), 0u);
    EXPECT_EQ(manager.runningCount(), 0u);
    EXPECT_FALSE(fltkWindowsOpen());

    // Removed, or closed, while still waiting: never a window, and deleted
    // (ASan reports a leak otherwise).
    qvlUIInputField* early = editor("early");
    manager.queueCreation(early);
    manager.scheduleRemoval(early);
    EXPECT_EQ(manager.creationCount(), 0u);
    manager.queueCreation(editor("closed"));
    manager.closeAll();
    EXPECT_EQ(manager.creationCount(), 0u);
    EXPECT_FALSE(runInputFieldPass());
    EXPECT_EQ(manager.runningCount(), 0u);
    EXPECT_EQ(manager.removalCount(), 0u);
    EXPECT_FALSE(fltkWindowsOpen());

    // closePending is served once.
    manager.queueCreation(editor("pending"));
    manager.closePending = true;
    EXPECT_TRUE(manager.closeAllIfPending());
    EXPECT_FALSE(manager.closeAllIfPending());
    EXPECT_EQ(manager.creationCount(), 0u);
    manager.removeFromRunningLoop(true);
}

TEST_F(InputFields, aFieldsLinkGoesWithItsEditorWhileAnEarlierOneStillWaitsForRemoval)
{
    // The field's first editor waits in the removal queue when its second
    // one is queued after it: the removal takes both and leaves the field no
    // link to a deleted editor (which the next press would queue again).
    ovInputManager& manager = ovInputManager::instance();
    auto f = field("");
    f->startEditing(0);
    ASSERT_TRUE(manager.manageCreations());
    qvlUIInputField* first = f->mEditor;
    f->releaseInputField();
    f->startEditing(0);
    ASSERT_NE(f->mEditor, nullptr);
    ASSERT_NE(f->mEditor, first);
    ASSERT_TRUE(manager.manageCreations());
    manager.closeAll();
    EXPECT_EQ(manager.removalCount(), 2u);
    manager.removeFromRunningLoop(true);
    EXPECT_EQ(f->mEditor, nullptr);
    EXPECT_FALSE(fltkWindowsOpen());
}

// Server text reaches the editor's markup through the field: places and
// limits out of every range must neither overflow nor reach X as they stand.
TEST_F(InputFields, anEditorOfOutOfRangeMarkupStaysInRange)
{
    ovInputManager& manager = ovInputManager::instance();
    auto* e = new qvlUIInputField(view.master, nullptr);
    myXmlDoc doc;
    ASSERT_TRUE(doc.parse("<root x='1888888888888830' y='-99999999999' width='2' height='20' multiline='true'"
                          " maxCharacters='2147483647'/>",
                          false));
    e->parseAttributes(xmlDocGetRootElement(doc.document));
    EXPECT_EQ(e->mX, 32767);
    EXPECT_EQ(e->mY, -32768);
    EXPECT_EQ(e->mGeometry.absoluteRect.right, 32769.0);
    EXPECT_EQ(e->mGeometry.absoluteRect.bottom, -32748.0);
    manager.queueCreation(e);
    EXPECT_TRUE(manager.manageCreations());
    ASSERT_NE(e->nativeInput(), nullptr);
    EXPECT_EQ(e->nativeInput()->maximum_size(), (1 << 28) * 4);
    manager.scheduleRemoval(e);
    manager.removeFromRunningLoop(true);
    EXPECT_FALSE(fltkWindowsOpen());
}

TEST_F(InputFields, aPressOnAnotherFieldClosesTheOpenOne)
{
    auto first = field("editCallback='one(?*)'");
    qvlUIInputField* editor = open(first);
    ASSERT_NE(editor, nullptr);
    type(editor, "x");
    delivered();
    auto second = field("editable='false'");
    const qvlRect box = second->mGeometry.absoluteRect;
    second->mouseLeftButton(true, qvlViewPoint(float(box.left + 5), float(box.top + 5), false, false, view.master));
    EXPECT_TRUE(editor->mCloseRequested);
    EXPECT_TRUE(runInputFieldPass());
    EXPECT_FALSE(first->mEditing);
    EXPECT_EQ(first->getText(), "x");
    EXPECT_EQ(delivered(), std::vector<std::string>{"one(eA==)"}) << "committed";
    runInputFieldPass();
    EXPECT_EQ(ovInputManager::instance().runningCount(), 0u);
}

TEST_F(InputFields, theIdlePassNeverWaitsForInput)
{
    auto f = field("");
    ASSERT_NE(open(f), nullptr);
    ASSERT_TRUE(fltkWindowsOpen());
    // The shell's idle pass reaches the manager through its services.
    const ToolkitServices services = toolkitServices();
    ASSERT_TRUE(services.inputWindowsOpen);
    EXPECT_TRUE(services.inputWindowsOpen());

    // A view the shell's pass knows, for its delayed actions.
    const ViewerInstancePtr instance = createViewerInstance("inputIdle");
    auto shellView = std::make_shared<ShellView>();
    shellView->instance = instance;
    auto master = std::dynamic_pointer_cast<qvlLayerMaster>(instance->addImageView(shellView, "inputIdle", 0));
    ASSERT_NE(master, nullptr);
    const auto actions = test::receiveActions(*master);
    std::thread worker([&] { master->addDelayedAction("fromWorker()"); });
    worker.join();
    bool arrived = false;
    for (int pass = 0; pass < 50 && !arrived; ++pass) {
        mainThreadCallback(); // blocks if a pass waits for FLTK events
        arrived = std::find(actions->begin(), actions->end(), "fromWorker()") != actions->end();
    }
    EXPECT_TRUE(arrived);
    removeViewerInstanceByName("inputIdle");
    EXPECT_TRUE(f->mEditing);

    ovInputManager::instance().closePending = true;
    EXPECT_TRUE(services.closeAllInputIfPending());
    mainThreadCallback();
    EXPECT_FALSE(services.inputWindowsOpen());
}

TEST_F(InputFields, theCaretGoesAfterTheCharacterClicked)
{
    auto f = field("text='Hello world' align='left' centerVertically='false' backgroundMargin='0' spacing='0'");
    ASSERT_FALSE(f->layoutText().empty());
    const qvlTextLineRecord& line = f->mLineCache.lines.front();
    const qvlRect r = f->getExtraRect();
    const auto at = [&](double x, double y) {
        return f->findCursorPosition(qvlViewPoint(float(x), float(y), false, false, view.master));
    };
    EXPECT_EQ(at(r.left - 5, r.top + 2), 1) << "left of the first character";
    EXPECT_EQ(at(r.right + 50, r.top + 2), int(line.text.size())) << "right of the line's end";
    EXPECT_EQ(f->mCursorPosition, int(line.text.size()));

    auto lines = field("text='one two three four five six seven eight' multiline='true' width='60' height='80' "
                       "align='left' centerVertically='false' backgroundMargin='0' spacing='0'");
    const auto& records = lines->layoutText();
    ASSERT_GE(records.size(), 2u);
    const qvlRect lr = lines->getExtraRect();
    int before = 0;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) before += int(records[i].text.size()) + 1;
    EXPECT_EQ(lines->findCursorPosition(qvlViewPoint(float(lr.left - 5), float(lr.bottom + 200), false, false,
                                                     view.master)),
              before + 1)
        << "below the last line: on the last line";

    // FLTK counts bytes: a tab is five characters of the records, "é" two bytes.
    struct Row {
        std::string text;
        int position;
        std::size_t bytes;
    } rows[] = {{"a\tb", 1, 1}, {"a\tb", 6, 2}, {"a\tb", 7, 3}, {"\xc3\xa9" "a", 1, 2}, {"\xc3\xa9" "a", 2, 3},
                {"abc", 0, 0}, {"abc", 99, 3}};
    for (const Row& row : rows)
        EXPECT_EQ(cursorByteOffset(row.text, row.position), row.bytes) << row.text << " " << row.position;

    auto tabbed = field("");
    tabbed->mText = "a\tb"; // markup would turn the tab into a space
    tabbed->mCursorPosition = 6;
    tabbed->startEditing(0);
    ASSERT_NE(tabbed->mEditor, nullptr);
    EXPECT_EQ(tabbed->mEditor->mCursorPosition, 2);
    tabbed->stopEditing(true);
}

TEST_F(InputFields, theEditorDrawsInTheFieldsColours)
{
    auto f = field("text='Proof 12' color='rgb(0,0,0)' fontSize='14'", "color='rgb(51,102,153)'");
    qvlUIInputField* editor = open(f);
    ASSERT_NE(editor, nullptr);
    for (int i = 0; i < 5; ++i) Fl::check(); // FLTK draws on its event turns
    platform::syncForeignConnection(fl_display);
    const int w = editor->mWidth, h = editor->mHeight;
    const std::vector<std::uint32_t> pixels = platform::foreignWindowPixels(editor->nativeWindow(), 0, 0, w, h);
    ASSERT_EQ(pixels.size(), std::size_t(w * h));
    std::vector<std::uint8_t> rgb;
    for (const std::uint32_t p : pixels) rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    (void)test::writePng(test::screenshotPath("editor.png"), w, h, 3, rgb);

    EXPECT_EQ(pixels[std::size_t(h / 2 * w + w - 3)] & 0xFFFFFFu, 0x336699u) << "the box's colour behind the text";
    int dark = 0;
    for (const std::uint32_t p : pixels) dark += (p & 0xFFFFFFu) < 0x202020u ? 1 : 0;
    EXPECT_GT(dark, 20) << "black text";
}

TEST_F(InputFields, aCloseFromTheViewCommitsAMultiLineEditAndItsWindowLeavesTheServer)
{
    // A press anywhere in the view closes every editor from the view's mouse
    // thread; a multi-line editor has handed nothing over yet. What the
    // field asked for before the pass decides: a commit, or nothing kept.
    enum class Before { nothing, cancel, commit };
    struct Row {
        Before before;
        bool now; // closeAllNow, as a closing proof does, instead of the pass
        std::string text;
        std::vector<std::string> posted;
    } rows[] = {
        {Before::nothing, false, "older", {"n(b2xkZXI=)"}},
        {Before::cancel, false, "old", {}},
        {Before::commit, false, "older", {"n(b2xkZXI=)"}},
        {Before::nothing, true, "older", {"n(b2xkZXI=)"}},
    };
    for (const Row& row : rows) {
        const std::string trace = std::to_string(int(row.before)) + (row.now ? " now" : "");
        auto f = field("multiline='true' text='old' editCallback='n(?*)'");
        qvlUIInputField* editor = open(f);
        ASSERT_NE(editor, nullptr) << trace;
        const platform::WindowHandle window = editor->nativeWindow();
        ASSERT_NE(window, 0u);
        editor->nativeInput()->position(3, 3);
        type(editor, "er");
        EXPECT_EQ(f->typedText(), "older") << "what the editor holds, read off FLTK's thread too";
        std::thread mouse([&] {
            view.master->takeUIThread();
            if (row.before != Before::nothing) f->stopEditing(row.before == Before::cancel);
            ovInputManager::instance().closeAll();
            view.master->giveUIThreadBack();
        });
        mouse.join();
        if (row.now)
            ovInputManager::instance().closeAllNow();
        else
            runInputFieldPass();
        EXPECT_EQ(f->getText(), row.text) << trace;
        EXPECT_EQ(delivered(), row.posted) << trace;
        EXPECT_FALSE(f->isEditing()) << trace;
        EXPECT_EQ(f->mEditor, nullptr) << trace;
        int x = 0, y = 0, width = 0, height = 0;
        EXPECT_FALSE(platform::foreignWindowGeometry(window, x, y, width, height))
            << trace << ": the window is gone from the X server, not only from FLTK";
    }
}
