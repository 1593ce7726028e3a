#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colour/UUBase.h"

namespace orvane {

/// The file name of the standard profile of a colour space (RGB for one
/// without its own).
const char* standardProfileName(std::uint32_t colorSpace);

/// The platform-independent part of the SDK's profile object: file and
/// standard-profile loading, saving bytes and ink names; the rest are stubs
/// answering kUUERR_notImplemented.
class UUProfile_Common : public UUBase {
public:
    UUProfile_Common();
    ~UUProfile_Common() override;

    int init(std::int16_t keepBase) override;
    int reset(std::int16_t keep) override;

    /// 1 when the file cannot be read, 7004 for an empty one, 7009 for a device link.
    virtual int loadFile(const char* path);
    virtual int loadStandardProfile(std::uint32_t colorSpace);
    /// Writes `bytes` as the whole file (through a temporary file); 0 or 1.
    virtual int saveFile(const char* path, const std::uint8_t* bytes, std::uint32_t count);
    virtual bool isNotDeviceLink() = 0;
    virtual int loadFromMemory(const std::uint8_t* bytes, std::uint32_t count);
    virtual int findDisplayProfile(const double* rect);
    /// The standard profile file for a colour space, read whole; 0 or 1.
    virtual int readStandardProfile(std::uint32_t colorSpace, std::vector<std::uint8_t>& bytes);
    virtual int close();
    virtual int setRenderingIntent(int ignored, std::uint32_t intent);
    virtual int setDescription(const char* text);
    virtual int getWhitePoint(float point[3]);
    virtual int setWhitePoint(float x, float y, float z);
    virtual int getWCSData(std::uint32_t* first, std::uint32_t* second, std::uint32_t* third);
    virtual int setWCSData(std::uint32_t first, std::uint32_t second, std::uint32_t third);
    virtual int checkClass();
    virtual int buildGreyCurves(int first, int second, int third);
    virtual bool hasTag(std::uint32_t signature);
    /// The tag's raw bytes with their head; see UUProfile::readTag.
    virtual int readTag(std::uint32_t signature, std::uint8_t** buffer, std::uint32_t* size);
    /// Names of 256 bytes each, from the 'Pmtr' tag's "InkName = \"...\"" lines.
    virtual int getInkNames(char (*names)[256], int* count, int maximum);

    std::int16_t isLoaded = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t pcs = 0;
    std::uint32_t deviceClass = 0;
    std::uint16_t created[6] = {};
    std::uint32_t version = 0;
    char description[256] = {};
    std::string filePath;
    std::vector<std::uint8_t> bytes;
    std::uint32_t byteCount = 0;
    std::uint8_t standardLoaded = 0;
};

/// The SDK's ICC profile object: a copy of the profile's bytes and a handle
/// opened by the profile manager. One object, one thread.
class UUProfile : public UUProfile_Common {
public:
    UUProfile();
    ~UUProfile() override;

    int init(std::int16_t keepBase) override;

    /// Saves the open profile through the profile manager (the byte
    /// arguments are not used); 0 or 1.
    int saveFile(const char* path, const std::uint8_t* bytes, std::uint32_t count) override;
    bool isNotDeviceLink() override;
    int loadFromMemory(const std::uint8_t* bytes, std::uint32_t count) override;
    /// Rectangle as top, left, bottom, right.
    int findDisplayProfile(const double* rect) override;
    int close() override;
    int setRenderingIntent(int ignored, std::uint32_t intent) override;
    int setDescription(const char* text) override;
    int getWhitePoint(float point[3]) override;
    int setWhitePoint(float x, float y, float z) override;
    int getWCSData(std::uint32_t* first, std::uint32_t* second, std::uint32_t* third) override;
    int setWCSData(std::uint32_t first, std::uint32_t second, std::uint32_t third) override;
    int checkClass() override;
    /// Adjusts the input curves of the AToB table (chroma, contrast, gamma
    /// settings), always starting from the 'o2B0'/'o2B1' backup of the table.
    int buildGreyCurves(int first, int second, int third) override;
    bool hasTag(std::uint32_t signature) override;
    /// With *size 0 the size is asked first; with a null *buffer one is
    /// allocated (free it with std::free); null `buffer` stops after the size.
    int readTag(std::uint32_t signature, std::uint8_t** buffer, std::uint32_t* size) override;
    virtual int getColorSpace();
    virtual cmsHPROFILE getHandle() const { return handle; }
    void rereadProfile();

    cmsHPROFILE handle = nullptr;

private:
    bool loaded() const { return handle && isLoaded; }
};

} // namespace orvane
