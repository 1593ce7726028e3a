#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Uploads of profiles, colour libraries and substrate files to the proof
// server through the page, in Base64 chunks, one request in flight at a
// time; the page's answers drive each step. The starts run on the thread of
// the UI that asks (a floating widget's: the main loop; the viewer's
// information panel: the viewer's UI thread), the answer handlers on the
// main loop, and so do the owner's callbacks: an owner hands what they
// change of its UI to its own UI thread.
//
// Threads: the record of a kind is shared by its starts and the answers.
// claim, isRunning, requestSent and finish take its short lock (running and
// the time of the last request); claim is one step under it, so of two
// starts at once only one takes the record. The other fields are the
// claimer's from its claim until the end, which the answers see after the
// request the claimer sent.

namespace orvane {

/// The widget an upload reports to; held until the upload completes.
using UploadOwner = std::shared_ptr<void>;
using UploadProgressFn = void (*)(const UploadOwner& owner, int percent);
using ProfileUploadedFn = void (*)(const UploadOwner& owner, const std::string& filePath, int profileID,
                                   const std::string& fingerprint);
using FileUploadedFn = void (*)(const UploadOwner& owner, const std::string& filePath);

constexpr std::int32_t kUploadChunkSize = 2560000;

class uploadFile {
public:
    virtual ~uploadFile() = default;

    /// Opens and measures the file and takes its MD5 fingerprint; true when
    /// the upload is ready (active set).
    virtual bool run(const std::string& filePath);
    /// Ends the upload (finish), then tells its owner with what the record
    /// held: the record is free for the next start before the owner hears.
    virtual void notifyFinished() = 0;

    /// Base64 of the current chunk; empty (and active cleared) when the file
    /// can no longer be read whole.
    std::string readChunk();

    /// A started upload still waits for an answer of the page. A new start
    /// of the same kind is refused meanwhile, unless the wait has lasted
    /// longer than kStalledAfter (a failed request only alerts in the page,
    /// so such an upload would otherwise block every later one).
    bool isRunning() const;
    static constexpr std::chrono::minutes kStalledAfter{5};

    UploadOwner owner;
    std::string filePath;
    std::int32_t currentChunk = 0;
    std::int32_t chunkCount = 0;
    std::int32_t chunkSize = kUploadChunkSize;
    std::int32_t fileLength = 0;
    std::string fingerprint;
    /// Read by the answers while a start may set it.
    std::atomic<bool> active{false};
    UploadProgressFn progressCallback = nullptr;

    std::atomic<bool> running{false};

    // Steps shared by the three kinds.
    /// Claims the object for a new upload; false while another one runs.
    bool claim();
    /// Ends the upload: not running, owner released; returns the owner,
    /// which goes when the caller lets it go (outside the lock).
    UploadOwner finish();
    /// Marks a request as sent now.
    void requestSent();
    /// Whether a page answer belongs to the upload under way.
    bool expectsAnswer() const { return active && running.load(); }
    void reportProgress();
    /// Moves the time of the last request back by `age` (tests of a stalled upload).
    void backdateLastRequest(std::chrono::steady_clock::duration age);

private:
    mutable std::mutex myLock;
    std::chrono::steady_clock::time_point myLastRequest{};
};

class uploadProfile : public uploadFile {
public:
    void notifyFinished() override;
    std::int32_t profileID = 0;
    ProfileUploadedFn finishedCallback = nullptr;
};

class uploadColorFile : public uploadFile {
public:
    void notifyFinished() override;
    std::string libraryName;
    bool isPaper = false;
    FileUploadedFn finishedCallback = nullptr;
};

class uploadSubstrateFile : public uploadColorFile {
public:
    std::string substrateName;
    std::int32_t companyId = 0;
};

/// The one object of each kind that every upload of that kind uses.
uploadProfile& profileUpload();
uploadColorFile& colorFileUpload();
uploadSubstrateFile& substrateFileUpload();

/// Each start answers whether the upload began: false for a file that
/// cannot be read, is empty or too large, and while another upload of the
/// same kind runs.
bool startProfileUpload(const std::string& filePath, ProfileUploadedFn finished, UploadProgressFn progress,
                        UploadOwner owner);
bool startColorFileUpload(const std::string& filePath, const std::string& libraryName, bool isPaper,
                          FileUploadedFn finished, UploadProgressFn progress, UploadOwner owner);
bool startSubstrateFileUpload(const std::string& filePath, const std::string& substrateName, int companyId,
                              FileUploadedFn finished, UploadProgressFn progress, UploadOwner owner);

/// Sends the profile's fingerprint to learn whether the server holds it.
void callS_APIGetProfileIDV6();

// Answer handlers, one per bridge function of the page; each ignores an
// answer that no running upload waits for.
/// viewer_profileIDReturned: a known profile finishes, else its record is created.
void callS_APIAddProfileRecordV6(int profileID);
/// viewer_profileIDCreated: -1 ends the upload with a message, else chunk 0 goes.
void reportProfileUploadFailure(int profileID);
/// Sends the current profile chunk (also the first).
void callS_APIUploadProfileChunkV6();
/// viewer_profileChunkUploaded.
void continueProfileUpload();
/// Sends the current colour-library chunk.
void callS_APIUploadColorFileChunk();
/// viewer_colorFileChunkUploaded: the next chunk, or the import after the last.
void callS_APIImportColorLibrary();
/// viewer_colorFileUploadCompleted.
void colorFileUploadCompleted();
void callS_APIUploadSubstrateFileChunk();
/// viewer_substrateFileChunkUploaded.
void callS_APIImportSubstrate();
/// viewer_substrateFileUploadCompleted.
void substrateFileUploadCompleted();

} // namespace orvane
