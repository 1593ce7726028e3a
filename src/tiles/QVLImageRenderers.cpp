#include "tiles/QVLImage.h"

namespace orvane {

// TODO(#17): the hybrid and GPU renderers once they are in this library.
TileRenderer* QVLImage::makeRenderer(std::uint32_t, bool) { return nullptr; }
bool QVLImage::drawTileByName(const std::string&) { return true; }
bool QVLImage::loadPaperTile(const std::string&, const Bitmap&) { return false; }

} // namespace orvane
