#pragma once

#include <filesystem>

/// The annotations' pictures into <assets>: the pin's and the densitometer's
/// state images (drawn white where the annotation colour tints them) and
/// the pen's 46 x 46 pencil; false when one cannot be written.
bool writeAnnotationPictures(const std::filesystem::path& assets);
