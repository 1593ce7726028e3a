#pragma once

// Puts the process in a locale whose decimal mark is a comma for one scope,
// as a desktop toolkit's setlocale(LC_ALL, "") does for a German user. The
// machine may have no such locale installed: it is then compiled into the
// test's temporary root with localedef and found through LOCPATH.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include "support/TempRoot.h"

namespace orvane::test {

class CommaLocale {
public:
    CommaLocale()
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        mySaved = previous ? previous : "C";
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return;
        const std::string dir = freshDir("locales").string();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return; // 1: compiled with warnings
        ::setenv("LOCPATH", dir.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, mySaved.c_str());
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    /// Whether printf now writes a decimal comma.
    static bool active()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return text[1] == ',';
    }

private:
    std::string mySaved;
};

} // namespace orvane::test
