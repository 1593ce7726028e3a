/*
 * Allocates and frees lookup-table records as two zero-filled blocks, the record and its data, so
 * both must come from and return to the same allocator.
 */
#include "calibration/engine/Devices.h"

#include "calibration/engine/ProfileMath.h"

namespace orvane {

LUTRecord* allocLUTRecord(std::int32_t channels, std::int32_t entries, std::int32_t entrySize, std::uint32_t maximum)
{
    if (channels < 0 || entries < 0 || entrySize < 0) return nullptr;
    auto* record = static_cast<LUTRecord*>(globalAllocZeroed(sizeof(LUTRecord)));
    if (!record) return nullptr;
    const std::size_t bytes = std::size_t(channels) * std::size_t(entries) * std::size_t(entrySize);
    // A table with a zero dimension still gets one byte, so a null data pointer here means the
    // allocation failed.
    record->data = globalAllocZeroed(bytes ? bytes : 1);
    if (!record->data) {
        globalFreeBlock(record);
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
    globalFreeBlock(record->data);
    globalFreeBlock(record);
}

} // namespace orvane
