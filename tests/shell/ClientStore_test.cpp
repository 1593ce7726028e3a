/*
 * Checks what the client keeps on disk between runs: server addresses, logins with sealed
 * passwords, the key that seals them, and the window position. Most tests write through a save
 * function or plant a raw file with putClientFile, then compare both the loaded value and the
 * file's text. The lists separate entries with "|", and a login entry separates its host, user and
 * password with "*", which is why many cases turn on those two characters. Tests that set a
 * display provider, display backend or debug output share global state with the others and put it
 * back before they end.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include <gtest/gtest.h>

#include "ShellFakes.h"
#include "support/FileSizeLimit.h"
#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "platform/FakeDisplays.h"
#include "shell/Bridge.h"
#include "shell/ClientStore.h"
#include "shell/CredentialProtection.h"

namespace orvane {
namespace {

using test::ShellTest;

TEST(AddressKeys, normaliseAsTheStoredListsCompareThem)
{
    struct Row { const char* in; const char* key; };
    const Row rows[] = {
        {"HTTPS://WWW.Host/x", "https://host"},
        {"https://host", "https://host"},
        {"myhost:8080/path/more", "http://myhost:8080"},
        {"localhost", "localhost"},
        {"LOCALHOST", "localhost"},
        {"httpfoo", "http://httpfoo"},        // "http" without "://" has no scheme
        {"http://www.a.com/b/c?d", "http://a.com"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(normalizeStoredKey(row.in), row.key);
    }
    // Without lower-casing first, the scheme and host keep their letter case.
    EXPECT_EQ(normalizeLocalhost("HTTPS://WWW.Host/x"), "HTTPS://Host");
    // This form drops the scheme as well but keeps the letter case, so it is not interchangeable
    // with the key above.
    EXPECT_EQ(normalizeServerAddress("https://www.Host.com/spa"), "Host.com");
}

TEST_F(ShellTest, storedListReadsLikeLines)
{
    // The empty entry between two separators counts, but the separator at the end opens no further
    // entry: "a||b|" gives three entries, not four.
    putClientFile("startup.txt", "a||b|");
    EXPECT_EQ(readStoredList("startup.txt"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(readStoredList("missing.txt").empty());
}

TEST_F(ShellTest, savingAnAddressReplacesTheOneWithTheSameKey)
{
    ASSERT_TRUE(saveServerAddress("https://host"));
    ASSERT_TRUE(saveServerAddress("https://other"));
    ASSERT_TRUE(saveServerAddress("HTTPS://WWW.Host/x"));
    EXPECT_EQ(clientFile("startup.txt"), "HTTPS://WWW.Host/x|https://other");

    // Two entries were there; saving localhost twice adds only one, which makes three.
    saveServerAddress("localhost");
    saveServerAddress("localhost");
    EXPECT_EQ(readStoredList("startup.txt").size(), 3u);

    // A "|" would split the address into two entries.
    EXPECT_FALSE(saveServerAddress("https://a|b"));
    EXPECT_EQ(readStoredList("startup.txt").size(), 3u);
}

TEST_F(ShellTest, credentialsAreKeptPerHostAndNeverInClear)
{
    ASSERT_TRUE(saveCredentialForIP("https://www.h.com/x", "u", "p*q-secret"));
    // The result is the user, a "*", then the password. The password may hold stars itself, so a
    // caller has to split at the first one.
    EXPECT_EQ(loadCredentialForIP("h.com"), "u*p*q-secret");
    EXPECT_EQ(loadCredentialForIP("http://www.h.com"), "u*p*q-secret");
    // The host is matched with its letter case, unlike the keys of the server list.
    EXPECT_EQ(loadCredentialForIP("H.com"), "");

    const std::string stored = clientFile("startup_creds.txt");
    // rfind with position 0 tests for a prefix: host and user stand readable in the entry, and
    // only the password is sealed.
    EXPECT_EQ(stored.rfind("h.com*u*", 0), 0u) << stored;
    EXPECT_EQ(stored.find("secret"), std::string::npos) << stored;

    struct stat info {};
    ASSERT_EQ(::stat(credentialKeyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((shellClientFolder() / "startup_creds.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the login list is the user's alone";
}

// A crash or a full disk while the lists are rewritten must not empty them.
TEST_F(ShellTest, aFailedWriteKeepsTheSavedListsWholeAndIsReported)
{
    ASSERT_TRUE(saveServerAddress("https://one.example"));
    ASSERT_TRUE(saveCredentialForIP("https://one.example", "u", "pw"));
    const std::string servers = clientFile("startup.txt");
    const std::string logins = clientFile("startup_creds.txt");
    {
        // Eight bytes are fewer than either list needs, so both saves run into the limit. The
        // saved files are compared after the block has lifted it.
        test::ScopedFileSizeLimit full(8);
        EXPECT_FALSE(saveServerAddress("https://two.example"));
        EXPECT_FALSE(saveCredentialForIP("https://two.example", "u", "pw"));
    }
    EXPECT_EQ(clientFile("startup.txt"), servers);
    EXPECT_EQ(clientFile("startup_creds.txt"), logins);
    EXPECT_EQ(loadCredentialForIP("one.example"), "u*pw");
}

TEST_F(ShellTest, noTraceCarriesThePassword)
{
    std::string debug;
    setDebugOutput([&debug](std::string_view text) { debug += text; });
    testing::internal::CaptureStderr();
    MyV8Handler handler;
    // The calls go through the bridge handler rather than straight to the store, so traces made on
    // either level are caught.
    handler.Execute({"saveCredentialForIP", {JsValue::fromString("https://h"), JsValue::fromString("u"),
                                              JsValue::fromString("pa55word")}},
                    nullptr);
    const BridgeOutcome out = handler.Execute({"loadCredentialForIP", {JsValue::fromString("h")}}, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    // The callback holds a reference to the local string, so it must be removed before this test
    // returns.
    setDebugOutput({});
    // Shows that the password really passed through both calls; without it the two searches below
    // could succeed on calls that did nothing.
    EXPECT_EQ(out.result, JsValue::fromString("u*pa55word"));
    EXPECT_EQ(err.find("pa55word"), std::string::npos) << err;
    EXPECT_EQ(debug.find("pa55word"), std::string::npos) << debug;
}

TEST_F(ShellTest, credentialsOfTwoHostsStayApartAndTheNewestComesFirst)
{
    saveCredentialForIP("https://aaa", "ua", "pa");
    saveCredentialForIP("https://bbb", "ub", "pb");
    // Replaces the first entry instead of adding a third, and moves aaa ahead of bbb.
    saveCredentialForIP("https://aaa", "ua", "pa2");
    EXPECT_EQ(loadCredentialForIP("aaa"), "ua*pa2");
    EXPECT_EQ(loadCredentialForIP("bbb"), "ub*pb");
    const std::vector<std::string> list = readStoredList("startup_creds.txt");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].rfind("aaa*", 0), 0u);
}

TEST_F(ShellTest, credentialsWrittenBeforeProtectionStillRead)
{
    // The first star ends the host and the second the user; the remaining "plain*pw" is the
    // password, taken as it stands because it is not sealed. The entry without a star is passed
    // over.
    putClientFile("startup_creds.txt", "old*user*plain*pw|junk-without-star");
    EXPECT_EQ(loadCredentialForIP("https://old"), "user*plain*pw");
}

TEST_F(ShellTest, aSealedPasswordThatNoLongerOpensGivesNoPassword)
{
    ASSERT_TRUE(saveCredentialForIP("https://h", "u", "pw"));
    ASSERT_TRUE(std::filesystem::remove(credentialKeyFile()));   // the key is lost
    // The user name is still given, so only the password has to be typed again.
    EXPECT_EQ(loadCredentialForIP("h"), "u*");
    // Saving k rewrites the list and must carry h's unreadable entry along without damaging it or
    // failing on it.
    ASSERT_TRUE(saveCredentialForIP("https://k", "v", "pw2"));   // a new key; the old seal is still of the lost one
    EXPECT_EQ(loadCredentialForIP("h"), "u*");
    EXPECT_EQ(loadCredentialForIP("k"), "v*pw2");
}

TEST_F(ShellTest, credentialNamesThatWouldBreakTheListAreRefused)
{
    // A star in the user name would shift the boundary between user and password, and a "|" would
    // end the entry early.
    EXPECT_FALSE(saveCredentialForIP("https://h", "a*b", "p"));
    EXPECT_FALSE(saveCredentialForIP("https://h", "a|b", "p"));
    // The refusal comes before anything is written.
    EXPECT_EQ(clientFile("startup_creds.txt"), "");
    // A password with "|" is fine: it is stored sealed.
    EXPECT_TRUE(saveCredentialForIP("https://h", "u", "a|b"));
    EXPECT_EQ(loadCredentialForIP("h"), "u*a|b");
}

// A crash between making the key file and writing the key left it empty or
// cut short. It never held a key, so a new one takes its place.
TEST_F(ShellTest, aKeyFileLeftShortByACrashIsReplacedAndLoginsSaveAgain)
{
    // A whole key is 32 bytes, so 31 is the longest file that still counts as cut short.
    for (const std::size_t size : {0, 1, 31}) {
        SCOPED_TRACE(size);
        // Removes the whole key made in the round before, so that each round starts from the short
        // file alone.
        std::filesystem::remove(credentialKeyFile());
        putClientFile("credential.key", std::string(size, 'k'));
        const std::string host = joinText({"h", std::to_string(size)});
        ASSERT_TRUE(saveCredentialForIP(joinText({"https://", host}), "u", "pw"));
        EXPECT_EQ(loadCredentialForIP(host), "u*pw");
        struct stat info {};
        ASSERT_EQ(::stat(credentialKeyFile().c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 32);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // Only the last host is checked again: the keys that sealed h0 and h1 were removed at the
    // start of the later rounds.
    EXPECT_EQ(loadCredentialForIP("h31"), "u*pw") << "the key stays once whole";
}

// Clients started at once each make a key when none is whole: all of them
// must seal with the one that stays, or a saved login never opens again.
TEST_F(ShellTest, clientsMakingTheKeyAtOnceAllSealWithTheOneThatStays)
{
    constexpr int kClients = 6;
    for (const bool shortFile : {false, true}) {
        SCOPED_TRACE(shortFile ? "a short key file" : "no key file");
        std::filesystem::remove(credentialKeyFile());
        if (shortFile) putClientFile("credential.key", "");
        // A starting gate: each child blocks reading this pipe until no write end is left open.
        // That is why a child closes its own copy of go[1] first; otherwise its read would never
        // see the end.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<std::pair<pid_t, int>> clients;
        for (int i = 0; i < kClients; ++i) {
            int out[2];
            ASSERT_EQ(::pipe(out), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child must leave through _exit: returning would run the rest of the test program
            // a second time, and a normal exit would flush output buffers copied from the parent.
            if (pid == 0) {
                ::close(go[1]);
                char c;
                (void)::read(go[0], &c, 1); // all start when the pipe closes
                // Each client seals a text of its own, pw0 to pw5, so a mixed-up result shows as
                // well as an unreadable one.
                const std::optional<std::string> sealed = protectSecret(joinText({"pw", std::to_string(i)}));
                const std::string text = sealed ? *sealed : "";
                const bool sent = ::write(out[1], text.data(), text.size()) == ssize_t(text.size());
                ::_exit(sealed && sent ? 0 : 1);
            }
            ::close(out[1]);
            // The parent has closed its copy of the write end, so reading from out[0] ends when
            // this child does.
            clients.emplace_back(pid, out[0]);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (int i = 0; i < kClients; ++i) {
            std::string sealed;
            char buffer[256];
            for (ssize_t got; (got = ::read(clients[std::size_t(i)].second, buffer, sizeof buffer)) > 0;)
                sealed.append(buffer, std::size_t(got));
            ::close(clients[std::size_t(i)].second);
            int status = 0;
            ASSERT_EQ(::waitpid(clients[std::size_t(i)].first, &status, 0), clients[std::size_t(i)].first);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client " << i << " sealed nothing";
            // The parent opens the seal after the race is over. A client that sealed with a key
            // which was then replaced would fail here, even though it exited with 0.
            EXPECT_EQ(unprotectSecret(sealed), joinText({"pw", std::to_string(i)})) << "client " << i;
        }
    }
}

TEST(CredentialProtection, sealedTextOpensOnlyUnchanged)
{
    const std::optional<std::string> sealed = protectSecret("pw");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(unprotectSecret(*sealed), "pw");
    std::string tampered = *sealed;
    // Swapping to B when the character is already A guarantees a real change, whatever the seal
    // holds.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(unprotectSecret(tampered), std::nullopt);
    // Text that was never sealed is refused too, not handed back as it is.
    EXPECT_EQ(unprotectSecret("pw"), std::nullopt);
    EXPECT_NE(protectSecret("pw"), sealed) << "every seal takes a fresh nonce";
}

TEST_F(ShellTest, windowPositionIsRaisedAndMustLieOnADisplay)
{
    // The rectangle's order is top, left, bottom, right, so this display is 1920 wide and 1200
    // high.
    setDisplayRectsProvider([] { return std::vector<DisplayRect>{{0, 0, 1200, 1920}}; });
    writeWindowPosition(false, 10, 10, 800, 600);
    // The file holds the flag, left, top, width and height as given. Raising to 1200 x 750 happens
    // on loading, so 800 x 600 is still what is stored.
    EXPECT_EQ(clientFile("last_position.txt"), "0 10 10 800 600\n");
    int left = 0, top = 0, width = 0, height = 0;
    EXPECT_TRUE(loadWindowPosition(left, top, width, height));
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 750);

    writeWindowPosition(true, -50, 10, 1300, 800);
    EXPECT_FALSE(loadWindowPosition(left, top, width, height));
    // The values are filled in even when the result is false, so a caller must check the result
    // before using them.
    EXPECT_EQ(left, -50);

    setDisplayRectsProvider({});
    writeWindowPosition(false, 10, 10, 800, 600);
    EXPECT_FALSE(loadWindowPosition(left, top, width, height)) << "no display known";
}

TEST_F(ShellTest, savedPositionIsCheckedAgainstTheAttachedDisplays)
{
    platform::setDisplayBackend(std::make_shared<platform::FakeDisplayBackend>(std::vector<platform::DisplayHead>{
        platform::FakeDisplayBackend::head(1, 0, 0, 1920, 1080, true), platform::FakeDisplayBackend::head(2, 1920, 0, 2560, 1440)}));
    getDisplayList().refresh(true);
    // The second head starts at x 1920 and is 2560 wide, so its right edge is 1920 + 2560 = 4480;
    // its bottom is 1440.
    EXPECT_EQ(attachedDisplayRects(), (std::vector<DisplayRect>{{0, 0, 1080, 1920}, {0, 1920, 1440, 4480}}));
    DisplayLayout layout;
    registerDisplay(layout);
    // The bounds enclose both heads: the lower bottom, 1440, and the farther right edge, 4480.
    EXPECT_EQ(layout.bounds, (DisplayRect{0, 0, 1440, 4480}));

    setDisplayRectsProvider(attachedDisplayRects);
    // The whole window must fit, not just its corner. At 2000,100 it reaches 3200 across and 850
    // down, inside the second head. At 3500,1000 the corner lies on that head, but the window
    // would reach 4700 across and 1750 down.
    struct Case {
        int left, top;
        bool shown;
    };
    // The window is 1200 x 750 at the least.
    for (const Case c : {Case{2000, 100, true}, Case{100, 100, true}, Case{3500, 1000, false}, Case{100, 1100, false},
                         Case{5000, 10, false}})
    {
        writeWindowPosition(false, c.left, c.top, 800, 600);
        int left = 0, top = 0, width = 0, height = 0;
        EXPECT_EQ(loadWindowPosition(left, top, width, height), c.shown) << c.left << "," << c.top;
    }
    // The provider, the backend and the display list outlive the test; the refresh comes last so
    // that the list drops the two fake heads.
    setDisplayRectsProvider({});
    platform::setDisplayBackend(nullptr);
    getDisplayList().refresh(true);
}

TEST_F(ShellTest, missingPositionFileLeavesTheValues)
{
    int left = 7, top = 8, width = 9, height = 10;
    EXPECT_FALSE(loadWindowPosition(left, top, width, height));
    // 7 + 8 + 9 + 10 is 34: without a file the caller's defaults stay, unlike with a saved
    // position that lies off the displays.
    EXPECT_EQ(left + top + width + height, 34);
}

TEST_F(ShellTest, verifiedAddressIsLoadedAndRemembered)
{
    auto browser = std::make_shared<test::RecordingBrowser>();
    storeVerifiedUrl(browser, "https://www.Host.com/spa");
    ASSERT_EQ(browser->loaded, (std::vector<std::string>{"https://Host.com"}));
    EXPECT_EQ(clientFile("startup.txt"), "https://Host.com");
    EXPECT_EQ(clientFile("startup_verify_2.txt"), "https://Host.com");
    // Without a browser nothing is stored either, so the earlier address must remain.
    storeVerifiedUrl(nullptr, "https://x");
    EXPECT_EQ(clientFile("startup.txt"), "https://Host.com");
}

} // namespace
} // namespace orvane
