#pragma once

// The colorants of a 5- to 8-colour source profile and the order of an
// image's channels against them: the names a profile's 'ncl2'
// (namedColor2Type) or 'clrt' (colorantTableType) tag lists, read from the
// tag's bytes, and where each colorant sits among the image's channels.
// Plain functions; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

/// A 32-bit big-endian number (ICC tag data).
std::uint32_t readBigEndian32(const std::uint8_t* bytes);

/// Equality after lowering every character of both texts.
bool equalsIgnoreCase(const std::string& a, const std::string& b);

/// "Cyan", "Magenta", "Yellow", "Black", then "Color5" ... "Color8": the
/// first `count` (at most 8).
std::vector<std::string> defaultColorantNames(int count);

/// The names of a 'ncl2' or 'clrt' tag, given as the tag's bytes with their
/// 8-byte type head: empty for a count of 0; none when the tag is too short
/// for its count and entries, or for another signature.
///  - 'ncl2': the non-zero bytes of the prefix, the root name and the suffix;
///  - 'clrt': the name up to its NUL, cut to the text after its last ".",
///    or, without one, after its last "/".
std::optional<std::vector<std::string>> readColorantNames(std::uint32_t signature, const std::uint8_t* tag,
                                                          std::size_t size);

/// Where the profile's colorants sit among the image's channels.
struct ChannelOrder {
    /// Per colorant, the image channel carrying it; a colorant no channel
    /// carries gets the next number past the channels.
    std::vector<std::int32_t> orderMap;
    /// The colorants no image channel carries.
    std::vector<std::int32_t> unmatchedColorants;
    /// 0, 1, ... one per colorant.
    std::vector<std::int32_t> indexList;
    /// One letter per colorant, "a" for the first image channel.
    std::string orderText;
    /// The channel names in colorant order; "unused (<colorant>)" for an
    /// unmatched colorant.
    std::vector<std::string> names;
    /// The letters are "a", "b", "c" ... in sequence.
    bool identity = true;
};
/// Each colorant takes the first image channel whose name equals it,
/// letter case aside.
ChannelOrder orderChannelsByColorants(const std::vector<std::string>& channelNames,
                                      const std::vector<std::string>& colorants);

} // namespace orvane
