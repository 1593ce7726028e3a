#pragma once

#include <cstdint>

namespace orvane {

/// Decodes the 128-byte base block of a display's EDID into the monitor's own
/// name (the 0xFC monitor-name texts, else the 0xFE texts that come before
/// any monitor name; at most 52 characters into `name`, which holds 128),
/// the vendor/product word (manufacturer bytes 9, 8, then product bytes 11,
/// 10, from the highest byte down) and the serial number (bytes 12-15, little
/// endian, stored bit for bit). 0 when valid; -1 when the checksum or the
/// header is wrong, with the outputs cleared (empty name, both 0). `edid` must
/// hold 128 bytes. Pure: no state, no allocation, no logging.
int decodeEDID(const std::uint8_t* edid, char* name, std::int32_t* vendorProduct, std::int32_t* serial);

} // namespace orvane
