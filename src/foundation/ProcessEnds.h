#pragma once

// The program's end for the owners of threads that live as long as the
// process (the tasks that freed themselves, the patch tasks, the tiles' row
// workers): each owner has a step that ends its threads and joins them, and
// the end runs the steps one after another in the order the start-up set
// them, users before what they use, so no step's threads are started again
// by a later one's. The start-up sets them, as it installs every service;
// nothing registers itself from a static initialiser. threadsLeftAtTheEnd
// (ThreadedTask.h) runs them before it names what is left.
//
// Threads: any thread. The steps run on the thread that runs the end, one
// run of them at a time.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

using EndDeadline = std::chrono::steady_clock::time_point;

/// One owner's end: ends and joins its threads, waiting for none past the
/// deadline; what it cannot end it leaves running (the census names it) and
/// never detaches. The owner stays usable: a later use starts threads again.
struct ProcessEndStep {
    std::string owner;
    std::function<void(EndDeadline deadline)> end;
};

/// The steps of the program's end, in their order; replaces those set before.
void setProcessEndSteps(std::vector<ProcessEndStep> steps);
/// The owners of the steps set, in their order.
std::vector<std::string> processEndOwners();
/// Runs every step in order, all within the one deadline. A step that throws
/// is logged and the next one runs. The steps may run again later (a test
/// program that ends more than once).
void runProcessEndSteps(EndDeadline deadline);
/// What is left of the time until the deadline, 0 once it has passed.
int millisecondsUntil(EndDeadline deadline);

} // namespace orvane
