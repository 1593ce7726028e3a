/*
 * Holds one text in a zero-terminated buffer and both reads and writes it: searches, "key = value"
 * lookups, replacements, and line or XML output. Reading and replacing work from a shared
 * `position`, which a successful search moves on, so the order of calls matters. Output methods go
 * through writeText and append, which add at the end and leave `position` alone. Edits may
 * reallocate the buffer, so a pointer returned by a search is good only until the next change. XML
 * elements are tracked on a small stack, so closeElement can write the right end tag. The two
 * Base64 methods stand apart and use none of this state.
 */
#include "colour/UUTextParser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"

namespace orvane {

namespace {
// Greatest number of elements open at once; openElement refuses the next one before it would write
// past the stack.
constexpr int kMaxDepth = 32;

// Measures first and then writes, so the length is not limited. Patterns may use fewer than three
// %s, because printf ignores surplus arguments.
std::string format(const char* pattern, const char* a, const char* b = "", const char* c = "")
{
    const int n = std::snprintf(nullptr, 0, pattern, a, b, c);
    std::string out(n > 0 ? std::size_t(n) : 0, '\0');
    if (n > 0) std::snprintf(out.data(), out.size() + 1, pattern, a, b, c);
    return out;
}

// Numbers are written in the "C" locale whatever the user's locale is.
std::string longText(long v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string realText(double v)
{
    // Room for the longest case: the largest double has 309 digits before the point, plus sign,
    // point and six decimals. 1.5 is written as "1.500000".
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}
} // namespace

UUTextParser::UUTextParser() { init(1); }

UUTextParser::~UUTextParser() = default;

void UUTextParser::resetFields()
{
    myBuffer.clear();
    length = capacity = 0;
    position = 0;
    std::snprintf(indent, sizeof indent, "%s", "    ");
    std::snprintf(xmlHeader, sizeof xmlHeader, "%s", "<?xml version='1.0' encoding='utf-8' ?>");
    depth = 0;
    found = 0;
    lineStartOnly = 0;
    lastStart = -1;
}

int UUTextParser::init(std::int16_t keepBase)
{
    const int r = keepBase == 0 ? UUBase::init(0) : 0;
    setClassName("UUTextParser");
    resetFields();
    return r;
}

int UUTextParser::reset(std::int16_t keep)
{
    // Only the text and position go; indent, header and element depth survive, as they do after
    // clear.
    clear();
    if (keep == 0) UUBase::reset(0);
    return 0;
}

int UUTextParser::clear()
{
    myBuffer.clear();
    myBuffer.shrink_to_fit();
    length = capacity = 0;
    position = 0;
    return 0;
}

// A count below 1 means that `bytes` is zero-terminated and gets measured. `bytes` must not point
// into this parser's buffer, which clear releases before the copy.
int UUTextParser::setText(const char* bytes, std::int64_t count)
{
    clear();
    if (!bytes) return 0;
    if (count < 1) count = std::int64_t(std::strlen(bytes));
    try {
        // The extra zero bytes end the text for strstr and strncmp, which know nothing of
        // `length`.
        myBuffer.assign(std::size_t(count) + 4, '\0');
    } catch (const std::bad_alloc&) {
        return reportError(kUUERR_memFull);
    }
    std::memcpy(myBuffer.data(), bytes, std::size_t(count));
    length = capacity = count;
    return 0;
}

// Turns each "\r\n" into "\n" and keeps a lone "\r". The answer is 0 whether or not the file could
// be read; a null path gives an empty text.
int UUTextParser::loadFile(const char* path)
{
    std::string text;
    if (path) readTextFile(path, text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    myBuffer.assign(out.size() + 4, '\0');
    std::memcpy(myBuffer.data(), out.data(), out.size());
    length = capacity = std::int64_t(out.size());
    return 0;
}

int UUTextParser::getText(char* destination, std::int64_t maximum)
{
    if (!destination) return 0;
    // The destination needs room for maximum + 1 characters, as the closing zero is not counted. A
    // negative maximum gives an empty string.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(maximum, length));
    if (n) std::memcpy(destination, data(), std::size_t(n));
    destination[n] = '\0';
    return 0;
}

int UUTextParser::setPosition(std::int32_t offset)
{
    // The offset must lie on a character, so an empty text accepts none, not even 0.
    if (offset < 0 || offset >= length) return reportError(kUUERR_invalidIndex);
    position = offset;
    return 0;
}

int UUTextParser::saveFile(const char* path)
{
    if (!path) return kUUERR_nilPtr;
    // Built from a zero-terminated pointer, so the spare room behind the text is not written, and
    // a zero byte inside the text would end the file there.
    const std::string text = data() ? std::string(data()) : std::string();
    // Failing to write is reported: callers store calibration records this way.
    return writeTextFile(path, text) ? 0 : kUUERR_fileNotOpen;
}

// Returns the start of the match but puts `position` behind it: finding "a = " at offset 0 leaves
// position 4. Without a match the position stays.
char* UUTextParser::find(const char* pattern)
{
    const bool lineStart = lineStartOnly != 0;
    // The line-start restriction holds for one search only and is cleared before any early return,
    // so it cannot leak into a later call.
    lineStartOnly = 0;
    if (!pattern || !*pattern || !data() || position < 0 || position >= length) return nullptr;
    const std::size_t step = std::strlen(pattern);
    std::int64_t from = position;
    while (from < length) {
        char* match = std::strstr(data() + from, pattern);
        if (!match) return nullptr;
        if (!lineStart || match == data() || match[-1] == '\r' || match[-1] == '\n') {
            position = std::int32_t(match - data() + std::int64_t(step));
            return match;
        }
        from += std::int64_t(step);
    }
    return nullptr;
}

// Expects `position` behind an opener already read. From the start of "a{b}c}" the brace at 1
// raises the nesting, the one at 3 lowers it, and the one at 5 is returned with position 6. The
// opener is tested first, so it must differ from the closer.
char* UUTextParser::findMatching(const char* closer, const char* opener)
{
    if (!closer || !*closer || !data() || position < 0 || position >= length) return nullptr;
    const std::size_t closeLen = std::strlen(closer), openLen = opener ? std::strlen(opener) : 0;
    int nesting = 0;
    std::int64_t i = position;
    while (i < length) {
        char* at = data() + i;
        if (openLen && std::strncmp(at, opener, openLen) == 0) {
            ++nesting;
            i += std::int64_t(openLen);
        } else if (std::strncmp(at, closer, closeLen) == 0) {
            if (nesting == 0) {
                position = std::int32_t(i + std::int64_t(closeLen));
                return at;
            }
            --nesting;
            i += std::int64_t(closeLen);
        } else {
            ++i;
        }
    }
    return nullptr;
}

// Leaves `position` at the start of the match, so repeated calls walk back through earlier ones.
// Unlike find, a miss moves the position to 0.
char* UUTextParser::findBackward(const char* pattern)
{
    if (!pattern || !*pattern || !data() || position <= 0) return nullptr;
    const std::size_t n = std::strlen(pattern);
    for (std::int64_t i = std::min<std::int64_t>(position, length) - 1; i >= 0; --i) {
        if (std::strncmp(data() + i, pattern, n) == 0) {
            position = std::int32_t(i);
            return data() + i;
        }
    }
    position = 0;
    return nullptr;
}

// Copies the text up to `suffix` and moves behind it. A null or empty prefix starts at the current
// position. The destination needs maximum + 1 bytes; longer text is cut, yet the position still
// goes past the suffix. lastStart keeps the offset where the text began, or -1 if none was
// reached.
int UUTextParser::getBetween(const char* prefix, const char* suffix, char* destination, std::int64_t maximum)
{
    if (destination) destination[0] = '\0';
    lastStart = -1;
    if (prefix && *prefix && !find(prefix)) return kUUERR_notFound;
    if (!suffix || !data() || position < 0 || position > length) return kUUERR_notFound;
    lastStart = position;
    const char* from = data() + position;
    const char* end = *suffix ? std::strstr(from, suffix) : from;
    if (!end) return kUUERR_notFound;
    std::int64_t n = std::min<std::int64_t>(end - from, std::max<std::int64_t>(maximum, 0));
    if (destination) {
        std::memcpy(destination, from, std::size_t(n));
        // For text with "\r\n" line ends read up to "\n": "abc\r" becomes "abc".
        if (n > 0 && destination[n - 1] == '\r') --n;
        destination[n] = '\0';
    }
    position = std::int32_t(end - data() + std::int64_t(std::strlen(suffix)));
    return 0;
}

int UUTextParser::getElement(const char* name, char* destination, std::int64_t maximum)
{
    if (!name) return kUUERR_nilPtr;
    // The start tag is matched literally, so an element carrying attributes is not found.
    return getBetween(format("%s%s%s", "<", name, ">").c_str(), format("%s%s%s", "</", name, ">").c_str(),
                      destination, maximum);
}

int UUTextParser::keyValue(const char* pattern, const char* key, const char* suffix, char* out, std::int64_t maximum)
{
    found = 0;
    // Each lookup starts at the top, so keys may be asked for in any order and the first match
    // wins. `found` lets the caller tell a stored value from a fallback.
    position = 0;
    if (!key) return kUUERR_nilPtr;
    const int r = getBetween(format(pattern, key).c_str(), suffix, out, maximum);
    if (r == 0) found = 1;
    return r;
}

bool UUTextParser::getBool(const char* key, bool fallback)
{
    char value[256];
    if (keyValue("%s = ", key, "\n", value, 255) != 0) return fallback;
    // Values are numbers, as writeBool stores them; a word such as "true" converts to 0 and reads
    // as false.
    return std::strtol(value, nullptr, 10) != 0;
}

double UUTextParser::getDouble(const char* key, double fallback)
{
    char value[256];
    if (keyValue("%s = ", key, "\n", value, 255) != 0) return fallback;
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. It
    // ignores the locale, matching realText.
    if (*p == '+') ++p;
    double v = 0;
    // Text that is no number leaves v at 0; the fallback is only for a missing key.
    std::from_chars(p, p + std::strlen(p), v);
    return v;
}

// The result lives in stringResult and lasts until the next getString. Copy it before asking for
// another key.
const char* UUTextParser::getString(const char* key, const char* fallback)
{
    std::vector<char> value(8192);
    if (keyValue("%s = ", key, "\n", value.data(), 8191) != 0)
        std::snprintf(stringResult, sizeof stringResult, "%s", fallback ? fallback : "");
    else
        std::snprintf(stringResult, sizeof stringResult, "%s", value.data());
    return stringResult;
}

// The value runs to the first closing brace and may span lines. It has a buffer of its own, so a
// getString result stays intact beside it.
const char* UUTextParser::getBraced(const char* key, const char* fallback)
{
    if (keyValue("%s = {", key, "}", braceResult, 8191) != 0)
        std::snprintf(braceResult, 256, "%s", fallback ? fallback : "");
    return braceResult;
}

// Replaces the characters from `from` up to but not including `to`; callers check the range. With
// length 10, replacing 2 to 5 by one character gives 10 - 3 + 1 = 8.
int UUTextParser::spliceAt(std::int64_t from, std::int64_t to, const char* text, std::int64_t textLength)
{
    const std::int64_t newLength = length - (to - from) + textLength;
    if (to - from == textLength && !myBuffer.empty()) {
        std::memcpy(myBuffer.data() + from, text, std::size_t(textLength));
        return 0;
    }
    std::vector<char> out;
    try {
        // The new text is built apart and swapped in last, so running out of memory leaves the old
        // text whole.
        out.assign(std::size_t(newLength) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return kUUERR_memFull;
    }
    if (from) std::memcpy(out.data(), myBuffer.data(), std::size_t(from));
    if (textLength) std::memcpy(out.data() + from, text, std::size_t(textLength));
    if (length > to) std::memcpy(out.data() + from + textLength, myBuffer.data() + to, std::size_t(length - to));
    myBuffer = std::move(out);
    length = capacity = newLength;
    return 0;
}

int UUTextParser::replace(const char* oldText, const char* newText)
{
    if (!oldText || !newText) return kUUERR_nilPtr;
    char* match = find(oldText);
    if (!match) return kUUERR_notFound;
    const std::int64_t from = match - data();
    const std::int64_t n = std::int64_t(std::strlen(newText));
    const int r = spliceAt(from, from + std::int64_t(std::strlen(oldText)), newText, n);
    // Behind the new text, so a following find does not look into what was just inserted.
    if (r == 0) position = std::int32_t(from + n);
    return r;
}

int UUTextParser::replaceAll(const char* oldText, const char* newText)
{
    if (!oldText || !newText) return kUUERR_nilPtr;
    int result = 0;
    std::int32_t from = 0;
    // Each search starts behind the text just inserted, so a replacement that
    // holds the searched text is not replaced again.
    for (int round = 0; round < 999; ++round) {
        if (length == 0 || from >= length) break;
        position = from;
        if (!find(oldText)) break;
        // find has moved behind the match, but replace searches again itself. A match of "ab" at 4
        // leaves position 6, which goes back to 4 so that replace meets the same one.
        position = std::int32_t(position - std::int32_t(std::strlen(oldText)));
        result = replace(oldText, newText);
        if (result != 0 && reportError(result) != 0) break;
        from = position;
    }
    return result;
}

// Puts `position` behind the inserted text wherever it was before; replaceSpan shifts it instead.
int UUTextParser::replaceRange(std::int64_t start, std::int64_t end, const char* text)
{
    if (start < 0 || start > end || end > length) return kUUERR_invalidIndex;
    if (!text) return kUUERR_nilPtr;
    const std::int64_t n = std::int64_t(std::strlen(text));
    const int r = spliceAt(start, end, text, n);
    if (r == 0) position = std::int32_t(start + n);
    return r;
}

int UUTextParser::replaceSpan(std::int64_t from, std::int64_t to, const char* text)
{
    if (to < from) return kUUERR_invalid;
    if (from < 0 || to > length) return kUUERR_invalidIndex;
    if (!text) return kUUERR_nilPtr;
    const std::int64_t n = std::int64_t(std::strlen(text));
    const int r = spliceAt(from, to, text, n);
    // Keeps `position` on the same character, provided it was at or behind `to`. At 20, replacing
    // 5 to 10 by two characters gives 20 + 2 - 5 = 17.
    if (r == 0) position = std::int32_t(position + n - (to - from));
    return r;
}

int UUTextParser::replaceBetween(const char* prefix, const char* suffix, const char* text)
{
    if (!prefix || !suffix || !text) return kUUERR_nilPtr;
    char* start = find(prefix);
    if (!start) return kUUERR_notFound;
    const std::int64_t from = start - data();
    char* end = find(suffix);
    if (!end) return kUUERR_notFound;
    // The range includes both markers, so `text` must bring them along if they are to remain. The
    // position, just behind the suffix, ends up just behind the new text.
    return replaceSpan(from, end - data() + std::int64_t(std::strlen(suffix)), text);
}

// Inserts at `position`, limited to the text, and moves behind the new part, so consecutive
// inserts come out in order: "bc" at 1 in "ad" gives "abcd" and position 3. `bytes` must not point
// into the buffer, which growing replaces.
int UUTextParser::insert(const char* bytes, std::int64_t count)
{
    if (!bytes || count < 1) return 0;
    const std::int64_t at = std::min<std::int64_t>(std::max(position, 0), length);
    // Growing already at equality keeps one byte free for the closing zero. The extra 1024 bytes
    // spare a reallocation on every small write.
    if (length + count >= capacity || myBuffer.empty()) {
        std::vector<char> out;
        try {
            out.assign(std::size_t(length + count + 1024), '\0');
        } catch (const std::bad_alloc&) {
            return kUUERR_memFull;
        }
        if (length) std::memcpy(out.data(), myBuffer.data(), std::size_t(length));
        myBuffer = std::move(out);
        capacity = length + count + 1024;
    }
    // The tail overlaps its new place, hence memmove, and it has to move before the gap is filled.
    std::memmove(myBuffer.data() + at + count, myBuffer.data() + at, std::size_t(length - at));
    std::memcpy(myBuffer.data() + at, bytes, std::size_t(count));
    length += count;
    myBuffer[std::size_t(length)] = '\0';
    position = std::int32_t(at + count);
    return 0;
}

int UUTextParser::append(const char* bytes, std::int64_t count)
{
    if (!bytes || count < 1) return 0;
    // insert works at `position`, so append borrows it and puts it back, on failure too. Output
    // can thus be mixed with reading.
    const std::int32_t keep = position;
    position = std::int32_t(length);
    const int r = insert(bytes, count);
    position = keep;
    return r;
}

int UUTextParser::writeText(const char* text)
{
    if (!text) return kUUERR_nilPtr;
    return reportError(append(text, std::int64_t(std::strlen(text))));
}

int UUTextParser::newLine() { return writeText("\n"); }

int UUTextParser::writeLong(long value) { return writeText(longText(value).c_str()); }
int UUTextParser::writeReal(double value) { return writeText(realText(value).c_str()); }
int UUTextParser::writeTrueFalse(bool flag) { return writeText(flag ? "true" : "false"); }

// The prefix carries the separator: writeInt("count = ", 5) gives a line that getString("count",
// "") reads back as "5".
int UUTextParser::writeString(const char* prefix, const char* text)
{
    writeText(prefix ? prefix : "");
    writeText(text ? text : "");
    newLine();
    return 0;
}

int UUTextParser::writeInt(const char* prefix, long value) { return writeString(prefix, longText(value).c_str()); }
int UUTextParser::writeDouble(const char* prefix, double value) { return writeString(prefix, realText(value).c_str()); }
// Writes the low byte as a number, so a flag of 2 is stored as 2 and not as 1.
int UUTextParser::writeBool(const char* prefix, int flag) { return writeString(prefix, longText(flag & 0xFF).c_str()); }

int UUTextParser::writeIndent(int count)
{
    if (count < 1) return 0;
    std::string text;
    const std::size_t unit = std::strlen(indent);
    // Stops below 1024 characters; with the default four spaces that is 255 units, far beyond the
    // 32 levels openElement allows.
    for (int i = 0; i < count && text.size() + unit < 1024; ++i) text += indent;
    return writeText(text.c_str());
}

int UUTextParser::setIndent(const char* text)
{
    std::snprintf(indent, sizeof indent, "%s", text ? text : "");
    return 0;
}

int UUTextParser::setXmlHeader(const char* text)
{
    std::snprintf(xmlHeader, sizeof xmlHeader, "%s", text ? text : "");
    return 0;
}

int UUTextParser::beginDocument()
{
    // clear does not touch the depth, so elements left open by an earlier document are forgotten
    // here.
    depth = 0;
    clear();
    writeText(xmlHeader);
    newLine();
    return newLine();
}

// Writes no line end after the tag, so a value can follow on the same line; call newLine before
// adding children on lines of their own. Attributes are inserted as given, without escaping.
int UUTextParser::openElement(const char* name, const char* attributes)
{
    if (!name) return kUUERR_nilPtr;
    if (depth >= kMaxDepth) return reportError(kUUERR_tagStackFull);
    writeIndent(depth);
    if (attributes && *attributes)
        writeText(format("%s%s %s", "<", name, attributes).append(">").c_str());
    else
        writeText(format("%s%s%s", "<", name, ">").c_str());
    // The name is copied, so the caller's string need not outlive the call.
    std::snprintf(elementStack[depth], sizeof elementStack[depth], "%s", name);
    ++depth;
    return 0;
}

int UUTextParser::writeComment(const char* text)
{
    // Indented like the innermost open element's tag; outside all elements the count is -1 and
    // nothing is written.
    writeIndent(depth - 1);
    writeText(format("<!-- %s -->", text ? text : "").c_str());
    return newLine();
}

int UUTextParser::closeElement()
{
    if (depth <= 0) return reportError(kUUERR_tagStackUnderflow);
    if (depth == 1) newLine();
    // Indents only at the start of a line. An end tag that follows a value directly stays on its
    // line, without blanks that would become part of the value.
    if (length > 0 && data()[length - 1] == '\n') writeIndent(depth - 1);
    writeText(format("%s%s%s", "</", elementStack[depth - 1], ">").c_str());
    newLine();
    --depth;
    return 0;
}

int UUTextParser::closeAll()
{
    while (depth > 0) closeElement();
    return newLine();
}

// On success *out is a zero-terminated block that the caller releases with std::free; outLength
// leaves out the zero. Both outputs are cleared first, so a failure leaves null and 0.
int UUTextParser::base64Encode(const std::uint8_t* bytes, std::int64_t count, char** out, std::int64_t* outLength)
{
    if (out) *out = nullptr;
    if (outLength) *outLength = 0;
    if (!out || !outLength || (!bytes && count > 0) || count < 0) return kUUERR_nilPtr;
    const std::string text =
        orvane::base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(count)));
    // Four characters for each started group of three bytes plus the closing zero: 4 bytes need 4
    // x 2 + 1 = 9.
    const std::size_t room = 4 * ((std::size_t(count) + 2) / 3) + 1;
    *out = static_cast<char*>(std::calloc(room, 1));
    if (!*out) return kUUERR_memFull;
    std::memcpy(*out, text.data(), std::min(text.size(), room - 1));
    *outLength = std::int64_t(text.size());
    return 0;
}

// Decodes in groups of four and ignores an incomplete last group. Blanks and line breaks are not
// skipped but decoded like other characters, so remove them beforehand. The caller frees *out with
// std::free.
int UUTextParser::base64Decode(const char* text, std::int64_t count, std::uint8_t** out, std::int64_t* outLength)
{
    if (out) *out = nullptr;
    if (outLength) *outLength = 0;
    if (!out || !outLength || !text || count < 0) return kUUERR_nilPtr;
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto decode = [](char c) -> std::uint32_t {
        // strchr also finds the alphabet's closing zero, so a zero character needs the separate
        // test below.
        const char* at = std::strchr(alphabet, c);
        // Outside the alphabet a character decodes as all bits set.
        return c && at ? std::uint32_t(at - alphabet) : 0x3F;
    };
    *out = static_cast<std::uint8_t*>(std::calloc(std::size_t(count) + 1, 1));
    if (!*out) return kUUERR_memFull;
    std::int64_t n = 0;
    for (std::int64_t i = 0; i + 3 < count; i += 4) {
        const char* g = text + i;
        // Four 6-bit values make 24 bits. "TWE=" gives 19, 22 and 4, together 0x4D6100; the
        // padding in fourth place ends the output after 0x4D and 0x61.
        const std::uint32_t v = (decode(g[0]) << 18) | (decode(g[1]) << 12) |
                                (g[2] == '=' ? 0 : decode(g[2]) << 6) | (g[3] == '=' || g[2] == '=' ? 0 : decode(g[3]));
        (*out)[n++] = std::uint8_t(v >> 16);
        if (g[2] == '=') break;
        (*out)[n++] = std::uint8_t(v >> 8);
        if (g[3] == '=') break;
        (*out)[n++] = std::uint8_t(v);
    }
    *outLength = n;
    return 0;
}

} // namespace orvane
