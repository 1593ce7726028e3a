/*
 * Keeps a process-wide list of display tables, one entry per run key, behind a single mutex, so
 * that code outside the runs can write them back. Entries come and go by key alone. A restore
 * works on a copy of the list and sends each entry through the big-endian writer at the end.
 */
#include "calibration/run/KeptVideoTables.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "colour/SystemProfile.h"

namespace orvane {

namespace {

struct Kept {
    const void* key = nullptr;
    int displayId = 0;
    std::vector<std::uint16_t> table;
};

struct KeptTables {
    std::mutex lock;
    std::vector<Kept> tables;
};

// Never destroyed: a run left behind at the quit may still forget its table
// while the program's statics go.
KeptTables& kept()
{
    static auto* all = new KeptTables;
    return *all;
}

} // namespace

void keepRunVideoTable(const void* key, int displayId, std::vector<std::uint16_t> table)
{
    KeptTables& all = kept();
    std::lock_guard hold(all.lock);
    // Erasing first keeps one entry per key, so a restore never writes two tables for the same
    // run.
    std::erase_if(all.tables, [key](const Kept& k) { return k.key == key; });
    all.tables.push_back({key, displayId, std::move(table)});
}

void forgetRunVideoTable(const void* key)
{
    KeptTables& all = kept();
    std::lock_guard hold(all.lock);
    std::erase_if(all.tables, [key](const Kept& k) { return k.key == key; });
}

int restoreRunVideoTables()
{
    std::vector<Kept> tables;
    {
        KeptTables& all = kept();
        std::lock_guard hold(all.lock);
        tables = all.tables;
    }
    int restored = 0;
    for (const Kept& k : tables)
        if (putVideoTable(k.displayId, k.table) == 0) ++restored;
    return restored;
}

int putVideoTable(int displayId, const std::vector<std::uint16_t>& table)
{
    std::vector<std::uint16_t> bigEndian(table.size());
    auto* bytes = reinterpret_cast<std::uint8_t*>(bigEndian.data());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // High byte first whatever the host's own order: 0x1234 is stored as 0x12, 0x34.
        bytes[2 * i] = std::uint8_t(table[i] >> 8);
        bytes[2 * i + 1] = std::uint8_t(table[i] & 0xFF);
    }
    return setDisplayGammaRamp(displayId, bigEndian.data());
}

} // namespace orvane
