#pragma once

// Reads what argyll's spotread prints on its terminal: the usage text of
// "spotread -?" (version, instrument ports, display types) and a session's
// prompts, readings and failures. Output arrives in pieces of any size, and
// spotread leaves its prompts without a line end, so the unfinished last
// line is looked at for prompts too (each prompt is reported once).
//
// The reader only classifies text; what a prompt or a failure means for a
// library call is the session's and the library layers' business.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::spotread {

enum class Event {
    readingPrompt,      ///< "... any other key to take a reading:"
    calibrationPrompt,  ///< "... hit any key to continue, or hit Esc or Q to abort:"
    retryPrompt,        ///< "... any other key to retry:"
    result,             ///< " Result is XYZ: X Y Z, ..."
    ambient,            ///< " Ambient = L Lux ..."
    calibrated,         ///< "Calibration complete"
    noAmbient,          ///< the instrument has no ambient mode
    wrongPosition,      ///< the sensor (dial, diffuser) is in the wrong position
    needsCalibration,
    noInstrument,
    communication,
    timeout,
    badCorrection,      ///< a .ccss or .ccmx file that spotread could not read
    failed,             ///< any other failure line
    version,            ///< "... Version 2.3.1": text is the version
    port,               ///< "    1 = 'name'" of the port list: number, text
    displayType,        ///< "    l    LCD (Generic)" of the -y list: selector, text
};

struct OutputEvent {
    Event kind = Event::failed;
    double values[3] = {0, 0, 0}; ///< result: X, Y, Z; ambient: lux in [0]
    int number = 0;               ///< port: its number
    std::string selector;         ///< displayType: the -y argument
    std::string text;             ///< the line (or the port name, description, version)
};

/// Whether the event reports a failure of the step in progress.
bool isFailure(Event kind);

class SpotreadReader {
public:
    /// Takes the next piece of output; returns the events it completes.
    std::vector<OutputEvent> feed(std::string_view bytes);
    /// The program has ended: its unfinished last line counts as a line.
    std::vector<OutputEvent> finish();

    /// Longer lines are cut: a runaway program cannot make us hold all it says.
    static constexpr std::size_t kLineLimit = 8192;

private:
    void endLine(std::vector<OutputEvent>& out);
    void classify(std::string_view text, std::vector<OutputEvent>& out);

    std::string myPending;
    std::size_t myReported = 0; // how much of the pending line was a prompt already told
    bool myInPorts = false;
    bool myInDisplayTypes = false;
};

} // namespace orvane::spotread
