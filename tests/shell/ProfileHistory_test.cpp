// A session's login ticket travels in the page address; against the real
// chromium, the profile must not keep it once the client has shut down,
// while what the page stored (cookies, local storage) survives.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "RealBrowser.h"
#include "ShellFakes.h"
#include "shell/BrowserApp.h"
#include "shell/CacheClearing.h"
#include "shell/ServerAddress.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The marker as chromium may store it: UTF-8, or UTF-16 (page titles, session entries).
std::vector<std::string> encodings(const std::string& marker)
{
    std::string wide;
    for (const char c : marker) {
        wide += c;
        wide += '\0';
    }
    return {marker, wide};
}

// Every regular file under `folder` holding one of the markers in any form.
std::vector<std::string> filesHolding(const fs::path& folder, const std::vector<std::string>& markers)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool holds = false;
        for (const std::string& marker : markers)
            for (const std::string& form : encodings(marker)) holds = holds || bytes.find(form) != std::string::npos;
        if (holds) found.push_back(fs::relative(it->path(), folder).string());
    }
    return found;
}

std::string uniqueMarker(const char* kind)
{
    std::random_device random;
    return std::string(kind) + std::to_string(random()) + std::to_string(random());
}

class ProfileHistory : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_FALSE(findChromium().empty()) << "chromium is not installed";
        setApplicationFolder(test::freshDir("app").string());
        // The proof server's login page: it keeps something of its own (new
        // values each visit, so a restart shows the last ones were kept) and
        // routes inside the page, the ticket going along in the fragment.
        myServer.server.Get("/directWithTicket.html", [](const httplib::Request&, httplib::Response& res) {
            static std::atomic<int> visits{0};
            const std::string visit = std::to_string(++visits);
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content("<!DOCTYPE html><title>login</title><link rel='icon' href='/icon.png'>"
                            "<script>document.cookie = 'kept=cookie" + visit + "; max-age=86400; path=/';"
                            "localStorage.setItem('kept', 'storage" + visit + "');"
                            "history.pushState({}, '', '/spa/' + location.hash.replace('login', 'proof'));"
                            "</script><p>proof</p>",
                            "text/html");
        });
        myServer.server.Get("/icon.png", [](const httplib::Request&, httplib::Response& res) {
            // The smallest PNG: one transparent pixel.
            static const unsigned char png[] = {
                0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
                0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x00, 0x01, 0x00, 0x00,
                0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
                0x42, 0x60, 0x82};
            res.set_content(std::string(reinterpret_cast<const char*>(png), sizeof png), "image/png");
        });
        myServer.server.Get("/spa/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!DOCTYPE html><title>app</title><p>app</p>", "text/html");
        });
        myServer.start();
    }

    std::string origin() const { return myServer.origin(); }
    static bool pumpUntil(SimpleApp& app, const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return test::pumpUntil(app.host(), done, limit);
    }

    static std::string pageText(SimpleApp& app, const std::string& expression)
    {
        const Result<JsValue> value = app.host().evaluate(app.host().appWindow(), expression, 2s);
        return value && value->type() == JsValue::Type::string ? value->stringValue() : std::string();
    }

    void start(SimpleApp& app, const std::string& url)
    {
        SimpleApp::Options options;
        options.startUrl = url;
        options.headless = std::getenv("DISPLAY") == nullptr;
        const Result<void> started = app.OnContextInitialized(options);
        ASSERT_TRUE(started) << started.error().message;
        ASSERT_TRUE(pumpUntil(app, [&] { return pageText(app, "document.readyState") == "complete"; }))
            << "the page did not finish loading";
    }

    test::LocalWebServer myServer;
};

TEST_F(ProfileHistory, theTicketIsGoneFromTheProfileAfterShutdownWhilePageStorageStays)
{
    const fs::path profile = getCefCachePath();
    const struct {
        const char* how;
        std::function<void(SimpleApp&)> end;
    } endings[] = {
        {"the client shuts chromium down", [](SimpleApp&) {}},
        {"the user closes the window and chromium ends by itself",
         [](SimpleApp& app) {
             app.host().closeBrowser(app.host().appWindow());
             EXPECT_TRUE(pumpUntil(app, [&] { return !app.host().isRunning(); })) << "chromium did not end";
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        const std::string query = uniqueMarker("q"), fragment = uniqueMarker("f");
        std::pair<std::string, std::string> stored;   // the cookie and the local storage value
        {
            SimpleApp app;
            start(app, origin() + "/directWithTicket.html?securityTicket=" + query + "#/login?ticket=" + fragment);
            ASSERT_TRUE(pumpUntil(app, [&] { return pageText(app, "location.pathname") == "/spa/"; }));
            stored = {pageText(app, "document.cookie"), pageText(app, "localStorage.getItem('kept')")};
            ASSERT_EQ(stored.first.rfind("kept=cookie", 0), 0u) << stored.first;
            ASSERT_EQ(stored.second.rfind("storage", 0), 0u) << stored.second;
            // The fixture is only worth something once chromium has written the ticket down.
            ASSERT_TRUE(pumpUntil(app, [&] { return !filesHolding(profile, {query, fragment}).empty(); }, 30s))
                << "chromium wrote neither marker into its profile";
            ending.end(app);
            app.shutdown();
            EXPECT_FALSE(app.host().isRunning());
        }
        EXPECT_EQ(filesHolding(profile, {query, fragment}), std::vector<std::string>());

        // A second start on the same profile still has what the page stored.
        SimpleApp again;
        start(again, origin() + "/spa/");
        EXPECT_EQ(pageText(again, "document.cookie"), stored.first);
        EXPECT_EQ(pageText(again, "localStorage.getItem('kept')"), stored.second);
        again.shutdown();
    }
}

} // namespace
} // namespace orvane
