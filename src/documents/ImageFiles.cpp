// The image document's files: its description and spot definitions in the
// cache folder and their rewrites, the two tile sets, the profile URLs of
// its proof image and the colour read-outs of channels and CMYK colours.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "colour/ProfileManager.h"
#include "documents/ImageDocument.h"
#include "documents/ImagePropertiesText.h"
#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"

namespace orvane {

namespace {

const myLogger& layoutLog()
{
    static const myLogger log(myLoggerSettings{"vqlIMagesLayout", {}, true, {}, 0});
    return log;
}

std::string readWhole(const std::string& path)
{
    std::string text;
    readTextFile(path, text);
    return text;
}

// The cached files are replaced whole, byte for byte as edited: a text-mode
// write would add a carriage return to every line end at each rewrite.
void rewriteFile(const std::string& path, const std::string& text)
{
    (void)replaceFileAtomically(path, text);
}

std::string channelValueText(std::uint16_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%f", double(value) / 257.0 / 255.0);
    return text;
}

// Percent to 16 bits; what lies outside 0..100 (or is no number) has no
// 16-bit value and is held to the range.
std::uint16_t percentTo16(float value)
{
    if (!(value > 0)) return 0;
    return std::uint16_t(std::min(value, 100.0f) / 100.0f * 65535.0f);
}

// The chain releases what it opened on every way out.
struct ChainHolder {
    TransformChain chain;
    ChainHolder()
    {
        chain.clear();
        chain.reset(2);
    }
    ~ChainHolder() { chain.destroy(); }
};

} // namespace

void qvlImg::imagePropertiesDownloaded(std::string localPath)
{
    Guard guard(*this);
    if (!myPath(localPath).exists()) {
        layoutLog().printRed("imagePropertiesDownloaded received a file at path: %s\n", localPath.c_str());
        return;
    }
    noteArrival("ImageProperties.xml");
    // Only attribute values can hold names that become file names; the
    // description's "/>" and end tags must stay, or it no longer parses.
    const std::string text = readWhole(localPath);
    const std::string rewritten = rewriteAttributeSlashes(text);
    if (rewritten != text) rewriteFile(localPath, rewritten);
    backupImageProperties();
    tileFolder = "/TIF";
    if (sourceColorClass == 4 && customColorClass == 2) useCMYKTiles(localPath, true);
}

void qvlImg::spotDefinitionsDownloaded(std::string localPath)
{
    Guard guard(*this);
    if (!myPath(localPath).exists()) {
        layoutLog().printRed("spotDefinitionsDownloaded did not receive an file at path: %s\n", localPath.c_str());
        return;
    }
    const std::string text = readWhole(localPath);
    const std::string rewritten = rewriteSlashesBeforeEnd(text);
    if (rewritten != text) rewriteFile(localPath, rewritten);
    filesDownloading = false;
}

void qvlImg::checkImageFiles()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout) return;
    const bool present = myPath(localFolder + "/ImageProperties.xml").exists();
    myPath(cacheFolder + getTileFolder()).createFolders();
    if (present) {
        filesDownloading = false;
        return;
    }
    filesDownloading = true;
    const auto image = self();
    const std::string server = serverFolder, local = localFolder;
    callOutside([layout, image, server, local] {
        layout->downloadToPath(image, server + "/ImageProperties.xml", local + "/ImageProperties.xml", {}, false);
        layout->setNeedsDisplay();
        layout->downloadToPath(image, server + "/SpotDefinitions.CIE", local + "/SpotDefinitions.CIE", {}, false);
        layout->setNeedsDisplay();
    });
}

void qvlImg::backupImageProperties()
{
    Guard guard(*this);
    const std::string path = localFolder + "/ImageProperties.xml";
    // A backup of a description that is not there would be an empty copy
    // that is never replaced.
    if (!fileExists(path) || fileExists(path + ".org")) return;
    rewriteFile(path + ".org", readWhole(path));
}

void qvlImg::useCMYKTiles(const std::string& propertiesPath, bool reload)
{
    Guard guard(*this);
    backupImageProperties();
    std::string text = readWhole(propertiesPath);
    if (describeCMYKTiles(text)) rewriteFile(propertiesPath, text);
    tileFolder = "/TIF_cmyk";
    if (!provider) return;
    if (reload) {
        flushTileCaches();
        deleteCacheFolder();
    }
    const std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black"};
    provider->setCMYK(true);
    provider->setSamplesPerPixel(4);
    provider->setChannelNames(names);
    provider->setTileFolder(tileFolder);
    if (imageView) imageView->setChannelNames(names);
}

