#pragma once

// The threads of ours that run now, by name. Every thread the client starts
// counts itself in for the whole of its body (a ThreadCensusMember as its
// first local), so that a quit can say which thread it would leave running:
// when the program's main returns, the census is empty.
//
// Threads: every member may be called from any thread.

#include <string>
#include <vector>

namespace orvane {

/// Counts the calling thread in, under `name`, for as long as it lives.
class ThreadCensusMember {
public:
    explicit ThreadCensusMember(std::string name);
    ~ThreadCensusMember();
    ThreadCensusMember(const ThreadCensusMember&) = delete;
    ThreadCensusMember& operator=(const ThreadCensusMember&) = delete;

private:
    unsigned long myId;
};

/// The names of the threads counted in now, oldest first.
std::vector<std::string> runningThreadsOfOurs();

} // namespace orvane
