// The viewer's settings and layout files come from disk as any bytes: the
// same input is read as viewer.cfg, as viewer.xml and as a layout file. What
// is then saved must read back: every key once and in order, and a second
// load and save must change nothing but what the line reader trims.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <libxml/parser.h>

#include "FuzzInputFile.h"
#include "foundation/Logger.h"
#include "viewer/ViewerConfig.h"

namespace {

using orvane::viewerConfig;

void quiet(void*, const char*, ...) {}

std::string& dataRoot()
{
    static std::string root;
    return root;
}

void put(const std::string& path, const std::string& bytes)
{
    std::filesystem::remove_all(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void useEverything(viewerConfig& config)
{
    (void)config.isDisplayManaged("Monitor 2");
    (void)config.findDisplay("ann", "Monitor 2");
    (void)config.getFloat("calibration:lastCorrelationFactor", 0.6f);
    if (!config.metamerismTargets.empty()) config.setDisplayEntry(config.metamerismTargets.front());
}

viewerConfig& withLayoutKey(viewerConfig& config)
{
    config.layoutServerKey = "fuzz/../srv";
    config.layoutProofId = 7;
    return config;
}

// A fresh record loads viewer.cfg and saves it again.
std::string resave()
{
    viewerConfig config;
    withLayoutKey(config).load(false, true);
    config.save(false, true);
    return contents(viewerConfig::settingsFilePath());
}

// Loading trims one blank or control character from the end of a line, so a
// text value ending in one may lose it at each save; nothing else may change.
bool endsALineWithATrimmedCharacter(const std::string& file)
{
    for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) {
        if (at == 0) continue;
        const auto last = static_cast<unsigned char>(file[at - 1]);
        if (last >= 1 && last <= 32) return true;
    }
    return false;
}

void checkKeysInOrder(const std::string& file)
{
    static const char* const kKeys[] = {
        "desktop:displays", "viewerState:wasFullScreen", "viewerState:lastFloatingLeft",
        "viewerState:lastFloatingTop", "viewerState:lastFloatingRight", "viewerState:lastFloatingBottom",
        "viewerState:panelSelected", "viewerState:panelLocked", "viewerState:toolbarLocked",
        "viewerState:navigationObjectEnabled", "viewerState:thumbnailsBarEnabled",
        "viewerState:tilesDownloadProgressEnabled", "viewerState:imgHighlightEnabled",
        "viewerState:imgBackgroundWhitePoint", "viewerState:autoNotesRefresh", "viewerState:uvOn",
        "calibration:lastSelectedDisplayIndex", "calibration:lastDisplayPlugin", "calibration:lastSensorPlugin",
        "calibration:showReport", "calibration:recalibrate", "calibration:maskOver", "calibration:eizoSelfEnabled",
        "calibration:eizoSelfIlluminant", "calibration:eizoSelfLuminance", "calibration:eizoSelfScheduleDay",
        "calibration:eizoSelfScheduleTime", "calibration:ignoreSelfCalibrationOption",
        "calibration:metamerismTargets", "calibration:unmanagedDisplays", "calibration:lastCorrelationFactor",
    };
    std::size_t start = 0;
    for (const char* key : kKeys) {
        const std::string prefix = std::string(key) + "=";
        if (file.compare(start, prefix.size(), prefix) != 0) __builtin_trap();
        const std::size_t end = file.find("\r\n", start);
        if (end == std::string::npos) __builtin_trap();
        // A value holds no line break of its own.
        if (file.find('\n', start) != end + 1) __builtin_trap();
        start = end + 2;
    }
    if (start != file.size()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xmlSetGenericErrorFunc(nullptr, quiet);
    orvane::setDebugOutput([](std::string_view) {});
    // Every save fsyncs: scripts/fuzz gives a temporary folder on a memory file system.
    dataRoot() = orvane::fuzz::useRunDataRoot("viewer-config");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1; // we fuzz parsing, not file sizes
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string cfg = viewerConfig::settingsFilePath();
    const std::string xml = viewerConfig::legacySettingsFilePath();
    viewerConfig probe;
    const std::string layout = withLayoutKey(probe).layoutFilePath();
    std::filesystem::remove_all(xml);
    std::filesystem::remove_all(layout);

    // The bytes as viewer.cfg, saved with a calibration refresh from them.
    put(cfg, bytes);
    {
        viewerConfig config;
        withLayoutKey(config).load(false, true);
        useEverything(config);
        config.save(true, false);
    }
    checkKeysInOrder(contents(cfg));

    // As viewer.xml, with no viewer.cfg.
    std::filesystem::remove_all(cfg);
    put(xml, bytes);
    {
        viewerConfig config;
        withLayoutKey(config).load(false, false);
        useEverything(config);
        config.save(true, false);
    }
    std::filesystem::remove_all(xml);

    // As the layout file, on top of the settings viewer.xml gave.
    put(layout, bytes);
    {
        viewerConfig config;
        withLayoutKey(config).load(false, true);
        auto extra = orvane::newImagePosition();
        extra->proofImageID = 123456;
        config.setImagePosition(std::move(extra));
        config.save(false, true);
    }

    // What was saved reads back: a second round changes nothing more.
    const std::string first = contents(cfg);
    const std::string firstLayout = contents(layout);
    checkKeysInOrder(first);
    const std::string second = resave();
    const std::string secondLayout = contents(layout);
    const std::string third = resave();
    checkKeysInOrder(third);
    if (third != second && !endsALineWithATrimmedCharacter(second)) __builtin_trap();
    if (secondLayout != firstLayout || contents(layout) != secondLayout) __builtin_trap();
    return 0;
}
