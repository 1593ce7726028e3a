#pragma once

#include <filesystem>

/// The widgets' pictures outside the toolbar (toggles, check boxes, scroll
/// arrows, folder tiles, panel tabs, the search row's and the colour-mark
/// strip's buttons) into <assets>/toolbar and <assets>; false when one
/// cannot be written.
bool writeWidgetPictures(const std::filesystem::path& assets);
