#include "documents/SpotChannels.h"

#include <algorithm>
#include <cctype>

#include "documents/ImageDocument.h"
#include "foundation/StaticInit.h"

namespace orvane {

namespace {

std::string lowered(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool isSpotChannel(int position, const std::string& name, int processCount, const std::vector<int>& processPositions)
{
    const std::string n = lowered(name);
    if ((position == 0 && (n == "cyan" || n == "red")) || (position == 1 && (n == "magenta" || n == "green")) ||
        (position == 2 && (n == "yellow" || n == "blue")) || (position == 3 && n == "black"))
        return false;
    const int count = std::min<int>(processCount, int(processPositions.size()));
    for (int i = 0; i < count; ++i)
        if (processPositions[std::size_t(i)] == position) return false;
    return true;
}

bool isImageSpotChannel(const qvlImg& image, int position, const std::string& name)
{
    const std::vector<int> positions(image.unmatchedColorants.begin(), image.unmatchedColorants.end());
    return isSpotChannel(position, name, int(positions.size()), positions);
}

std::string nameBeforeSeparator(std::string_view name)
{
    return std::string(name.substr(0, name.find(kSpotSeparator)));
}

} // namespace orvane
