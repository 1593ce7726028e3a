/*
 * Plays whole uploads of profiles, colour libraries and substrates without a server. A start
 * function records a script for the page; the test then acts as the page by calling the answer
 * functions by hand, and an answer makes the upload send its next request or end. Checks read the
 * recorded scripts and what the callbacks stored through gCalls. The three upload records are
 * process-wide, so the fixture clears them before each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "SessionFakes.h"
#include "foundation/Base64.h"
#include "foundation/Digest.h"
#include "session/Uploads.h"

namespace orvane {
namespace {

using test::CurrentViewer;
using test::ScriptRecorder;

struct Calls {
    std::vector<int> progress;
    std::vector<std::string> finished;
    int profileID = 0;
    std::string fingerprint;
};
// The callbacks are plain functions that cannot capture the fixture, so they reach its Calls
// through this pointer, which is set only between SetUp and TearDown.
Calls* gCalls = nullptr;

void onProgress(const UploadOwner&, int percent) { gCalls->progress.push_back(percent); }
void onProfile(const UploadOwner&, const std::string& path, int id, const std::string& fingerprint)
{
    gCalls->finished.push_back(path);
    gCalls->profileID = id;
    gCalls->fingerprint = fingerprint;
}
void onFile(const UploadOwner&, const std::string& path) { gCalls->finished.push_back(path); }

// Cuts raw text from the first "name:" up to the next comma or closing brace: in
// "{current:0,total:2}" the name current gives 0. Quotes stay in the result, and a value that
// itself holds a comma or brace comes back cut short.
std::string paramOf(const std::string& script, const std::string& name)
{
    const std::size_t at = script.find(name + ":");
    if (at == std::string::npos) return "<none>";
    const std::size_t start = at + name.size() + 1;
    const std::size_t end = script.find_first_of(",}", start);
    return script.substr(start, end - start);
}

struct UploadTest : ::testing::Test {
    void SetUp() override
    {
        gCalls = &calls;
        resetSessionState();
        // A test may end with a record still claimed, and the next start would then be refused.
        // The list type is spelled out because pointers to different derived types do not deduce a
        // common one.
        for (uploadFile* upload : std::initializer_list<uploadFile*>{&profileUpload(), &colorFileUpload(), &substrateFileUpload()}) {
            upload->running = false;
            upload->active = false;
            upload->owner.reset();
        }
    }
    void TearDown() override { gCalls = nullptr; }

    std::string makeFile(const std::string& name, std::size_t size)
    {
        std::string bytes(size, '\0');
        // The pattern repeats every 251 bytes and 2560000 is no multiple of that, so the second
        // chunk starts at another point of it: byte 0 is 0, byte 2560000 is 106. Reading from
        // offset 0 again would show.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 % 251);
        const auto path = dir / name;
        test::writeFile(path, bytes);
        return path.string();
    }

    ScriptRecorder recorder;
    CurrentViewer current;
    Calls calls;
    std::filesystem::path dir = test::freshDir("uploads");
};

TEST_F(UploadTest, chunkBoundaries)
{
    struct Row {
        std::size_t size;
        int chunks;
        std::size_t lastChunk;
    };
    // The chunk count is the size divided by 2560000, rounded up: one byte more than a full chunk
    // makes a second chunk of a single byte.
    for (const Row row : {Row{2560000, 1, 2560000}, Row{2560001, 2, 1}, Row{5120000, 2, 2560000}, Row{1, 1, 1}}) {
        uploadColorFile& upload = colorFileUpload();
        ASSERT_TRUE(upload.run(makeFile("f.bin", row.size)));
        EXPECT_EQ(upload.chunkCount, row.chunks) << row.size;
        upload.currentChunk = upload.chunkCount - 1;
        EXPECT_EQ(base64Decode(upload.readChunk()).size(), row.lastChunk) << row.size;
    }
}

TEST_F(UploadTest, colourLibraryGoesInTwoChunksThenImports)
{
    const std::string path = makeFile("it's lib.cxf", 2560001);
    ASSERT_TRUE(startColorFileUpload(path, "My Lib", true, onFile, onProgress, std::make_shared<int>(1)));
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(paramOf(recorder.last(), "filename"), "'it\\'s lib.cxf'");
    EXPECT_EQ(paramOf(recorder.last(), "current"), "0");
    EXPECT_EQ(paramOf(recorder.last(), "total"), "2");
    // Stands for the page's answer to chunk 0 and sends chunk 1. The same call further down finds
    // no chunk left and sends the import request instead.
    callS_APIImportColorLibrary();
    ASSERT_EQ(recorder.count(), 2u);
    EXPECT_EQ(paramOf(recorder.last(), "current"), "1");
    // The second chunk is the file's last byte alone.
    const std::string lastByte(1, char(2560000 * 7 % 251));
    EXPECT_EQ(paramOf(recorder.last(), "chunk64"), std::string("'") + base64Encode(lastByte) + "'");
    callS_APIImportColorLibrary();
    ASSERT_EQ(recorder.count(), 3u);
    EXPECT_NE(recorder.last().find("proxy.S_APIImportColorLibrary({filePath:'it\\'s lib.cxf',libraryName:'My Lib',isPaper:true,"),
              std::string::npos) << recorder.last();
    EXPECT_EQ(calls.progress, (std::vector<int>{50, 100}));
    EXPECT_TRUE(calls.finished.empty());
    colorFileUploadCompleted();
    EXPECT_EQ(calls.finished, std::vector<std::string>{path});
    EXPECT_FALSE(colorFileUpload().owner);
    colorFileUploadCompleted();   // a repeated answer finds nothing running
    EXPECT_EQ(calls.finished.size(), 1u);

    const nlohmann::json page = test::runInNode(recorder.scripts());
    ASSERT_TRUE(page.contains("events")) << page.dump().substr(0, 300);
    for (const auto& e : page["events"]) EXPECT_FALSE(e.contains("error")) << e.dump().substr(0, 300);
}

TEST_F(UploadTest, profileKnownToTheServerSendsNoChunk)
{
    const std::string path = makeFile("printer.icc", 1000);
    ASSERT_TRUE(startProfileUpload(path, onProfile, onProgress, nullptr));
    EXPECT_NE(recorder.last().find("({MD5Hex:'" + md5Hex(test::readFile(path)) + "'},"), std::string::npos);
    // A positive answer is the id of a profile the server already holds under this MD5, so the
    // upload ends with it and the look-up stays the only script.
    callS_APIAddProfileRecordV6(55);
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(calls.profileID, 55);
    EXPECT_EQ(calls.fingerprint, md5Hex(test::readFile(path)));
}

TEST_F(UploadTest, newProfileIsRecordedThenSentWithProgress)
{
    const std::string path = makeFile("printer.icc", 2 * 2560000 + 10);
    setCurrentSecurityTicket("T9");
    ASSERT_TRUE(startProfileUpload(path, onProfile, onProgress, nullptr));
    callS_APIAddProfileRecordV6(0);
    EXPECT_EQ(paramOf(recorder.last(), "profileName"), "'printer'");
    // Despite its name this also takes the good answer: a positive value is the new record's id
    // and sends chunk 0, while the -1 in the next test ends the upload.
    reportProfileUploadFailure(77);
    EXPECT_EQ(paramOf(recorder.last(), "profileID"), "'77'");
    EXPECT_EQ(paramOf(recorder.last(), "securityTicket"), "'T9'");
    // 5120010 bytes make three chunks. These two answers send chunks 1 and 2; the third one below
    // completes the upload without another request.
    continueProfileUpload();
    continueProfileUpload();
    EXPECT_EQ(paramOf(recorder.last(), "current"), "2");
    EXPECT_TRUE(calls.finished.empty());
    continueProfileUpload();
    EXPECT_EQ(calls.progress, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(calls.profileID, 77);
    EXPECT_FALSE(profileUpload().active);
    EXPECT_EQ(recorder.count(), 5u);   // look-up, record, three chunks
}

TEST_F(UploadTest, recordCreationRefusedShowsTheMessageAndCallsNothing)
{
    std::vector<std::string> boxes;
    setMessageBoxHandler([&](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); });
    ASSERT_TRUE(startProfileUpload(makeFile("p.icc", 10), onProfile, onProgress, nullptr));
    // A negative look-up answer is handled like 0: the upload goes on to create the record, which
    // is the second script.
    callS_APIAddProfileRecordV6(-3);
    reportProfileUploadFailure(-1);
    // The handler refers to the local boxes, so it has to go before the test returns.
    setMessageBoxHandler({});
    EXPECT_EQ(boxes, std::vector<std::string>{"Orvane|Profile upload failed"});
    EXPECT_FALSE(profileUpload().active);
    EXPECT_TRUE(calls.finished.empty());
    EXPECT_EQ(recorder.count(), 2u);
    continueProfileUpload();   // late answers of the ended upload are ignored
    EXPECT_EQ(recorder.count(), 2u);
}

TEST_F(UploadTest, filesThatCannotBeSentStartNothing)
{
    EXPECT_FALSE(startSubstrateFileUpload((dir / "missing.pdf").string(), "S", 1, onFile, onProgress, nullptr));
    EXPECT_FALSE(startSubstrateFileUpload(makeFile("empty.pdf", 0), "S", 1, onFile, onProgress, nullptr));
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_TRUE(calls.finished.empty());
    EXPECT_FALSE(substrateFileUpload().isRunning());
}

TEST_F(UploadTest, aRunningUploadIsNotTakenOver)
{
    const std::string first = makeFile("first.pdf", 3000000);
    ASSERT_TRUE(startSubstrateFileUpload(first, "Board", 4, onFile, onProgress, nullptr));
    EXPECT_FALSE(startSubstrateFileUpload(makeFile("second.pdf", 10), "Other", 5, onFile, onProgress, nullptr));
    EXPECT_EQ(substrateFileUpload().filePath, first);
    // 3000000 bytes are two chunks: this answer sends the remaining 440000 bytes, the next one the
    // import with the first start's name and company.
    callS_APIImportSubstrate();
    callS_APIImportSubstrate();
    EXPECT_NE(recorder.last().find("substrateName:'Board',companyId:'4',"), std::string::npos) << recorder.last();
    substrateFileUploadCompleted();
    EXPECT_EQ(calls.finished, std::vector<std::string>{first});
    EXPECT_TRUE(startSubstrateFileUpload(makeFile("second.pdf", 10), "Other", 5, onFile, onProgress, nullptr));

    // An upload whose page never answered gives way after the stall limit.
    substrateFileUpload().backdateLastRequest(uploadFile::kStalledAfter + std::chrono::seconds(1));
    EXPECT_TRUE(startSubstrateFileUpload(first, "Again", 6, onFile, onProgress, nullptr));
}

// A floating widget on the main loop and the viewer's information panel on
// the viewer's UI thread may start a profile upload at the same moment: one
// of them takes the record, the other is refused.
TEST_F(UploadTest, ofTwoStartsAtOnceOneTakesTheRecord)
{
    uploadProfile& upload = profileUpload();
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> ready = 0, taken = 0;
        // Each thread counts itself in and spins until both have arrived, so that the two claims
        // fall close together. One round may still run them in turn, hence the many rounds.
        const auto start = [&] {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            if (upload.claim()) ++taken;
        };
        std::thread widget(start), panel(start);
        widget.join();
        panel.join();
        // Checked after both joins, because a failed ASSERT returns at once and destroying a
        // joinable thread terminates the process.
        ASSERT_EQ(taken, 1) << "round " << round;
        EXPECT_TRUE(upload.isRunning());
        (void)upload.finish();
    }
}

TEST_F(UploadTest, chunkThatCannotBeReadAbortsInsteadOfSendingNothing)
{
    const std::string path = makeFile("gone.cxf", 2560001);
    ASSERT_TRUE(startColorFileUpload(path, "L", false, onFile, onProgress, nullptr));
    // The count of two chunks was fixed at the start. With 100 bytes left, chunk 1 would begin at
    // 2560000, past the end, so nothing can be read and the upload ends.
    std::filesystem::resize_file(path, 100);
    callS_APIImportColorLibrary();
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_FALSE(colorFileUpload().active);
    EXPECT_FALSE(colorFileUpload().isRunning());
    callS_APIImportColorLibrary();
    EXPECT_EQ(recorder.count(), 1u);
}

} // namespace
} // namespace orvane
