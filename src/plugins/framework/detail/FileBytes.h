#pragma once

#include <memory>
#include <string>

#include "foundation/ApplicationServices.h"

namespace orvane::detail {

/// The whole file, zero bytes included; false when it is missing or is no
/// regular file.
inline bool readFileBytes(const std::string& path, std::string& bytes)
{
    std::unique_ptr<unsigned char[]> data;
    std::size_t length = 0;
    bytes.clear();
    if (!ApplicationServices::readBinaryFile(path, data, length)) return false;
    if (data) bytes.assign(reinterpret_cast<const char*>(data.get()), length);
    return true;
}

} // namespace orvane::detail
