// Reading a bundle's "Manifest.txt" into the plug-in data block.
//
// Keys are found as plain text from the start of the file and the first
// occurrence wins, so "Name = " also matches inside "UIName = " and "Image = "
// inside "Top View Image = ": bundles written for this reader rely on the
// order of their lines, so the rule stays. A value ends at the line end; a
// key on an unterminated last line has no value.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "colour/UUFile.h"
#include "colour/UUTextParser.h"
#include "plugins/framework/detail/FileBytes.h"
#include "plugins/framework/UUPlugin.h"

namespace orvane {

namespace {

// The leading "%d" of a text: blanks skipped, saturated rather than undefined
// when it does not fit; `end` is set behind it. Empty when there is no number.
std::optional<int> leadingInt(const char* text, const char** end = nullptr)
{
    char* after = nullptr;
    const long value = std::strtol(text, &after, 10);
    if (end) *end = after;
    if (after == text) return std::nullopt;
    return int(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

class ManifestText {
public:
    explicit ManifestText(const std::string& text)
    {
        myParser.setText(text.data(), std::int64_t(text.size()));
        const bool hasCR = text.find('\r') != std::string::npos;
        const bool hasCRLF = text.find("\r\n") != std::string::npos;
        myLineEnd = hasCR && !hasCRLF ? "\r" : "\n";
    }

    /// The value of a key, or false when the key (or its line end) is missing.
    bool get(const char* key, char* out, std::int64_t maximum)
    {
        myParser.position = 0;
        return myParser.getBetween(key, myLineEnd, out, maximum) == 0;
    }

private:
    UUTextParser myParser;
    const char* myLineEnd = "\n";
};

template <std::size_t N>
void joinedPath(char (&field)[N], const char* folder, const char* name)
{
    UUFile file;
    std::string joined;
    file.joinPath(folder, name, joined);
    copyText(field, joined.c_str());
}

} // namespace

int UUPlugin_Common::readManifest(const char* appCode)
{
    if (!data) return reportError(kUUERR_nilPtr);
    UUFile file;
    std::string path;
    file.joinPath(data->bundlePath, "Manifest.txt", path);
    std::string text;
    if (!detail::readFileBytes(path, text)) return kUUERR_fileNotOpen;
    ManifestText manifest(text);

    // One value at a time; 1023 characters unless the key says otherwise.
    std::string value(1024, '\0');
    auto read = [&](const char* key, std::int64_t maximum = 1023) {
        std::fill(value.begin(), value.end(), '\0');
        return manifest.get(key, value.data(), maximum);
    };

    data->name[0] = '\0';
    if (read("Name = ", 255)) copyText(data->name, value.c_str());
    copyText(data->uiName, read("UIName = ", 255) ? value.c_str() : data->name);
    data->imagePath[0] = '\0';
    if (read("Image = ")) joinedPath(data->imagePath, data->bundlePath, value.c_str());
    data->topViewImagePath[0] = '\0';
    if (read("Top View Image = ")) joinedPath(data->topViewImagePath, data->bundlePath, value.c_str());
    data->hotSpotX = data->hotSpotY = 0;
    if (read("Hot Spot = ")) {
        const char* at = value.c_str();
        if (const auto x = leadingInt(at, &at)) {
            data->hotSpotX = std::int16_t(*x);
            if (*at == ',')
                if (const auto y = leadingInt(at + 1)) data->hotSpotY = std::int16_t(*y);
        }
    }
    data->delay = 50;
    if (read("Delay = ")) data->delay = leadingInt(value.c_str()).value_or(50);
    data->delayPortrait = data->delay;
    if (read("DelayPortrait = ")) data->delayPortrait = leadingInt(value.c_str()).value_or(data->delay);
    data->automatic = read("Automatic = ") && leadingInt(value.c_str()) == 1 ? 1 : 0;
    data->loadCalibration[0] = '\0';
    if (read("LoadCalibration = ")) copyText(data->loadCalibration, value.c_str());
    data->loadCalibrationFile[0] = '\0';
    if (read("LoadCalibrationFile = ")) joinedPath(data->loadCalibrationFile, data->bundlePath, value.c_str());
    data->executablePath[0] = '\0';
    if (read("WIN/Executable = ")) joinedPath(data->executablePath, data->bundlePath, value.c_str());

    const char* wanted = appCode ? appCode : "*ALL*";
    if (!read("AppCodes = ") || value[0] == '\0') return 0;
    const char* codes = value.c_str();
    if (std::strcmp(wanted, "*ALL*") == 0 || std::strstr(codes, "*ALL*") || std::strstr(codes, wanted)) return 0;
    if (tracing()) traceLine("<%s> not in <%s>, plugin <%s> skipped.", wanted, codes, data->name);
    return kPluginRefused;
}

} // namespace orvane