void qvlImg::useRGBTiles(const std::string& propertiesPath, bool reload)
{
    Guard guard(*this);
    std::string text = readWhole(propertiesPath);
    if (describeRGBTiles(text)) rewriteFile(propertiesPath, text);
    tileFolder = "/TIF";
    if (!provider) return;
    if (reload) {
        flushTileCaches();
        deleteCacheFolder();
    }
    const std::vector<std::string> names = {"Red", "Green", "Blue"};
    provider->setChannelNames(names);
    provider->setCMYK(false);
    provider->setSamplesPerPixel(3);
    provider->setTileFolder("/TIF");
    if (imageView) imageView->setChannelNames(names);
}

void qvlImg::readProofImageProfiles()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout) return;
    ViewerParameters* session = layout->getViewerParameters();
    const ProofImage* proof = findProofImageById(session, proofImageId);
    if (!proof) return;
    const std::string server = session->serverURL;
    auto profileURL = [&](std::int32_t id) {
        return id > 0 ? server + "/Profiles/" + std::to_string(id) + ".icc" : std::string();
    };
    sourceProfileURL = profileURL(proof->srcProfID);
    secondProfileURL = profileURL(proof->simProfID);
    paperColor = ColorValue();
    paperColor.name = proof->paperColorName;
    paperColor.parse(proof->paperColorData);
    if (imageView) imageView->setProofingCondition(paperColor, false);
    renderingIntent = proof->renderingIntent;
    restartRequested = false;
    profileStepFlag = false;
    substrateRestartFlag = true;
}

void qvlImg::channelsColorsRGB(const std::string& profilePath, int channelCount)
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout) return;
    const std::string display = getDisplayProfilePathParts(layout->getDisplayId());
    ChainHolder holder;
    TransformChain& chain = holder.chain;
    for (const std::string& path : {profilePath, display}) {
        if (chain.addProfile(path.c_str(), 1) != 0) {
            debugPrint(stderr, "channelsColorsRGB cannot open:%s\n", path.c_str());
            return;
        }
    }
    if (chain.build() != 0) return;
    channelColorsRGB.clear();
    // One ink at full strength, in the samples the transform reads: 16-bit
    // words for CMYK, a byte a channel for 5- to 8-colour profiles.
    const cmsUInt32Number format = profilePixelFormat(cmsGetColorSpace(chain.profiles.front()));
    const bool words = T_BYTES(format) == 2;
    const int inks = std::min({channelCount, int(T_CHANNELS(format)), 8});
    profileInkColours = std::max(inks, 0);
    for (int i = 0; i < inks; ++i) {
        std::uint8_t pixel[16] = {};
        if (words) {
            const std::uint16_t full = 0xFFFF;
            std::memcpy(pixel + 2 * i, &full, sizeof full);
        } else {
            pixel[i] = 255;
        }
        chain.apply(pixel, 1);
        std::uint16_t rgb[3];
        std::memcpy(rgb, pixel, sizeof rgb);
        channelColorsRGB.push_back({{"R", channelValueText(rgb[0])}, {"G", channelValueText(rgb[1])},
                                    {"B", channelValueText(rgb[2])}});
    }
    // The spots keep the solids last read from the renderer until it is read again.
    takeRenderedInkColours();
}

void qvlImg::convertColorsCMYK2RGB(const std::vector<std::array<float, 4>>& colours, float* rgbOut)
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!layout || !rgbOut) return;
    const std::string paths[] = {getDefaultCmykProfilePath(), getLabProfilePath(),
                                 getDisplayProfilePathParts(layout->getDisplayId())};
    const int intents[] = {3, 1, 1};
    ChainHolder holder;
    TransformChain& chain = holder.chain;
    for (int i = 0; i < 3; ++i) {
        if (chain.addProfile(paths[i].c_str(), intents[i]) != 0) {
            debugPrint(stderr, "convertColorsCMYK2RGB cannot open:%s\n", paths[i].c_str());
            return;
        }
    }
    if (chain.build() != 0) return;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::array<float, 4>& c = colours[i];
        if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) continue;
        std::uint16_t pixel[4];
        for (int k = 0; k < 4; ++k) pixel[k] = percentTo16(c[std::size_t(k)]);
        chain.apply(pixel, 1);
        for (int k = 0; k < 3; ++k) rgbOut[3 * i + std::size_t(k)] = float(pixel[k]) / 257.0f;
    }
}

} // namespace orvane
