/*
 * Turns calibration history and validation results into "KEY: value" text and reads them back. For
 * writing, a text builder makes the whole file in memory and a session method picks the path and
 * saves it; for reading, history values are looked up by key in the loaded text, while validation
 * results are taken line by line, with NumberScanner splitting the "> " rows. Builder and reader
 * share the key spellings and the field order of a row, so a change to one needs the same change
 * in the other. File names are cleaned before they are joined to the history folder.
 */
#include "calibration/run/CalibrationFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "calibration/run/DisplaySession.h"
#include "colour/UUErrorCodes.h"
#include "colour/UUTextParser.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "foundation/TextConv.h"

namespace orvane {
namespace {

// The formatted lines of the original buffer held 511 characters.
constexpr std::size_t kLineLimit = 511;
// Bounds a value read from a history file and the monitor name read from a validation file; the
// writers do not apply it.
constexpr std::size_t kValueLimit = 255;
// Follows the "NUM: " line, so it gives a blank line, the heading and another blank line. None of
// the reader's keys match these lines, so they are skipped on reading.
constexpr const char* kResultsHeading = "\r\n# Following are RGB, target Lab, measured Lab, dE values, RGB color\r\n\r\n";

/// A text as one file name: no separator, nothing a file name cannot show.
std::string asFileName(std::string name)
{
    for (char& c : name) {
        // Where char is signed, a byte above 127 is negative; the cast makes it compare as 128 to
        // 255, so each byte of a multi-byte character becomes its own "?". "A/B" becomes "A?B".
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126 || c == '/' || c == '\\') c = '?';
    }
    return name;
}

/// The folder and one file name in it ("?" is a plain character here, not a query).
std::string inFolder(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name, a path relative to the working folder; callers that
    // must not write there check for the empty folder themselves.
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

/// "KEY: value" and a line end; a long value is cut so the line keeps its end.
std::string line(const char* key, std::string_view value)
{
    // The subtraction is unsigned, so a key must stay under 510 characters. For "DATE: " the room
    // is 511 - 6 - 2 = 503 characters, which makes a full line of 511 once its end is stored as CR
    // LF.
    const std::size_t room = kLineLimit - std::strlen(key) - 2; // CR LF on disk
    std::string text = key;
    text.append(value.substr(0, room));
    text += '\n';
    return text;
}

/// printf's "%.0f" (all fourteen digits of a date) or "%f".
std::string fixedText(double value, bool whole)
{
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that is 317 characters, so no finite value is cut.
    char text[512];
    std::snprintf(text, sizeof text, whole ? "%.0f" : "%f", value);
    return text;
}
std::string wholeNumber(double value) { return fixedText(value, true); }
std::string sixDecimals(double value) { return fixedText(value, false); }

// On a match `rest` is a view into `text` and is valid only as long as that string; on a mismatch
// it is left as it was. A text shorter than the prefix does not match.
bool startsWith(const std::string& text, std::string_view prefix, std::string_view& rest)
{
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    rest = std::string_view(text).substr(prefix.size());
    return true;
}

/// Reads numbers one after the other as scanf's "%f" and "%d" would, in the
/// "C" locale; a field that does not read stops the scan.
class NumberScanner {
public:
    // Keeps a view, not a copy: the text must outlive the scanner.
    explicit NumberScanner(std::string_view text) : myText(text) {}

    bool real(double& out)
    {
        if (!skipToNumber()) return false;
        const std::string_view rest = myText.substr(myAt);
        // The length is measured apart from the value because leadingNumber returns only the
        // value; both start at the same character, and the length decides where the next field
        // begins.
        const std::size_t used = numberLength(rest, false);
        if (used == 0) return fail();
        out = leadingNumber(rest, false);
        myAt += used;
        return true;
    }
    bool real(float& out)
    {
        // `out` is written only after a successful read, so a failed field keeps its earlier
        // value.
        double value = 0;
        if (!real(value)) return false;
        out = float(value);
        return true;
    }
    bool integer(int& out)
    {
        if (!skipToNumber()) return false;
        const std::string_view rest = myText.substr(myAt);
        // Integer mode stops at a point: "12.5" uses two characters and leaves ".5" for the next
        // read.
        const std::size_t used = numberLength(rest, true);
        if (used == 0) return fail();
        out = leadingInt(rest);
        myAt += used;
        return true;
    }

private:
    bool skipToNumber()
    {
        // Failure is sticky: after one bad field every later read fails too, so values cannot slip
        // into the wrong fields.
        if (myFailed) return false;
        while (myAt < myText.size() && (myText[myAt] == ' ' || (myText[myAt] >= '\t' && myText[myAt] <= '\r')))
            ++myAt;
        // Running out of text counts as a failed field, which is how a short row ends.
        return myAt < myText.size() || fail();
    }
    bool fail()
    {
        myFailed = true;
        return false;
    }
    /// How many characters a sign and a number take at the start of `text`.
    static std::size_t numberLength(std::string_view text, bool integer)
    {
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t digitsFrom = i;
        const auto digits = [&] {
            const std::size_t from = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            return i - from;
        };
        // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." or a
        // lone sign is not.
        std::size_t count = digits();
        if (!integer) {
            if (i < text.size() && text[i] == '.') {
                ++i;
                count += digits();
            }
            // The exponent is taken only when a digit follows it. "12.5e-3" gives length 7, while
            // "1e+" gives 1 and leaves "e+" unread.
            if (count > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
                if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                    i = j;
                    digits();
                }
            }
            if (count == 0) {
                // "nan" and "inf" read as numbers (leadingNumber makes them 0).
                for (const std::string_view word : {"infinity", "inf", "nan"}) {
                    // Compared from just after the sign, with "infinity" tried before "inf"; the
                    // other way round, only three of its eight characters would be used and
                    // "inity" would fail the next field.
                    const std::string_view head = text.substr(digitsFrom, word.size());
                    if (head.size() == word.size() &&
                        std::equal(head.begin(), head.end(), word.begin(),
                                   [](char a, char b) { return (a | 0x20) == b; }))
                        return digitsFrom + word.size();
                }
            }
        }
        return count == 0 ? 0 : i;
    }

    std::string_view myText;
    std::size_t myAt = 0;
    bool myFailed = false;
};

/// One "> " row into an entry; the fields before the first that does not read are kept.
void readEntry(std::string_view text, qvlResultEntry& entry)
{
    // The loops follow the order in which validationResultsText writes a row: displayed, target
    // Lab, measured Lab, delta E, RGB.
    NumberScanner scan(text);
    for (float& v : entry.displayed)
        if (!scan.real(v)) return;
    for (float& v : entry.targetLab)
        if (!scan.real(v)) return;
    for (float& v : entry.lab)
        if (!scan.real(v)) return;
    if (!scan.real(entry.deltaE)) return;
    for (std::int16_t& v : entry.rgb) {
        int shown = 0;
        if (!scan.integer(shown)) return;
        // Values above 32767 wrap into the signed field: 65535 is stored as -1. The writer casts
        // back to unsigned and prints 65535 again.
        v = std::int16_t(std::uint16_t(static_cast<unsigned>(shown))); // kept as 16 bits
    }
}

} // namespace

