/*
 * Builds small RGB, gray and CMYK ICC profiles on disk, reads and writes raw file bytes, finds
 * tags in them, and runs iccdump over a finished file. Each builder fills an lcms2 handle and
 * passes it to saveProfileFile, which writes and closes it. The CMYK builder samples its two
 * colour tables through a pair of transforms held in function statics, built on first use and
 * shared by later calls.
 */
#pragma once

// Profiles the colour tests build themselves with lcms2 (no vendor files),
// and the Argyll check every written profile must pass.

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Folders.h"

namespace orvane::test {

// A file that cannot be opened gives an empty vector, the same result as an empty file.
inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void putBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // ofstream creates a file but not its folders, so they have to exist before the open.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::uint32_t be32(const std::uint8_t* p)
{
    // ICC numbers are big-endian: bytes 00 00 02 0C give 524. The casts come before the shifts
    // because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline std::uint16_t be16(const std::uint8_t* p) { return std::uint16_t((p[0] << 8) | p[1]); }

// The parameter type takes a four-character literal with its terminator, so a shorter code such as
// "A2B" does not compile.
constexpr std::uint32_t sig(const char (&s)[5]) { return fourCharCode(s); }
// Reads four bytes from the pointer, whatever its length: "A2B0" gives 0x41324230.
inline std::uint32_t sigOf(const char* s) { return be32(reinterpret_cast<const std::uint8_t*>(s)); }

// Offset and size are copied from the tag table without a check against the file's length; they
// mean something only when found is true.
struct TagSpan {
    std::uint32_t offset = 0, size = 0;
    bool found = false;
};
/// The tag's place in profile bytes, read from the tag table.
inline TagSpan findTag(const std::vector<std::uint8_t>& bytes, std::uint32_t s)
{
    // The header takes 128 bytes and the tag count four more, so a shorter file has no table to
    // read.
    if (bytes.size() < 132) return {};
    const std::uint32_t n = be32(&bytes[128]);
    // The count comes from the file, so each 12-byte entry must also fit in the bytes: entry 1
    // covers 144 to 155 and needs a size of at least 156.
    for (std::uint32_t i = 0; i < n && 132 + 12 * (i + 1) <= bytes.size(); ++i) {
        const std::uint8_t* e = &bytes[132 + 12 * i];
        if (be32(e) == s) return {be32(e + 4), be32(e + 8), true};
    }
    return {};
}

// Takes over the handle and closes it whether or not the save worked, so callers must not use it
// afterwards.
inline bool saveProfileFile(cmsHPROFILE h, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    const bool ok = cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    return ok;
}

/// An sRGB display profile of the given version.
inline bool makeRgbProfile(const std::filesystem::path& path, double version = 2.1)
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(h, version);
    return saveProfileFile(h, path);
}

inline bool makeGrayProfile(const std::filesystem::path& path)
{
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE h = cmsCreateGrayProfile(cmsD50_xyY(), g);
    // The profile holds its own copy of the curve, so this one can go before the save.
    cmsFreeToneCurve(g);
    cmsSetProfileVersion(h, 2.1);
    return saveProfileFile(h, path);
}

namespace detail_cmyk {
inline cmsHTRANSFORM& rgbToLab()
{
    static cmsHTRANSFORM t = [] {
        cmsHPROFILE rgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM x = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
        // A finished lcms2 transform no longer needs the profiles it was made from.
        cmsCloseProfile(rgb);
        cmsCloseProfile(lab);
        return x;
    }();
    return t;
}
inline cmsHTRANSFORM& labToRgb()
{
    static cmsHTRANSFORM t = [] {
        cmsHPROFILE rgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM x = cmsCreateTransform(lab, TYPE_Lab_DBL, rgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
        cmsCloseProfile(rgb);
        cmsCloseProfile(lab);
        return x;
    }();
    return t;
}
// 16-bit samplers: lcms2 writes a float CLUT into 'mft2' as raw float bits,
// so the tables are sampled in 16 bits, Lab in the v2 encoding of lut16.
inline cmsInt32Number cmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    const double k = in[3] / 65535.0;
    // Each ink removes its complement and black scales all three: full cyan alone gives RGB 0, 1,
    // 1, and full black gives 0, 0, 0 whatever the other inks.
    const double rgb[3] = {(1 - in[0] / 65535.0) * (1 - k), (1 - in[1] / 65535.0) * (1 - k),
                           (1 - in[2] / 65535.0) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(rgbToLab(), rgb, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
    // A sampler that returns zero makes lcms2 stop filling the table.
    return 1;
}
inline cmsInt32Number labToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, in);
    double rgb[3];
    cmsDoTransform(labToRgb(), &lab, rgb, 1);
    // Lab grid points reach beyond sRGB, so the ink amount is clamped before the cast to 16 bits.
    // Adding 0.5 rounds to nearest: 0.5 becomes 32768.
    for (int i = 0; i < 3; ++i) out[i] = cmsUInt16Number(std::min(1.0, std::max(0.0, 1.0 - rgb[i])) * 65535.0 + 0.5);
    // Black is never used on the way back, so a colour made with black ink returns as cyan,
    // magenta and yellow.
    out[3] = 0;
    return 1;
}
} // namespace detail_cmyk

/// A small CMYK output profile: naive CMYK <-> sRGB ink model, Lab PCS, lut16 tables.
inline bool makeCmykProfile(const std::filesystem::path& path, int grid = 9)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
    // The node count is the grid size to the power of the inputs: 9^4 = 6561 here, against 17^3 =
    // 4913 for the Lab table below. One more input makes a finer grid grow much faster.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, detail_cmyk::cmykToLab, nullptr, 0);
    // The pipeline owns the stage from here on, so freeing the pipeline frees both.
    cmsPipelineInsertStage(a2b, cmsAT_END, clut);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* back = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    cmsStageSampleCLut16bit(back, detail_cmyk::labToCmyk, nullptr, 0);
    cmsPipelineInsertStage(b2a, cmsAT_END, back);
    bool ok = cmsWriteTag(h, cmsSigAToB0Tag, a2b) && cmsWriteTag(h, cmsSigBToA0Tag, b2a);
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", "Test CMYK");
    ok = ok && cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu) && cmsWriteTag(h, cmsSigCopyrightTag, mlu);
    cmsMLUfree(mlu);
    ok = ok && cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // The save stands first so that the handle is closed even when a tag could not be written.
    return saveProfileFile(h, path) && ok;
}

/// Argyll's complaints about a profile file; empty when `iccdump -v 3` reads
/// every tag without a warning.
inline std::string iccdumpProblems(const std::filesystem::path& path)
{
    const std::string command = "iccdump -v 3 '" + path.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "iccdump could not be started";
    std::string problems;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        // The missing first letters let one search match both "Error" and "error", "Warning" and
        // "warning".
        if (text.find("Unable") != std::string::npos || text.find("rror") != std::string::npos ||
            text.find("arning") != std::string::npos || text.find("not found") != std::string::npos)
            problems += text;
    }
    const int status = pclose(pipe);
    // popen starts a shell, so a missing iccdump still gives a pipe and shows up here as a
    // non-zero status.
    if (status != 0) problems += "iccdump exit status " + std::to_string(status) + "\n";
    return problems;
}

} // namespace orvane::test
