/*
 * Picks a provider for an image file from one constant table that pairs each file kind with its
 * name endings, a test of its first bytes and a maker. The bytes have the last word: an ending can
 * bring an entry forward, but it cannot get a file accepted. Lookups go through the table in its
 * own order and keep no state between calls.
 */
#include "tiles/ProviderTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tiles/JPEGInput.h"
#include "tiles/PNGInput.h"
#include "tiles/PSDInput.h"
#include "tiles/TIFFTilesProvider.h"

namespace orvane {

namespace {

// The length is passed in because some signatures hold zero bytes, where strlen would stop early.
// A head shorter than the signature is a mismatch, so memcmp never reads past it.
bool startsWith(std::span<const std::byte> head, const char* magic, std::size_t n)
{
    return head.size() >= n && std::memcmp(head.data(), magic, n) == 0;
}

bool sniffTiff(std::span<const std::byte> head)
{
    // Classic (42) and BigTIFF (43), either byte order.
    return startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) || startsWith(head, "II+\0", 4) ||
           startsWith(head, "MM\0+", 4);
}
bool sniffPsd(std::span<const std::byte> head) { return startsWith(head, "8BPS\0\1", 6); }
bool sniffPng(std::span<const std::byte> head) { return startsWith(head, "\x89PNG\r\n\x1a\n", 8); }
bool sniffJpeg(std::span<const std::byte> head) { return startsWith(head, "\xFF\xD8\xFF", 3); }

template <class P>
std::unique_ptr<QVLImageProvider> make()
{
    return std::make_unique<P>();
}

const ProviderEntry kProviders[] = {
    {FileKind::tiff, "tif tiff", sniffTiff, make<TIFFTilesProvider>},
    {FileKind::psd, "psd", sniffPsd, make<PSDTilesProvider>},
    {FileKind::png, "png", sniffPng, make<PNGTilesProvider>},
    {FileKind::jpeg, "jpg jpeg", sniffJpeg, make<JPEGTilesProvider>},
};

// For "Scan.TIF" the ending becomes "tif" and is compared with whole words of the list, so "ti"
// matches nothing.
bool listsExtension(const ProviderEntry& entry, const std::string& file)
{
    const auto dot = file.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ending = file.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string_view list = entry.extensions;
    while (!list.empty()) {
        const auto space = list.find(' ');
        if (list.substr(0, space) == ending) return true;
        // npos + 1 wraps to 0, so without this break the last word would never be removed and the
        // loop would not end.
        if (space == std::string_view::npos) break;
        list.remove_prefix(space + 1);
    }
    return false;
}

} // namespace

std::span<const ProviderEntry> providerEntries() { return kProviders; }

bool sniffFileKind(std::span<const std::byte> head, FileKind& kind)
{
    for (const auto& e : kProviders)
        if (e.sniff(head)) {
            kind = e.kind;
            return true;
        }
    return false;
}

std::unique_ptr<QVLImageProvider> makeProviderFor(const std::string& file, std::span<const std::byte> head)
{
    for (const auto& e : kProviders)
        if (listsExtension(e, file) && e.sniff(head)) return e.make();
    for (const auto& e : kProviders)
        if (e.sniff(head)) return e.make();
    return nullptr;
}

} // namespace orvane
