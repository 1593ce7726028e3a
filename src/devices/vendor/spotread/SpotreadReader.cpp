/*
 * Turns spotread's terminal output into typed events. feed() gathers characters into a pending
 * line, endLine() hands each finished line to classify(), and classify() tries the usage lists
 * first, then results, prompts and failures, so the order of its tests decides what an ambiguous
 * line becomes. Two flags carry the current usage section from line to line, and a reported-length
 * mark keeps a prompt from being told twice. This state outlives each call, so a reader belongs to
 * one run of the program.
 */
#include "devices/vendor/spotread/SpotreadReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvane::spotread {

namespace {

// Changes ASCII letters only, whatever the locale, and keeps the length, so a position found in
// the lowered copy is valid in the original line too.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool has(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (isBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Reads up to `count` numbers from `text` (blanks or commas between them);
// spotread prints them in the C locale whatever ours is.
int readNumbers(std::string_view text, double* out, int count)
{
    // Stops at the first thing that is no finite number and returns how many were stored: "1.5, 2
    // x" with a count of 3 gives 2.
    int read = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (read < count && p < end) {
        while (p < end && (isBlank(*p) || *p == ',')) ++p;
        // std::from_chars takes a minus sign but no plus, so a plus is stepped over here.
        if (p < end && *p == '+') ++p;
        double value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || next == p || !std::isfinite(value)) break;
        out[read++] = value;
        p = next;
    }
    return read;
}

// The failure a line reports, most specific first.
bool failureOf(const std::string& low, Event& kind)
{
    // The first match wins: a line with both "communication" and "timed out" becomes a timeout,
    // and the plain "failed" comes last so that it does not hide a cause.
    if (has(low, "wrong position") || has(low, "wrong sensor position") || has(low, "sensor being in the wrong"))
        kind = Event::wrongPosition;
    else if (has(low, "needs calibration") || has(low, "needs a calibration") || has(low, "need calibration"))
        kind = Event::needsCalibration;
    else if (has(low, "timeout") || has(low, "timed out") || has(low, "time out"))
        kind = Event::timeout;
    else if (has(low, "no instrument") || has(low, "no ports found") || has(low, "inappropriate or no"))
        kind = Event::noInstrument;
    else if (has(low, "communication"))
        kind = Event::communication;
    else if ((has(low, "ccmx") || has(low, "ccss")) && has(low, "failed"))
        kind = Event::badCorrection;
    else if (has(low, "fatal error") || has(low, "misread") || has(low, "failed") || has(low, "abort or error") ||
             (has(low, "diagnostic:") && !has(low, "usage requested")) || has(low, "doesn't support it"))
        kind = Event::failed;
    else
        return false;
    return true;
}

// Needs the lowered line. Retry is tested before calibration, so a prompt offering both a key to
// retry and "Esc or Q to abort" is a retry prompt.
bool promptOf(const std::string& low, Event& kind)
{
    if (has(low, "any other key to take a reading"))
        kind = Event::readingPrompt;
    else if (has(low, "key to retry"))
        kind = Event::retryPrompt;
    else if (has(low, "esc or q to abort"))
        kind = Event::calibrationPrompt;
    else
        return false;
    return true;
}

} // namespace

bool isFailure(Event kind)
{
    switch (kind) {
    case Event::wrongPosition:
    case Event::needsCalibration:
    case Event::noInstrument:
    case Event::communication:
    case Event::timeout:
    case Event::badCorrection:
    case Event::failed:
        return true;
    default:
        return false;
    }
}

std::vector<OutputEvent> SpotreadReader::feed(std::string_view bytes)
{
    std::vector<OutputEvent> out;
    for (char c : bytes) {
        if (c == '\n' || c == '\r') {
            endLine(out);
            continue;
        }
        if (c == '\0') continue;
        // At the limit the part so far is classified as a line of its own and the rest starts a
        // new one, so the buffer never exceeds kLineLimit.
        if (myPending.size() >= kLineLimit) endLine(out);
        myPending.push_back(c);
    }
    // An unfinished line can only be a prompt waiting for its key.
    if (myPending.size() > myReported) {
        // Only the part after the last reported prompt is searched, otherwise each new piece would
        // report the same prompt again.
        const std::string_view rest = std::string_view(myPending).substr(myReported);
        Event kind;
        if (promptOf(lowered(rest), kind)) {
            out.push_back(OutputEvent{kind, {0, 0, 0}, 0, {}, std::string(trimmed(rest))});
            myReported = myPending.size();
        }
    }
    return out;
}

