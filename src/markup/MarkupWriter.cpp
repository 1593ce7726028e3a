#include "markup/MarkupWriter.h"

#include <atomic>
#include <charconv>
#include <utility>

#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"

namespace orvane {

namespace {

std::atomic<int> gObjectIds{0};
std::atomic<int> gGroupIds{0};
std::atomic<int> gStripIds{0};
// Per thread: a widget's markup on the main loop and the overlay's on the
// viewer thread are written at once, and each scope is only its own
// thread's writing (scopes on one thread nest, so each puts back its own).
thread_local bool tForceNoTexture = false;

const char* flag(bool value)
{
    return value ? "true" : "false";
}
const char* bit(bool value)
{
    return value ? "1" : "0";
}

void appendQuoted(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "='";
    out += value;
    out += '\'';
}

} // namespace

bool forceNoTexture()
{
    return tForceNoTexture;
}
void setForceNoTexture(bool on)
{
    tForceNoTexture = on;
}
ForceNoTextureScope::ForceNoTextureScope() : myEarlier(std::exchange(tForceNoTexture, true)) {}
ForceNoTextureScope::~ForceNoTextureScope()
{
    tForceNoTexture = myEarlier;
}

std::string makeObjectId()
{
    return "object" + std::to_string(++gObjectIds);
}
std::string makeGroupObjectId()
{
    return "object" + std::to_string(++gGroupIds);
}
std::string makeStripId()
{
    return "strip" + std::to_string(++gStripIds);
}

void resetMarkupIdCounters()
{
    gObjectIds = 0;
    gGroupIds = 0;
    gStripIds = 0;
}

std::string writerInt(long long value)
{
    return std::to_string(value);
}

std::string writerReal(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

contextMenuItem::contextMenuItem(std::string entryId_, std::string label_, std::string action_, bool enabled_,
                                 bool separatorAfter_, std::string icon_, std::string iconDown_,
                                 std::string iconDisabled_, bool iconIsDown_, int iconSize_)
    : entryId(std::move(entryId_)), label(std::move(label_)), action(std::move(action_)),
      icon(std::move(icon_)), iconDown(std::move(iconDown_)), iconDisabled(std::move(iconDisabled_)),
      iconIsDown(iconIsDown_), iconSize(iconSize_), separatorAfter(separatorAfter_)
{
    enabled = enabled_;
}

// --- attribute writers -----------------------------------------------------------

void uiBuilder::writeBoolAttribute(std::string& out, std::string_view name, bool value)
{
    appendQuoted(out, name, flag(value));
}

void uiBuilder::writeFloatAttribute(std::string& out, std::string_view name, double value)
{
    appendQuoted(out, name, writerReal(value));
}

// Integer fields go in decimal: the length reader takes no exponent, so a
// count of a million written as "1e+06" would read back as 0.
void uiBuilder::writeIntAttribute(std::string& out, std::string_view name, long long value)
{
    appendQuoted(out, name, writerInt(value));
}

void uiBuilder::writeStringAttribute(std::string& out, std::string_view name, std::string_view value)
{
    if (value.empty()) return;
    appendQuoted(out, name, escapeAttribute(value));
}

std::string uiBuilder::writeRectAttributes(const uiRectParams& r)
{
    std::string out;
    out.reserve(640);
    writeStringAttribute(out, "x", r.x);
    writeStringAttribute(out, "y", r.y);
    writeStringAttribute(out, "width", r.width);
    writeStringAttribute(out, "height", r.height);
    writeStringAttribute(out, "color", r.color);
    writeStringAttribute(out, "borderColor", r.borderColor);
    writeStringAttribute(out, "align", r.align);
    writeBoolAttribute(out, "clip", r.clip);
    writeBoolAttribute(out, "enabled", r.enabled);
    writeBoolAttribute(out, "toggle", r.toggle);
    writeBoolAttribute(out, "selected", r.selected);
    writeIntAttribute(out, "opacity", r.opacity);
    writeBoolAttribute(out, "shadow", r.shadow);
    writeIntAttribute(out, "shadowSize", r.shadowSize);
    writeIntAttribute(out, "spacing", r.spacing);
    writeBoolAttribute(out, "isStripBox", r.isStripBox);
    writeBoolAttribute(out, "visible", r.visible);
    writeIntAttribute(out, "priority", r.priority);
    appendQuoted(out, "renderChildrenOnly", bit(r.renderChildrenOnly));
    appendQuoted(out, "mouseEventsOnInvisible", bit(r.mouseEventsOnInvisible));
    appendQuoted(out, "fadeEffect", bit(r.fadeEffect));
    appendQuoted(out, "detectionRectExpanded", bit(r.detectionRectExpanded));
    appendQuoted(out, "maskOverPrevious", bit(r.maskOverPrevious));
    appendQuoted(out, "dynamic", bit(r.dynamic));
    writeBoolAttribute(out, "draggable", r.draggable);
    appendQuoted(out, "positionCentered", bit(r.positionCentered));
    appendQuoted(out, "cornerSize", writerInt(r.cornerSize));
    return out;
}

std::string uiBuilder::writeHBox(const uiRectParams& rect, bool closeBox)
{
    std::string out = "<HBox" + writeRectAttributes(rect);
    if (closeBox) out += closeHBox();
    return out;
}

// --- framing -------------------------------------------------------------------

void uiBuilder::writeGroup(uiGroupParams& g)
{
    if (g.id.empty()) g.id = makeGroupObjectId();
    myDocument = "<root>";

    myElements += "<groupBox id='" + escapeAttribute(g.id) + "' type='" + escapeAttribute(g.type) + "'";
    std::string box = "<root>" + writeHBox(g.box, false);
    writeBoolAttribute(box, "returnTrueIfContainsMouseOnMoveEvent", g.returnTrueIfContainsMouseOnMoveEvent);
    writeBoolAttribute(box, "slightlyTransparentBackground", g.slightlyTransparentBackground);
    box += closeHBox();
    box += "</root>";
    myElements += " content='" + base64Encode(box) + "'/>";

    if (!g.omitStrip) {
        // The blanks round "=" are what the strip has always been written with.
        myElements += "<object64 id='" + makeStripId() + "' type = '" + escapeAttribute(g.stripType) + "'";
        const std::string strip = "<root>" + writeHBox(g.strip, false) + closeHBox() + "</root>";
        myElements += " content='" + base64Encode(strip) + "'/>";
    }
    myAutomaticHorizontalAlignment = g.needsAutomaticHorizontalAlignment;
}

void uiBuilder::beginObject64(uiObjectParams& o)
{
    if (o.id.empty()) o.id = makeObjectId();
    myHead = "<object64";
    writeStringAttribute(myHead, "id", o.id);
    writeStringAttribute(myHead, "type", o.type);
    appendQuoted(myHead, "needsAlignment", bit(o.needsAlignment));
    appendQuoted(myHead, "needsAutomaticHorizontalAlignment", bit(myAutomaticHorizontalAlignment));
    myBody.clear();
}

std::string uiBuilder::beginObjectXml(uiObjectParams& o, bool closeBox)
{
    if (o.id.empty()) o.id = makeObjectId();
    return "<objectXml type='" + escapeAttribute(o.type) + "' id='" + escapeAttribute(o.id) + "'>" +
           writeHBox(o, closeBox);
}

std::string uiBuilder::writeElement(uiObjectParams& o, bool close)
{
    if (o.id.empty()) o.id = makeObjectId();
    std::string out = "<" + o.type;
    writeStringAttribute(out, "id", o.id);
    out += writeRectAttributes(o);
    if (close) out += "></" + o.type + ">";
    return out;
}

void uiBuilder::endObject64()
{
    myHead += " content='";
    myHead += base64Encode(myBody);
    myHead += "'></object64>";
    myElements += myHead;
}

bool uiBuilder::finish()
{
    myDocument += myElements;
    myDocument += "</root>";
    return true;
}

void uiBuilder::fileObject(const std::string& type, const std::string& id,
                           const std::function<std::string()>& body, bool idAlways)
{
    uiObjectParams object;
    object.type = type;
    if (idAlways || !id.empty()) object.id = id;
    beginObject64(object);
    myBody += body();
    endObject64();
}

} // namespace orvane
