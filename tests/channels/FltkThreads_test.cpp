// FLTK belongs to the main loop's thread, the view's UI to the thread that
// draws it. Each path that starts on one and ends on the other runs here with
// both: a drawing thread that takes the viewer master's UI thread and draws
// and handles frames in a loop, and the test's thread as the main loop (its
// posted tasks, the input manager's pass, FLTK's events). The paths: a
// message box asked on the drawing thread, a text field edited and committed
// while frames draw, and the curve editor's value popup. Under
// ThreadSanitizer none may report a race, an inversion or a wrong-thread
// unlock of FLTK's lock.
#include <gtest/gtest.h>

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "BoxTestSupport.h"
#include "ChannelsFixture.h"
#include "EditorKeys.h"
#include "channels/curves/FlexoValueEditWindow.h"
#include "foundation/Dialogs.h"
#include "foundation/LoopWake.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"

// fontconfig (under FLTK) keeps its font cache to the end of the process on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace orvane {
namespace {

using namespace std::chrono_literals;

/// A field that notes the threads its text is set on.
struct NotingField : qvlUITextField {
    using qvlUITextField::qvlUITextField;
    void setText(const std::string& text) override
    {
        {
            std::lock_guard hold(lock);
            threads.push_back(std::this_thread::get_id());
        }
        qvlUITextField::setText(text);
    }
    std::mutex lock;
    std::vector<std::thread::id> threads;
};

// The box's closer: FLTK's timer runs it inside the box's own loop.
std::atomic<std::thread::id> theBoxLoopThread{};
void closeTheBox(void*)
{
    std::vector<Fl_Window*> shown;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) shown.push_back(window);
    if (shown.empty()) {
        Fl::repeat_timeout(0.05, closeTheBox);
        return;
    }
    theBoxLoopThread = std::this_thread::get_id();
    for (Fl_Window* window : shown) window->do_callback(); // Escape
}

enum class Path { messageBox, inputField, valuePopup };

struct FltkThreads : testing::TestWithParam<Path>, test::ChannelsFixture {
    void SetUp() override
    {
        markMainLoopThread();
        setMainThreadPoster([this](std::function<void()> task) {
            std::lock_guard hold(myTasksLock);
            myTasks.push_back(std::move(task));
        });
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
        test::useViewerFonts();
        // The viewer's actions, on the thread that runs them: the drawing thread.
        master->setActionCallback(receiver, [this](const std::shared_ptr<void>&, const char* action, int, int) {
            {
                std::lock_guard hold(myDeliveredLock);
                myDelivered.push_back(action);
                if (field) myTextsAtActions.push_back(field->getText());
            }
            route(action);
        });
        image = openFivePointCurveEditor();
        ASSERT_TRUE(dialog());
        owner = test::makeBox(master, "");
        field = std::make_shared<NotingField>(master, owner);
        const test::Markup markup("<textField x='10' y='20' width='200' height='20' editable='true' "
                                  "changedCallback='f(?*)' editCallback='done(?*)'/>");
        owner->addRender(field, markup.element());
        // FLTK is the main loop's from its first editor on, as in the program:
        // it holds FLTK's lock from then.
        {
            const auto firstOwner = test::makeBox(master, "");
            const auto first = std::make_shared<qvlUITextField>(master, firstOwner);
            firstOwner->addRender(first, markup.element());
            first->startEditing(0);
            runInputFieldPass();
            ASSERT_TRUE(fltkWindowsOpen()) << "no FLTK window: is the test running on a display of its own?";
            ovInputManager::instance().closeAllNow();
        }
        startDrawing();
    }
    void TearDown() override
    {
        stopDrawing();
        ovInputManager::instance().closeAllNow();
        for (int i = 0; i < 10; ++i) pass();
        setMainThreadPoster({});
    }

