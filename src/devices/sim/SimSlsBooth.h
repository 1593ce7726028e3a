#pragma once

// The SmartLightning System booth as the simulations play it: its side of
// the line protocol ("helo\n" is answered "hello\n", every other line
// "ok\n"; "k1:".."k6:" and "bri:" set the channels, "save" lines are
// counted) and the light its channels give, which a simulated instrument
// on the booth reads.
//
// The light: each LED channel has a fixed chromaticity and luminance at
// full drive; a channel gives that colour scaled by its value / 255 and by
// the brightness / 255, and the channels add up. Cold white (k1) sits near
// 6500 K and warm white (k2) near 2700 K, so a 5000 K mix of about
// 400 cd/m2 at full brightness is the most the booth gives.
//
// Two simulations share it: the pty peer of the tests (SimBooths.h) and the
// D2XX layer's "sim" backend, an in-process booth behind the FTDI calls
// ("booths": { "ftdi": { "backend": "sim" } } in OV/devices.json), one for
// the process, which lists one device and which the simulated instruments
// read while they are on the booth (instrumentOnBooth).
//
// Threads: SlsBoothModel is unlocked (its owner locks); the process's
// simulated booth locks every member, since the booth code drives it from
// the calibration's thread while tests and instruments read it.

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orvane {

class D2xxBackend;

/// k1..k6 and bri; -1 before a value came.
using SlsChannelLevels = std::array<int, 7>;

/// X, Y, Z in cd/m2 of the light of these channel levels.
std::array<float, 3> slsBoothLight(const SlsChannelLevels& levels);

/// The booth's side of the protocol.
class SlsBoothModel {
public:
    /// Takes the next byte; once it completes a command, the answer (empty
    /// for "<N>", the one command without a line feed, which has none).
    std::optional<std::string> receive(char c);
    const SlsChannelLevels& channels() const { return myChannels; }
    std::array<float, 3> light() const { return slsBoothLight(myChannels); }
    int saves() const { return mySaves; }

private:
    std::string answer(const std::string& line);

    SlsChannelLevels myChannels{-1, -1, -1, -1, -1, -1, -1};
    int mySaves = 0;
    std::string myLine;
};

/// The in-process booth of the "sim" backend.
class SimSlsBooth {
public:
    /// The description the backend lists it with.
    static constexpr const char* kDescription = "SLS LED Booth (simulated)";

    SlsChannelLevels channels() const;
    std::array<float, 3> light() const;
    int saves() const;
    /// Every byte the booth received since the last reset.
    std::string received() const;
    /// A silent booth takes every byte and answers nothing, as one whose
    /// cable came out would.
    void setSilent(bool silent);
    /// Dark, nothing received, answering (program start; tests).
    void reset();

    // The backend's port.
    void receive(const std::string& bytes);
    /// Up to `size` bytes of answers not yet taken.
    std::string take(std::size_t size);
    void discardAnswers();

private:
    mutable std::mutex myMutex;
    SlsBoothModel myModel;
    std::string myReceived;
    std::string myAnswers;
    bool mySilent = false;
};

/// The process's simulated booth.
SimSlsBooth& simulatedSlsBooth();

/// The D2XX backend of the simulated booth: one device, the booth above.
std::shared_ptr<D2xxBackend> makeSimD2xxBackend();

} // namespace orvane
