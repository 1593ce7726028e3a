#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tiles/ImageProvider.h"

namespace orvane {

/// The image files we read, one provider each.
enum class FileKind { tiff, psd, png, jpeg };

struct ProviderEntry {
    FileKind kind;
    std::string_view extensions;                      ///< "tif tiff": a hint only
    bool (*sniff)(std::span<const std::byte> head);   ///< a few magic bytes, no allocation
    std::unique_ptr<QVLImageProvider> (*make)();
};

/// Every file kind we read, in one place.
std::span<const ProviderEntry> providerEntries();

/// The provider for a file from its name and first bytes (16 are enough):
/// the ending only picks who is asked first, so a PSD saved as ".tif" still
/// opens. None when no entry knows the bytes. Server tile folders have no
/// bytes of their own; the pyramid's factory names them by their ending.
std::unique_ptr<QVLImageProvider> makeProviderFor(const std::string& file, std::span<const std::byte> head);

/// The kind the bytes are, or false.
bool sniffFileKind(std::span<const std::byte> head, FileKind& kind);

} // namespace orvane
