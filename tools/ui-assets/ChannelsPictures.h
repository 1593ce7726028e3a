#pragma once

// The pictures of the channels area: the curve editor's point markers and
// the effects panel's reset buttons.

#include <filesystem>

namespace assets {

/// toolbar/signoffsComplete.png, signoffsPending.png (the markers; the
/// third, colorMarkBlue.png, is the colour lists'), reset.png,
/// reset_selected.png, reset_disabled.png; false when one is not written.
bool writeChannelsPictures(const std::filesystem::path& assets);

} // namespace assets
