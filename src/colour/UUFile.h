#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "colour/UUBase.h"

namespace orvane {

/// A file's date and time fields in local time.
struct UUFileTime {
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class UUFile_Common;

/// What copyFrom copies: `size` bytes (0: all) of `source` from `offset`.
struct UUFileCopyRequest {
    UUFile_Common* source = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

/// A buffer handed out by readAll, released by freeBuffer (std::free).
struct UUFileBuffer {
    std::uint64_t size = 0;
    char* buffer = nullptr;
};

/// The open-file dialog the profile chooser shows (title, folder, file
/// endings such as "icm,icc", chosen path out); false when cancelled. The
/// widgets' start-up installs their file chooser; none answers cancelled.
using ProfileChooserDialog = std::function<bool(const std::string& title, const std::string& folder,
                                                const std::string& extensions, std::string& chosen)>;
void setProfileChooserDialog(ProfileChooserDialog dialog);

/// The platform-independent part of the SDK's file object: one path split
/// into folder and name, whole-file and line reading, type recognition and
/// path texts. Paths use "/" (a "\" in a given path is read as "/").
class UUFile_Common : public UUBase {
public:
    UUFile_Common();
    ~UUFile_Common() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;

    virtual void getExtension(const char* path, std::string& out);
    virtual void stripExtension(std::string* path);
    virtual int getFileType();
    virtual int getFileTypeOfPair(const std::string pair[2]);
    virtual int getFileTypeOf(const char* path);
    virtual int readAll(UUFileBuffer& out);
    virtual int copyFrom(const UUFileCopyRequest& request);
    virtual int setPathFromParts(const char* folder, const char* name);
    virtual int setPathPair(const std::string pair[2]);
    virtual int setPath(const char* path);
    virtual bool setPathIfGiven(const char* path);
    virtual void splitPath(const char* path, std::string* folderOut, std::string* nameOut);
    virtual void joinPath(const char* folder, const char* name, std::string& out);
    virtual void makeUniquePath(const char* folder, const char* name, std::string& out);
    virtual void urlEscape(const char* text, std::string& out);
    virtual void freeBuffer(UUFileBuffer& buffer);
    /// Lines of up to 511 characters in entries of 512 bytes.
    virtual int readLines(int maximum, char (*lines)[512], int* count);
    virtual int moveToFolder(const char* folder);

    // Platform-bound: stubs here answering kUUERR_notImplemented.
    virtual int create();
    virtual int openRead();
    virtual int openUpdate();
    virtual int close();
    virtual int remove();
    virtual int rename(const char* newName);
    virtual int moveTo(const char* folder);
    virtual int touch();
    virtual int read(void* buffer, std::uint64_t count);
    virtual int write(const void* buffer, std::uint64_t count);
    virtual int seek(std::uint64_t offset);
    virtual int fill(std::uint64_t count);
    virtual int getSize(std::uint64_t* size);
    virtual int flush();
    virtual int deleteMatching(const char* suffix);
    virtual int deleteAll();
    virtual int makeFolder();
    virtual bool exists();
    virtual int createShortcut(std::string& linkPath);
    virtual void getDesktopFolder(std::string& out);
    virtual void getColorFolder(std::string& out);
    virtual int getTimes(UUFileTime* created, UUFileTime* modified);
    virtual int chooseProfile(std::uint32_t allowedKinds, std::string& path);

    std::int16_t isOpen = 0;
    char separator = '/';
    std::string path;
    std::string folder;
    std::string name;
    std::int16_t hasPathPair = 0;
    std::string pathPair[2];
    std::string folderPair[2];
    std::string namePair[2];
};

/// The file object on this platform: a stdio stream plus the file-system
/// chores (folders, moves without overwriting, deletions restricted to the
/// program's own folders, symbolic-link shortcuts, file times). One object,
/// one thread. Failures of reads, writes and opens are returned, not dropped.
class UUFile : public UUFile_Common {
public:
    UUFile();
    ~UUFile() override;

    int init(std::int16_t keepBase) override;

    int create() override;
    int openRead() override;
    int openUpdate() override;
    int close() override;
    int remove() override;
    int rename(const char* newName) override;
    int moveTo(const char* folder) override;
    int touch() override;
    int read(void* buffer, std::uint64_t count) override;
    int write(const void* buffer, std::uint64_t count) override;
    int seek(std::uint64_t offset) override;
    int fill(std::uint64_t count) override;
    int getSize(std::uint64_t* size) override;
    int flush() override;
    /// Deletes, in the folder named by the path and all below it, every file
    /// whose name ends with `suffix` (no case, longer names only). Refused
    /// with 7007 outside the program's own folders.
    int deleteMatching(const char* suffix) override;
    int deleteAll() override;
    int makeFolder() override;
    bool exists() override;
    int createShortcut(std::string& linkPath) override;
    void getDesktopFolder(std::string& out) override;
    void getColorFolder(std::string& out) override;
    int getTimes(UUFileTime* created, UUFileTime* modified) override;
    int chooseProfile(std::uint32_t allowedKinds, std::string& chosen) override;

    std::FILE* file = nullptr;

private:
    int openWith(const char* mode);
    int deleteIn(const std::string& folder, const char* suffix);
};

} // namespace orvane
