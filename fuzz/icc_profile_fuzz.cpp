// Profiles come from users, servers and other programs: the manager's reader,
// the raw-bytes access and the SDK profile object must refuse bad ones cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "colour/LcmsDirect.h"
#include "colour/Lut16.h"
#include "colour/ProfileManager.h"
#include "colour/UUProfile.h"
#include "colour/detail/Lcms.h"
#include "colour/detail/ProfileRecord.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvane::detail::setLcmsMessagesPrinted(false);
    orvane::logLevel = 0;
    // The standard profiles are read from the program's resources: a folder of the run.
    orvane::setViewerResourcesFolder(orvane::fuzz::runSubfolder("icc-profile", "resources"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Profiles of the program are well below this; larger inputs only measure lcms2's allocator.
    if (size > (1u << 18)) return -1;
    orvane::ProfileManager& pm = orvane::profileManager();
    if (cmsHPROFILE h = pm.openProfileFromMemory(data, std::uint32_t(size))) {
        orvane::ProfileHeader header;
        pm.getProfileHeader(h, &header);
        char name[256];
        pm.getProductName(h, name, 255);
        pm.loadAllTags(h);
        std::vector<std::uint8_t> buffer(4096);
        for (cmsInt32Number i = 0, n = cmsGetTagCount(h); i < n && i < 100; ++i) {
            const std::uint32_t s = cmsGetTagSignature(h, cmsUInt32Number(i));
            std::uint32_t room = std::uint32_t(buffer.size());
            pm.readTag(h, s, buffer.data(), &room, true);
            room = std::uint32_t(buffer.size());
            pm.readTag(h, s, buffer.data(), &room, false);
            orvane::Lut16 lut;
            if (pm.readLut(h, s, lut) && orvane::serializeLut16(lut).empty()) __builtin_trap();
        }
        // The parsed-LUT pass every save makes.
        pm.rawLutTags = false;
        pm.forceLutReload = true;
        pm.loadAllTags(h);
        pm.rawLutTags = true;
        pm.forceLutReload = false;
        // What a save writes, with a calibration record added, must open again.
        const std::string record = std::string(8, '\0') + "whiteOriginR = 95\n";
        pm.addTag(h, 0x7051564C /* 'pQVL' */, record.c_str());
        auto saved = orvane::detail::serializeProfile(h);
        if (saved) {
            if (cmsHPROFILE again = pm.openProfileFromMemory(saved->data(), std::uint32_t(saved->size())))
                pm.closeProfile(again);
        }
        pm.closeProfile(h);
    }

    orvane::lcms_direct direct;
    direct.bytes.assign(data, data + size);
    direct.size = std::uint32_t(size);
    std::map<std::string, std::string> values;
    direct.readPrivateTagValues(values);
    float r, g, b;
    direct.readCalibrationValues(r, g, b);
    direct.getWhitePoint(r, g, b);
    std::uint32_t space = 0;
    int channels = 0, grid = 0;
    for (int i = 0; i < 4; ++i) direct.getLutInfo(i, &space, &channels, &grid);
    direct.getChannelCount();

    orvane::UUProfile profile;
    if (profile.loadFromMemory(data, std::uint32_t(size)) == 0) {
        char inks[4][256];
        int count = 0;
        profile.getInkNames(inks, &count, 4);
        profile.checkClass();
        float white[3];
        profile.getWhitePoint(white);
        // The grey-balance edit: LUT parse and rewrite, private tags and a reopen, all in memory.
        profile.buildGreyCurves(10, -20, 30);
    }

    // The same bytes as the installed standard profile of their colour space.
    const std::uint32_t headerSpace =
        size >= 20 ? std::uint32_t(data[16]) << 24 | std::uint32_t(data[17]) << 16 | std::uint32_t(data[18]) << 8 | data[19]
                   : 0;
    const std::string file = orvane::viewerResourcesFolder() + "/" + orvane::standardProfileName(headerSpace);
    if (orvane::fuzz::writeInputFile(file, data, size)) {
        orvane::UUProfile standard;
        if (standard.loadStandardProfile(headerSpace) == 0 && !standard.isLoaded) __builtin_trap();
        std::remove(file.c_str());
    }
    return 0;
}
