/*
 * Turns a raw byte stream into checked messages, and commands into bytes. Incoming chunks go to
 * append, and next is then called until it returns nothing, since one chunk can hold several
 * messages or just part of one. Each text goes on to parseMessage and from there to parseJson,
 * where a single scan both repairs broken Unicode and measures nesting before the parser runs.
 * Malformed input comes back as a badData error. frameCommand serves the other direction and
 * shares no state with the reading side.
 */
#include "browser/detail/Framing.h"

#include <cstring>

namespace orvane::devtools {

void MessageFramer::append(std::string_view bytes)
{
    // Compact once the handed-out head dominates, so the buffer doesn't grow without end.
    if (myStart > 0 && myStart * 2 >= myBuffer.size()) {
        // myScan counts from myStart, so it stays right after the erase. With 100 bytes buffered
        // and 60 handed out, 120 >= 100 holds: the 60 go and 40 move down. The part moved is never
        // longer than the part dropped.
        myBuffer.erase(0, myStart);
        myStart = 0;
    }
    myBuffer.append(bytes.data(), bytes.size());
}

// The search resumes where the last one stopped, so a message that arrives in many chunks isn't
// scanned from its start each time. A lone NUL gives an empty string, which differs from having no
// message.
std::optional<std::string> MessageFramer::next()
{
    for (;;) {
        const std::size_t from = myStart + myScan;
        const void* hit = from < myBuffer.size()
            ? std::memchr(myBuffer.data() + from, '\0', myBuffer.size() - from)
            : nullptr;
        if (!hit) {
            myScan = myBuffer.size() - myStart;
            // Gives up on a message before its NUL arrives. With a limit of 4, "abcde" is counted
            // and discarded here; when "f", NUL, "xy", NUL follow, the first NUL ends the skip and
            // "xy" is returned.
            if (!mySkipping && myScan > myLimit) {
                mySkipping = true;
                ++myDropped;
            }
            if (mySkipping) {   // nothing of it is kept
                myBuffer.clear();
                myStart = 0;
                myScan = 0;
            }
            return std::nullopt;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - myBuffer.data());
        const std::size_t length = end - myStart;
        const std::size_t begin = myStart;
        myStart = end + 1;
        myScan = 0;
        // This NUL ends a message that was counted when skipping began, so it isn't counted again.
        if (mySkipping) {
            mySkipping = false;
            continue;
        }
        // Catches a message whose NUL was already buffered by the time it passed the limit. One of
        // exactly myLimit bytes still goes through.
        if (length > myLimit) {
            ++myDropped;
            continue;
        }
        return myBuffer.substr(begin, length);
    }
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

// The 4 hex digits at text[at..at+3], or -1.
long hex4(std::string_view text, std::size_t at)
{
    // Four digits give 0 to 65535, so -1 can't be mistaken for a value.
    if (at + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int digit = hexDigitValue(text[at + k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Length of the valid UTF-8 sequence at text[at], 0 when it is not one.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    // Also checks the end of the text, so a sequence cut off there is invalid. The default range
    // fits an ordinary continuation byte; the narrower ones below restrict the second byte after
    // certain leads.
    const auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return at + k < text.size() && byte(k) >= lo && byte(k) <= hi;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes, so
    // as leads they all fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) return cont(1) ? 2 : 0;
    // After E0, a second byte below A0 would spell a code point that fits in two bytes; F0 with a
    // second byte below 90 is the same case for three.
    if (lead == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if (lead == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;   // no UTF-16 surrogates
    if (lead >= 0xE1 && lead <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (lead == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    // F4 8F BF BF is U+10FFFF, the last code point, so the second byte stops at 8F.
    if (lead == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// The same character in two spellings: an escape replaces an escape, and raw bytes replace a raw
// byte.
constexpr std::string_view kReplacementEscape = "\\ufffd";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Deeper nesting than this is no DevTools message of ours; refusing it keeps the
// recursive parts of nlohmann (dump, comparisons) off the stack limit.
constexpr int kMaxDepth = 512;

// Copies nothing while the text needs no change: most messages are clean, and a
// 10 MB event then costs one scan.
class Repairer {
public:
    // Keeps only a view, so the text must outlive this object.
    explicit Repairer(std::string_view text) : myText(text) {}

    // Plain bytes [from, to) stay; `with` replaces [to, skipTo).
    void replace(std::size_t to, std::size_t skipTo, std::string_view with)
    {
        if (!myChanged) {
            myChanged = true;
            myOut.reserve(myText.size() + 16);
        }
        // myKept marks the first byte not yet copied, so calls must come in rising order. For
        // "ab", a bad byte and "cd", replace(2, 3, ...) writes "ab" and the replacement and sets
        // myKept to 3; take then adds "cd".
        myOut.append(myText.substr(myKept, to - myKept));
        myOut.append(with);
        myKept = skipTo;
    }
    bool changed() const { return myChanged; }
    std::string take()
    {
        if (!myChanged) return std::string(myText);
        myOut.append(myText.substr(myKept));
        // The buffer is moved out, so take is meant to be called once.
        return std::move(myOut);
    }

private:
    std::string_view myText;
    std::string myOut;
    std::size_t myKept = 0;
    bool myChanged = false;
};

// Walks the text once: repairs into `repairer` and measures the nesting depth.
void repair(std::string_view text, Repairer& repairer, int& maxDepth)
{
    // Brackets count only outside strings, so a string such as "[[[" adds no depth. Other syntax
    // errors pass through for the parser to reject.
    bool inString = false;
    int depth = 0;
    maxDepth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                // One byte is replaced and the scan goes on at the next, so E2 82 without its
                // third byte becomes two replacement characters.
                repairer.replace(i, i + 1, kReplacementUtf8);
                ++i;
            } else {
                i += length;
            }
            continue;
        }
        // Both characters of an escape are stepped over together; otherwise an escaped quote would
        // seem to end the string and brackets after it would be counted.
        if (inString && c == '\\' && i + 1 < text.size()) {
            const long unit = text[i + 1] == 'u' ? hex4(text, i + 2) : -1;
            if (unit < 0xD800 || unit > 0xDFFF) {   // not a surrogate (or no \u escape): the parser judges it
                i += 2;
                continue;
            }
            if (unit <= 0xDBFF) {
                const long next = i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' ? hex4(text, i + 8) : -1;
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    i += 12;
                    continue;
                }
            }
            repairer.replace(i, i + 6, kReplacementEscape);
            i += 6;
            continue;
        }
        if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            if (c == '[' || c == '{') {
                ++depth;
                if (depth > maxDepth) maxDepth = depth;
            } else if (c == ']' || c == '}') {
                --depth;
            }
        }
        ++i;
    }
}

} // namespace

std::string repairJsonText(std::string_view text)
{
    Repairer repairer(text);
    int depth = 0;
    repair(text, repairer, depth);
    return repairer.take();
}

Result<Json> parseJson(std::string_view text)
{
    Repairer repairer(text);
    int depth = 0;
    repair(text, repairer, depth);
    // Tested before the parser builds anything: 512 levels pass and 513 are refused.
    if (depth > kMaxDepth) return Error{Errc::badData, "JSON nested too deeply"};
    // Unchanged text is parsed from the caller's view without a copy. The false argument turns
    // exceptions off, so bad text gives a discarded value.
    Json value = repairer.changed() ? Json::parse(repairer.take(), nullptr, false) : Json::parse(text, nullptr, false);
    if (value.is_discarded()) return Error{Errc::badData, "not JSON"};
    return value;
}

Result<Message> parseMessage(std::string_view text)
{
    auto parsed = parseJson(text);
    if (!parsed) return parsed.error();
    Json& json = parsed.value();
    if (!json.is_object()) return Error{Errc::badData, "DevTools message is not an object"};

    Message message;
    if (const auto session = json.find("sessionId"); session != json.end()) {
        if (!session->is_string()) return Error{Errc::badData, "sessionId is not a string"};
        message.sessionId = session->get<std::string>();
    }
    // An id alone makes this a response; a method beside it is not looked at.
    if (const auto id = json.find("id"); id != json.end()) {
        if (!id->is_number_integer()) return Error{Errc::badData, "id is not an integer"};
        message.isResponse = true;
        message.id = id->is_number_unsigned() ? static_cast<std::int64_t>(id->get<std::uint64_t>())
                                              : id->get<std::int64_t>();
        // Looked for before "result", and a value of any kind marks the response as failed. A
        // missing, empty or non-string message gets the fallback text, so errorMessage is never
        // empty on a failed response.
        if (const auto error = json.find("error"); error != json.end()) {
            message.failed = true;
            if (error->is_object()) {
                const auto text = error->find("message");
                if (text != error->end() && text->is_string()) message.errorMessage = text->get<std::string>();
            }
            if (message.errorMessage.empty()) message.errorMessage = "DevTools error";
            message.params = Json::object();
            return message;
        }
        const auto result = json.find("result");
        if (result == json.end() || !result->is_object()) return Error{Errc::badData, "response without a result"};
        // The parsed tree is local, so a large result can be moved out of it and not copied.
        message.params = std::move(*result);
        return message;
    }
    const auto method = json.find("method");
    if (method == json.end() || !method->is_string()) return Error{Errc::badData, "message without id or method"};
    message.method = method->get<std::string>();
    if (const auto params = json.find("params"); params != json.end()) {
        if (!params->is_object()) return Error{Errc::badData, "params is not an object"};
        message.params = std::move(*params);
    } else {
        // A default Json is null; this keeps params an object for callers that look up keys in it.
        message.params = Json::object();
    }
    return message;
}

std::string frameCommand(std::int64_t id, std::string_view method, const Json& params, std::string_view sessionId)
{
    // Params that are not an object, such as a default null Json, are sent as {}.
    Json command{{"id", id}, {"method", method}, {"params", params.is_object() ? params : Json::object()}};
    if (!sessionId.empty()) command["sessionId"] = sessionId;
    // Page text can carry invalid UTF-8; replacing it beats an exception here.
    std::string text = command.dump(-1, ' ', false, Json::error_handler_t::replace);
    // dump writes control characters as escapes, so this is the only NUL in the text and can mark
    // its end.
    text.push_back('\0');
    return text;
}

} // namespace orvane::devtools
