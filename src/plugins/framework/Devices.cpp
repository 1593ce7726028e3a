/*
 * Allocates and frees lookup-table records as two blocks, the record and its data; when the second
 * cannot be had, the first is released.
 */
#include "plugins/framework/Devices.h"

#include <cstdlib>

namespace orvane {

LUTRecord* allocLUTRecord(std::int32_t channels, std::int32_t entries, std::int32_t entrySize, std::uint32_t maximum)
{
    if (channels < 0 || entries < 0 || entrySize < 0) return nullptr;
    auto* record = static_cast<LUTRecord*>(std::calloc(1, sizeof(LUTRecord)));
    if (!record) return nullptr;
    const std::size_t bytes = std::size_t(channels) * std::size_t(entries) * std::size_t(entrySize);
    // 3 x 256 x 2 takes 1536 bytes. An empty table gets one byte, since calloc of 0 may return
    // null and look like a failure.
    record->data = std::calloc(bytes ? bytes : 1, 1);
    if (!record->data) {
        std::free(record);
        return nullptr;
    }
    record->channels = channels;
    record->entries = entries;
    record->entrySize = entrySize;
    record->reserved = maximum;
    return record;
}

void freeLUTRecord(LUTRecord* record)
{
    if (!record) return;
    std::free(record->data);
    std::free(record);
}

} // namespace orvane
