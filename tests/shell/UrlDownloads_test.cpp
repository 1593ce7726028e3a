/*
 * Checks the way of a download from the posted request to the file handed to the exports. The
 * fixture replaces the network with canned answers given at once, while the queue fake holds
 * posted requests back until run(). A good answer is written to a numbered temporary file, passed
 * to the exports and then deleted; a failed one arrives with an empty path and its status.
 */
#include <gtest/gtest.h>

#include "ViewerFakes.h"
#include "foundation/Folders.h"
#include "shell/ServerAddress.h"
#include "shell/UrlDownloads.h"

namespace orvane {
namespace {

// Answers every request with the next canned answer and records what
// streamAsFile received, with the file's bytes while it still exists.
class Downloads : public test::ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // Answers are used up in the order of the requests; once they run out, a default
        // UrlResource stands for a request that got no answer.
        setUrlRequester([this](const std::string& url, std::function<void(UrlResource)> done) {
            requested.push_back(url);
            UrlResource answer = answers.empty() ? UrlResource{} : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            // The callback runs inside the request, so a download started directly has been handed
            // over by the time the starting call returns, and tests need not wait.
            done(answer);
        });
        exports.onCall = [](const std::string&) {};
    }
    void TearDown() override
    {
        // The requester captures the fixture and must be gone before the fixture is destroyed.
        setUrlRequester({});
        ViewerTest::TearDown();
    }
    static UrlResource answer(int status, std::string body)
    {
        UrlResource r;
        r.success = true;
        r.httpStatus = status;
        r.body = std::move(body);
        return r;
    }

    // A status of -1 means that the file came through plain streamAsFile, which carries none.
    struct Delivery { std::string key, url, path, bytes; int status = -1; };
    class Exports : public test::RecordingExports {
    public:
        std::vector<Delivery> delivered;
        void streamAsFile(const char* key, const char* url, const char* path) override
        {
            // The bytes have to be read during this call because the file is deleted after the
            // hand-over. An empty path is not opened and gives the text "(none)".
            delivered.push_back({key, url, path, *path ? test::readFile(path) : std::string("(none)")});
        }
        void streamAsFileWithStatus(const char* key, const char* url, const char* path, int status) override
        {
            // The plain call adds the entry first, then the status is filled in at the back.
            // Neither override goes through note(), so these calls do not show up in calls.
            streamAsFile(key, url, path);
            delivered.back().status = status;
        }
    };

    test::RecordingQueue queue;
    test::CurrentBrowser current;
    Exports exports;
    std::vector<UrlResource> answers;
    std::vector<std::string> requested;
};

TEST_F(Downloads, goodAnswersBecomeNumberedFilesThatAreDeletedAfterTheHandOver)
{
    // The length 6 is given because the text contains zero bytes; without it the string would end
    // after PNG and a cut at the first zero would go unnoticed.
    answers = {answer(200, "first"), answer(200, std::string("\x89PNG\0\0", 6))};
    postDownloadRequest("k1", "https://s/a.tif?x=1&y=2");
    postDownloadRequest("k2", "https://s/b.png");
    // An empty URL is dropped without a request, which is why three posts lead to two deliveries.
    postDownloadRequest("k3", "");
    EXPECT_TRUE(requested.empty()) << "the requests start on the main thread";
    queue.run();
    EXPECT_EQ(requested, (std::vector<std::string>{"https://s/a.tif?x=1&y=2", "https://s/b.png"}));
    ASSERT_EQ(exports.delivered.size(), 2u);
    const std::string folder = getTempFolder();
    // Two files were written, so the first has the number before the last one: if the last is 8,
    // the files are 7.bin and 8.bin.
    const int first = lastTemporaryFileNumber() - 1;
    EXPECT_EQ(exports.delivered[0].path, folder + std::to_string(first) + ".bin");
    EXPECT_EQ(exports.delivered[1].path, folder + std::to_string(first + 1) + ".bin");
    EXPECT_EQ(exports.delivered[0].key, "k1");
    // The request itself goes out with the full query, as checked above; just the URL given to the
    // receiver is cut at the question mark.
    EXPECT_EQ(exports.delivered[0].url, "https://s/a.tif") << "the URL ends before its query";
    EXPECT_EQ(exports.delivered[0].bytes, "first");
    EXPECT_EQ(exports.delivered[1].bytes.size(), 6u);
    EXPECT_EQ(exports.delivered[0].status, 200);
    EXPECT_FALSE(std::filesystem::exists(exports.delivered[0].path));
    EXPECT_FALSE(std::filesystem::exists(exports.delivered[1].path));
}

