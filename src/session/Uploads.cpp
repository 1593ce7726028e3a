/*
 * Moves a file to the server by way of the page, as a chain of requests in which each answer
 * triggers the next step. A start claims the one static record of its kind, stores the caller's
 * fields, lets run measure and hash the file, and sends the first request. The answer handlers
 * then fetch the same record, drop answers nobody waits for, advance currentChunk and send again.
 * Profiles first ask for an id by fingerprint, so a known one ends without sending any chunk;
 * colour and substrate files send chunks at once and close with an import request. However an
 * upload ends, finish must run, or the record stays taken until it counts as stalled.
 */
#include "session/Uploads.h"

#include <sys/types.h>

#include <climits>
#include <functional>
#include <cstdio>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/Digest.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "session/SessionServices.h"
#include "session/WebServiceCall.h"

namespace orvane {
namespace {

const LogChannel kLog{"uploads"};

// Lets unique_ptr close the file on each early return in run and readChunk.
struct FileCloser {
    void operator()(std::FILE* file) const noexcept
    {
        if (file) std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads exactly `size` bytes from `offset`; false on any shortfall.
bool readRange(std::FILE* file, long long offset, std::size_t size, std::string& out)
{
    if (fseeko(file, off_t(offset), SEEK_SET) != 0) return false;
    out.resize(size);
    // A size of 0 succeeds without reading. After a short read, `out` keeps its full size with
    // only part of it filled, so callers must drop it on false.
    return size == 0 || std::fread(out.data(), 1, size, file) == size;
}

// The chunk requests and the import request both take the name from here, so they agree on what
// the file is called.
std::string fileNameOf(const std::string& path)
{
    return myPath(path).fileName();
}

// Sends the chunk that currentChunk points at but does not advance it; fileChunkStored does that
// once the page confirms. The index counts from zero: a file of three chunks goes out as current
// 0, 1 and 2 with total 3.
void sendFileChunk(uploadFile& upload, const char* operation, const char* success, const char* failure)
{
    const std::string chunk = upload.readChunk();
    // A chunk that cannot be read ends the upload: an empty chunk would
    // leave a broken file on the server.
    if (chunk.empty()) {
        // readChunk has already cleared active, so only running and the owner are left to release.
        // The finished callback is not called on this path.
        upload.finish();
        return;
    }
    // Restarts the stall clock for each chunk, so kStalledAfter limits the wait for one answer and
    // not the length of the whole upload.
    upload.requestSent();
    webServiceCall call(currentViewerInstance(), operation, success, failure, true);
    call.addParam("filename", fileNameOf(upload.filePath), true);
    call.addParam("chunk64", chunk, true);
    call.addIntParam("current", upload.currentChunk, false);
    call.addIntParam("total", upload.chunkCount, false);
    call.addTicketParam("securityTicket");
    call.execute();
}

// The steps every start shares: claim the object, keep the caller's fields,
// measure the file, send the first request.
template <class SetFields>
bool beginUpload(uploadFile& upload, const char* kind, const std::string& filePath, UploadProgressFn progress,
                 UploadOwner owner, SetFields setFields, void (*firstRequest)())
{
    // Must come before any write to the record: on refusal its fields still belong to the upload
    // under way.
    if (!upload.claim()) {
        kLog.warn(std::string(kind) + " upload of " + filePath + " refused: another one is under way");
        return false;
    }
    setFields();
    upload.progressCallback = progress;
    upload.owner = std::move(owner);
    if (!upload.run(filePath)) {
        // run sets active only on success, but a stalled upload that was taken over may have left
        // it true, so it is cleared here. The caller learns of the failure from the return value
        // alone.
        upload.active = false;
        upload.finish();
        return false;
    }
    // Takes no argument because the request functions fetch the static record themselves; the
    // record must therefore be complete by now.
    firstRequest();
    return true;
}

// A stored chunk of a colour or substrate file: the next chunk, or after the
// last one the import.
void fileChunkStored(uploadFile& upload, void (*sendChunk)(), const std::function<void()>& sendImport)
{
    // Checked before the counter moves, so a late answer to an ended upload cannot skip a chunk.
    if (!upload.expectsAnswer()) return;
    // Counts the stored chunk before the report: with four chunks the first answer reports 25
    // percent and the last one 100.
    ++upload.currentChunk;
    upload.reportProgress();
    // The import goes out with active and running still set, since the completion handler tests
    // both through expectsAnswer.
    if (upload.currentChunk < upload.chunkCount) sendChunk();
    else sendImport();
}

} // namespace

bool uploadFile::run(const std::string& path)
{
    filePath = path;
    FileHandle file{fileOpenUtf8(path.c_str(), "rb")};
    if (!file) return false;
    if (fseeko(file.get(), 0, SEEK_END) != 0) return false;
    const long long length = ftello(file.get());
    // Turns away an empty file and also the -1 that ftello returns on error. The upper bound makes
    // the narrowing to 32 bits below lossless.
    if (length < 1 || length > INT32_MAX) return false;
    fileLength = std::int32_t(length);
    chunkSize = kUploadChunkSize;
    currentChunk = 0;
    // Rounds up: 6,000,000 bytes give two full chunks of 2,560,000 and a rest of 880,000, so 3;
    // exactly 5,120,000 bytes give 2.
    chunkCount = fileLength / chunkSize + (fileLength % chunkSize ? 1 : 0);
    // The whole file is in memory while it is hashed, and released on return; the chunks are read
    // again from disk later.
    std::string bytes;
    if (!readRange(file.get(), 0, std::size_t(length), bytes)) return false;
    fingerprint = md5Hex(bytes);
    // Set last, so no failed step above can make expectsAnswer true for this file.
    active = true;
    return true;
}

// Opens the file anew for each chunk, so no handle stays open while the page answers. Callers must
// call finish when the result is empty, as only active is cleared here.
std::string uploadFile::readChunk()
{
    const long long offset = (long long)chunkSize * currentChunk;
    long long size = chunkSize;
    // The last chunk takes just the rest: for 6,000,000 bytes and currentChunk 2 the offset is
    // 5,120,000 and the size 880,000.
    if (currentChunk + 1 == chunkCount) size = fileLength - offset;
    std::string bytes;
    FileHandle file{fileOpenUtf8(myPath(filePath).fullPath().c_str(), "rb")};
    // Sizes come from the length measured in run, so a file that has shrunk since then gives a
    // short read and ends the upload.
    if (!file || size < 1 || offset < 0 || !readRange(file.get(), offset, std::size_t(size), bytes)) {
        kLog.warn("upload stopped: chunk " + std::to_string(currentChunk) + " of " + filePath + " cannot be read");
        active = false;
        return {};
    }
    return base64Encode(bytes);
}

bool uploadFile::isRunning() const
{
    std::lock_guard lock(myLock);
    // A stalled upload counts as not running here although the flag is still set. The steady clock
    // keeps changes of the system time out of the comparison.
    return running.load() && std::chrono::steady_clock::now() - myLastRequest < kStalledAfter;
}

bool uploadFile::claim()
{
    std::lock_guard lock(myLock);
    const auto now = std::chrono::steady_clock::now();
    if (running.load() && now - myLastRequest < kStalledAfter) return false;
    running = true;
    // Stamped already at the claim: with the old time still in place, a second start could take
    // the record for stalled before the first request goes out.
    myLastRequest = now;
    return true;
}

UploadOwner uploadFile::finish()
{
    std::lock_guard lock(myLock);
    running = false;
    // Moving leaves the member empty, so a second finish returns a null owner. active is not
    // touched; expectsAnswer turns false through running.
    return std::move(owner);
}

void uploadFile::requestSent()
{
    std::lock_guard lock(myLock);
    myLastRequest = std::chrono::steady_clock::now();
}

void uploadFile::backdateLastRequest(std::chrono::steady_clock::duration age)
{
    std::lock_guard lock(myLock);
    myLastRequest -= age;
}

void uploadFile::reportProgress()
{
    // The percentage is cut, not rounded: one chunk of three reports 33, two report 66.
    if (progressCallback && chunkCount > 0) progressCallback(owner, int((long long)currentChunk * 100 / chunkCount));
}

void uploadProfile::notifyFinished()
{
    // Everything the callback needs is copied before finish, because a new start may overwrite the
    // record from then on. `who` keeps the owner alive during the call.
    const ProfileUploadedFn done = finishedCallback;
    const std::string path = filePath, print = fingerprint;
    const std::int32_t id = profileID;
    const UploadOwner who = finish();
    if (done) done(who, path, id, print);
}

// Serves substrate files too, as uploadSubstrateFile inherits it.
void uploadColorFile::notifyFinished()
{
    const FileUploadedFn done = finishedCallback;
    const std::string path = filePath;
    const UploadOwner who = finish();
    if (done) done(who, path);
}

uploadProfile& profileUpload()
{
    // Built on the first call, which C++ makes thread-safe for local statics, and kept until the
    // program ends.
    static uploadProfile object;
    return object;
}

uploadColorFile& colorFileUpload()
{
    static uploadColorFile object;
    return object;
}

uploadSubstrateFile& substrateFileUpload()
{
    static uploadSubstrateFile object;
    return object;
}

bool startProfileUpload(const std::string& filePath, ProfileUploadedFn finished, UploadProgressFn progress,
                        UploadOwner owner)
{
    uploadProfile& upload = profileUpload();
    // The lambda may capture by reference because beginUpload runs it before returning, and only
    // after a successful claim.
    return beginUpload(upload, "profile", filePath, progress, std::move(owner), [&] {
        upload.finishedCallback = finished;
    }, callS_APIGetProfileIDV6);
}

bool startColorFileUpload(const std::string& filePath, const std::string& libraryName, bool isPaper,
                          FileUploadedFn finished, UploadProgressFn progress, UploadOwner owner)
{
    uploadColorFile& upload = colorFileUpload();
    return beginUpload(upload, "colour file", filePath, progress, std::move(owner), [&] {
        upload.libraryName = libraryName;
        upload.isPaper = isPaper;
        upload.finishedCallback = finished;
    }, callS_APIUploadColorFileChunk);
}

bool startSubstrateFileUpload(const std::string& filePath, const std::string& substrateName, int companyId,
                              FileUploadedFn finished, UploadProgressFn progress, UploadOwner owner)
{
    // A record of its own, so a substrate upload and a colour upload can run side by side.
    uploadSubstrateFile& upload = substrateFileUpload();
    return beginUpload(upload, "substrate", filePath, progress, std::move(owner), [&] {
        upload.substrateName = substrateName;
        upload.companyId = companyId;
        upload.finishedCallback = finished;
    }, callS_APIUploadSubstrateFileChunk);
}

void callS_APIGetProfileIDV6()
{
    uploadProfile& upload = profileUpload();
    webServiceCall call(currentViewerInstance(), "S_APIGetProfileIDV6", "window.viewer_profileIDReturned(res)",
                        "alert('profile id query failed')", true);
    // Needs the fingerprint that run computed, so this request can only follow a successful run.
    call.addParam("MD5Hex", upload.fingerprint, true);
    upload.requestSent();
    call.execute();
}

void callS_APIAddProfileRecordV6(int profileID)
{
    uploadProfile& upload = profileUpload();
    if (!upload.expectsAnswer()) return;
    // Stored first because notifyFinished passes it to the callback. A positive id ends the upload
    // here; 0 or below leads to the request that creates the record.
    upload.profileID = profileID;
    if (profileID > 0) {
        upload.notifyFinished();
        return;
    }
    webServiceCall call(currentViewerInstance(), "S_APIAddProfileRecordV6", "window.viewer_profileIDCreated(res)",
                        "alert('profile id creation failed')", true);
    call.addParam("profileName", myPath(upload.filePath).baseName(), true);
    call.addParam("MD5Hex", upload.fingerprint, true);
    call.addTicketParam("securityTicket");
    upload.requestSent();
    call.execute();
}

// Handles both outcomes despite its name: -1 ends the upload without the finished callback, any
// other id is kept for the chunk requests and sending starts.
void reportProfileUploadFailure(int profileID)
{
    uploadProfile& upload = profileUpload();
    if (!upload.expectsAnswer()) return;
    upload.profileID = profileID;
    if (profileID == -1) {
        upload.active = false;
        upload.finish();
        showMessageBox("Orvane", "Profile upload failed");
        return;
    }
    upload.currentChunk = 0;
    callS_APIUploadProfileChunkV6();
}

void callS_APIUploadProfileChunkV6()
{
    uploadProfile& upload = profileUpload();
    const std::string chunk = upload.readChunk();
    if (chunk.empty()) {
        upload.finish();
        return;
    }
    upload.active = true;
    webServiceCall call(currentViewerInstance(), "S_APIUploadProfileChunkV6",
                        "window.viewer_profileChunkUploaded(res)", "alert('profile upload failed')", true);
    // Profile chunks are tied together by this id, where the other two kinds use the file name.
    call.addIntParam("profileID", upload.profileID, true);
    call.addParam("chunk64", chunk, true);
    call.addIntParam("current", upload.currentChunk, false);
    call.addIntParam("total", upload.chunkCount, false);
    // The ticket rule as everywhere: a widget opened with a ticket uploads
    // under that ticket, not under whoever the page is logged in as.
    call.addTicketParam("securityTicket");
    upload.requestSent();
    call.execute();
}

void continueProfileUpload()
{
    uploadProfile& upload = profileUpload();
    if (!upload.expectsAnswer()) return;
    ++upload.currentChunk;
    upload.reportProgress();
    if (upload.currentChunk < upload.chunkCount) {
        callS_APIUploadProfileChunkV6();
        return;
    }
    // Cleared before the owner hears: its callback may start the next profile upload, whose active
    // flag a later write would wipe out. Profiles need no import request after the last chunk.
    upload.active = false;
    upload.notifyFinished();
}

void callS_APIUploadColorFileChunk()
{
    sendFileChunk(colorFileUpload(), "S_APIUploadColorFileChunk", "window.viewer_colorFileChunkUploaded()",
                  "alert('color file upload failed')");
}

// Runs after each stored chunk, not just once; the import itself is sent only when fileChunkStored
// finds no chunk left.
void callS_APIImportColorLibrary()
{
    uploadColorFile& upload = colorFileUpload();
    fileChunkStored(upload, callS_APIUploadColorFileChunk, [&] {
        webServiceCall call(currentViewerInstance(), "S_APIImportColorLibrary",
                            "window.viewer_colorFileUploadCompleted()", "alert('S_APIImportColorLibrary failed')", true);
        // Despite the parameter's name this is the bare file name, the same text the chunks
        // carried.
        call.addParam("filePath", fileNameOf(upload.filePath), true);
        call.addParam("libraryName", upload.libraryName, true);
        call.addBoolParam("isPaper", upload.isPaper);
        call.addTicketParam("securityTicket");
        upload.requestSent();
        call.execute();
    });
}

void colorFileUploadCompleted()
{
    uploadColorFile& upload = colorFileUpload();
    if (!upload.expectsAnswer()) return;
    upload.notifyFinished();
}

void callS_APIUploadSubstrateFileChunk()
{
    sendFileChunk(substrateFileUpload(), "S_APIUploadSubstrateFileChunk", "window.viewer_substrateFileChunkUploaded()",
                  "alert('substrate file upload failed')");
}

void callS_APIImportSubstrate()
{
    uploadSubstrateFile& upload = substrateFileUpload();
    // The lambda is called, if at all, before fileChunkStored returns, so its reference capture
    // stays valid.
    fileChunkStored(upload, callS_APIUploadSubstrateFileChunk, [&] {
        webServiceCall call(currentViewerInstance(), "S_APIImportSubstrate",
                            "window.viewer_substrateFileUploadCompleted()", "alert('S_APIImportSubstrate failed')",
                            true);
        call.addParam("filePath", fileNameOf(upload.filePath), true);
        call.addParam("substrateName", upload.substrateName, true);
        call.addIntParam("companyId", upload.companyId, true);
        call.addTicketParam("securityTicket");
        upload.requestSent();
        call.execute();
    });
}

void substrateFileUploadCompleted()
{
    uploadSubstrateFile& upload = substrateFileUpload();
    if (!upload.expectsAnswer()) return;
    upload.notifyFinished();
}

} // namespace orvane