std::vector<OutputEvent> SpotreadReader::finish()
{
    std::vector<OutputEvent> out;
    endLine(out);
    return out;
}

void SpotreadReader::endLine(std::vector<OutputEvent>& out)
{
    // What followed a prompt already reported (the answer's first words
    // often come on the prompt's line) is a line of its own.
    if (myPending.size() > myReported) classify(std::string_view(myPending).substr(myReported), out);
    myPending.clear();
    myReported = 0;
}

void SpotreadReader::classify(std::string_view raw, std::vector<OutputEvent>& out)
{
    const std::string_view text = trimmed(raw);
    const std::string low = lowered(text);
    // Indentation is measured on the raw line, as trimming removes it: one blank before a dash
    // marks an option, two or more an entry of the option's list.
    const bool indented = raw.size() >= 2 && isBlank(raw[0]) && isBlank(raw[1]);
    const bool option = !raw.empty() && isBlank(raw[0]) && text.size() >= 2 && text[0] == '-' && !indented;

    // An option line sets both flags anew and other lines leave them as they are, so a list runs
    // on until the next option.
    if (option) {
        myInPorts = has(low, "-c ") && has(low, "port");
        myInDisplayTypes = text.rfind("-y", 0) == 0 && has(low, "display type");
        return;
    }
    if (myInPorts && indented) {
        // "    1 = 'usb:/bus1/dev4/ (X-Rite i1 DisplayPro, ColorMunki Display)'"
        const std::size_t equals = text.find(" = '");
        // The digits must reach exactly to the " = '": in "1 = 'usb'" that is position 1, and the
        // name starts four characters on, at 5.
        int number = 0;
        if (equals != std::string_view::npos &&
            std::from_chars(text.data(), text.data() + equals, number).ptr == text.data() + equals && number > 0) {
            std::string_view name = text.substr(equals + 4);
            const std::size_t quote = name.rfind('\'');
            if (quote != std::string_view::npos) name = name.substr(0, quote);
            out.push_back(OutputEvent{Event::port, {0, 0, 0}, number, {}, std::string(name)});
            return;
        }
    }
    if (myInDisplayTypes && indented && !text.empty()) {
        // "    l                    LCD (Generic)": a short selector ("l", "1",
        // "l|n": spotread takes its first character), then the description.
        std::size_t gap = 0;
        while (gap < text.size() && !isBlank(text[gap])) ++gap;
        const std::string_view description = trimmed(text.substr(gap));
        // A first word of more than four characters is ordinary text, not a selector; such a line
        // goes on to the tests below.
        if (gap >= 1 && gap <= 4 && !description.empty()) {
            out.push_back(
                OutputEvent{Event::displayType, {0, 0, 0}, 0, std::string(text.substr(0, gap)), std::string(description)});
            return;
        }
    }

    OutputEvent event;
    event.kind = Event::failed;
    event.text = std::string(text);
    // The offset added below is the length of the searched text, here 14. A result line without
    // three finite numbers is dropped and yields no event, not even a failure.
    if (const std::size_t at = low.find("result is xyz:"); at != std::string::npos) {
        if (readNumbers(text.substr(at + 14), event.values, 3) == 3) {
            event.kind = Event::result;
            out.push_back(std::move(event));
        }
        return;
    }
    if (const std::size_t at = low.find("ambient = "); at != std::string::npos && has(low, "lux")) {
        if (readNumbers(text.substr(at + 10), event.values, 1) == 1 && event.values[0] >= 0) {
            event.kind = Event::ambient;
            out.push_back(std::move(event));
        }
        return;
    }
    if (const std::size_t at = low.find(", version "); at != std::string::npos && low.find("spot") < at) {
        event.kind = Event::version;
        event.text = std::string(trimmed(text.substr(at + 10)));
        out.push_back(std::move(event));
        return;
    }
    if (has(low, "calibration complete")) {
        event.kind = Event::calibrated;
        out.push_back(std::move(event));
        return;
    }
    if (has(low, "requested ambient light capability")) {
        event.kind = Event::noAmbient;
        out.push_back(std::move(event));
        return;
    }
    // Prompts are tested before failures, so a prompt whose text also says "failed" is still seen
    // as waiting for a key.
    Event kind;
    if (promptOf(low, kind)) {
        event.kind = kind;
        out.push_back(std::move(event));
        return;
    }
    if (failureOf(low, kind)) {
        event.kind = kind;
        out.push_back(std::move(event));
    }
}

} // namespace orvane::spotread