std::string historyFileName(const std::string& monitor) { return asFileName(monitor) + ".txt"; }

// Changes the caller's record: its dateTime is 0 when the record writer is called. If that writer
// fails, the text is just the six lines.
std::string historyEntryText(historyRecord& record)
{
    std::string text;
    text += line("DATE: ", wholeNumber(record.date));
    text += line("MONITOR: ", record.monitor);
    text += line("UCM: ", record.ucm ? "1" : "0");
    text += line("PROFILE: ", record.profile);
    text += line("LUM_BEFORE: ", sixDecimals(double(record.record.whiteBeforeCalibY)));
    text += line("LUM_AFTER: ", sixDecimals(double(record.record.whiteAfterCalibY)));
    record.record.dateTime = 0; // the record writer stamps the time of writing
    char* recordText = nullptr;
    std::int32_t length = 0;
    if (writeCalibrationRecord(record.record, &recordText, &length) == 0 && recordText) text += recordText;
    // Reached on success and failure alike, so a buffer handed back with an error code is released
    // as well; freeing null does nothing.
    std::free(recordText);
    return text;
}

std::int16_t readHistoryFile(const std::string& path, historyRecord& record)
{
    // Done before any check, so a missing or unloadable file leaves an empty record and not values
    // from an earlier read.
    record = historyRecord{};
    std::error_code error;
    // The text buffer reads a missing file as an empty one: that is no history.
    if (!std::filesystem::is_regular_file(path, error)) return kUUERR_fileNotOpen;
    UUTextParser parser;
    if (const int code = parser.loadFile(path.c_str()); code != 0) return std::int16_t(code);
    const char* all = parser.data() ? parser.data() : "";
    // CR LF is looked for first, and a text without any CR falls to LF. Ending the values of a CR
    // LF file at "\n" would leave a "\r" on each of them.
    const char* lineEnd = std::strstr(all, "\r\n") ? "\r\n" : std::strchr(all, '\r') ? "\r" : "\n";
    const auto value = [&](const char* key) {
        // One byte larger than the limit given to getBetween and filled with zeros, which leaves
        // room for the terminator after 255 characters.
        char text[kValueLimit + 1] = {};
        // Rewound for each key, so the order of the lines in the file does not matter.
        parser.position = 0;
        if (parser.getBetween(key, lineEnd, text, std::int64_t(kValueLimit)) != 0) return std::string();
        return std::string(text);
    };
    record.date = leadingNumber(value("DATE: "), false);
    record.monitor = value("MONITOR: ");
    record.ucm = leadingInt(value("UCM: ")) != 0;
    record.profile = value("PROFILE: ");
    record.record.whiteBeforeCalibY = float(leadingNumber(value("LUM_BEFORE: "), false));
    record.record.whiteAfterCalibY = float(leadingNumber(value("LUM_AFTER: "), false));
    return 0;
}

