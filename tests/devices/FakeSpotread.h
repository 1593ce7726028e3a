#pragma once

// Runs our stand-in for spotread (tests/support/FakeSpotread.cpp): a test
// writes the script it speaks and reads back the arguments and keys it got.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempRoot.h"
#include "devices/vendor/spotread/SpotreadSession.h"

namespace orvane::test {

class FakeSpotread {
public:
    explicit FakeSpotread(const std::string& script, const std::string& name = "fake-spotread")
        : myFolder(freshDir(name)), myScriptEnv("ORVANE_FAKE_SPOTREAD_SCRIPT", (myFolder / "script").string()),
          myLogEnv("ORVANE_FAKE_SPOTREAD_LOG", (myFolder / "record").string())
    {
        writeFile(myFolder / "script", script);
    }

    /// Settings that run the stand-in. A step that is to time out gets a
    /// short limit; the others stay long enough for a busy machine.
    spotread::SpotreadSettings settings(double readSeconds = 10, double listSeconds = 10) const
    {
        spotread::SpotreadSettings s;
        s.executable = ORVANE_FAKE_SPOTREAD;
        s.startSeconds = s.calibrateSeconds = 10;
        s.readSeconds = readSeconds;
        s.listSeconds = listSeconds;
        return s;
    }

    /// The argument lines ("-N -c 1 -e") of every run, in order.
    std::vector<std::string> runs() const { return linesAfter("argv: "); }
    /// The keys it read, in order.
    std::string keys() const
    {
        std::string out;
        for (const std::string& k : linesAfter("key: ")) out += k;
        return out;
    }

    const std::filesystem::path& folder() const { return myFolder; }

private:
    std::vector<std::string> linesAfter(const std::string& prefix) const
    {
        std::vector<std::string> out;
        const std::string text = readFile(myFolder / "record");
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
            start = end + 1;
        }
        return out;
    }

    std::filesystem::path myFolder;
    ScopedEnv myScriptEnv;
    ScopedEnv myLogEnv;
};

/// The reading prompt, as spotread leaves it waiting for its key.
inline const char* const kReadingPrompt =
    "say \\nPlace instrument on spot to be measured,\\n'h' to toggle high res., 'k' to do a calibration\\n"
    "Hit ESC or Q to exit, any other key to take a reading: \n";

/// "spotread -?" of one instrument on port 1, with an LCD and an RGB LED
/// display type; what follows it in a script is for the sessions.
inline std::string spotreadUsage(const std::string& instrument)
{
    return "[usage]\n"
           "say Measure spot values, Version 2.3.1\\n\n"
           "say  -c listno            Set instrument port from the following list (default 1)\\n\n"
           "say     1 = 'usb:/bus1/dev4/ (" +
           instrument +
           ")'\\n\n"
           "say  -e                   Use emissive measurement mode (absolute results)\\n\n"
           "say  -y X                 Display type - instrument specific list to choose from:\\n\n"
           "say     l                    LCD (Generic)\\n\n"
           "say     e                    LCD, RGB LED Backlight\\n\n"
           "say  -I illum             Set simulated instrument illumination\\n\n"
           "exit 1\n"
           "[session]\n";
}

/// Our children that run the stand-in, reaped or not (a zombie counts: the
/// one that started it has not waited for it).
inline std::vector<pid_t> fakeSpotreadChildren()
{
    std::vector<pid_t> found;
    for (const pid_t pid : ownChildren())
        if (const std::optional<ProcessStat> stat = processStat(pid); stat && stat->name == "fake_spotread")
            found.push_back(pid);
    return found;
}

} // namespace orvane::test
