// A stand-in for argyll's spotread in the tests: it records its arguments and
// every key it is given, and says what a script tells it to.
//
// ORVANE_FAKE_SPOTREAD_SCRIPT names the script, ORVANE_FAKE_SPOTREAD_LOG the
// record ("argv: ..." and "key: ..." lines, appended). Script lines:
//   [usage] / [session]  what follows is for "-?" runs / for the other runs
//   say TEXT             writes TEXT (\n, \t, \\ escapes; no line end added)
//   key                  reads one key
//   sleep MS             waits
//   hang                 waits for ever
//   ignore-term          ignores SIGTERM (only SIGKILL ends it)
//   exit N               ends with status N
// At the end of its section it ends with status 0.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void record(const std::string& text)
{
    const char* path = std::getenv("ORVANE_FAKE_SPOTREAD_LOG");
    if (!path) return;
    std::ofstream log(path, std::ios::app);
    log << text << "\n";
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    bool usage = false;
    std::string args;
    for (int i = 1; i < argc; ++i) {
        args.append(i > 1 ? " " : "").append(argv[i]);
        if (std::string(argv[i]) == "-?") usage = true;
    }
    record("argv: " + args);
    const char* scriptPath = std::getenv("ORVANE_FAKE_SPOTREAD_SCRIPT");
    std::ifstream script(scriptPath ? scriptPath : "");
    if (!script) {
        std::fputs("fake spotread: no script\n", stdout);
        return 2;
    }
    std::string section;
    std::string line;
    while (std::getline(script, line)) {
        if (line == "[usage]" || line == "[session]") {
            section = line;
            continue;
        }
        if (!section.empty() && (section == "[usage]") != usage) continue;
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "say") {
            const std::string text = unescaped(rest);
            if (::write(1, text.data(), text.size()) < 0) return 3;
        } else if (word == "key") {
            char c = 0;
            if (::read(0, &c, 1) != 1) return 4;
            record(std::string("key: ") + c);
        } else if (word == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
        } else if (word == "hang") {
            for (;;) ::pause();
        } else if (word == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (word == "exit") {
            return std::atoi(rest.c_str());
        }
    }
    return 0;
}
