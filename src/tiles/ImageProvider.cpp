#include "tiles/ImageProvider.h"

#include <cmath>

#include "foundation/Path.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

QVLImageProvider::~QVLImageProvider() = default;

bool QVLImageProvider::setFolder(const std::string& folder)
{
    FileStatus status;
    if (!detail::isReadable(folder) || fileStatUtf8(folder.c_str(), &status) != 0 || (status.mode & 0170000) != 0040000)
        return false;
    myFolder = folder;
    return true;
}

bool QVLImageProvider::setLevel(int) { return false; }

bool QVLImageProvider::checkLevelTiles(Bitmap&, int& tileCount, int& missingCount, bool)
{
    tileCount = 0;
    missingCount = 0;
    return false;
}

bool QVLImageProvider::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    data = nullptr;
    length = 0;
    return false;
}

bool samplesHaveAlpha(int samplesPerPixel, bool cmyk)
{
    return (samplesPerPixel == 4 && !cmyk) || (samplesPerPixel == 5 && cmyk) || samplesPerPixel == 2;
}

float maxSampleValueFor(int bitsPerSample)
{
    if (bitsPerSample <= 0) return 0.0f;
    if (bitsPerSample == 32) return -1.0f;
    return std::ldexp(1.0f, bitsPerSample);
}

} // namespace orvane