TEST_F(Downloads, failuresHandOverAnEmptyPathAndWriteNoFile)
{
    UrlResource refused;
    refused.netError = -102;
    UrlResource noAnswer;
    answers = {answer(404, "<html>Not Found</html>"), answer(500, "oops"), answer(200, ""), answer(200, "Error 404"),
               refused, noAnswer, answer(302, "moved")};
    const int before = lastTemporaryFileNumber();
    for (int i = 0; i < 7; ++i) {
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "literal" + string at -O2.
        std::string key = "k";
        key += std::to_string(i);
        startBrowserUrlDownload(key, "https://s/f");
    }
    ASSERT_EQ(exports.delivered.size(), 7u);
    for (const Delivery& d : exports.delivered) EXPECT_EQ(d.path, "") << d.key;
    // An unchanged counter shows that a temporary number is taken only once there is something to
    // write.
    EXPECT_EQ(lastTemporaryFileNumber(), before);
    // The status goes along, so a receiver knows the server has no such file.
    std::vector<int> statuses;
    for (const Delivery& d : exports.delivered) statuses.push_back(d.status);
    // The two zeros belong to the requests without an HTTP answer. 200 appears with an empty path
    // as well, for the empty body and the error text, so a receiver must judge success by the path
    // and not by the status.
    EXPECT_EQ(statuses, (std::vector<int>{404, 500, 200, 200, 0, 0, 302}));
}

TEST_F(Downloads, aFileThatCannotBeWrittenIsHandedOverAsAFailure)
{
    // The next numbered file's name is taken by a folder, so the write fails.
    const std::string blocked = getTempFolder(std::to_string(lastTemporaryFileNumber() + 1) + ".bin", true);
    std::filesystem::create_directories(blocked);
    answers = {answer(200, "bytes")};
    startBrowserUrlDownload("k", "https://s/f");
    ASSERT_EQ(exports.delivered.size(), 1u);
    EXPECT_EQ(exports.delivered[0].path, "");
    EXPECT_TRUE(std::filesystem::is_directory(blocked)) << "what stood there is left alone";
}

TEST(DownloadVerdict, isTheStatusAndTheRealLength)
{
    // Calls the verdict alone, without files or requests. The rows at 199 and 299 mark the edges
    // of the accepted statuses, and an empty body is refused even with a 2xx status.
    struct Row { int status; std::string body; bool deliverable; };
    const Row rows[] = {
        {200, "x", true},
        {204, "", false},
        {200, "12345678", true},
        {200, "Error 404", false},              // a text error page in place of the file
        {200, std::string("II*\0Error 404", 13), true},   // a binary file that merely holds the bytes
        {404, "a real body", false},
        {199, "x", false},
        {299, "x", true},
    };
    for (const Row& row : rows) EXPECT_EQ(isDeliverableDownload(row.status, row.body), row.deliverable) << row.status << " " << row.body;
}

TEST_F(Downloads, withoutACurrentBrowserNoRequestStartsAndNothingIsHandedOver)
{
    theFacade().releaseBrowser();
    postDownloadRequest("k", "https://s/a");
    queue.run();
    EXPECT_TRUE(requested.empty());
    answers = {answer(200, "late")};
    // Calls the hand-over step directly, which shows that it checks for a browser itself and so
    // covers one that closes while its request is under way.
    streamDownloadedFile("k", "u", "", true);
    EXPECT_TRUE(exports.delivered.empty());
}

TEST_F(Downloads, streamAsFileMessagesAreHandedOverOrNotified)
{
    BrowserHost host;   // not started: only the wiring counts here
    installUrlDownloads(host);
    const std::string file = getTempFolder("given.bin", true);
    test::writeFile(file, "bytes");
    handleStreamAsFile("k", "https://s/a", file, 0, current.browser, false);
    handleStreamAsFile("k2", "https://s/b", "", 404, current.browser, false);
    ASSERT_EQ(exports.delivered.size(), 1u);
    EXPECT_EQ(exports.delivered[0].bytes, "bytes");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The message with an empty path turns into urlNotify, which is what fills lastTexts here; it
    // adds nothing to delivered.
    EXPECT_EQ(exports.lastTexts, (std::vector<std::string>{"k2", "https://s/b"}));
    uninstallUrlDownloads();
}

} // namespace
} // namespace orvane
