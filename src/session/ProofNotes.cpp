/*
 * Reads and edits the markup XML that notes and sign-offs carry as text in markupXML. Attributes
 * are handled by parsing the text with libxml2 and dumping it again, element text by plain string
 * search, and both ways rewrite the same string. setMarkupElementText ends by calling writeMarkup,
 * which qvlProofNote defines to store its fx view values as a snapshot element; parseFxData brings
 * them back from the markup into the fields. The derived constructors set markupRoot, which the
 * setters need to start an empty markup.
 */
#include "session/ProofNotes.h"

#include <cstdio>

#include "foundation/TimeText.h"
#include "session/detail/Text.h"
#include "session/detail/Xml.h"

namespace orvane {

using namespace session_detail;

namespace {

std::string utcSpaceStamp()
{
    // The ISO stamp with its "T" as a blank and without the "Z".
    std::string stamp = utcTimeStamp();
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters long with the "T" at index 10. A shorter stamp is
    // returned unchanged.
    if (stamp.size() >= 19) {
        stamp = stamp.substr(0, 19);
        stamp[10] = ' ';
    }
    return stamp;
}

// Looks at direct children only. A null parent counts as childless, so a document without a root
// needs no check by the caller.
xmlNode* firstChild(xmlNode* parent, const std::string& name)
{
    for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (isElement(node, name.c_str())) return node;
    return nullptr;
}

// "%f,%f,%f,%f" as scanf reads it: stops at the first thing that is not a
// number or the expected comma.
std::array<float, 4> readFourFloats(const std::string& text)
{
    // Starts at zero, so values after the stopping point stay 0: "1,2,x,4" gives 1, 2, 0, 0.
    std::array<float, 4> values{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        std::size_t used = 0;
        const double value = parseDouble(std::string_view(text).substr(pos), &used);
        // Nothing consumed means no number stood here; going on would store a value that was never
        // in the text.
        if (used == 0) break;
        values[i] = float(value);
        pos += used;
    }
    return values;
}

// Writes the comma-separated form that readFourFloats takes back.
std::string joinFour(const std::array<float, 4>& values)
{
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i) text += ",";
        text += streamNumber(values[i]);
    }
    return text;
}

