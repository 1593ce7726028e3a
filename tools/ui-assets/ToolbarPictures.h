#pragma once

#include <filesystem>

/// The viewer toolbar's button pictures, each in its states (normal, lit or
/// selected, disabled), into <assets>/toolbar and <assets>; false when one
/// cannot be written.
bool writeToolbarPictures(const std::filesystem::path& assets);
