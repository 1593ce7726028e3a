// QVLImageViewGL's colour set-up: background, image set-up and channel
// names, profiles with the paper-white variant, channels, transfer curves,
// warnings, white-point simulation and the channel colours.

#include <GL/glew.h>

#include <cstdio>
#include <numeric>

#include "colour/LcmsDirect.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "foundation/Processes.h"
#include "shell/PageChannel.h"
#include "colour/DisplayList.h"
#include "tiles/Bitmap.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "viewer/ImageViewGL.h"
#include "viewer/detail/BackgroundText.h"

namespace orvane {

namespace {

int colorModelForChannels(int channels)
{
    if (channels == 1) return kColorGrey;
    if (channels <= 3) return kColorRGB;
    if (channels == 4) return kColorCMYK;
    return kColorNColor;
}

std::string floatText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

bool QVLImageViewGL::setBackground(const std::string& text)
{
    float colour[4] = {1, 1, 1, 1};
    switch (detail::parseBackgroundText(text, colour)) {
    case detail::BackgroundKind::colour:
        break;
    case detail::BackgroundKind::paperWhite: {
        TileRenderer* renderer = getRenderer();
        if (!renderer || !renderer->getProfileWhite(colour[0], colour[1], colour[2])) return false;
        colour[3] = 1;
        debugPrint(stderr, "getProfileWhite=%f %f %f\n", double(colour[0]), double(colour[1]), double(colour[2]));
        break;
    }
    case detail::BackgroundKind::shortText:
        debugPrint(stderr, "BackgroundString is illegal: %s, using a default one instead\n", text.c_str());
        break;
    case detail::BackgroundKind::refused:
        return false;
    }
    if (&text != &background && text != background) background = text;
    debugPrint(stderr, "*****Set Current contex: setBackground\n");
    const CurrentContext current = currentContextFor("setBackground");
    if (!current) return false;
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    std::copy(colour, colour + 4, clearColour);
    requestRedraw();
    return true;
}

void QVLImageViewGL::setVisible(bool on)
{
    if (!getGLContext()) return;
    const CurrentContext current = currentContextFor("setVisible");
    if (!current) return;
    visible = on;
    // A hidden image clears to transparent black; the stored colour stays
    // for when it comes back.
    if (on)
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    else
        glClearColor(0, 0, 0, 0);
    requestRedraw();
}

bool QVLImageViewGL::setupWithImageProvider(QVLImageProvider* provider, bool useGPU)
{
    if (!provider || (!externalContext && !contextWindow)) return false;
    const CurrentContext current = currentContextFor("setupWithImageProvider");
    if (!current) return false;
    image.reset();
    auto fresh = std::make_unique<QVLImage>();
    // The image wants the display's id; ids are the display list's indexes.
    if (!fresh->setProvider(resourceFolder, provider, getDisplayIDFromIndex(getMonitorIndex()), rendererOptions,
                            rendererKind, useGPU))
        return false;
    image = std::move(fresh);

    channelNames.clear();
    const int channels = provider->getSamplesPerPixel();
    if (channels == 3)
        channelNames = {"Red", "Green", "Blue"};
    else if (channels == 4)
        channelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    else
        refreshChannelNames();

    // A view that fitted its last image fits the new one too.
    setZoom(fitMode ? -1.0f : zoom);
    setBackground(paperWhiteDefault ? "paperwhite" : "neutral");
    frameColourText = "#212121";
    return true;
}

void QVLImageViewGL::refreshChannelNames()
{
    QVLImageProvider* provider = getProvider();
    if (!provider || provider->getSamplesPerPixel() <= 4) return;
    if (const std::vector<std::string>* names = provider->getChannelNames()) channelNames = *names;
}

bool QVLImageViewGL::setProfileAndSimulationProfile(const std::string& profile, const std::string& simulation,
                                                    int newIntent)
{
    if (!image) return false;
    simulationProfile = simulation;
    intent = newIntent;
    debugPrint(stderr, "SET PROFILE new=%s\n OLD=%s\n", profile.c_str(), displayProfilePath.c_str());
    displayProfilePath = profile;
    if (!applyingPaper) sourceProfilePath = profile;
    const CurrentContext current = currentContextFor("setProfileAndSimulationProfile");
    if (!current) return false;
    if (!image->setSimulationProfile(profile, simulation, newIntent)) {
        // The default CMYK profile stands in for one the image refuses.
        if (!image->setSimulationProfile(getDefaultCmykProfilePath(), {}, 3)) return false;
    }
    updateDPI();
    if (!background.empty()) setBackground(background);
    requestRedraw();
    return true;
}

void QVLImageViewGL::setPaperColor(const ColorValue& paper, bool apply)
{
    paperColor = paper;
    if (!apply || !image || sourceProfilePath.empty()) return;
    // Each paper starts from the profile the caller gave, not from an
    // earlier paper's copy of it.
    applyingPaper = true;
    setProfileAndSimulationProfile(makePaperWhiteDisplayProfile(sourceProfilePath), simulationProfile, intent);
    applyingPaper = false;
}

std::string QVLImageViewGL::makePaperWhiteDisplayProfile(const std::string& profile)
{
    if (paperColor.name.empty() || paperColor.name == "None") return profile;
    // The paper's name comes from the server: one file-name component, so
    // the copy stays beside the profile.
    myPath target(profile);
    target.setBaseName(target.baseName() + "_" + safeFileNameComponent(paperColor.name));
    const std::string copy = target.fullPath();
    if (copy == profile || !copyFile(copy.c_str(), profile.c_str())) {
        debugPrint(stderr, "PAPER WHITE: cannot duplicate profile to:%s\n", copy.c_str());
        return profile;
    }
    debugPrint(stderr, "PAPER WHITE: duplicating profile to:%s\n", copy.c_str());
    // A copy that keeps the profile's own white would be refused by nobody
    // and show the wrong paper: only a changed copy is used.
    lcms_direct raw;
    const bool changed = raw.open(copy.c_str()) &&
                         raw.setWhitePoint(paperColor.XYZ[0], paperColor.XYZ[1], paperColor.XYZ[2]) &&
                         raw.setDescription(copy.c_str()) && raw.writeFile(copy.c_str());
    return changed ? copy : profile;
}

void QVLImageViewGL::setViewChannels(const std::vector<int>& channels)
{
    TileRenderer* renderer = getRenderer();
    if (!renderer) return;
    const CurrentContext current = currentContextFor("setViewChannels");
    if (!current) return;
    std::uint32_t mask = 0;
    for (int channel : channels) mask |= 1u << unsigned(((channel % 32) + 32) % 32);
    renderer->setChannelMask(mask);
    renderer->flushOutputCache();
    requestRedraw();
}

void QVLImageViewGL::takePendingTransferCurves()
{
    std::unique_ptr<Bitmap> tables[2];
    {
        const std::lock_guard lock(pendingTransferLock);
        if (!pendingTransfer[0] && !pendingTransfer[1]) return;
        tables[0] = std::move(pendingTransfer[0]);
        tables[1] = std::move(pendingTransfer[1]);
    }
    for (int table = 0; table < 2; ++table)
        if (tables[table]) (void)setTransferCurves(*tables[table], table);
}

bool QVLImageViewGL::setTransferCurves(const Bitmap& curves, int table)
{
    // Out of memory inside the frame turn: the box waits for the turn's end,
    // and the tables are not loaded meanwhile.
    if (checkMemory(nullptr)) return false;
    debugPrint(stderr, "setTransferCurves height=%d\n", curves.height);
    TileRenderer* renderer = getRenderer();
    if (!renderer) return false;
    const platform::GLCurrentScope current;
    if (!makeCurrent()) {
        // The drawing thread has the context: its next frame takes the table.
        const std::lock_guard lock(pendingTransferLock);
        pendingTransfer[table != 0 ? 1 : 0] = std::make_unique<Bitmap>(curves);
        requestRedraw();
        return true;
    }
    // Tiles drawn with the earlier tables are stale either way.
    const bool taken = table != 0 ? renderer->setSpot2SpotLUT(curves) : renderer->setCMYK2CMYKLUT(curves);
    renderer->flushOutputCache();
    requestRedraw();
    return taken;
}

void QVLImageViewGL::setGamutCheckEnabled(bool on)
{
    TileRenderer* renderer = getRenderer();
    if (!renderer || renderer->gamutCheckEnabled == on) return;
    const CurrentContext current = currentContextFor("setGamutCheckEnabled");
    if (!current) return;
    if (QVLImageProvider* provider = getProvider(); provider && provider->getSamplesPerPixel() > 4)
        renderer->flushOutputCache();
    renderer->gamutCheckEnabled = on;
    requestRedraw();
}

void QVLImageViewGL::setTotalInkCoverageCheckEnabled(bool on, float limit)
{
    TileRenderer* renderer = getRenderer();
    if (!renderer || (renderer->totalInkCheckEnabled == on && renderer->totalInkLimit == limit)) return;
    const CurrentContext current = currentContextFor("setTotalInkCoverageCheckEnabled");
    if (!current) return;
    if (QVLImageProvider* provider = getProvider(); provider && provider->getSamplesPerPixel() > 4)
        renderer->flushOutputCache();
    renderer->totalInkCheckEnabled = on;
    renderer->totalInkLimit = limit;
    requestRedraw();
}

void QVLImageViewGL::setSimulatedWhitePoint(const std::vector<float>& from, const std::vector<float>& to, float value)
{
    TileRenderer* renderer = getRenderer();
    if (!renderer) return;
    renderer->simulatedWhitePoints[0] = from;
    renderer->simulatedWhitePoints[1] = to;
    renderer->simulatedWhitePointValue = value;
    renderer->whitePointSimulationWeight = 1.0f;
}

void QVLImageViewGL::setSimulationGains(float red, float green, float blue)
{
    TileRenderer* renderer = getRenderer();
    if (!renderer) return;
    renderer->whitePointScale[0] = red;
    renderer->whitePointScale[1] = green;
    renderer->whitePointScale[2] = blue;
    renderer->whitePointScale[3] = 1;
    // Tiles coloured with the old gains must not be shown again.
    const CurrentContext current = currentContextFor("setSimulationGains");
    renderer->flushOutputCache();
    requestRedraw();
}

std::vector<std::map<std::string, std::string>> QVLImageViewGL::getChannelColors()
{
    TileRenderer* renderer = getRenderer();
    if (!renderer) return {};
    const platform::GLCurrentScope current;
    if (!makeCurrent()) {
        debugPrint(stderr, "*****Cannot Set Current context: getChannelColors\n");
        return {};
    }
    return probeChannelColors(*renderer, getProvider());
}

std::vector<std::map<std::string, std::string>> probeChannelColors(TileRenderer& renderer, QVLImageProvider* provider)
{
    std::vector<std::map<std::string, std::string>> colours;
    // The provider knows the image's channels; the renderer's count is its
    // default until a spot set-up gives it one.
    int n = provider ? provider->getSamplesPerPixel() : 0;
    if (n <= 0) n = renderer.imageChannelCount;
    if (n <= 0 || n > 32) return colours;

    const std::vector<int> savedOrder = renderer.profileChannelIndices;
    const std::string savedSelection = renderer.savedChannelOrder;
    const std::string savedCurrentSelection = renderer.channelOrder;
    const std::uint32_t savedMask = renderer.channelMask;
    const int savedMode = renderer.compareMode;

    // Each of the profile's inks in its own place, and no more of them: the
    // renderer draws a channel listed here as a profile ink, so a spot listed
    // would come out as bare paper.
    std::iota(renderer.profileChannelIndices.begin(), renderer.profileChannelIndices.end(), 0);
    std::string selection = savedSelection;
    for (std::size_t i = 0; i < selection.size(); ++i)
        if (selection[i] != '.') selection[i] = char('a' + int(i));
    renderer.savedChannelOrder = selection;
    renderer.channelOrder = selection;
    // Every channel takes part, whichever the user shows now.
    renderer.setChannelMask(0xFFFFFFFFu);
    renderer.compareMode = 0;

    for (int i = 0; i < n; ++i) {
        Bitmap probe(n, 1, n, 8);
        probe.fill(0);
        probe.pixel(i, 0)[i] = 255;
        probe.colorModel = colorModelForChannels(n);
        renderer.setBitmapForTileWithID(probe, "channels");
        Bitmap out(n, 1, 3, 8);
        out.fill(0);
        out.colorModel = kColorRGB;
        Bitmap* target = &out;
        renderer.renderTile("channels", &target, false);
        renderer.removeInputTile("channels");
        const std::uint8_t* p = out.pixel(i, 0);
        char css[8];
        std::snprintf(css, sizeof css, "#%02X%02X%02X", p[0], p[1], p[2]);
        colours.push_back({{"CSSColor", css},
                           {"R", floatText(p[0] / 255.0)},
                           {"G", floatText(p[1] / 255.0)},
                           {"B", floatText(p[2] / 255.0)}});
    }

    renderer.profileChannelIndices = savedOrder;
    renderer.savedChannelOrder = savedSelection;
    renderer.channelOrder = savedCurrentSelection;
    renderer.setChannelMask(savedMask);
    renderer.compareMode = savedMode;
    return colours;
}

} // namespace orvane