    // -- the drawing thread
    void startDrawing()
    {
        std::promise<void> taken;
        myDrawing = std::thread([this, &taken] {
            master->takeUIThread();
            taken.set_value();
            {
                test::GLTarget target(800, 600);
                EXPECT_TRUE(target.ready());
                while (!myStop) {
                    master->runDelayedActions();
                    target.clear();
                    uiLayer()->draw();
                    field->renderContent();
                    std::this_thread::sleep_for(1ms);
                }
            }
            master->giveUIThreadBack();
        });
        // From here on the master's actions and tasks are the drawing thread's.
        taken.get_future().wait();
    }
    void stopDrawing()
    {
        myStop = true;
        if (myDrawing.joinable()) myDrawing.join();
    }
    /// Runs `work` on the drawing thread, between its frames, while the main
    /// loop goes on; its answer.
    template <class Work>
    auto onDrawingThread(Work work)
    {
        using Answer = decltype(work());
        auto done = std::make_shared<std::promise<Answer>>();
        std::future<Answer> answer = done->get_future();
        master->runOnUIThread([done, work] {
            if constexpr (std::is_void_v<Answer>) {
                work();
                done->set_value();
            } else {
                done->set_value(work());
            }
        });
        const bool ready = waitFor([&] { return answer.wait_for(0s) == std::future_status::ready; });
        if (!ready) {
            // The drawing thread is stuck (in FLTK, say): it cannot be joined.
            std::fprintf(stderr, "FltkThreads: the drawing thread did not come back\n");
            std::_Exit(1);
        }
        return answer.get();
    }

