// The image document's profiles: the proof image's custom, output-intent,
// source and second profiles fetched into the host's temporary folder, the
// check that the source profile serves the rendering intent (else the
// default CMYK profile stands in), the colorant names of n-colour sources
// and the channel order against them, and the RGB-to-source conversion of
// tiles for RGB images with an RGB custom profile.

#include <exception>
#include <vector>

#include "colour/LcmsDirect.h"
#include "colour/ProfileManager.h"
#include "documents/ImageDocument.h"
#include "documents/ImagePropertiesText.h"
#include "documents/ProfileColorants.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "tiles/Bitmap.h"
#include "tiles/TIFFInput.h"
#include "tiles/TIFFOutput.h"

namespace orvane {

namespace {

const myLogger& layoutLog()
{
    static const myLogger log(myLoggerSettings{"vqlIMagesLayout", {}, true, {}, 0});
    return log;
}

constexpr std::uint32_t signatureOf(const char (&code)[5])
{
    // Each character passes through uint8_t first so that one above 127 cannot sign-extend over
    // the higher bytes. The first character ends up highest: "RGB " gives 0x52474220.
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

std::string profileURL(const std::string& server, std::int32_t id)
{
    return server + "/Profiles/" + std::to_string(id) + ".icc";
}

std::string escapedSpaces(const std::string& path)
{
    myPath p(path);
    p.escapeSpaces();
    return p.fullPath();
}

/// 2 RGB, 4 CMYK, 5 any other space, 0 for a profile that does not open.
std::int32_t colourClassOf(const std::string& path)
{
    if (path.empty()) return 0;
    ProfileManager& manager = profileManager();
    cmsHPROFILE profile = manager.openProfileFile(path.c_str());
    if (!profile) return 0;
    ProfileHeader header{};
    std::int32_t result = 0;
    // A profile that opens but whose header cannot be read keeps class 0, the same as one that
    // does not open.
    if (manager.getProfileHeader(profile, &header) == 0) {
        const std::uint32_t space = signatureWord(header.colorSpace);
        result = space == signatureOf("RGB ") ? 2 : space == signatureOf("CMYK") ? 4 : 5;
    }
    manager.closeProfile(profile);
    return result;
}

} // namespace

// The local name is built from the URL's host and file name only, so two URLs that differ just in
// the folders between share one local file.
std::string qvlImg::localProfilePath(const std::string& url) const
{
    const myPath p(url);
    return getTempFolder(p.host(), false) + p.fileName();
}

// The result points into the layout's viewer parameters, so callers keep their locked layout for
// as long as they use it.
ProofImage* qvlImg::findProofImage(const std::shared_ptr<qvlImagesLayout>& layout)
{
    return layout ? findProofImageById(layout->getViewerParameters(), proofImageId) : nullptr;
}

// An id of 0 and an id that the session does not list both give an empty URL, which loadProfiles
// takes as no custom profile and carries on.
std::string qvlImg::getCustomProfileURL()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    const ProofImage* proof = findProofImage(layout);
    // A missing layout gives a null proof, so this test also covers the layout dereferenced below.
    if (!proof || proof->customProfID == 0) return {};
    const ViewerParameters* session = layout->getViewerParameters();
    for (const auto& entry : session->profiles)
        if (entry && entry->ProfileID == proof->customProfID) return profileURL(session->serverURL, entry->ProfileID);
    return {};
}

std::string qvlImg::getOutputIntentProfileURL()
{
    Guard guard(*this);
    const auto layout = owner.lock();
    const ProofImage* proof = findProofImage(layout);
    if (!proof || proof->outputIntent.empty()) return {};
    const ViewerParameters* session = layout->getViewerParameters();
    // The output intent is matched by name, not id, and the first entry of that name wins.
    for (const auto& entry : session->profiles)
        if (entry && entry->Name == proof->outputIntent) return profileURL(session->serverURL, entry->ProfileID);
    return {};
}

// Works in passes: the first profile found missing is asked for and ends the call with false, so
// the caller has to call again once it has arrived. The source and second paths are stored only in
// the pass that finds everything present; until then they keep their earlier values.
bool qvlImg::loadProfiles()
{
    Guard guard(*this);
    const auto image = self();
    auto ask = [&](const std::string& url) {
        // The lambda takes its own copies of the image pointer and the URL, so it does not depend
        // on the references this call was given.
        if (mayAskAgain(url)) callOutside([image, url] { image->requestProfile(url); });
    };
    // True when the profile is there, or none is named.
    auto fetch = [&](const std::string& url, std::string& local) {
        // Cleared before the checks, so a profile that is no longer named or not yet here does not
        // leave the path of an earlier one behind.
        local.clear();
        if (url.empty()) return true;
        const std::string path = localProfilePath(url);
        if (!fileExists(path)) {
            ask(url);
            return false;
        }
        local = path;
        return true;
    };
    if (!fetch(getCustomProfileURL(), customProfilePath)) return false;
    if (!fetch(getOutputIntentProfileURL(), outputIntentProfilePath)) return false;
    // The output intent only fills in: a custom profile, when there is one, takes precedence.
    if (customProfilePath.empty()) customProfilePath = outputIntentProfilePath;

    // A proof image without a source profile (no id) needs none: its
    // renderer keeps the profile its provider brings or the default one.
    std::string source = sourceProfileURL.empty() ? std::string() : escapedSpaces(localProfilePath(sourceProfileURL));
    const std::string second = secondProfileURL.empty() ? std::string() : escapedSpaces(localProfilePath(secondProfileURL));
    const bool sourceHere = source.empty() || fileExists(source);
    // A source named since one that was missing: the image is drawn again.
    if (sourceHere) sourceProfileMissing = false;
    // An unnamed source counts as present. If both files are missing, only the source is asked for
    // now; the second has its turn in a later pass.
    if (!sourceHere || (!second.empty() && !fileExists(second))) {
        if (!sourceHere) {
            sourceProfileMissing = true;
            ask(sourceProfileURL);
        } else {
            ask(secondProfileURL);
        }
        return false;
    }

    // Keeps the path as named by the URL, before the default CMYK profile may take its place
    // below.
    unswappedSourceProfilePath = source;
    if (!source.empty()) {
        lcms_direct profile;
        if (profile.open(source.c_str()) && profile.getChannelCount() > 3 && profile.readA2BLut(renderingIntent) == 0) {
            const std::string fallback = getDefaultCmykProfilePath();
            if (fileExists(fallback)) {
                layoutLog().printYellow("Source profile is non compatible so swap with default CMYK profile: %s\n",
                                        fallback.c_str());
                myPath target(source);
                target.setBaseName(myPath(fallback).baseName());
                copyFile(target.fullPath().c_str(), fallback.c_str());
                source = target.fullPath();
            }
        }
    }
    // The order matters: this fills profileChannelNames, which applyChannelOrder then matches the
    // channels against. Both see the profile after a possible swap.
    readProfileChannels(source);
    applyChannelOrder();
    sourceProfilePath = source;
    secondProfilePath = second;
    return true;
}

void qvlImg::readProfileChannels(const std::string& profilePath)
{
    Guard guard(*this);
    lcms_direct profile;
    int count = 0;
    std::uint32_t space = 0;
    // The colour space signature lies in bytes 16 to 19 of an ICC header, hence at least 20 bytes.
    if (!profilePath.empty() && profile.open(profilePath.c_str()) && profile.bytes.size() >= 20) {
        space = readBigEndian32(&profile.bytes[16]);
        // The digits are consecutive in the lowest byte, so adding 6 to "MCH0" gives "MCH6". A
        // profile that matches none of the four, or did not open, leaves the count at 0.
        for (int n = 5; n <= 8; ++n)
            if (space == signatureOf("MCH0") + std::uint32_t(n)) count = n;
    }
    if (count == 0) {
        profileChannelNames.clear();
        // A CMYK source names no colorants, but its four inks have their colours;
        // the renderer's give the channels of other sources theirs.
        if (space == signatureOf("CMYK")) channelsColorsRGB(profilePath, 4);
        else profileInkColours = 0;
        return;
    }
    std::vector<std::string> names = defaultColorantNames(count);
    // The first of the two tags that is present decides: if "ncl2" is there but unreadable or
    // empty, "clrt" is not tried and the default names stand.
    for (const std::uint32_t signature : {signatureOf("ncl2"), signatureOf("clrt")}) {
        std::uint32_t size = 0;
        const std::uint8_t* tag = profile.findTag(signature, &size);
        if (!tag) continue;
        // The counts come from the file: one that overruns the tag leaves
        // the default names.
        if (const auto read = readColorantNames(signature, tag, size)) {
            if (!read->empty()) names = *read;
        } else {
            layoutLog().printRed("colorant tag of %s does not hold the colorants it counts\n", profilePath.c_str());
        }
        break;
    }
    profileChannelNames = names;
    channelsColorsRGB(profilePath, count);
}

// Does the same matching as applyChannelOrder but updates only the map and the unmatched
// colorants; the channel names, index list and order text stay as they are.
void qvlImg::computeChannelOrder()
{
    Guard guard(*this);
    const ChannelOrder order = orderChannelsByColorants(channelNames, profileChannelNames);
    unmatchedColorants = order.unmatchedColorants;
    channelOrderMap = order.orderMap;
}

void qvlImg::applyChannelOrder()
{
    Guard guard(*this);
    const ChannelOrder order = orderChannelsByColorants(channelNames, profileChannelNames);
    unmatchedColorants = order.unmatchedColorants;
    channelOrderMap = order.orderMap;
    channelIndexList = order.indexList;
    debugPrint(stderr, "\n\n\n********************order=%s\n\n\n", order.orderText.c_str());
    // Since channelNames is itself reordered below, a later call can find the names already in
    // order. The text of the earlier reordering is then kept rather than replaced by an identity.
    if (!order.identity) channelOrderText = order.orderText;
    // Without colorants (a source of four colours or fewer) the order stays.
    if (!profileChannelNames.empty()) channelNames = order.names;
    // Tests the stored text, not this call's result, so once a reordering has been recorded each
    // later call marks the colours dirty again.
    if (!channelOrderText.empty()) {
        channelColorsDirty = true;
        refreshChannelsPanel = false;
    }
}

void qvlImg::setProfileURLs(const std::string& sourceURL, const std::string* secondURL, bool restart)
{
    Guard guard(*this);
    sourceProfileURL = sourceURL;
    // A null pointer clears the second profile; it does not mean "leave unchanged".
    secondProfileURL = secondURL ? *secondURL : std::string();
    if (restart) restartSetup();
    redrawOwner();
}

void qvlImg::setRenderingIntent(int intent, bool apply)
{
    Guard guard(*this);
    renderingIntent = intent;
    if (apply) {
        // The stored URLs are handed back unchanged, so applying an intent amounts to a redraw
        // without a restart of the setup.
        const std::string second = secondProfileURL;
        setProfileURLs(sourceProfileURL, &second, false);
    }
}

// Sets both flags for a three-sample image whose source and custom profiles are both not RGB, and
// only the first when the custom profile is RGB but the source is not. With an RGB source, or
// another sample count, both are false. The last argument is passed on as the tile switch's
// reload.
void qvlImg::checkColorSpaces(bool* outA, bool* outB, bool value)
{
    Guard guard(*this);
    // This exit leaves the caller's flags untouched, so they need a value before the call.
    if (sourceProfilePath.empty()) return;
    // Taken before the class is overwritten. It matters only when the source no longer opens
    // (class 0): the RGB tiles are then chosen unless the class was already RGB.
    const std::int32_t previousSource = sourceColorClass;
    sourceColorClass = colourClassOf(sourceProfilePath);
    customColorClass = colourClassOf(customProfilePath);
    const std::string path = localFolder + "/ImageProperties.xml";
    const bool threeSamples = isThreeSampleImage();
    bool a = false, b = false;
    if (threeSamples && sourceColorClass != 2) {
        if (customColorClass == 2) {
            if (sourceColorClass == 4 || sourceColorClass == 5)
                useCMYKTiles(path, value);
            else if (previousSource != 2)
                useRGBTiles(path, value);
            // Called for class 0 as well, where it builds nothing but still drops a transform left
            // from an earlier source.
            createRGBToSourceTransform();
            a = true;
        } else {
            a = b = true;
        }
    } else if (threeSamples && sourceColorClass == 2) {
        useRGBTiles(path, value);
    }
    if (outA) *outA = a;
    if (outB) *outB = b;
}

// The ".org" backup is read first because useCMYKTiles may have rewritten the description, while
// the question is how many samples the image had as delivered. The live file serves only when the
// backup is missing or empty.
bool qvlImg::isThreeSampleImage()
{
    Guard guard(*this);
    const std::string path = localFolder + "/ImageProperties.xml";
    std::string text;
    readTextFile(path + ".org", text);
    if (text.empty()) readTextFile(path, text);
    return getAttributeValue(text, "SPP") == "3";
}

void qvlImg::createRGBToSourceTransform()
{
    Guard guard(*this);
    ProfileManager& manager = profileManager();
    // The old transform goes before any of the exits below, so each of them leaves a null pointer,
    // and convertRGBTile then leaves tiles alone.
    if (rgbTransform) manager.deleteTransform(rgbTransform);
    rgbTransform = nullptr;
    if (customColorClass != 2 || (sourceColorClass != 4 && sourceColorClass != 5)) return;
    if (customProfilePath.empty() || sourceProfilePath.empty()) return;
    cmsHPROFILE custom = manager.openProfileFile(customProfilePath.c_str());
    cmsHPROFILE source = manager.openProfileFile(sourceProfilePath.c_str());
    if (custom && source) {
        ProfileHeader header{};
        // If the header cannot be read, the transform is still built, with the custom profile's
        // own header.
        if (manager.getProfileHeader(custom, &header) == 0) {
            header.renderingIntent = 3;
            header.flags = (header.flags & ~(1u << 16)) | (1u << 17);
            manager.setProfileHeader(custom, &header);
        }
        // The order sets the direction: custom RGB in, source colours out.
        cmsHPROFILE pair[2] = {custom, source};
        manager.createTransform(pair, 2, &rgbTransform, 3);
    }
    // Tested one by one, since one profile may have opened where the other failed.
    if (custom) manager.closeProfile(custom);
    if (source) manager.closeProfile(source);
}

// Converts the tile in place under the same path. A tile that is not three samples of 8 bits is
// passed over, so one already converted to four samples is not converted twice.
void qvlImg::convertRGBTile(const std::string& path)
{
    Guard guard(*this);
    if (!rgbTransform) return;
    std::unique_ptr<Bitmap> rgb;
    try {
        TIFFInput input(path);
        rgb = input.readImage(0);
    } catch (const std::exception& e) {
        debugPrint(stderr, "*** convertRGBTile %s: %s\n", path.c_str(), e.what());
        return;
    }
    if (!rgb || rgb->samplesPerPixel != 3 || rgb->bitsPerSample != 8) return;
    Bitmap cmyk(rgb->width, rgb->height, 4, 8);
    cmyk.colorModel = kColorCMYK;
    // The transform takes 16-bit RGB with a spare word and gives 16-bit CMYK.
    std::vector<std::uint16_t> in(std::size_t(rgb->width) * 4), out(std::size_t(rgb->width) * 4);
    for (int y = 0; y < rgb->height; ++y) {
        const std::uint8_t* from = rgb->pixel(0, y);
        // Multiplying by 257 spreads a byte over the full 16 bits: 0 stays 0, 128 becomes 32896
        // and 255 becomes 65535. The fourth word is the spare one and stays 0.
        for (int x = 0; x < rgb->width; ++x)
            for (int k = 0; k < 4; ++k) in[std::size_t(x) * 4 + std::size_t(k)] = k < 3 ? from[x * 3 + k] * 257 : 0;
        // The buffers hold a single row and are reused, so the pixel count is the width, not the
        // whole tile.
        profileManager().applyTransform(in.data(), out.data(), std::uint32_t(rgb->width), rgbTransform);
        std::uint8_t* to = cmyk.pixel(0, y);
        // Dividing by 257 undoes the widening, 65535 giving 255, and rounds down between steps:
        // 32895 gives 127.
        for (std::size_t i = 0; i < out.size(); ++i) to[i] = std::uint8_t(out[i] / 257);
    }
    // The writer replaces the delivered tile only once the new one is
    // whole: a failed write keeps the tile that came.
    TIFFOutput output;
    output.path = path;
    if (!output.write(cmyk, 5, 72.0f)) debugPrint(stderr, "*** convertRGBTile cannot write %s\n", path.c_str());
}

} // namespace orvane
