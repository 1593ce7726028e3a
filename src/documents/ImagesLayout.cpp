#include "documents/ImagesLayout.h"

namespace orvane {

qvlImagesLayout::~qvlImagesLayout() = default;

} // namespace orvane