    // -- the main loop
    void pass()
    {
        std::deque<std::function<void()>> tasks;
        if (!holdTasks) {
            std::lock_guard hold(myTasksLock);
            tasks.swap(myTasks);
        }
        for (const std::function<void()>& task : tasks) task();
        runInputFieldPass();
        waitForInputEvents();
    }
    template <class Condition>
    bool waitFor(Condition condition, std::chrono::seconds within = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pass();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::vector<std::string> delivered()
    {
        std::lock_guard hold(myDeliveredLock);
        return myDelivered;
    }
    bool deliveredAction(const std::string& action)
    {
        const std::vector<std::string> all = delivered();
        return std::find(all.begin(), all.end(), action) != all.end();
    }
    std::size_t tasksWaiting()
    {
        std::lock_guard hold(myTasksLock);
        return myTasks.size();
    }

    const std::thread::id mainThread = std::this_thread::get_id();
    /// The main loop leaves its posted tasks waiting meanwhile.
    std::atomic<bool> holdTasks{false};
    std::shared_ptr<qvlImg> image;
    std::shared_ptr<qvlUIObjectRect> owner;
    std::shared_ptr<NotingField> field;
    std::mutex myDeliveredLock;
    std::vector<std::string> myDelivered;
    std::vector<std::string> myTextsAtActions;

private:
    std::mutex myTasksLock;
    std::deque<std::function<void()>> myTasks;
    std::thread myDrawing;
    std::atomic<bool> myStop{false};
};

TEST_P(FltkThreads, eachPathMakesItsFltkCallsOnTheMainLoopAndItsUIChangesOnTheDrawingThread)
{
    switch (GetParam()) {
    case Path::messageBox: {
        // The measurement panel's "Calibrate Sensor" box, asked by an action.
        theBoxLoopThread = std::thread::id();
        Fl::add_timeout(0.2, closeTheBox);
        const DialogShown answer = onDrawingThread([] {
            return messageBox("Calibrate Sensor", "Place sensor on Calibration tile", nullptr);
        });
        EXPECT_EQ(answer, DialogShown::shown);
        EXPECT_EQ(theBoxLoopThread.load(), mainThread) << "the box's own loop runs on the main loop's thread";
        break;
    }
    case Path::inputField: {
        const qvlRect box = field->mGeometry.absoluteRect;
        const qvlViewPoint inside(float(box.left + 5), float(box.top + 5), false, false, master);
        EXPECT_TRUE(onDrawingThread([&] { return field->mouseLeftButton(true, inside); }));
        qvlUIInputField* editor = nullptr;
        ASSERT_TRUE(waitFor([&] {
            editor = field->liveEditor();
            return editor && editor->nativeInput();
        })) << "the main loop's pass makes the editor's window";
        // A second press on the open field moves the caret: the drawing
        // thread asks, the pass moves it.
        EXPECT_TRUE(onDrawingThread([&] { return field->mouseLeftButton(true, inside); }));
        ASSERT_TRUE(waitFor([&] { return !editor->mCaretRequested; }));
        for (const char* typed : {"a", "b"}) test::pressKey(*editor, typed[0], typed);
        test::pressKey(*editor, FL_Enter, "");
        ASSERT_TRUE(waitFor([&] { return deliveredAction("done(YWI=)"); }));
        EXPECT_EQ(delivered(), (std::vector<std::string>{"f(YQ==)", "f(YWI=)", "done(YWI=)"}))
            << "the field's actions in the order typed";
        {
            std::lock_guard hold(myDeliveredLock);
            ASSERT_EQ(myTextsAtActions.size(), 3u);
            EXPECT_EQ(myTextsAtActions.back(), "ab") << "the commit's action finds the committed text in the field";
        }
        const auto [text, editing, linked] = onDrawingThread([&] {
            return std::tuple(field->getText(), field->isEditing(), field->liveEditor() != nullptr);
        });
        EXPECT_EQ(text, "ab");
        EXPECT_FALSE(editing);
        EXPECT_FALSE(linked);
        EXPECT_TRUE(waitFor([] { return ovInputManager::instance().runningCount() == 0 && !fltkWindowsOpen(); }))
            << "Enter removes the window";
        std::lock_guard hold(field->lock);
        ASSERT_FALSE(field->threads.empty());
        for (const std::thread::id thread : field->threads)
            EXPECT_NE(thread, mainThread) << "the field's text is set on its drawing thread";
        break;
    }
    case Path::valuePopup: {
        // The action only asks: the main loop makes the window.
        holdTasks = true;
        EXPECT_FALSE(onDrawingThread([&] {
            route("editFlexoProcessPercentageStart(2)");
            return fltkWindowsOpen();
        })) << "no FLTK window made on the drawing thread";
        EXPECT_GT(tasksWaiting(), 0u);
        holdTasks = false;
        ASSERT_TRUE(waitFor([] { return curveValueWindow() && curveValueWindow()->window(); }))
            << "the main loop builds and shows the popup";
        auto* popup = static_cast<FlexoValueEditWindow*>(curveValueWindow());
        EXPECT_EQ(popup->valueText(), "30");
        EXPECT_EQ(popup->percentText(), "15");
        popup->typeValue("42");
        popup->typePercent("17");
        popup->okPressed(); // as FLTK's callback of OK does
        ASSERT_TRUE(waitFor([&] { return deliveredAction("editFlexoProcessValueDone()"); }));
        const auto [value, percent, open, boxOpen] = onDrawingThread([&] {
            const auto d = dialog();
            return std::tuple(d->mValues[2], d->mPercents[2], bool(d->mValueWindow), d->mBoxOpen);
        });
        EXPECT_EQ(value, 42.0f);
        EXPECT_EQ(percent, 17.0f);
        EXPECT_FALSE(open);
        EXPECT_FALSE(boxOpen);
        EXPECT_TRUE(waitFor([] { return curveValueWindow() == nullptr && !fltkWindowsOpen(); }))
            << "the main loop takes the popup down";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, FltkThreads, testing::Values(Path::messageBox, Path::inputField, Path::valuePopup),
                         [](const testing::TestParamInfo<Path>& info) {
                             switch (info.param) {
                             case Path::messageBox: return std::string("aMessageBoxAskedOnTheDrawingThread");
                             case Path::inputField: return std::string("aFieldEditedAndCommittedWhileFramesDraw");
                             case Path::valuePopup: return std::string("theCurveEditorsValuePopup");
                             }
                             return std::string();
                         });

} // namespace
} // namespace orvane
