#include "foundation/Dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include "foundation/LoopWake.h"
#include "foundation/LostDisplay.h"
#include "foundation/MainThreadCalls.h"
#include "foundation/Path.h"
#include "foundation/StopSignal.h"
#include "foundation/TextConv.h"
#include "foundation/ThreadOwner.h"

// FLTK declares this only in its X11 header, which stays out of this area.
FL_EXPORT void fl_open_display();

namespace orvane {

namespace {

struct DisplayMissing {};

[[noreturn]] void displayFailed(const char*, ...) { throw DisplayMissing{}; }

int fltkDisplayLost(Display*) { endForLostDisplay(); }

// FLTK's filter form: "label\t*.{png,tif}".
std::string fltkFilter(const FileFilter& filter)
{
    std::string list;
    for (std::string piece : splitString(filter.pattern, ';')) {
        if (piece.compare(0, 2, "*.") == 0) piece.erase(0, 2);
        list += (list.empty() ? "" : ",") + piece;
    }
    return filter.label + "\t*.{" + list + "}";
}

// The separators as normalizeDialogPath makes them, but the letters as chosen:
// lower-casing the extension, harmless where names ignore case, would name
// another file (or none) here.
std::string chosenPath(const char* name) { return normalizeDialogPath(name, true); }

// The box's window is taken down by a request FLTK only queues; the program's
// own loop never flushes FLTK's connection, so without this the closed box
// stays on screen, dead, over the window and its clicks until the next box.
// A round trip, not a flush: the window the box covered is another
// connection's, whose next request may be served before a flushed destroy.
void takeClosedBoxOff()
{
    Fl::flush();
    if (fl_display) XSync(fl_display, False);
}

// FLTK ends the process when the display does not open; ask it once, with its
// fatal handler turned into an answer. A server that is busy (starting, or
// out of client slots under load) may refuse a connection it takes a moment
// later: a refusal is tried again for a few seconds before it is the answer.
bool openDisplay()
{
    checkOnMainLoop("FLTK");
    static int state = 0; // 1 open, -1 failed
    if (state == 0) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return false;
        auto* previous = Fl::fatal;
        Fl::fatal = displayFailed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto pause = std::chrono::milliseconds(50);
        for (;;) {
            try {
                fl_open_display();
                // FLTK set its own I/O error handler as it opened its
                // display, process-wide: a lost server ends as ours ends it.
                XSetIOErrorHandler(fltkDisplayLost);
                state = 1;
                break;
            } catch (const DisplayMissing&) {
                if (std::chrono::steady_clock::now() + pause > deadline) {
                    state = -1;
                    break;
                }
                std::this_thread::sleep_for(pause);
                pause = std::min(pause * 2, std::chrono::milliseconds(1000));
            }
        }
        Fl::fatal = previous;
    }
    return state > 0;
}

// A stop signal while a box or a chooser is up: FLTK's own loop runs until
// the window is hidden (fl_ask's `while (shown()) Fl::wait()`, the chooser's
// likewise), and the program's loop, which reads the flag, is outside it. A
// timeout inside FLTK's loop reads it instead and hides every modal window;
// the box then answers as not shown. The signal wakes only our loops, so
// the timeout polls.
constexpr double kStopPoll = 0.1; // seconds: a stop closes the box within it

void closeModalsOnStop(void* watch)
{
    if (!stopRequested()) {
        Fl::repeat_timeout(kStopPoll, closeModalsOnStop, watch);
        return;
    }
    // Fl::modal() moves to the next modal window as each one hides.
    while (Fl_Window* modal = Fl::modal()) modal->hide();
}

// Watches for a stop while the scope's box is up, and says whether one came.
// Each watch polls with its own timeout: a box shown inside another's loop
// (a chooser's question, a box a timer asks for) removes only its own as it
// is answered, and the outer box still closes at a stop. FLTK's removal
// without the data would take every watch's.
class StopWatch {
public:
    StopWatch() { Fl::add_timeout(kStopPoll, closeModalsOnStop, this); }
    ~StopWatch() { Fl::remove_timeout(closeModalsOnStop, this); }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;
    bool stopped() const { return stopRequested(); }
};

// Nothing is shown once a stop was asked: the program is ending.
bool notShownForStop(const std::string& what)
{
    if (!stopRequested()) return false;
    std::fprintf(stderr, "%s (not shown: the program is stopping)\n", what.c_str());
    return true;
}

// FLTK is the main loop's: another thread's dialog comes here through
// callOnMainThread. One that no runner took runs on the asking thread, which
// the check reports once a main loop runs.
DialogShown showMessageBox(const std::string& title, const std::string& text)
{
    checkOnMainLoop("FLTK");
    if (notShownForStop(title + ": " + text)) return DialogShown::notShown;
    if (!openDisplay()) {
        std::fprintf(stderr, "%s: %s (not shown: no display)\n", title.c_str(), text.c_str());
        return DialogShown::notShown;
    }
    fl_message_title(title.c_str());
    const StopWatch watch;
    fl_message("%s", text.c_str());
    takeClosedBoxOff();
    return watch.stopped() ? DialogShown::notShown : DialogShown::shown;
}

YesNoAnswer showYesNo(const std::string& title, const std::string& text)
{
    checkOnMainLoop("FLTK");
    if (notShownForStop(title + ": " + text)) return YesNoAnswer::notShown;
    if (!openDisplay()) {
        std::fprintf(stderr, "%s: %s (not shown: no display)\n", title.c_str(), text.c_str());
        return YesNoAnswer::notShown;
    }
    fl_message_title(title.c_str());
    const StopWatch watch;
    const bool yes = fl_choice("%s", "No", "Yes", nullptr, text.c_str()) == 1;
    takeClosedBoxOff();
    if (watch.stopped()) return YesNoAnswer::notShown;
    return yes ? YesNoAnswer::yes : YesNoAnswer::no;
}

// GTK's chooser, which FLTK runs when it finds GTK, waits in GTK's own loop,
// where no FLTK timeout runs: a stop could not close it. FLTK's own chooser
// runs in FLTK's loop.
void useClosableChooser() { Fl::option(Fl::OPTION_FNFC_USES_GTK, false); }

FileChoice showFileChooser(const std::string& title, std::vector<std::string>& results, const std::string& extensions,
                           const std::string& initialFolder, bool allowMultiple)
{
    checkOnMainLoop("FLTK");
    results.clear();
    if (notShownForStop(title)) return FileChoice::notShown;
    if (!openDisplay()) return FileChoice::notShown;

    useClosableChooser();
    Fl_Native_File_Chooser chooser(allowMultiple ? Fl_Native_File_Chooser::BROWSE_MULTI_FILE
                                                 : Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title(title.c_str());
    const std::string filter = fltkFilter(makeImageFilter(extensions));
    chooser.filter(filter.c_str());
    chooser.filter_value(0);
    if (!initialFolder.empty()) chooser.directory(initialFolder.c_str());
    const StopWatch watch;
    const int shown = chooser.show();
    // What the field held as the stop closed the chooser is no choice.
    if (watch.stopped()) return FileChoice::notShown;
    if (shown != 0) return FileChoice::cancelled; // 1 cancelled, -1 failed
    for (int i = 0; i < chooser.count(); ++i)
        if (const char* name = chooser.filename(i)) results.push_back(chosenPath(name));
    return results.empty() ? FileChoice::cancelled : FileChoice::chosen;
}

FileChoice showFolderChooser(const std::string& title, std::vector<std::string>& results,
                             const std::string& initialFolder)
{
    checkOnMainLoop("FLTK");
    if (notShownForStop(title)) return FileChoice::notShown;
    if (!initialFolder.empty() && ::chdir(fileSystemName(initialFolder.c_str()).c_str()) != 0)
        std::fprintf(stderr, "cannot enter %s\n", initialFolder.c_str());
    if (!openDisplay()) return FileChoice::notShown;
    useClosableChooser();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
    if (!initialFolder.empty()) chooser.directory(initialFolder.c_str());
    const StopWatch watch;
    const int shown = chooser.show();
    if (watch.stopped()) return FileChoice::notShown;
    if (shown != 0 || !chooser.filename() || !*chooser.filename()) return FileChoice::cancelled;
    results.push_back(chooser.filename());
    return FileChoice::chosen;
}

bool copyToClipboard(const std::string& text)
{
    checkOnMainLoop("FLTK");
    if (!openDisplay()) return false;
    Fl::copy(text.c_str(), int(text.size()), 1);
    // The ownership goes out now, not at the loop's next flush.
    Fl::flush();
    return true;
}

// FLTK is the main loop's thread's: from any other thread the dialog is shown
// there while the caller waits for its answer. One the main loop drops
// answers `notShown`, and says so on standard error.
template <class Answer, class Show>
Answer onMainThread(Show show, Answer notShown, const std::string& what, CallPlace where)
{
    Answer answer = notShown;
    if (!callOnMainThread([&] { answer = show(); }, where))
        std::fprintf(stderr, "%s (not shown: the main loop dropped it)\n", what.c_str());
    return answer;
}

} // namespace

bool fltkDisplayReady(CallPlace where)
{
    return onMainThread([] { return openDisplay(); }, false, "FLTK's display", where);
}

DialogShown messageBox(const std::string& title, const std::string& text, DialogOwner, CallPlace where)
{
    return onMainThread([&] { return showMessageBox(title, text); }, DialogShown::notShown, title + ": " + text,
                        where);
}

YesNoAnswer askYesNo(const std::string& title, const std::string& text, DialogOwner, CallPlace where)
{
    return onMainThread([&] { return showYesNo(title, text); }, YesNoAnswer::notShown, title + ": " + text, where);
}

FileChoice openFileDialog(DialogOwner owner, const std::string& title, std::vector<std::string>& results,
                          const std::string& extensions, const std::string& initialFolder, bool allowMultiple,
                          bool pickFolder, CallPlace where)
{
    if (pickFolder) return pickFolderDialog(owner, title, results, initialFolder, where);
    results.clear();
    return onMainThread([&] { return showFileChooser(title, results, extensions, initialFolder, allowMultiple); },
                        FileChoice::notShown, title, where);
}

FileChoice pickFolderDialog(DialogOwner, const std::string& title, std::vector<std::string>& results,
                            const std::string& initialFolder, CallPlace where)
{
    return onMainThread([&] { return showFolderChooser(title, results, initialFolder); }, FileChoice::notShown, title,
                        where);
}

bool copyTextToClipboard(const std::string& text, CallPlace where)
{
    return onMainThread([&] { return copyToClipboard(text); }, false, "the clipboard", where);
}

} // namespace orvane
