// tools/run-demo under its own Xvfb, on the built client and proof server: it
// saves a screenshot of the client's window, calibrates its simulated display
// from the page, writes a note in the notes panel, zooms in and drags the
// navigator's frame, picks the measurement panel's instrument, runs the
// manual and virtual sensors from the viewer's calibrate dialog, and ends by
// itself, leaving nothing running.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ChildProcess.h"
#include "support/PngFile.h"
#include "support/TempRoot.h"

extern char** environ;

namespace orvane {
namespace {

// The sanitizer build's tour leaves the correlation and certification runs
// out: they double its time there; the plain build's tour runs them.
#ifdef ORVANE_TOUR_NO_CORRELATION
constexpr bool kTourCorrelation = false;
#else
constexpr bool kTourCorrelation = true;
#endif

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// "pid: command" of a process, its command cut at 160 characters.
std::string processLine(const std::string& pid)
{
    std::string command = test::procFile("/proc/" + pid + "/cmdline");
    for (char& c : command)
        if (c == '\0') c = ' ';
    return pid + ": " + command.substr(0, 160);
}

// Every process that inherited `marker` (NAME=value) in its environment: it
// may be any process's child, so every process is looked at; one that ends
// meanwhile reads as none.
std::vector<std::string> processesHolding(const std::string& marker)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid()) continue;
        const std::string environment = test::procFile("/proc/" + name + "/environ");
        if (environment.find(marker + '\0') == std::string::npos) continue;
        found.push_back(processLine(name));
    }
    return found;
}

// The test program adopts what a demo run leaves behind: a process the run
// started that outlives its parent becomes a child of the test's, whether
// or not it kept the run's environment, process group or session (chromium's
// zygote keeps no environment; its crash handler has a session of its own).
void adoptLeftOvers()
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

// The test's children that still run, as "pid: command" lines.
std::vector<std::string> adoptedRunning()
{
    std::vector<std::string> found;
    for (const pid_t pid : test::ownChildren())
        if (const std::optional<test::ProcessStat> stat = test::processStat(pid); stat && stat->state != 'Z')
            found.push_back(processLine(std::to_string(pid)));
    return found;
}

// What a demo run left running once it has ended (adoptLeftOvers() before
// it): a line of each one's pid and command line, those holding `marker` in
// their environment too; nothing when none runs. Each is ended and reaped
// here, so that no test leaves it behind.
std::string endLeftOvers(const std::string& marker)
{
    std::string list;
    for (int round = 0; round < 50; ++round) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
        std::vector<std::string> left = adoptedRunning();
        for (const std::string& process : processesHolding(marker))
            if (std::find(left.begin(), left.end(), process) == left.end()) left.push_back(process);
        if (left.empty()) break;
        // Ending a process hands its children to the test: they go in later rounds.
        for (const std::string& process : left) {
            if (round == 0) list += "\n    " + process;
            ::kill(std::stoi(process), SIGKILL);
        }
        std::this_thread::sleep_for(100ms);
    }
    return list;
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Whether a shot of the viewer's window shows a centred alert `w` markup
// units wide (and 220 high) at UI scale `scale`: its white border where the
// centred box has its sides, along two rows of its message box below the text (40 and
// 60 units below the middle, above the button strip), the box's dark grey
// between them.
bool centredAlertShown(const fs::path& shot, double scale, int w)
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    if (!test::readPngRgb(shot, width, height, rgb)) return false;
    const auto at = [&](int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    };
    const auto white = [&](int x, int y) {
        const std::uint8_t* p = at(x, y);
        return p[0] > 230 && p[1] > 230 && p[2] > 230;
    };
    const auto darkGrey = [&](int x, int y) {
        const std::uint8_t* p = at(x, y);
        return p[0] < 100 && std::abs(p[0] - p[1]) < 10 && std::abs(p[1] - p[2]) < 10;
    };
    const int left = int(width / 2.0 - w / 2.0 * scale), right = int(width / 2.0 + w / 2.0 * scale) - 1;
    for (const double below : {40.0, 60.0}) {
        const int y = int(height / 2.0 + below * scale);
        bool leftSide = false, rightSide = false;
        for (int d = -3; d <= 3; ++d) {
            leftSide = leftSide || white(left + d, y);
            rightSide = rightSide || white(right + d, y);
        }
        int dark = 0, all = 0;
        for (int x = left + 4; x < right - 4; ++x, ++all) dark += darkGrey(x, y) ? 1 : 0;
        if (!leftSide || !rightSide || dark < all * 9 / 10) return false;
    }
    return true;
}

// The pixels of a dialog's body grey (an alert's message box and the
// report dialogs: 20 % to 25 % grey, nearly opaque) in a shot of the
// viewer's window, left of its side panel (450 units along the right edge)
// and above its toolbar (48 units): wherever a dialog stands, it shows there.
int dialogGreyPixels(const fs::path& shot, double scale)
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    if (!test::readPngRgb(shot, width, height, rgb)) return std::numeric_limits<int>::max();
    int n = 0;
    for (int y = 0; y < height - int(48 * scale); ++y)
        for (int x = 0; x < width - int(450 * scale) - 2; ++x) {
            const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (p[0] >= 44 && p[0] <= 66 && std::abs(p[0] - p[1]) <= 2 && std::abs(p[1] - p[2]) <= 2) ++n;
        }
    return n;
}

// tools/run-demo on the built tree `build` in `demo`, with the caller's
// environment but for its demo settings, and `extra` (NAME=value) added; its
// output in a file beside the folder, read back into `said`. The wait status, none when it did not
// end within `limit` (it is then ended with its whole group).
std::optional<int> runDemo(const fs::path& demo, const std::vector<std::string>& extra,
                           std::chrono::seconds limit, std::string& said, pid_t& pid,
                           const std::string& build = ORVANE_BUILD_DIR)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ORVANE_DEMO_DIR=", 0) != 0 && entry.rfind("ORVANE_DEMO_XVFB=", 0) != 0 &&
            entry.rfind("ORVANE_DEMO_SHORT=", 0) != 0)
            environment.push_back(entry);
    }
    environment.push_back("ORVANE_DEMO_DIR=" + demo.string());
    environment.push_back("ORVANE_DEMO_XVFB=1");
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string script = ORVANE_RUN_DEMO;
    std::string folder = build;
    std::string seconds = "8";
    char* argv[] = {script.data(), folder.data(), seconds.data(), nullptr};
    // Beside the folder: the script makes the folder afresh.
    std::string beside = demo.string();
    while (beside.size() > 1 && beside.back() == '/') beside.pop_back();
    const fs::path out = beside + ".out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A group of its own, so that a demo that hangs can be ended whole.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid = 0;
    const int spawned = posix_spawn(&pid, script.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        said = "run-demo did not start";
        return std::nullopt;
    }
    const std::optional<int> status = test::waitForExit(pid, limit, true);
    said = test::readFile(out);
    return status;
}