std::string profileNameOfTargets(const qvlCalibrationParams& params, const std::string& displayName)
{
    const qvlWhiteTarget& white = params.whiteTarget;
    profileNameParts parts;
    parts.displayName = displayName;
    parts.whitePointKind = white.kind;
    // Drops the fraction: a luminance of 120.7 enters the name as 120.
    parts.luminance = int(params.luminance());
    parts.gamma = float(params.gamma());
    parts.absoluteBlackPoint = params.absoluteBlackPoint();
    parts.relativeBlackPoint = float(params.contrast());
    parts.kelvin = white.temperature;
    parts.whiteX = float(white.x);
    parts.whiteY = float(white.y);
    parts.whitePointName = white.illuminantName;
    parts.extraText = params.primariesText();
    parts.selfCalibration = false;
    return MakeProfileString(parts);
}

// The monitor counts only when there are targets; without them all monitors share
// "validation.txt".
std::string validationResultsFileName(const qvlCalibrationParams* params, const std::string& monitor)
{
    std::string name = "validation";
    if (params) {
        name += '_';
        name += profileNameOfTargets(*params, monitor);
    }
    // Cleaned after joining, since the profile name can carry characters from the monitor name and
    // the targets' texts.
    return asFileName(name) + ".txt";
}

std::string validationResultsText(const validationResultSet& results, const std::string& profileText)
{
    const auto number = [](double v) { return defaultStreamFormat(v); };
    std::string text;
    text += "RUN_DATE: " + wholeNumber(results.runDate) + "\n";
    text += "MONITOR: " + results.monitor + "\n";
    text += "PROFILE: " + profileText + "\n";
    text += "PROFILE_DATE: " + wholeNumber(results.profileDate) + "\n";
    text += "AVG_DE: " + number(results.averageDeltaE) + "\n";
    text += "MAX_DE: " + number(results.maximumDeltaE) + "\n";
    // Keeps the row loop and the look at entries[0] inside the fixed array, whatever count the set
    // carries.
    const std::uint32_t count = std::min(results.count, kValidationResultLimit);
    // Taken from the first entry, so the line is left out when there is none. The reader has no
    // branch for this key or for "PROFILE: ".
    if (count != 0) text += "LUMINANCE: " + number(double(results.entries[0].xyz[1])) + "\n";
    text += "BLACK_POINT_X: " + number(double(results.blackPoint[0])) + "\n";
    text += "BLACK_POINT_Y: " + number(double(results.blackPoint[1])) + "\n";
    text += "BLACK_POINT_Z: " + number(double(results.blackPoint[2])) + "\n";
    text += "NUM: " + std::to_string(results.count) + "\n";
    text += kResultsHeading;
    // Puts a space before each value, the first included; that makes a row start with "> ", the
    // prefix the reader looks for.
    const auto field = [&text](const std::string& value) { text += joinText({" ", value}); };
    for (std::uint32_t i = 0; i < count; ++i) {
        const qvlResultEntry& e = results.entries[i];
        text += ">";
        for (const float v : e.displayed) field(number(double(v)));
        for (const float v : e.targetLab) field(number(double(v)));
        for (const float v : e.lab) field(number(double(v)));
        field(number(e.deltaE));
        for (const std::int16_t v : e.rgb) field(std::to_string(std::uint16_t(v)));
        text += "\n";
    }
    return text;
}

