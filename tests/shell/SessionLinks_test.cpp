// The desktop entry that registers the client for session links.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/TempRoot.h"

// The child gets this process's environment through here, which is how PATH and XDG_DATA_HOME set
// by a test reach the script.
extern char** environ;

namespace orvane {
namespace {

// Runs the registration with a PATH of our own and returns its exit code.
int registerLinks(const std::string& path, const std::string& client)
{
    test::ScopedEnv pathVariable("PATH", path);
    // The strings are copies because argv needs writable characters. The shell is named by its
    // full path, since posix_spawn does not search PATH and the tests replace it.
    std::string program = "/bin/bash", script = ORVANE_REGISTER_SCRIPT, argument = client;
    char* argv[] = {program.data(), script.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, as a failed spawn does; real exit
    // codes are never negative.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SessionLinks, theEntryIsInstalledOnceAndBothSchemesAreRegistered)
{
    const std::filesystem::path bin = test::freshDir("fake-bin");
    test::writeFile(bin / "xdg-mime", "#!/bin/sh\necho \"$@\" >> \"$XDG_DATA_HOME/xdg-mime-calls\"\n");
    ::chmod((bin / "xdg-mime").c_str(), 0755);
    // The fake directory comes first, so its xdg-mime wins over an installed one while the script
    // still finds the ordinary tools.
    const std::string path = bin.string() + ":/usr/bin:/bin";
    const std::filesystem::path data = test::tempRoot() / "xdg-data";
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.string());

    ASSERT_EQ(registerLinks(path, "/opt/orvane client/orvane-client"), 0);
    const std::filesystem::path entry = data / "applications" / "orvane-client.desktop";
    const std::string text = test::readFile(entry);
    // The client's path contains a space and must stay quoted in the entry. The %u stands outside
    // the quotes, where the desktop puts the link.
    EXPECT_NE(text.find("Exec=\"/opt/orvane client/orvane-client\" %u\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MimeType=x-scheme-handler/ovclient;x-scheme-handler/ovclients;\n"), std::string::npos);
    EXPECT_EQ(test::readFile(data / "xdg-mime-calls"),
              "default orvane-client.desktop x-scheme-handler/ovclient\n"
              "default orvane-client.desktop x-scheme-handler/ovclients\n");

    // The modification time is compared because the same text written again would look identical
    // by content.
    const auto written = std::filesystem::last_write_time(entry);
    ASSERT_EQ(registerLinks(path, "/opt/orvane client/orvane-client"), 0);
    EXPECT_EQ(std::filesystem::last_write_time(entry), written) << "an unchanged entry is not rewritten";
}

TEST(SessionLinks, aMissingXdgMimeNeverFailsTheSetup)
{
    const std::filesystem::path data = test::tempRoot() / "xdg-data-2";
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.string());
    const std::filesystem::path bin = test::freshDir("bare-bin");
    // PATH holds just these three tools, so xdg-mime cannot be found even on a machine that has
    // it. The setup must still succeed and write the entry.
    for (const char* tool : {"dirname", "mkdir", "cat"})
        std::filesystem::create_symlink(std::filesystem::path("/usr/bin") / tool, bin / tool);
    EXPECT_EQ(registerLinks(bin.string(), "/x/orvane-client"), 0);
    EXPECT_TRUE(std::filesystem::exists(data / "applications" / "orvane-client.desktop"));
}

} // namespace
} // namespace orvane
