#pragma once

#include <lcms2.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/Logger.h"

namespace orvane {

/// One ICC profile held twice: as its file bytes and as an lcms2 profile, for
/// callers that need the stored bytes of a tag. Tags are found through the
/// tag table of the bytes (bounded to them) and read or patched there; a
/// change writes the whole file back. One object, one thread.
class lcms_direct {
public:
    lcms_direct();
    ~lcms_direct();
    lcms_direct(const lcms_direct&) = delete;
    lcms_direct& operator=(const lcms_direct&) = delete;

    bool open(const char* path);
    /// A pointer into the bytes at the tag and its size, or null.
    std::uint8_t* findTag(std::uint32_t signature, std::uint32_t* size);
    bool getVcgt(std::uint8_t** data, std::uint32_t* size);
    void getWhitePoint(float& x, float& y, float& z);
    bool setWhitePoint(float x, float y, float z);
    std::string getDescription();
    bool setDescription(const char* text);
    int getChannelCount();
    int readA2BLut(int index);
    bool getLutInfo(int index, std::uint32_t* colorSpace, int* channels, int* gridPoints);
    bool readPrivateTagValues(std::map<std::string, std::string>& values);
    void readCalibrationValues(float& r, float& g, float& b);
    bool appendTag(std::uint32_t signature, const void* data, std::uint32_t count, bool inPlace);
    bool replaceTagData(std::uint32_t signature, const void* data, std::uint32_t count);
    bool writeFile(const char* path);
    bool saveToOwnFile();

    myLogger log;
    cmsHPROFILE profile = nullptr;
    std::vector<std::uint8_t> bytes;
    std::uint32_t size = 0;

private:
    void closeProfile();
    std::string myFileName;  ///< the engine profile's file name
};

/// A description tag for the profile's version: 'desc' (91 + length bytes,
/// rounded up to 4) below version 4, else 'mluc' (en-US).
bool buildDescriptionTag(cmsHPROFILE profile, const char* text, std::vector<std::uint8_t>& data);
/// Leading and trailing blanks removed; a text of several blanks only stays,
/// a single blank becomes empty.
std::string trimBlanks(const std::string& text);

} // namespace orvane