bool exitedWith(const std::optional<int>& status, int code)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The flat patch's line of a demo's output: its place and the colour shown.
bool flatPatchLine(const std::string& said, int& x, int& y, int rgb[3])
{
    const std::size_t at = said.find("flat patch at (");
    if (at == std::string::npos) return false;
    return std::sscanf(said.c_str() + at, "flat patch at (%d, %d): shown %d %d %d", &x, &y, &rgb[0], &rgb[1], &rgb[2]) == 5;
}

TEST(DemoRun, calibratesItsDisplayAndEndsByItselfWithNothingLeftRunning)
{
    adoptLeftOvers();
    const fs::path demo = test::freshDir("demo");
    const std::string marker = "ORVANE_DEMO_DIR=" + demo.string();
    std::vector<std::string> extra;
    if (!kTourCorrelation) extra.push_back("ORVANE_TOUR_CORRELATION=0");

    // Generous: the sanitizer build and a parallel test run slow chromium's
    // start, the calibration, which the demo gives up to 5 minutes, the
    // 3D view's export, which it gives up to 4, and the measurement panel's
    // correlation and certification, up to 10.
    const auto started = fs::file_time_type::clock::now();
    std::string said;
    pid_t pid = 0;
    const std::optional<int> status = runDemo(demo, extra, 1300s, said, pid);
    if (status)
        EXPECT_TRUE(exitedWith(status, 0)) << *status << "\n" << said;
    else
        ADD_FAILURE() << "the demo did not end by itself:\n" << said;
    // A reader that quits before the end of convert's pixels makes it report a
    // failure that is none: a newcomer reads an error there.
    EXPECT_EQ(said.find("unable to write"), std::string::npos) << said;

    const fs::path shot = demo / "client-window.png";
    const std::string png = test::readFile(shot);
    ASSERT_GE(png.size(), 24u) << "no screenshot:\n" << said;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The client's window at its first-run size, not the whole screen.
    EXPECT_EQ(bigEndian32(png, 16), 1100u);
    EXPECT_EQ(bigEndian32(png, 20), 750u);
    EXPECT_NE(said.find("screenshot: " + shot.string()), std::string::npos) << said;
    EXPECT_GE(fs::last_write_time(shot), started) << "this run's screenshot";
    // The viewer's shot is still the chart as it opened, its flat patch
    // where the opening found it, after every later step.
    {
        int x = 0, y = 0, rgb[3] = {};
        ASSERT_TRUE(flatPatchLine(said, x, y, rgb)) << said;
        EXPECT_NE(said.find("(within 3/255)\n"), std::string::npos) << said;
        int width = 0, height = 0;
        std::vector<std::uint8_t> opening;
        ASSERT_TRUE(test::readPngRgb(demo / "viewer-window.png", width, height, opening));
        ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << ", " << y;
        const std::uint8_t* p = &opening[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{rgb[0], rgb[1], rgb[2]}))
            << "viewer-window.png at the flat patch";
    }
    // The tour calibrated the display: the run completed, its profile went in.
    EXPECT_NE(said.find("calibration: completed"), std::string::npos) << said;
    EXPECT_NE(said.find("installed display profile: "), std::string::npos) << said;
    EXPECT_NE(said.find("average delta E: 0."), std::string::npos) << said;
    EXPECT_EQ(test::readFile(demo / "calibration-patch.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(test::readFile(demo / "bridge-calls.log").find("\"name\""), std::string::npos)
        << "the page made no bridge calls";
    // The demo note's magenta frame on the chart as it opened.
    EXPECT_EQ(test::readFile(demo / "viewer-notes.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto magenta = said.find("notes: ");
    EXPECT_NE(magenta, std::string::npos) << said;
    if (magenta != std::string::npos) {
        EXPECT_GE(std::atoi(said.c_str() + magenta + 7), 500) << said;
    }
    // A click on that frame opened the notes panel; a new note with a typed
    // text and a rectangle went to the server, which holds both.
    for (const char* note : {"viewer-notes-panel.png", "viewer-new-note.png"}) {
        EXPECT_EQ(test::readFile(demo / note).substr(0, 8), "\x89PNG\r\n\x1a\n") << note;
        EXPECT_NE(said.find((demo / note).string()), std::string::npos) << said;
    }
    const auto newNote = said.find("the server's new note: ");
    EXPECT_NE(newNote, std::string::npos) << said;
    if (newNote != std::string::npos) {
        const std::string held = said.substr(newNote, said.find('\n', newNote) - newNote);
        EXPECT_NE(held.find("<text>Is the grey of this patch neutral?</text>"), std::string::npos) << held;
        EXPECT_NE(held.find("shape type=\"rect\""), std::string::npos) << held;
    }
    // The status tab opened the sign-offs panel over the chart's two
    // sign-offs, and its notes tab led out of it.
    EXPECT_EQ(test::readFile(demo / "viewer-signoffs.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(said.find("sign-offs panel: 2 sign-offs listed"), std::string::npos) << said;
    EXPECT_NE(said.find("sign-offs panel left: by its notes tab"), std::string::npos) << said;
    // The calibrate button opened the Monitor Status dialog, its CALIBRATE the
    // calibrate dialog.
    // Its VALIDATE validated the display: the sensor dialog, then the report
    // dialog and the report's files.
    for (const char* dialog : {"monitor-status.png", "calibrate-dialog.png", "validate-dialog.png",
                               "sensor-dialog.png", "validation-report.png"}) {
        EXPECT_EQ(test::readFile(demo / dialog).substr(0, 8), "\x89PNG\r\n\x1a\n") << dialog;
        EXPECT_NE(said.find((demo / dialog).string()), std::string::npos) << said;
    }
    EXPECT_NE(said.find("validation: completed"), std::string::npos) << said;
    EXPECT_NE(said.find("validation report: "), std::string::npos) << said;

    // After it, the calibrate dialog's sensor list holds both sensors that
    // need no device. The manual sensor picked there: its entry window beside
    // the patch refused a word with its message, took a typed reading, and
    // its CANCEL cancelled the run with the display's profile and video table
    // as they were.
    const std::size_t sensorList = said.find("calibrate dialog sensors: ");
    ASSERT_NE(sensorList, std::string::npos) << said;
    const std::string sensors = said.substr(sensorList, said.find('\n', sensorList) - sensorList) + "|";
    for (const char* sensor : {"|Manual Sensor|", "|Virtual Sensor|"})
        EXPECT_NE(sensors.find(sensor), std::string::npos) << sensors;
    for (const char* shot : {"manual-sensor-list.png", "manual-sensor.png", "manual-sensor-next.png", "virtual-sensor.png"}) {
        EXPECT_EQ(test::readFile(demo / shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;
        EXPECT_NE(said.find((demo / shot).string()), std::string::npos) << said;
    }
    for (const char* line :
         {"manual sensor: run settings: display driver 'Other', sensor 'Manual Sensor'\n",
          "manual sensor entry: \"abc\" in X refused, the window kept with its message in red",
          "manual sensor reading taken: GOT MEASUREMENT: 154.300003 160.000000 132.000000 for color "
          "255.000000 255.000000 255.000000\n",
          "manual sensor run after CANCEL in the entry window: cancelled; the display kept: profile "})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    {
        // The screen as the word was refused: the window's dark ground right
        // of the 600 x 400 patch at the screen's centre, its message in red.
        int screenWidth = 0, screenHeight = 0;
        std::vector<std::uint8_t> screen;
        ASSERT_TRUE(test::readPngRgb(demo / "manual-sensor.png", screenWidth, screenHeight, screen)) << said;
        int ground = 0, groundLeftOfPatchEdge = 0, message = 0;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                const std::uint8_t* p = &screen[(std::size_t(y) * std::size_t(screenWidth) + std::size_t(x)) * 3];
                if (p[0] == 30 && p[1] == 30 && p[2] == 30) ++(x > screenWidth / 2 + 300 ? ground : groundLeftOfPatchEdge);
                if (x > screenWidth / 2 + 300 && p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2]) ++message;
            }
        EXPECT_GT(ground, 10000) << "the entry window beside the patch";
        // The patch's own drawing holds a stray pixel of that grey or so.
        EXPECT_LT(groundLeftOfPatchEdge, 100) << "nothing of it over the patch";
        EXPECT_GT(message, 20) << "its message";
    }
    // The virtual sensor picked there, with no recording named in
    // devices.json: the display's white read as 0 0 0 (nothing else was
    // read), the patch's CANCEL, the display as it was.
    EXPECT_NE(said.find("virtual sensor: run settings: display driver 'Other', sensor 'Virtual Sensor'\n"),
              std::string::npos)
        << said;
    const std::size_t virtualReadings = said.find("virtual sensor readings, with no recording named in devices.json: ");
    ASSERT_NE(virtualReadings, std::string::npos) << said;
    {
        const std::string line = said.substr(virtualReadings, said.find('\n', virtualReadings) - virtualReadings);
        int readings = 0;
        char rest[128] = {};
        EXPECT_EQ(std::sscanf(line.c_str(), "virtual sensor readings, with no recording named in devices.json: %d x %127[^\n]",
                              &readings, rest),
                  2)
            << line;
        EXPECT_GE(readings, 2) << line;
        EXPECT_STREQ(rest, "0.000000 0.000000 0.000000 for color 255.000000 255.000000 255.000000") << line;
    }
    EXPECT_NE(said.find("virtual sensor run after the patch's CANCEL: cancelled; the display kept: profile "),
              std::string::npos)
        << said;
    // The measure across the flat patch: white lines on the grey, its numbers
    // on the clipboard.
    EXPECT_EQ(test::readFile(demo / "viewer-measure.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto white = said.find("measure: ");
    EXPECT_NE(white, std::string::npos) << said;
    if (white != std::string::npos) {
        EXPECT_GE(std::atoi(said.c_str() + white + 9), 100) << said;
    }
    EXPECT_NE(said.find("    Length="), std::string::npos) << said;
    EXPECT_NE(said.find("    Area="), std::string::npos) << said;
    // FX/3D mode on the chart, which has no spot inks: the viewer's alert.
    EXPECT_EQ(test::readFile(demo / "fx-alert.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto fxAlert = said.find("FX on the chart: the alert \"Image requires spot\" with ");
    ASSERT_NE(fxAlert, std::string::npos) << said;
    EXPECT_GE(std::atoi(said.c_str() + fxAlert + std::strlen("FX on the chart: the alert \"Image requires spot\" with ")), 500)
        << "the alert's cyan box shows";
    // The navigator at 400 %: the green frame over its thumbnail, and a drag
    // of it moves the view (the frame follows what the view then shows).
    EXPECT_EQ(test::readFile(demo / "navigator.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(test::readFile(demo / "navigator-dragged.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    int green = 0, x = 0, y = 0, draggedGreen = 0, draggedX = 0, draggedY = 0;
    const auto frame = said.find("navigator frame: ");
    const auto dragged = said.find("navigator frame dragged: ");
    ASSERT_NE(frame, std::string::npos) << said;
    ASSERT_NE(dragged, std::string::npos) << said;
    EXPECT_EQ(std::sscanf(said.c_str() + frame, "navigator frame: %d green pixels, centred at (%d, %d)", &green, &x, &y), 3);
    EXPECT_EQ(std::sscanf(said.c_str() + dragged, "navigator frame dragged: %d green pixels, centred at (%d, %d)",
                          &draggedGreen, &draggedX, &draggedY),
              3);
    EXPECT_GE(green, 100) << "a frame's outline, not a stray pixel";
    EXPECT_GE(draggedGreen, 100);
    EXPECT_TRUE(draggedX != x || draggedY != y) << said;

    // "FX/3D mode" on the label proof: its six channels exported as the
    // label's seven images, the label drawn in the office, a drag turns it.
    EXPECT_NE(said.find("label images: Image.Black.tif Image.Cyan.tif Image.Magenta.tif Image.Yellow.tif "
                        "Image.s0.tif Image.s1.tif Image.tif"),
              std::string::npos)
        << said;
    const std::string fxLabel = test::readFile(demo / "fx-label.png"), fxTurned = test::readFile(demo / "fx-label-turned.png");
    EXPECT_EQ(fxLabel.substr(0, 8), "\x89PNG\r\n\x1a\n") << said;
    EXPECT_EQ(fxTurned.substr(0, 8), "\x89PNG\r\n\x1a\n") << said;
    EXPECT_NE(fxLabel, fxTurned) << "the drag turned the object";
    // The office's lighting, built at that first start while the progress showed.
    EXPECT_NE(said.find("FX lighting: lighting maps of Office built in "), std::string::npos) << said;
    // The FX/3D mode's effects side panel, built for the label proof.
    EXPECT_EQ(test::readFile(demo / "fx-panel.png").substr(0, 8), "\x89PNG\r\n\x1a\n") << said;
    EXPECT_NE(said.find("effects panel screenshot: " + (demo / "fx-panel.png").string() + " (effects panel built for "),
              std::string::npos)
        << said;

    // The page's "Info" opened the information strip: a white square with
    // the dark pixels of its "Initializing..." across its middle only.
    int width = 0, height = 0;
    std::vector<std::uint8_t> strip;
    ASSERT_TRUE(test::readPngRgb(demo / "info-widget.png", width, height, strip)) << said;
    EXPECT_EQ(width, height);
    EXPECT_GT(width, 100);
    int whitePixels = 0, middleText = 0, otherDark = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &strip[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++whitePixels;
            const bool middle = y > height * 35 / 100 && y < height * 70 / 100;
            if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++(middle ? middleText : otherDark);
        }
    EXPECT_GT(whitePixels, width * height * 8 / 10);
    EXPECT_GT(middleText, width / 2) << "the text's pixels";
    EXPECT_EQ(otherDark, 0);

    // The page's "Displays" opened the displays widget on the demo's display:
    // its combo selected a display, and the window is mostly its 30 % grey.
    const auto chosen = said.find("displays widget: ");
    ASSERT_NE(chosen, std::string::npos) << said;
    const std::string display = said.substr(chosen + 17, said.find('\n', chosen) - chosen - 17);
    EXPECT_FALSE(display.empty());
    EXPECT_NE(display, "Select an item...") << "a display of the calibrator's list";
    std::vector<std::uint8_t> displays;
    ASSERT_TRUE(test::readPngRgb(demo / "displays-widget.png", width, height, displays)) << said;
    EXPECT_EQ(width, height);
    EXPECT_GT(width, 300);
    int greyPixels = 0;
    for (std::size_t i = 0; i + 2 < displays.size(); i += 3)
        if (std::abs(int(displays[i]) - 77) <= 2 && displays[i] == displays[i + 1] && displays[i] == displays[i + 2])
            ++greyPixels;
    EXPECT_GT(greyPixels, width * height / 2);

    // Its VALIDATE DISPLAY validated the display: both status texts drawn,
    // each all in green or all in red (the widget is 700 UI pixels wide; the
    // texts stand at 310 to 380 across, 270 and 290 down, 16 high).
    EXPECT_NE(said.find("displays widget validation: figures shown"), std::string::npos) << said;
    std::vector<std::uint8_t> validated;
    ASSERT_TRUE(test::readPngRgb(demo / "displays-validation.png", width, height, validated)) << said;
    const double ui = width / 700.0;
    for (const int top : {270, 290}) {
        int green = 0, red = 0;
        for (int y = int(top * ui); y < int((top + 16) * ui) && y < height; ++y)
            for (int x = int(310 * ui); x < int(380 * ui) && x < width; ++x) {
                const std::uint8_t* p = &validated[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
                if (p[1] > 120 && p[0] < 60 && p[2] < 60) ++green;
                if (p[0] > 120 && p[1] < 60 && p[2] < 60) ++red;
            }
        EXPECT_TRUE((green > 10 && red == 0) || (red > 10 && green == 0))
            << "the status at " << top << ": " << green << " green, " << red << " red pixels";
    }

    // The measurement panel: the simulated i1Display Pro chosen and
    // connected, the read-out's Lab in its strip, its screenshot.
    EXPECT_NE(said.find("measurement panel: i1Display Pro connected"), std::string::npos) << said;
    EXPECT_NE(said.find("measurement panel read-out: Lab: L("), std::string::npos) << said;
    EXPECT_EQ(test::readFile(demo / "measurement-panel.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // MEASURE: the sensor's calibration box answered and gone, then a reading.
    EXPECT_NE(said.find("measurement panel: sensor calibrated\n"), std::string::npos) << said;
    EXPECT_NE(said.find("measurement panel measured: X ("), std::string::npos) << said;
    EXPECT_EQ(test::readFile(demo / "measurement-measure.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Certification: the build's wedge chosen, its patches in the strip.
    EXPECT_NE(said.find("measurement panel: set Demo Wedge with 24 patches, 21 to correlate"), std::string::npos)
        << said;
    EXPECT_EQ(test::readFile(demo / "measurement-set.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Its "Correlate Instrument..." ran the correlation (the sensor box
    // answered, a factor found and stored), then the certification, which
    // wrote its report and showed the report dialog with its verdict.
    if (kTourCorrelation) {
    // Ahead of it the viewer's own calibration for proofing, to the proof's
    // D50 white (x 0.3457), which the certification measures against.
    const std::size_t proofing = said.find("calibration for proofing: completed, white at xy ");
    ASSERT_NE(proofing, std::string::npos) << said;
    EXPECT_NEAR(std::atof(said.c_str() + proofing + 49), 0.3457, 0.003) << said.substr(proofing, 80);
    EXPECT_NE(said.find("correlation: the sensor box answered"), std::string::npos) << said;
    EXPECT_NE(said.find("measurement panel: correlation factor "), std::string::npos) << said;
    const std::size_t report = said.find("certification report: ");
    ASSERT_NE(report, std::string::npos) << said;
    const std::string reportLine = said.substr(report, said.find('\n', report) - report);
    EXPECT_NE(reportLine.find("/OV Certification Report/OV_Certification_Report_"), std::string::npos) << reportLine;
    const std::size_t mean = reportLine.find(".htm mean ");
    ASSERT_NE(mean, std::string::npos) << reportLine;
    EXPECT_GT(std::atof(reportLine.c_str() + mean + 10), 0.0) << reportLine;
    // Each patch measured as the proof showed it on the display calibrated
    // for proofing passes the panel's tolerance of 4 (8.75 on the display
    // the page calibrated to D65; 44 while the steps ran ahead of the frames).
    EXPECT_LT(std::atof(reportLine.c_str() + mean + 10), 4.0) << reportLine;
    EXPECT_NE(said.find("certification verdict shown: Passed (the report: Passed)\n"), std::string::npos) << said;
    const std::string htmlPath = reportLine.substr(22, mean + 4 - 22);
    EXPECT_NE(test::readFile(htmlPath).find("<tbody>"), std::string::npos) << htmlPath;
    const std::size_t factor = said.find("correlation factor stored: ");
    ASSERT_NE(factor, std::string::npos) << said;
    EXPECT_GT(std::atof(said.c_str() + factor + 27), 0.0) << said;
    std::vector<std::uint8_t> certification;
    ASSERT_TRUE(test::readPngRgb(demo / "certification-report.png", width, height, certification)) << said;
    // The verdict stands right of the window's middle, a little above it,
    // on the dialog's grey, which hides the proof's red and green there: in
    // green.
    int passed = 0, failed = 0;
    for (int y = height * 35 / 100; y < height * 47 / 100; ++y)
        for (int x = width / 2; x < width * 7 / 10; ++x) {
            const std::uint8_t* p = &certification[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (p[1] > 100 && p[0] < 80 && p[2] < 80) ++passed;
            if (p[0] > 150 && p[1] < 80 && p[2] < 80) ++failed;
        }
    EXPECT_GT(passed, 10) << "the report's verdict in green";
    EXPECT_EQ(failed, 0) << "no red";
    }
    // "Edit Process..." of the information panel docked the curve editor
    // over "Demo Flexo"'s nine "All" points; the 50 % point dragged from 54
    // towards 40 and SAVE reached the server's preferences.
    std::vector<std::uint8_t> editor;
    ASSERT_TRUE(test::readPngRgb(demo / "curve-editor.png", width, height, editor)) << said;
    EXPECT_NE(said.find(" points 9\n"), std::string::npos) << said;
    const std::size_t stored = said.find("stored curve (Demo Flexo, All): ");
    ASSERT_NE(stored, std::string::npos) << said;
    const std::string curve = said.substr(stored + 32, said.find('\n', stored) - stored - 32);
    EXPECT_EQ(curve.rfind("0|0|2|5|", 0), 0u) << curve;
    const std::size_t half = curve.find("|50|");
    ASSERT_NE(half, std::string::npos) << curve;
    const double dragged50 = std::atof(curve.c_str() + half + 4);
    EXPECT_GE(dragged50, 35) << curve;
    EXPECT_LE(dragged50, 45) << curve;

    // The page's "Profiles" opened the profiles widget with the administrator's
    // ticket: the session's profiles and colord's shared sRGB, then the
    // separator and the choice, in a window taller than wide.
    EXPECT_NE(said.find("profiles widget rows: SWOP2006_Coated3v2, Demo Press, sRGB, , [Choose Profile...]"),
              std::string::npos)
        << said;
    std::vector<std::uint8_t> profiles;
    ASSERT_TRUE(test::readPngRgb(demo / "profiles-widget.png", width, height, profiles)) << said;
    EXPECT_GT(height, width);
    EXPECT_GT(width, 300);
    // The list's rows, lighter than the widget's grey, carry the bright text
    // of their names near the top.
    int brightText = 0;
    for (int y = height / 12; y < height / 3; ++y)
        for (int x = width / 20; x < width / 2; ++x) {
            const std::uint8_t* p = &profiles[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++brightText;
        }
    EXPECT_GT(brightText, 100) << "the rows' names";

    // The page's "Colour libraries" opened the colours widget: its companies
    // combo holds the user's company, in a window wider than tall.
    EXPECT_NE(said.find("colours widget companies: Demo Print"), std::string::npos) << said;
    std::vector<std::uint8_t> colours;
    ASSERT_TRUE(test::readPngRgb(demo / "colours-widget.png", width, height, colours)) << said;
    EXPECT_GT(width, height);
    EXPECT_GT(height, 300);
    // Its "[Add Color As Lab...]" row opened the Lab editor window, and
    // "Remove Color" took Violet from Brand Colors on the server.
    EXPECT_NE(said.find("Lab editor screenshot:"), std::string::npos) << said;
    EXPECT_NE(said.find("(Violet removed from Brand Colors)"), std::string::npos) << said;
    // Its SERVER ADMIN toggle brought the shared X11 Colors: rows with swatches
    // of many saturated colours.
    EXPECT_NE(said.find("rows of X11 Colors"), std::string::npos) << said;
    std::vector<std::uint8_t> libraries;
    ASSERT_TRUE(test::readPngRgb(demo / "colour-libraries.png", width, height, libraries)) << said;
    int saturated = 0;
    for (std::size_t i = 0; i + 2 < libraries.size(); i += 3) {
        const int hi = std::max({libraries[i], libraries[i + 1], libraries[i + 2]});
        const int lo = std::min({libraries[i], libraries[i + 1], libraries[i + 2]});
        if (hi - lo > 100) ++saturated;
    }
    EXPECT_GT(saturated, 200) << "the swatches";
    // The first colour's row painted the patch under the list and MEASURE
    // read it back: the reading beside it, the patch unlike the widget's grey.
    EXPECT_NE(said.find("colour patch screenshot:"), std::string::npos) << said;
    EXPECT_NE(said.find("(read-out: L("), std::string::npos) << said;
    std::vector<std::uint8_t> patch;
    ASSERT_TRUE(test::readPngRgb(demo / "colour-patch.png", width, height, patch)) << said;
    {
        // The patch: 90 x 90 at (15, 100%-122) of the 850 x 700 widget.
        const double k = width / 850.0;
        const std::size_t x = std::size_t(60 * k), y = std::size_t(height - 77 * k);
        const std::uint8_t* p = &patch[(y * width + x) * 3];
        const std::uint8_t* grey = &patch[(std::size_t(height - 77 * k) * width + std::size_t(600 * k)) * 3];
        EXPECT_GT(std::abs(int(p[0]) - int(grey[0])) + std::abs(int(p[1]) - int(grey[1])) +
                      std::abs(int(p[2]) - int(grey[2])),
                  30)
            << "patch " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
    // The white points widget lists the server's profiles.
    EXPECT_NE(said.find("white points screenshot:"), std::string::npos) << said;
    std::vector<std::uint8_t> whitePoints;
    EXPECT_TRUE(test::readPngRgb(demo / "white-points.png", width, height, whitePoints)) << said;
    // Demo Press with a new white point, uploaded as "Demo Press D50" and listed.
    EXPECT_NE(said.find("white point edit screenshot:"), std::string::npos) << said;
    EXPECT_NE(said.find("(white-point wheel drawn at L "), std::string::npos) << "the wheel showed its white point: " << said;
    EXPECT_NE(said.find("(Demo Press D50 listed)"), std::string::npos) << said;
    // The papers widget on the site's substrates: the company's Demo Foil
    // chosen and its icon shown under the list (200 x 200 at 50%-100,
    // 100%-270 of the 850 x 700 widget), the build's picture of the
    // photograph on foil where the widget is otherwise one flat grey.
    EXPECT_NE(said.find("/Substrates/4/Demo_Foil/icon.jpg)"), std::string::npos) << said;
    std::vector<std::uint8_t> papersShot;
    ASSERT_TRUE(test::readPngRgb(demo / "papers-widget.png", width, height, papersShot)) << said;
    {
        const double k = width / 850.0;
        double sum = 0, squares = 0;
        int n = 0;
        std::vector<bool> levels(256);
        for (int y = int(height - 250 * k); y < int(height - 90 * k); ++y)
            for (int x = int(width / 2.0 - 80 * k); x < int(width / 2.0 + 80 * k); ++x) {
                const std::uint8_t* p = &papersShot[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
                const double grey = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
                sum += grey;
                squares += grey * grey;
                levels[std::size_t(grey)] = true;
                ++n;
            }
        ASSERT_GT(n, 0);
        const double mean = sum / n, spread = std::sqrt(std::max(0.0, squares / n - mean * mean));
        EXPECT_GT(spread, 12) << "the thumbnail's picture";
        EXPECT_GT(std::count(levels.begin(), levels.end(), true), 60) << "the thumbnail's picture";
    }

    // Monitor Status's "Configuration" opened the Desktop Configuration
    // dialog; display 0 went unmanaged, APPLY restarted the viewer on it (the
    // light then shows its info sign), and the same way back to managed.
    EXPECT_EQ(test::readFile(demo / "desktop-config.png").substr(0, 8), "\x89PNG\r\n\x1a\n") << said;
    EXPECT_EQ(test::readFile(demo / "toolbar-info-light.png").substr(0, 8), "\x89PNG\r\n\x1a\n") << said;
    const std::size_t unmanaged = said.find(") unmanaged\n");
    const std::size_t applied = said.find("desktop configuration applied: ~restartViewer(0)~calibrate()");
    const std::size_t managed = said.find(") managed\n");
    ASSERT_NE(unmanaged, std::string::npos) << said;
    ASSERT_NE(applied, std::string::npos) << said;
    ASSERT_NE(managed, std::string::npos) << said;
    EXPECT_LT(unmanaged, applied);
    EXPECT_LT(applied, managed);

    // Proof 2 asked for its JUST booth over the account's connection; with no
    // booth attached the viewer offered RETRY.
    const std::size_t booth = said.find("viewing booth of proof 2: ");
    ASSERT_NE(booth, std::string::npos) << said;
    const std::string boothLine = said.substr(booth, said.find('\n', booth) - booth);
    EXPECT_NE(boothLine.find("Selecting JUST LED Lighting viewbooth in Proof"), std::string::npos) << boothLine;
    EXPECT_NE(boothLine.find("Viewbooth pref connection is set to: JUST Normlicht"), std::string::npos) << boothLine;
    EXPECT_NE(boothLine.find("could not be initialized: RETRY offered"), std::string::npos) << boothLine;
    // Its shot is of the frame with the alert over proof 2 drawn, and shows
    // the alert (350 x 220 units, centred at the viewer's UI scale).
    double scale = 1;
    {
        const std::string debug = test::readFile(demo / "debug-output.log");
        const std::size_t set = debug.rfind("scale set to ");
        if (set != std::string::npos) scale = std::atof(debug.c_str() + set + 13);
    }
    const std::size_t retryShot = said.find("viewing booth RETRY screenshot: ");
    ASSERT_NE(retryShot, std::string::npos) << said;
    const std::string retryLine = said.substr(retryShot, said.find('\n', retryShot) - retryShot);
    EXPECT_NE(retryLine.find("(viewer frame: proof 2, "), std::string::npos) << retryLine;
    EXPECT_TRUE(centredAlertShown(demo / "booth-retry.png", scale, 350)) << "the RETRY alert in " << retryLine;
    // A booth plugged in, RETRY: the booth answers and takes its offset, and
    // the shot after it is of proof 2 without the alert.
    EXPECT_NE(said.find("viewing booth after RETRY: Viewbooth initialized: environmental offset 0\n"), std::string::npos)
        << said;
    const std::size_t readyShot = said.find("viewing booth after RETRY screenshot: ");
    ASSERT_NE(readyShot, std::string::npos) << said;
    const std::string readyLine = said.substr(readyShot, said.find('\n', readyShot) - readyShot);
    EXPECT_NE(readyLine.find("(viewer frame: proof 2, "), std::string::npos) << readyLine;
    EXPECT_EQ(test::readFile(demo / "booth-ready.png").substr(0, 8), "\x89PNG\r\n\x1a\n") << said;
    EXPECT_LT(dialogGreyPixels(demo / "booth-ready.png", scale), int(350 * 220 * scale * scale / 10))
        << "no alert, nor any other dialog, in " << readyLine;

    // Last, the page had the SmartLightning System booth calibrate itself,
    // measured by the simulated instrument on the simulated booth.
    EXPECT_NE(said.find("viewing booth self-calibration: 0: The booth is calibrated to 200 cd/m2 at 5000 K"),
              std::string::npos)
        << said;
    {
        // Of the page's window, whatever widget window a step before opened.
        const std::string boothShot = test::readFile(demo / "booth-calibration.png");
        ASSERT_GE(boothShot.size(), 24u) << said;
        EXPECT_EQ(boothShot.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(bigEndian32(boothShot, 16), 1100u);
        EXPECT_EQ(bigEndian32(boothShot, 20), 750u);
    }

    // Spot colour adaptation on proof 2: Orange shown alone with the colour
    // its reference row expects, measured, adapted, stored and sent to the
    // server's colour library (the colour first, then the library).
    EXPECT_NE(said.find("spot adaptation: measurement panel: spot Orange shown alone, expected Lab 64.00 48.00 66.00\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("spot adaptation, MEASURE: measurement panel measured: X ("), std::string::npos) << said;
    const std::size_t adapted = said.find("spot adaptation: adapted Lab: Orange#");
    ASSERT_NE(adapted, std::string::npos) << said;
    {
        std::istringstream line(said.substr(adapted + 37, said.find('\n', adapted) - adapted - 37));
        float L = 0, a = 0, b = 0;
        char comma1 = 0, comma2 = 0, hash = 0;
        line >> L >> comma1 >> a >> comma2 >> b >> hash;
        EXPECT_TRUE(line && comma1 == ',' && comma2 == ',' && hash == '#') << said.substr(adapted, 80);
        EXPECT_GT(L, 0.0f);
        EXPECT_LE(L, 100.0f);
    }
    EXPECT_NE(said.find("spot adaptation, server calls: S_APIAddLabColorToLibrary S_CreateColorLibrary\n"),
              std::string::npos)
        << said;
    for (const char* shot : {"adapt-spot.png", "adapt-applied.png"})
        EXPECT_EQ(test::readFile(demo / shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << shot;

    // The demo ended once everything it started had, chromium's helpers too.
    EXPECT_EQ(endLeftOvers(marker), "") << "still running";

    // A second run in the same folder starts from what the first started
    // from: the tour's installed profiles and settings are gone, and the
    // chart's flat patch shows as lcms2 colours it for the Xvfb's profile.
    std::string again;
    const std::optional<int> second = runDemo(demo, {"ORVANE_DEMO_SHORT=1"}, 300s, again, pid);
    EXPECT_TRUE(exitedWith(second, 0)) << again;
    EXPECT_NE(again.find("(within 3/255)\n"), std::string::npos) << again;
    EXPECT_FALSE(fs::exists(demo / "calibration-patch.png")) << "a shot the first run left";
}

// A check of the demo's own that fails ends the run non-zero, with its line.
// The build here is the real one but for the colour tool, whose lcms2 answer
// for the flat patch is one no display shows.
// A build tree of links to the real one but for `scripts` (a path in the tree
// and its shell script), each in place of the program there.
fs::path buildWith(const std::vector<std::pair<fs::path, std::string>>& scripts)
{
    const fs::path real = ORVANE_BUILD_DIR, build = test::freshDir("build");
    // Links at every level down to each replaced program; the rest links whole.
    const auto mirror = [&](const auto& self, const fs::path& relative) -> void {
        for (const fs::directory_entry& entry : fs::directory_iterator(real / relative)) {
            const fs::path inside = relative / entry.path().filename();
            bool onAPath = false, replaced = false;
            for (const auto& [path, text] : scripts) {
                replaced = replaced || path == inside;
                const std::string p = path.string(), i = inside.string() + "/";
                onAPath = onAPath || p.rfind(i, 0) == 0;
            }
            if (replaced) continue;
            if (onAPath) {
                fs::create_directory(build / inside);
                self(self, inside);
            } else {
                fs::create_symlink(entry.path(), build / inside);
            }
        }
    };
    mirror(mirror, {});
    for (const auto& [path, text] : scripts) {
        test::writeFile(build / path, "#!/bin/sh\n" + text);
        fs::permissions(build / path, fs::perms::owner_all);
    }
    return build;
}

// The client as a shell script around the real one: `before` runs first,
// then the real client starts in the background ($client), and `then` runs
// while it does; the script then waits for it. $demo is the demo folder.
std::pair<fs::path, std::string> clientWrapper(const std::string& before, const std::string& then)
{
    const std::string client = (fs::path(ORVANE_BUILD_DIR) / "src" / "shell" / "orvane-client").string();
    return {"src/shell/orvane-client", "demo=$(dirname \"$ORVANE_DATA_ROOT\")\n" + before + "'" + client +
                                           "' \"$@\" &\nclient=$!\n" + then + "wait $client\n"};
}

// A build tree whose client is the real one under clientWrapper's script.
fs::path buildWithClient(const std::string& before, const std::string& then)
{
    return buildWith({clientWrapper(before, then)});
}

// The demo's opening on `build` in a folder of its own, which ends non-zero
// with nothing left running: what it said.
std::string failedOpening(const fs::path& build)
{
    const fs::path demo = test::freshDir("demo");
    std::string said;
    pid_t pid = 0;
    const std::optional<int> status = runDemo(demo, {"ORVANE_DEMO_SHORT=1"}, 300s, said, pid, build.string());
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << said;
    EXPECT_EQ(endLeftOvers("ORVANE_DEMO_DIR=" + demo.string()), "") << "still running";
    return said;
}

TEST(DemoChecks, aFailedCheckEndsTheRunNonZeroWithItsLine)
{
    const fs::path real = ORVANE_BUILD_DIR;
    const fs::path build = buildWith({{"tools/demo-colour/orvane-demo-colour",
                                       "[ \"$1\" = expect ] && { echo 1 2 3; exit 0; }\nexec '" +
                                           (real / "tools" / "demo-colour" / "orvane-demo-colour").string() +
                                           "' \"$@\"\n"}});

    std::string said = failedOpening(build);
    EXPECT_NE(said.find("lcms2 1 2 3 (differs by more than 3/255)\n"), std::string::npos) << said;
    EXPECT_NE(said.find("run-demo: check failed: flat patch at ("), std::string::npos) << said;
    pid_t pid = 0;

    // A folder of someone else's is not emptied.
    const fs::path other = test::freshDir("other");
    test::writeFile(other / "keep.txt", "mine");
    const std::optional<int> refused = runDemo(other, {"ORVANE_DEMO_SHORT=1"}, 60s, said, pid, build.string());
    EXPECT_TRUE(refused && WIFEXITED(*refused) && WEXITSTATUS(*refused) != 0) << said;
    EXPECT_EQ(test::readFile(other / "keep.txt"), "mine");
}

// ORVANE_DEMO_DIR names the folder the run makes afresh: anything there that
// is not a folder of its own is refused before the run starts, and stays.
TEST(DemoChecks, aDemoFolderThatIsNotAFolderIsRefusedAndKept)
{
    const fs::path root = test::freshDir("not-a-folder");
    // A folder an earlier run made: the run would empty it, but not through a link.
    const fs::path earlier = root / "earlier";
    test::writeFile(earlier / ".orvane-demo", "");
    test::writeFile(earlier / "keep.txt", "an earlier run's");
    fs::create_directory(root / "empty");
    test::writeFile(root / "file", "mine");
    fs::create_symlink(earlier, root / "to-earlier");
    fs::create_symlink(root / "empty", root / "to-empty");
    fs::create_symlink(root / "nowhere", root / "dangling");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case { const char* why; std::string name; };
    const Case cases[] = {
        {"a regular file", (root / "file").string()},
        {"a link to a demo folder", (root / "to-earlier").string()},
        {"a link to a demo folder, named with a slash", (root / "to-earlier").string() + "/"},
        {"a link to an empty folder", (root / "to-empty").string()},
        {"a link to nothing", (root / "dangling").string()},
        {"a named pipe", (root / "fifo").string()},
    };
    for (const Case& c : cases) {
        std::string said;
        pid_t pid = 0;
        const std::optional<int> status = runDemo(c.name, {"ORVANE_DEMO_SHORT=1"}, 120s, said, pid);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << c.why << ":\n" << said;
        EXPECT_NE(said.find("is not a folder"), std::string::npos) << c.why << ":\n" << said;
    }
    EXPECT_TRUE(fs::is_regular_file(root / "file") && test::readFile(root / "file") == "mine");
    for (const char* link : {"to-earlier", "to-empty", "dangling"}) EXPECT_TRUE(fs::is_symlink(root / link)) << link;
    EXPECT_EQ(fs::read_symlink(root / "to-earlier"), earlier);
    EXPECT_EQ(test::readFile(earlier / "keep.txt"), "an earlier run's");
    EXPECT_TRUE(fs::is_empty(root / "empty"));
    EXPECT_FALSE(fs::exists(root / "nowhere"));
    EXPECT_TRUE(fs::is_fifo(root / "fifo"));
}

// Nothing a run started outlives it: not chromium, which the client closes
// when it is asked to end, nor what a client too slow to end leaves running
// when the run ends it by force.
TEST(DemoChecks, nothingARunStartedOutlivesIt)
{
    adoptLeftOvers();
    struct Case { const char* why; fs::path build; bool endsTheRest; };
    const Case cases[] = {
        {"a client that ends when asked", ORVANE_BUILD_DIR, false},
        // Asked to end, it takes longer than the run waits for it: once the
        // run has ended it by force, what it started goes on.
        {"a client slow to end", buildWithClient("", "trap 'sleep 60' TERM\n"), true},
        // As on a machine too loaded to give them time: asked to end, the
        // client and its chromium stand still (stopped) as the run ends, the
        // X server's end included.
        {"a client and chromium that get no time to end",
         buildWithClient("", "stop() { for child in $(ps -o pid= --ppid \"$1\"); do stop \"$child\"; done; kill -STOP \"$1\"; }\n"
                             "trap 'stop $client' TERM\n"),
         true},
        // A helper that leaves the client's session and group and the run's
        // environment, and whose parent ends at once (as chromium's do):
        // neither its group nor its environment leads to it.
        {"a helper that leaves the client's group and the run's environment",
         buildWithClient("(/usr/bin/env -i /usr/bin/setsid /bin/sleep 300 &)\n", ""), true},
    };
    for (const Case& c : cases) {
        const fs::path demo = test::freshDir("demo");
        std::string said;
        pid_t pid = 0;
        const std::optional<int> status = runDemo(demo, {"ORVANE_DEMO_SHORT=1"}, 300s, said, pid, c.build.string());
        EXPECT_TRUE(exitedWith(status, 0)) << c.why << ":\n" << said;
        EXPECT_EQ(endLeftOvers("ORVANE_DEMO_DIR=" + demo.string()), "") << c.why << ", still running\n" << said;
        if (c.endsTheRest) {
            EXPECT_NE(said.find("run-demo: ended what was left running: "), std::string::npos) << c.why << ":\n" << said;
        }
    }
}

// The opening judges the chart's flat patch only once the viewer has drawn
// the chart: before, its window shows its own greys and a progress line,
// which are no patch however long they stay. Here the client stands still
// (stopped) from its first frame of the proof, with none of its images
// drawn: for a while, after which the chart is drawn and its patch judged;
// or for good, which ends the wait at its time-out with the reason.
TEST(DemoChecks, theFlatPatchIsJudgedOnceTheChartIsDrawn)
{
    adoptLeftOvers();
    const std::string untilUndrawn =
        "until grep -a -q 'viewer frame: proof [0-9]*, 0 of' \"$demo/debug-output.log\" 2>/dev/null; do\n"
        "    sleep 0.1\n    kill -0 $client || exit 1\ndone\nkill -STOP $client\n";
    struct Case { const char* why; std::string then; std::string wait; bool drawn; };
    const Case cases[] = {
        {"a chart drawn 15 s after its first frame", untilUndrawn + "sleep 15\nkill -CONT $client\n",
         "ORVANE_DEMO_CHART_SECONDS=180", true},
        {"a chart never drawn", untilUndrawn, "ORVANE_DEMO_CHART_SECONDS=30", false},
    };
    for (const Case& c : cases) {
        const fs::path build = buildWithClient("", c.then);
        const fs::path demo = test::freshDir("demo");
        std::string said;
        pid_t pid = 0;
        const std::optional<int> status = runDemo(demo, {"ORVANE_DEMO_SHORT=1", c.wait}, 300s, said, pid, build.string());
        if (c.drawn) {
            EXPECT_TRUE(exitedWith(status, 0)) << c.why << ":\n" << said;
            EXPECT_NE(said.find("(within 3/255)\n"), std::string::npos) << c.why << ":\n" << said;
        } else {
            ASSERT_TRUE(status) << c.why << ":\n" << said;
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << c.why << ":\n" << said;
            EXPECT_NE(said.find("run-demo: check failed: the viewer never showed the chart's flat patch (no frame of "
                                "the chart drawn within 30 s"),
                      std::string::npos)
                << c.why << ":\n" << said;
            EXPECT_EQ(said.find("flat patch at ("), std::string::npos) << c.why << ":\n" << said;
        }
        EXPECT_EQ(endLeftOvers("ORVANE_DEMO_DIR=" + demo.string()), "") << c.why << ", still running";
    }
}

// An owner check that failed is a failed check of the run: the client's
// "wrong thread:" line, or one in the standard error of any other program
// whose output the run keeps (here the colour tool's), each named. The rest
// of the run stands: the flat patch is judged as ever.
TEST(DemoChecks, aWrongThreadLineIsAFailedCheck)
{
    adoptLeftOvers();
    const std::string clientLine =
        "wrong thread: the image list reached at src/viewer/Viewer.cpp:10 (f) on thread 7; its owner is the main loop";
    const std::string toolLine = "wrong thread: the booth reached at src/devices/Booth.cpp:20 (g) on thread 8; its owner "
                                 "is thread 9";
    const fs::path colourTool = fs::path(ORVANE_BUILD_DIR) / "tools" / "demo-colour" / "orvane-demo-colour";
    const fs::path build = buildWith({
        clientWrapper("echo '" + clientLine + "' >&2\n", ""),
        {"tools/demo-colour/orvane-demo-colour",
         "[ \"$1\" = install ] && echo '" + toolLine + "' >&2\nexec '" + colourTool.string() + "' \"$@\"\n"},
    });
    const std::string said = failedOpening(build);
    EXPECT_NE(said.find("run-demo: check failed: client.err: " + clientLine + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("run-demo: check failed: colour-tool.err: " + toolLine + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("(within 3/255)\n"), std::string::npos) << said;
}

// Each verdict the tour prints is a check of the run: a calibration that
// fails ends it non-zero with the calibration's line. Here the page's
// calibration finds no i1Display Pro (the client's wrapper names none in
// devices.json as it starts); a few seconds after the failure the client
// ends, which ends the tour there (and the test with it) rather than minutes
// later, but leaves the failed calibration a failed check.
TEST(DemoChecks, aFailedCalibrationIsAFailedCheck)
{
    adoptLeftOvers();
    const fs::path build = buildWithClient(
        "printf '{ \"displays\": [ { \"display\": 0, \"tap\": \"screen\" } ], "
        "\"instruments\": { \"i1d3\": { \"backend\": \"none\" } } }\\n' >\"$ORVANE_DATA_ROOT/ProgramData/OV/devices.json\"\n",
        "until grep -q '\"name\":\"calibrator_setupMeasurementProcessEasy\".*\"result\":\"error:' \"$demo/bridge-calls.log\"; do\n"
        "    sleep 0.2\n    kill -0 $client || exit 1\ndone\nsleep 5\nkill -KILL $client\nkill -SEGV $$\n");
    const fs::path demo = test::freshDir("demo");
    std::string said;
    pid_t pid = 0;
    const std::optional<int> status = runDemo(demo, {}, 420s, said, pid, build.string());
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << said;
    EXPECT_NE(said.find("run-demo: check failed: calibration: error:Sensor connection error."), std::string::npos) << said;
    EXPECT_NE(said.find("run-demo: check failed: the client ended on signal 11 "), std::string::npos) << said;
    EXPECT_EQ(endLeftOvers("ORVANE_DEMO_DIR=" + demo.string()), "") << "still running";
}

// A client that ends during one of the tour's long waits ends the run within
// seconds, naming the step, not at the wait's end: here while the
// calibration measures, which the tour waits up to 5 minutes for.
TEST(DemoChecks, aClientThatEndsDuringALongWaitEndsTheTourWithinSeconds)
{
    adoptLeftOvers();
    // Once the calibration's patch has been shot, the real client is killed
    // and the one the tour started ends on SIGSEGV, its time noted.
    const fs::path build = buildWithClient(
        "", "until [ -e \"$demo/calibration-patch.png\" ]; do sleep 0.2; kill -0 $client || exit 1; done\n"
            "date +%s >\"$demo/client-ended\"\nkill -KILL $client\nkill -SEGV $$\n");
    const fs::path demo = test::freshDir("demo");
    std::string said;
    pid_t pid = 0;
    const std::optional<int> status = runDemo(demo, {}, 420s, said, pid, build.string());
    const long long ended = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << said;
    EXPECT_NE(said.find("run-demo: check failed: the client ended on signal 11 during the calibration (its output: "),
              std::string::npos)
        << said;
    const std::string died = test::readFile(demo / "client-ended");
    ASSERT_FALSE(died.empty()) << "the tour's calibration never measured:\n" << said;
    EXPECT_LT(ended - std::atoll(died.c_str()), 30) << "seconds from the client's end to the run's\n" << said;
    EXPECT_EQ(endLeftOvers("ORVANE_DEMO_DIR=" + demo.string()), "") << "still running";
}

// A client that crashes leaves the tour nothing to drive: the run ends at
// once, non-zero, saying so, instead of driving a window that is gone.
TEST(DemoChecks, aClientThatCrashesEndsTheTourAtOnce)
{
    const fs::path build = buildWith({{"src/shell/orvane-client", "sleep 2\nkill -SEGV $$\n"}});
    const fs::path demo = test::freshDir("demo");
    std::string said;
    pid_t pid = 0;
    const std::optional<int> status = runDemo(demo, {}, 240s, said, pid, build.string());
    ASSERT_TRUE(status) << "the tour went on without its client:\n" << said;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << said;
    EXPECT_NE(said.find("run-demo: check failed: the client ended on signal 11 before the measure"), std::string::npos)
        << said;
    EXPECT_NE(said.find("run-demo: check failed: the viewer never showed the chart's flat patch"), std::string::npos)
        << said;
}

} // namespace
} // namespace orvane