bool readValidationResultsFile(const std::string& path, validationResultSet& results)
{
    std::vector<std::string> lines;
    if (!readLines(path, lines)) return false;
    // Counts the rows met, apart from the count given by "NUM: ". Rows past the 200th are ignored,
    // and a row that stops early still uses up its slot.
    std::uint32_t entry = 0;
    for (const std::string& text : lines) {
        std::string_view rest;
        // Holds `rest` by reference and is called only after startsWith has matched, when `rest`
        // is the text behind the key.
        const auto real = [&rest] { return leadingNumber(rest, false); };
        if (startsWith(text, "RUN_DATE: ", rest)) results.runDate = real();
        else if (startsWith(text, "MONITOR: ", rest)) results.monitor = std::string(rest.substr(0, kValueLimit));
        else if (startsWith(text, "PROFILE_DATE: ", rest)) results.profileDate = real();
        else if (startsWith(text, "AVG_DE: ", rest)) results.averageDeltaE = real();
        else if (startsWith(text, "MAX_DE: ", rest)) results.maximumDeltaE = real();
        else if (startsWith(text, "NUM: ", rest))
            // A negative count is no entries, not four thousand million.
            results.count = std::uint32_t(std::clamp(leadingInt(rest), 0, int(kValidationResultLimit)));
        else if (startsWith(text, "BLACK_POINT_X: ", rest)) results.blackPoint[0] = float(real());
        else if (startsWith(text, "BLACK_POINT_Y: ", rest)) results.blackPoint[1] = float(real());
        else if (startsWith(text, "BLACK_POINT_Z: ", rest)) results.blackPoint[2] = float(real());
        else if (startsWith(text, "> ", rest) && entry < kValidationResultLimit) readEntry(rest, results.entries[entry++]);
    }
    return true;
}

// --- the session's slots -----------------------------------------------------

std::int16_t qvlDisplaySession::writeHistoryEntry(historyRecord& record, const std::string& fileName,
                                                  const std::string& folder)
{
    // A folder given by the caller wins over the session's own; likewise a given file name wins
    // over the one made from the monitor name.
    const std::string& where = folder.empty() ? myHistoryFolder : folder;
    const std::string path = inFolder(where, fileName.empty() ? historyFileName(record.monitor) : fileName);
    UUTextParser parser;
    const std::string text = historyEntryText(record);
    parser.append(text.data(), std::int64_t(text.size()));
    // Without a folder the entry would land in the working folder.
    const int code = where.empty() ? kUUERR_fileNotOpen : parser.saveFile(path.c_str());
    if (code == 0) logToFile("calibrator.log", "written %s\n", path.c_str());
    else logToFile("calibrator.log", "history not written: %s\n", path.c_str());
    return std::int16_t(code);
}

std::int16_t qvlDisplaySession::readHistory(const std::string& path, historyRecord& record)
{
    return readHistoryFile(path, record);
}

std::string qvlDisplaySession::validationResultsPath(const std::string& monitor) const
{
    // The empty path tells both the writer and the reader that the session has no history folder.
    if (myHistoryFolder.empty()) return {};
    // The name depends on the host's current targets, so results are found again only under
    // targets that give the same name as when they were written.
    return inFolder(myHistoryFolder, validationResultsFileName(host ? host->calibrationParams : nullptr, monitor));
}

bool qvlDisplaySession::writeValidationResults(const validationResultSet& results)
{
    const std::string path = validationResultsPath(results.monitor);
    if (path.empty()) return false;
    const qvlCalibrationParams* params = host ? host->calibrationParams : nullptr;
    std::string text = validationResultsText(results, params ? profileNameOfTargets(*params, results.monitor) : "");
    // The heading's CR LF pairs are stored as the file's other line ends, not doubled.
    std::string out;
    // The loop only drops characters, so the text's size is enough; a "\r" without a "\n" after it
    // is kept.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return writeTextFile(path, out);
}

bool qvlDisplaySession::readValidationResults(validationResultSet& results)
{
    // `results.monitor` is an input here and must be set before the call; the file's own "MONITOR:
    // " line then replaces it.
    const std::string path = validationResultsPath(results.monitor);
    if (!path.empty() && readValidationResultsFile(path, results)) return true;
    myLog.print("no validation results for: %s\n", path.c_str());
    return false;
}

} // namespace orvane