// Gives 0 to 255, or -1 when either character is not a hex digit: "b2" is 11 * 16 + 2 = 178. The
// caller must make sure that at + 1 lies within the text.
int hexPair(const std::string& text, std::size_t at)
{
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int high = digit(text[at]), low = digit(text[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

// The two stamps differ in form: createDate has a blank between date and time, modDate is the ISO
// stamp as it comes.
qvlProofNoteBase::qvlProofNoteBase() : createDate(utcSpaceStamp()), modDate(utcTimeStamp())
{
}

std::string qvlProofNoteBase::getMarkupAttribute(const std::string& element, const std::string& attributeName) const
{
    // The text is parsed anew on each call, so edits to markupXML are seen at once. Unparsable
    // markup and a missing element both give an empty string.
    XmlDocHandle doc = parseXml(markupXML);
    if (!doc) return {};
    xmlNode* child = firstChild(rootOf(doc), element);
    return child ? textAttribute(child, attributeName.c_str()) : std::string();
}

void qvlProofNoteBase::setMarkupAttribute(const std::string& value, const std::string& element,
                                          const std::string& attributeName)
{
    // Gives the parser a root to hang the child on: for a sign-off, empty markup becomes
    // "<signoff></signoff>".
    if (markupXML.empty()) markupXML = "<" + markupRoot + "></" + markupRoot + ">";
    XmlDocHandle doc = parseXml(markupXML);
    // Markup that cannot be parsed is left as it is, and the value is not stored.
    if (!doc) return;
    xmlNode* root = rootOf(doc);
    xmlNode* child = firstChild(root, element);
    if (!child) child = xmlNewChild(root, nullptr, reinterpret_cast<const xmlChar*>(element.c_str()), nullptr);
    if (!child) return;
    // xmlSetProp stores the value as it is; the dump escapes it.
    xmlSetProp(child, reinterpret_cast<const xmlChar*>(attributeName.c_str()),
               reinterpret_cast<const xmlChar*>(value.c_str()));
    // The dump replaces the whole string, so positions found in markupXML earlier no longer hold.
    markupXML = dumpDocument(doc);
}

std::string qvlProofNoteBase::getMarkupElementText(const std::string& child, const std::string& parent) const
{
    // The tag is searched without its ">", so a parent with attributes is found too. The child
    // below is matched only as a bare "<child>" tag.
    const std::size_t parentAt = markupXML.find("<" + parent);
    if (parentAt == std::string::npos) return {};
    const std::size_t close = markupXML.find('>', parentAt);
    const std::size_t areaStart = close == std::string::npos ? 0 : close + 1;
    const std::string open = "<" + child + ">";
    const std::size_t start = markupXML.find(open, areaStart);
    if (start == std::string::npos) return {};
    const std::size_t end = markupXML.find("</" + child + ">", start + open.size());
    if (end == std::string::npos) return {};
    // Undoes the escaping done by setMarkupElementText: a stored "a &lt; b" is returned as "a <
    // b".
    return unescapeXml(std::string_view(markupXML).substr(start + open.size(), end - start - open.size()));
}

void qvlProofNoteBase::setMarkupElementText(const std::string& text, const std::string& child,
                                            const std::string& parent)
{
    if (markupXML.empty()) markupXML = "<" + markupRoot + "></" + markupRoot + ">";
    const std::size_t parentAt = markupXML.find("<" + parent);
    if (parentAt != std::string::npos) {
        const std::size_t close = markupXML.find('>', parentAt);
        // A parent tag that never closes has no content to put the text in.
        if (close != std::string::npos) {
            // The head ends right behind the parent's start tag, so a child that does not exist
            // yet becomes the first content of the parent.
            std::string head = markupXML.substr(0, close + 1);
            std::string tail = markupXML.substr(close + 1);
            const std::string open = "<" + child + ">";
            const std::string end = "</" + child + ">";
            const std::size_t oldStart = tail.find(open);
            if (oldStart != std::string::npos) {
                const std::size_t oldEnd = tail.find(end, oldStart + open.size());
                // What stood before the old element moves to the head, so the new one takes its
                // place. In "<markup><a>x</a><text>old</text></markup>" the head becomes
                // "<markup><a>x</a>" and the tail "</markup>".
                head += tail.substr(0, oldStart);
                // Without its end tag the old start tag is dropped alone.
                tail = oldEnd == std::string::npos ? tail.substr(oldStart + open.size())
                                                   : tail.substr(oldEnd + end.size());
            }
            // Escaped, so a "<" or "&" in a note keeps the markup readable.
            markupXML = head + open + escapeText(text) + end + tail;
        }
    }
    // Runs even if no parent was found, so the fx values of a note are written in either case.
    writeMarkup();
}

void qvlProofNoteBase::setStatusName(const std::string& statusName)
{
    // The name is kept twice, in the markup and in signoffStatus, which the note messages send as
    // an attribute of its own. Change it through this method to keep the two in step.
    setMarkupAttribute(statusName, "status", "name");
    signoffStatus = statusName;
}

std::array<float, 3> qvlProofNoteBase::getStatusColor() const
{
    const std::string color = getMarkupAttribute("status", "color");
    // The length check also covers the three hexPair reads at 2, 4 and 6. Text in another form
    // gives black, which a caller cannot tell from a stored "0x000000".
    if (color.size() < 8 || color[0] != '0' || (color[1] != 'x' && color[1] != 'X')) return {0.0f, 0.0f, 0.0f};
    std::array<float, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        // "0xff8000" gives 255, 128 and 0, that is 1.0, about 0.502 and 0.0.
        const int value = hexPair(color, 2 + 2 * i);
        if (value < 0) return {0.0f, 0.0f, 0.0f};
        rgb[i] = float(value) / 255.0f;
    }
    return rgb;
}

void qvlProofNoteBase::setStatusColor(float red, float green, float blue)
{
    // Fractions are cut off, not rounded: 0.7 * 255 is about 178.5 and becomes 178, or "b2", which
    // reads back as about 0.698. Negative values give 0.
    auto component = [](float value) {
        // Out-of-range input would give more than two digits, which no
        // reader takes back.
        int n = value > 0.0f ? int(value * 255.0f) : 0;
        return n > 255 ? 255 : n;
    };
    // With each component held to two digits the text is 8 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x%02x%02x", component(red), component(green), component(blue));
    setMarkupAttribute(text, "status", "color");
}

qvlProofNote::qvlProofNote()
{
    noteType = "pageNote";
    // Must stay "markup": writeMarkup looks for "</markup>" and parseFxData for an element of that
    // name.
    markupRoot = "markup";
}

void qvlProofNote::writeMarkup()
{
    // Notes without fx values keep their markup free of a snapshot element.
    if (!hasFx) return;
    const std::string element = "<snapshot type=\"fx\" environment=\"" + escapeAttribute(environment) + "\" zoom=\"" +
                                streamNumber(zoom) + "\" curvature=\"" + streamNumber(curvature) +
                                "\" object_rotation=\"" + joinFour(objectRotation) + "\" camera_rotation=\"" +
                                joinFour(cameraRotation) + "\"></snapshot>";
    // These 19 characters are the part that does not depend on the values, so an older snapshot is
    // found whatever its zoom or rotation was.
    const std::string search = element.substr(0, 19);   // <snapshot type="fx"
    const std::size_t old = markupXML.find(search);
    if (old != std::string::npos) {
        const std::string endTag = "</snapshot>";
        const std::size_t end = markupXML.find(endTag, old);
        if (end != std::string::npos) {
            // Replacing the old element in place keeps repeated writes from adding a second
            // snapshot.
            markupXML.replace(old, end + endTag.size() - old, element);
            return;
        }
    }
    // A first snapshot goes just before the closing tag; without that tag nothing is inserted.
    const std::size_t markupEnd = markupXML.find("</markup>");
    if (markupEnd != std::string::npos) markupXML.insert(markupEnd, "\n  " + element + "\n");
}

qvlProofSignoff::qvlProofSignoff()
{
    noteType = "pageSignoff";
    markupRoot = "signoff";
}

void qvlProofSignoff::setVoid()
{
    // Attributes are set on a child of the root, so empty markup gets a signoff element inside the
    // signoff root, followed by a status element with color "0xb2b2b2". The status name and
    // signoffStatus stay as they were.
    setMarkupAttribute("true", "signoff", "void");
    setStatusColor(0.7f, 0.7f, 0.7f);
    isVoid = true;
}

void parseFxData(qvlProofNote& note)
{
    XmlDocHandle doc = parseXml(note.markupXML);
    if (!doc) return;
    // Siblings of the root are walked as well, which skips comments behind it.
    for (xmlNode* top = xmlDocGetRootElement(doc.get()); top; top = top->next) {
        if (!isElement(top, "markup")) continue;
        for (xmlNode* node = top->children; node; node = node->next) {
            if (!isElement(node, "snapshot") || textAttribute(node, "type") != "fx") continue;
            // An attribute that is absent leaves its field at the value it had. A rotation that is
            // present replaces all four numbers, with 0 for those that could not be read.
            if (auto value = attribute(node, "environment")) note.environment = *value;
            if (auto value = attribute(node, "zoom")) note.zoom = float(parseDouble(*value));
            if (auto value = attribute(node, "curvature")) note.curvature = float(parseDouble(*value));
            if (auto value = attribute(node, "object_rotation")) note.objectRotation = readFourFloats(*value);
            if (auto value = attribute(node, "camera_rotation")) note.cameraRotation = readFourFloats(*value);
            // From here on writeMarkup keeps the snapshot up to date. Only the first fx snapshot
            // counts; without one the note is unchanged.
            note.hasFx = true;
            return;
        }
    }
}

} // namespace orvane
