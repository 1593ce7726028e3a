#pragma once

// One instrument of a library family as spotread sees it: the port it was
// listed on, the session that reads it and the arguments its library calls
// have chosen (mode, display type, correction). The spotread backends of the
// library layers are each built on one.

#include <chrono>
#include <memory>
#include <string>

#include "devices/vendor/spotread/SpotreadSession.h"

namespace orvane::spotread {

class SpotreadDevice {
public:
    SpotreadDevice(Family family, SpotreadSettings settings);

    /// What "spotread -?" lists, read again when older than a few seconds
    /// (a connect asks several times in a row; an instrument may be plugged in later).
    const SpotreadListing& listing();
    /// How many instruments of the family are listed.
    int count();
    /// Chooses the index-th instrument of the family; false when there is none.
    bool open(int index = 0);
    /// Quits its session.
    void close();
    bool isOpen() const { return myPort > 0; }

    /// The arguments of the next reading; a change restarts the session.
    SessionConfig& config() { return myConfig; }
    SpotreadResult read();
    SpotreadResult calibrate();
    /// Starts the session with the current arguments now, to learn whether
    /// spotread takes them (a correction file it cannot read).
    SpotreadResult apply();

    /// The -y selector of a display type whose description has every word
    /// and none of `without`; empty when spotread lists none.
    std::string displayType(const std::vector<std::string>& words, const std::vector<std::string>& without = {});
    /// spotread's version ("2.3.1") as the last listing told it, empty before one.
    std::string version();
    /// The listed name of the open instrument.
    std::string portName();
    SpotreadSession& session() { return mySession; }

private:
    Family myFamily;
    SpotreadSession mySession;
    SpotreadListing myListing;
    std::chrono::steady_clock::time_point myListed{};
    bool myHaveListing = false;
    int myPort = 0;
    SessionConfig myConfig;
};

} // namespace orvane::spotread
