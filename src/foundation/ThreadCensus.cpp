/*
 * Keeps a process-wide list of live ThreadCensusMember objects: the constructor adds a name under
 * a fresh number, the destructor erases that number, and runningThreadsOfOurs copies the names
 * out, all under one mutex.
 */
#include "foundation/ThreadCensus.h"

#include <map>
#include <mutex>

namespace orvane {

namespace {

struct Census {
    std::mutex lock;
    unsigned long next = 1;
    // Keyed by number, so two threads may share a name; ascending keys give the order of counting
    // in.
    std::map<unsigned long, std::string> running;
};

// Never destroyed: a thread may still leave it while the process ends.
Census& census()
{
    static auto* all = new Census;
    return *all;
}

} // namespace

ThreadCensusMember::ThreadCensusMember(std::string name)
{
    Census& all = census();
    std::lock_guard hold(all.lock);
    myId = all.next++;
    all.running.emplace(myId, std::move(name));
}

ThreadCensusMember::~ThreadCensusMember()
{
    Census& all = census();
    std::lock_guard hold(all.lock);
    all.running.erase(myId);
}

std::vector<std::string> runningThreadsOfOurs()
{
    Census& all = census();
    std::lock_guard hold(all.lock);
    std::vector<std::string> names;
    names.reserve(all.running.size());
    for (const auto& [id, name] : all.running)
        names.push_back(name);
    return names;
}

} // namespace orvane
