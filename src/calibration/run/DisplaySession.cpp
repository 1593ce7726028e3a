#include "calibration/run/DisplaySession.h"

#include <cstdio>

#include "calibration/run/detail/RunLogger.h"
#include "calibration/run/DisplayParams.h"

namespace orvane {
namespace {

constexpr std::size_t kHistoryFolderLimit = 511;

bool isOneOf(const std::string& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == name) return true;
    return false;
}

/// "x,y" or "x:y", two whole numbers and nothing else.
bool readOffset(const std::string& text, int& x, int& y)
{
    const auto separator = text.find_first_of(",:");
    if (separator == std::string::npos || separator == 0 || separator + 1 >= text.size()) return false;
    const auto whole = [](const std::string& part, int& value) {
        std::size_t used = 0;
        try {
            value = std::stoi(part, &used);
        } catch (...) {
            return false;
        }
        return used == part.size();
    };
    return whole(text.substr(0, separator), x) && whole(text.substr(separator + 1), y);
}

} // namespace

PatchPlacement placePatchOn(const DisplayRect& d, const std::string& position, float width, float height)
{
    const double w = width, h = height;
    PatchPlacement placed;
    placed.display = d;
    DisplayRect& p = placed.patch;
    p.top = d.top + (d.bottom - d.top) * 0.5 - h * 0.5;
    p.left = d.left + (d.right - d.left) * 0.5 - w * 0.5;
    p.bottom = p.top + h;
    p.right = p.left + w;
    placed.atTop = isOneOf(position, {"up", "up_right", "up_left", "left_up", "right_up"});

    const auto atTop = [&] { p.top = d.top, p.bottom = d.top + h; };
    const auto atBottom = [&] { p.bottom = d.bottom, p.top = d.bottom - h; };
    const auto atLeft = [&] { p.left = d.left, p.right = d.left + w; };
    const auto atRight = [&] { p.right = d.right, p.left = d.right - w; };
    const auto quarterLeft = [&] { p.left = d.left + (d.right - d.left) * 0.25 - w * 0.5, p.right = p.left + w; };
    const auto quarterRight = [&] { p.right = d.right - (d.right - d.left) * 0.25 + w * 0.5, p.left = p.right - w; };
    const auto quarterUp = [&] { p.top = d.top + (d.bottom - d.top) * 0.25 - h * 0.5, p.bottom = p.top + h; };
    const auto quarterDown = [&] { p.bottom = d.bottom - (d.bottom - d.top) * 0.25 + h * 0.5, p.top = p.bottom - h; };

    int x = 0, y = 0;
    if (position == "up") atTop();
    else if (position == "down") atBottom();
    else if (position == "left") atLeft();
    else if (position == "right") atRight();
    else if (position == "up_left") atTop(), quarterLeft();
    else if (position == "up_right") atTop(), quarterRight();
    else if (position == "down_left") atBottom(), quarterLeft();
    else if (position == "down_right") atBottom(), quarterRight();
    else if (position == "left_up") quarterUp(), atLeft();
    else if (position == "left_down") quarterDown(), atLeft();
    else if (position == "right_up") quarterUp(), atRight();
    else if (position == "right_down") quarterDown(), atRight();
    else if (readOffset(position, x, y)) {
        p.right = x + d.left + w * 0.5;
        p.left = p.right - w;
        p.bottom = y + d.top + h * 0.5;
        p.top = p.bottom - h;
        if (y == 0) placed.atTop = true;
    }
    return placed;
}

qvlDisplaySession::qvlDisplaySession(std::int32_t number) : myLog(detail::runLogger("qvl_display"))
{
    displayNumber = number;
}

qvlDisplaySession::~qvlDisplaySession() = default;

void qvlDisplaySession::readDisplayParams()
{
    const myLogger log = detail::runLogger("readDisplayParams");
    log.printBlue("looking for...%s\n", displayName.c_str());
    const auto entry = findQuickDDCParamsMatch(displayName, std::int32_t(rect[3] - rect[1]), std::int32_t(rect[2] - rect[0]));
    if (!entry) {
        log.printBlue("did not find it\n");
        modelName = displayName;
        brand.clear();
        return;
    }
    sensorPositionLandscape = entry->sensorPositionLandscape;
    std::fprintf(stderr, "LANDSCAPE=%s\n", sensorPositionLandscape.c_str());
    sensorPositionPortrait = entry->sensorPositionPortrait;
    log.printBlue("found it brand=%s\n", entry->brand.c_str());
    // The ui name is the product's; "*" alone means "the filter".
    modelName = entry->displayName.empty() ? displayName : entry->displayName;
    brand = entry->brand;
}

PatchPlacement qvlDisplaySession::placePatch(float width, float height) const
{
    const DisplayRect display = getDisplayRectFromIndexTopDown(displayIndex);
    const bool landscape = (rect[3] - rect[1]) > (rect[2] - rect[0]);
    const std::string& position = landscape ? sensorPositionLandscape : sensorPositionPortrait;
    myLog.print("CLIP=%f %f %f %f, sensor_position=%s\n", display.left, display.top, display.right, display.bottom,
                position.c_str());
    return placePatchOn(display, position, width, height);
}

int qvlDisplaySession::setHistoryFolder(const std::string& folder)
{
    myHistoryFolder = folder.substr(0, kHistoryFolderLimit);
    return 0;
}

} // namespace orvane
