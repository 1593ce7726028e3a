#include "viewer/ViewerConfig.h"

#include <cstdio>

#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/Path.h"
#include "shell/PageChannel.h"
#include "viewer/detail/SettingsTable.h"
#include "viewer/detail/SettingsText.h"

namespace orvane {

using namespace viewer_detail;

namespace {

void readSettings(std::span<const Setting> settings, viewerConfig& config)
{
    for (const Setting& setting : settings) {
        const auto found = config.keyValues.find(setting.key());
        readSettingText(setting, config, found == config.keyValues.end() ? setting.fallback : found->second);
    }
}

std::string composeSettings(std::span<const Setting> settings, viewerConfig& config)
{
    std::string text;
    for (const Setting& setting : settings) text += setting.key() + "=" + settingText(setting, config) + "\n";
    return text;
}

// section:key=value; a line counts when it holds a ":" and a "=" anywhere,
// and the key is all before the first "=".
void readKeyValues(const std::vector<std::string>& lines, std::map<std::string, std::string>& values)
{
    for (const std::string& line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || line.find(':') == std::string::npos) continue;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
}

// The calibration section of the viewer.cfg at `path` into the record's
// keyValues and members: false, and the members left as they were, where no
// viewer.cfg is there or it does not read.
bool readCalibrationSection(const std::string& path, viewerConfig& config)
{
    if (!fileExists(path)) return false;
    config.keyValues.clear();
    std::vector<std::string> lines;
    if (!readLines(path, lines)) return false;
    readKeyValues(lines, config.keyValues);
    readSettings(calibrationSettings(), config);
    return true;
}

} // namespace

void writeViewerConfigFiles(const viewerConfigFiles& files)
{
    std::string calibration = files.calibrationSection;
    if (files.refreshCalibration) {
        // Another copy of the record (the displays widget's) may have written
        // the section since this one was composed: its values win, as they do
        // in save(true, ...).
        viewerConfig stored;
        if (readCalibrationSection(files.settingsPath, stored))
            calibration = composeSettings(calibrationSettings(), stored);
    }
    // The helpers log a failure; the old files stay whole.
    (void)writeTextFile(files.settingsPath, files.viewerSection + calibration);
    if (!files.layoutPath.empty() && !files.layoutText.empty())
        (void)replaceFileAtomically(files.layoutPath, files.layoutText);
}

std::unique_ptr<imagePositionEntry> newImagePosition() { return std::make_unique<imagePositionEntry>(); }

viewerConfig::viewerConfig() = default;

viewerConfig::~viewerConfig() = default;

std::string viewerConfig::settingsFilePath() { return getTempFolder("Configs") + "viewer.cfg"; }

std::string viewerConfig::legacySettingsFilePath() { return getTempFolder("Configs") + "viewer.xml"; }

void viewerConfig::load(bool calibrationOnly, bool withLayout)
{
    debugPrint(stderr, "LOAD %d\n", int(withLayout));
    loaded = true;
    const std::string path = settingsFilePath();
    if (!fileExists(path)) {
        // The calibration refresh of a save reads viewer.cfg alone: viewer.xml
        // would bring back everything else it holds, the layout file with it,
        // over the session's state.
        if (!calibrationOnly) readLegacySettings();
        return;
    }
    if (!readCalibrationSection(path, *this)) return;
    if (!calibrationOnly) readSettings(viewerSettings(), *this);
    if (panelSelected.empty()) panelSelected = "infos";
    if (withLayout) readLayout();
}

void viewerConfig::save(bool refreshCalibration, bool withLayout)
{
    debugPrint(stderr, "SAVE %d\n", int(withLayout));
    if (!loaded) {
        debugPrint(stderr, "Don't save a config unless it was loaded first\n");
        return;
    }
    std::optional<viewerConfigFiles> files = composeFiles(false, withLayout);
    if (refreshCalibration) {
        // The record itself takes the section the other copy wrote: its
        // values are the ones it goes on with.
        load(true, false);
        files->calibrationSection = composeSettings(calibrationSettings(), *this);
    }
    // The caller goes on with the values it has, whatever the write did.
    writeViewerConfigFiles(*files);
}

std::optional<viewerConfigFiles> viewerConfig::composeFiles(bool refreshCalibration, bool withLayout)
{
    if (!loaded) return std::nullopt;
    viewerConfigFiles files;
    files.settingsPath = settingsFilePath();
    files.viewerSection = composeSettings(viewerSettings(), *this);
    files.calibrationSection = composeSettings(calibrationSettings(), *this);
    files.refreshCalibration = refreshCalibration;
    if (withLayout) {
        files.layoutPath = layoutFilePath();
        files.layoutText = layoutText();
    }
    return files;
}

bool viewerConfig::isDisplayManaged(const std::string& displayName) const
{
    return displays.empty() || !stringListContains(unmanagedDisplays, displayName);
}

displayConfigEntry* viewerConfig::findDisplay(const std::string& userName, const std::string& displayName)
{
    const std::string name = normalizeDisplayName(displayName);
    for (displayConfigEntry& entry : metamerismTargets)
        if (entry.userName == userName && entry.displayName == name) return &entry;
    return nullptr;
}

const displayConfigEntry* viewerConfig::findDisplay(const std::string& userName, const std::string& displayName) const
{
    return const_cast<viewerConfig*>(this)->findDisplay(userName, displayName);
}

void viewerConfig::setDisplayEntry(const displayConfigEntry& entry)
{
    displayConfigEntry normalized = entry;
    normalized.displayName = normalizeDisplayName(entry.displayName);
    if (displayConfigEntry* found = findDisplay(normalized.userName, normalized.displayName))
        *found = normalized;
    else
        metamerismTargets.push_back(normalized);
}

bool viewerConfig::stringListContains(const std::vector<std::string>& list, const std::string& text)
{
    for (const std::string& item : list)
        if (item == text) return true;
    return false;
}

std::string viewerConfig::normalizeDisplayName(const std::string& name)
{
    const std::size_t n = name.size();
    if (n >= 3 && name[n - 2] == ' ' && name[n - 1] >= '1' && name[n - 1] <= '9') return name.substr(0, n - 2);
    return name;
}

std::int32_t viewerConfig::getInt(const std::string& key, std::int32_t defaultValue) const
{
    const auto found = keyValues.find(key);
    return found == keyValues.end() ? defaultValue : leadingInt(found->second);
}

float viewerConfig::getFloat(const std::string& key, float defaultValue) const
{
    const auto found = keyValues.find(key);
    return found == keyValues.end() ? defaultValue : leadingFloat(found->second);
}

bool viewerConfig::getBool(const std::string& key, bool defaultValue) const
{
    const auto found = keyValues.find(key);
    return found == keyValues.end() ? defaultValue : leadingInt(found->second) == 1;
}

std::string viewerConfig::getText(const std::string& key, const std::string& defaultValue) const
{
    const auto found = keyValues.find(key);
    return found == keyValues.end() ? defaultValue : found->second;
}

} // namespace orvane
