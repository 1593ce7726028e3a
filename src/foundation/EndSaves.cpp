#include "foundation/EndSaves.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace orvane {

namespace {

struct Published {
    const void* owner = nullptr;
    EndSave save; // empty once run or withdrawn
};

struct Store {
    std::mutex lock; // held while a save runs: the quit and a lost X connection may end at once
    std::vector<Published> saves;
};

// Never destroyed: a lost X connection may end the process from any thread,
// while the statics of an ending program are being destroyed.
Store& store()
{
    static auto* all = new Store;
    return *all;
}

} // namespace

void publishEndSave(const void* owner, EndSave save)
{
    Store& all = store();
    std::lock_guard hold(all.lock);
    for (Published& published : all.saves)
        if (published.owner == owner) {
            published.save = std::move(save);
            return;
        }
    all.saves.push_back({owner, std::move(save)});
}

void withdrawEndSave(const void* owner)
{
    Store& all = store();
    std::lock_guard hold(all.lock);
    std::erase_if(all.saves, [owner](const Published& published) { return published.owner == owner; });
}

int runEndSaves()
{
    Store& all = store();
    std::lock_guard hold(all.lock);
    int ran = 0;
    for (Published& published : all.saves) {
        if (!published.save) continue;
        const EndSave save = std::exchange(published.save, nullptr);
        ++ran;
        // No log channel: the end may come while the loggers go.
        try {
            save();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orvane-client: a save at the end failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "orvane-client: a save at the end failed\n");
        }
    }
    return ran;
}

} // namespace orvane
