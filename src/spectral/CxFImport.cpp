/*
 * Turns CxF3 XML into a list of colours and of spot inks whose tints are copies of those colours.
 * Both readers run through importText, which opens the text with CxF_lib, tries again without the
 * tag collections if they broke the markup, reads each Object, then reads the ink
 * characterisations and resolves their references. Resolving must come last, as it looks the
 * references up among the finished colours. The object nodes are bare pointers into the document
 * that CxF_lib owns, so they are valid only until the next openText or openFile on it.
 * toDisplayRGB is a separate step that works on one colour.
 */
#include "spectral/CxF.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Logger.h"
#include "spectral/Spectrum.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orvane {

namespace {

// Elements are matched by this namespace URI, so the prefix a file uses for it doesn't matter.
constexpr const char* kCxFNamespace = "http://colorexchangeformat.com/CxF3-core";

// The kinds of colour value an Object may hold, by choice index.
const char* const kColorValueKinds[] = {
    "ReflectanceSpectrum", "TransmittanceSpectrum", "EmissiveSpectrum", "CustomSpectrum", "ColorSRGB",
    "ColorAdobeRGB",       "ColorCIELab",           "ColorCIELCh",      "ColorCIEXYZ",    "ColorEmissiveCIEXYZ",
    "ColorCIExyY",         "ColorEmissiveCIExyY",   "ColorCIELuv",      "ColorDensity",
};
// The order of the table above is fixed by the literal indexes in getColorValues: 0 to 2 are plain
// spectra, 3 is the custom spectrum, 4 to 12 map to rows 0 to 8 of kComponents, 5 also carries a
// gamma and 13 is density. A kind inserted in the middle would shift them all.
constexpr int kKindCount = int(std::size(kColorValueKinds));

// The components each non-spectral kind gives, in order.
const char* const kComponents[][3] = {
    {"R", "G", "B"}, {"R", "G", "B"}, {"L", "A", "B"}, {"L", "C", "H"}, {"X", "Y", "Z"},
    {"X", "Y", "Z"}, {"x", "y", "Y"}, {"x", "y", "Y"}, {"L", "u", "v"},
};

void debugLine(const char* text)
{
    // The text is passed through "%s", so a percent sign in it is not taken as a format, and it is
    // cut to 511 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    debugOutput(buffer);
}

bool inCxF(xmlNodePtr node)
{
    // Text, comments and elements without a namespace fail this test, so loops over children can
    // pass every node here.
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), kCxFNamespace) == 0;
}

bool named(xmlNodePtr node, const char* name)
{
    return inCxF(node) && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only and returns the first match. A null parent gives null, which lets
// callers chain lookups down a path and test only the final result.
xmlNodePtr child(xmlNodePtr parent, const char* name)
{
    if (!parent) return nullptr;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (named(c, name)) return c;
    return nullptr;
}

std::string attribute(xmlNodePtr node, const char* name)
{
    if (!node) return {};
    // xmlGetProp returns its own allocated copy, which must go back through xmlFree. A missing
    // attribute and an empty one both come out as an empty string.
    xmlChar* text = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!text) return {};
    std::string value(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return value;
}

std::string content(xmlNodePtr node)
{
    if (!node) return {};
    // Gathers the text of the node and of everything below it, again as a copy to be freed here.
    xmlChar* text = xmlNodeGetContent(node);
    if (!text) return {};
    std::string value(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return value;
}

// Numbers in the "C" notation whatever the locale; a token that is no
// number ends the list.
std::vector<double> numbers(const std::string& text, std::size_t limit)
{
    // "0.1 0.2 x 0.3" gives 0.1 and 0.2: what was read before the bad token is kept, and the
    // caller isn't told that the list was cut short.
    std::vector<double> out;
    const char* at = text.c_str();
    const char* end = at + text.size();
    while (at < end && out.size() < limit) {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
        if (at >= end) break;
        // from_chars doesn't accept a leading plus sign.
        if (*at == '+') ++at;
        double value = 0;
        const auto result = std::from_chars(at, end, value);
        // from_chars does accept "inf" and "nan", so they are turned away here along with real
        // errors.
        if (result.ec != std::errc() || !std::isfinite(value)) break;
        out.push_back(value);
        at = result.ptr;
    }
    return out;
}

// The first number of the text, or 0 when it doesn't start with one.
double number(const std::string& text)
{
    const std::vector<double> v = numbers(text, 1);
    return v.empty() ? 0.0 : v[0];
}

// StartWL as the binding holds it: an unsigned 16-bit number.
std::uint16_t startWavelength(xmlNodePtr element)
{
    const double value = number(attribute(element, "StartWL"));
    // Converting a double outside the integer's range is undefined, so huge values stop here.
    if (!(std::fabs(value) < 1e9)) return 0;
    // Drops the fraction and keeps the low 16 bits: 399.9 gives 399, and 65936 gives 400.
    return std::uint16_t(std::int64_t(value) & 0xFFFF);
}

int kindOf(xmlNodePtr node)
{
    if (!inCxF(node)) return -1;
    for (int k = 0; k < kKindCount; ++k)
        if (std::strcmp(reinterpret_cast<const char*>(node->name), kColorValueKinds[k]) == 0) return k;
    return -1;
}

// Lists the children of ColorValues whose kind is known, in file order. Unknown elements are left
// out and take no index. findColorValue and getColorValues both count on this list, so an index
// from one fits the other.
std::vector<xmlNodePtr> colorValues(xmlNodePtr object)
{
    std::vector<xmlNodePtr> values;
    xmlNodePtr holder = child(object, "ColorValues");
    for (xmlNodePtr v = holder ? holder->children : nullptr; v; v = v->next)
        if (kindOf(v) >= 0) values.push_back(v);
    return values;
}

// A spectrum holds at most as many values as a file can sensibly give; the
// bound keeps a crafted file from building a huge list.
constexpr std::size_t kMaxSpectrumValues = 4096;

} // namespace

std::vector<double> spectrumValues(xmlNodePtr spectrum)
{
    if (!spectrum) return {};
    return numbers(content(spectrum), kMaxSpectrumValues);
}

xmlNodePtr CxF_lib::root() const { return myDocument ? xmlDocGetRootElement(myDocument.get()) : nullptr; }

// Parses strictly first, and only after a failure again in recovery mode. The return code tells
// how the strict pass went, and the objects are collected in either case. A well-formed CxF file
// without any objects returns 0.
int CxF_lib::openText(std::string_view text)
{
    // Cleared before any early return, so no object pointers from an earlier text outlive their
    // document.
    myDocument.reset();
    myObjects.clear();
    // libxml2 takes the length as an int, hence the upper bound.
    if (text.empty() || text.size() > 0x7FFFFFFF) return kUnreadable;
    // No network and no external entities: the file comes from outside.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    int code = 0;
    {
        // A parser context of our own is needed to read wellFormed after the parse. It is freed at
        // the end of this block, before a second parse starts.
        Handle<xmlParserCtxt, xmlFreeParserCtxt> context(xmlNewParserCtxt());
        if (!context) return kUnreadable;
        myDocument.reset(xmlCtxtReadMemory(context.get(), text.data(), int(text.size()), nullptr, nullptr, options));
        if (!myDocument || !context->wellFormed) {
            // Files whose tag collections break the markup are common; the
            // import strips those blocks and reads again.
            code = text.find("cc:TagCollection") != std::string_view::npos ? kBadEndOfElement : kUnreadable;
            myDocument.reset();
        }
    }
    if (code != 0) {
        // What a damaged file still holds, for the import to go on with.
        myDocument.reset(xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, options | XML_PARSE_RECOVER));
    }
    xmlNodePtr top = root();
    if (!named(top, "CxF")) {
        // Only well-formed text is called kNotCxF; a damaged one keeps the code that describes the
        // damage.
        if (code == 0) code = kNotCxF;
        return code;
    }
    // If either element is missing the lookup gives null, and the object list stays empty.
    xmlNodePtr collection = child(child(top, "Resources"), "ObjectCollection");
    for (xmlNodePtr c = collection ? collection->children : nullptr; c; c = c->next)
        if (named(c, "Object")) myObjects.push_back(c);
    return code;
}

int CxF_lib::openFile(const std::string& path)
{
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t length = 0;
    if (!ApplicationServices::readBinaryFile(path, bytes, length)) {
        // An unreadable file also drops what an earlier open had left.
        myDocument.reset();
        myObjects.clear();
        return kUnreadable;
    }
    // The tree keeps its own copies of the names and texts, so the bytes may be freed on return.
    return openText(std::string_view(reinterpret_cast<const char*>(bytes.get()), length));
}

bool CxF_lib::hasColorValues(xmlNodePtr object) const { return child(object, "ColorValues") != nullptr; }

int CxF_lib::findColorValue(xmlNodePtr object, int kind) const
{
    const std::vector<xmlNodePtr> values = colorValues(object);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (kindOf(values[i]) == kind) return int(i);
    return -1;
}

xmlNodePtr CxF_lib::getEmissiveSpectrum(xmlNodePtr object) const
{
    return child(child(object, "ColorValues"), "EmissiveSpectrum");
}

xmlNodePtr CxF_lib::getReflectanceSpectrum(xmlNodePtr object) const
{
    return child(child(object, "ColorValues"), "ReflectanceSpectrum");
}

// Returns a list whose length depends on the kind: any number of values for spectra, one for
// density, four for ColorAdobeRGB and three for the other kinds. An index out of range gives an
// empty list and kind -1.
std::vector<double> CxF_lib::getColorValues(xmlNodePtr object, int index, int* kind) const
{
    const std::vector<xmlNodePtr> values = colorValues(object);
    if (kind) *kind = -1;
    if (index < 0 || index >= int(values.size())) return {};
    xmlNodePtr value = values[std::size_t(index)];
    const int k = kindOf(value);
    if (kind) *kind = k;
    if (k <= 2) return spectrumValues(value);
    std::vector<double> out;
    if (k == 3) {
        // A custom spectrum holds one number in each child element, rather than one text with all
        // of them.
        for (xmlNodePtr p = value->children; p && out.size() < kMaxSpectrumValues; p = p->next)
            if (inCxF(p)) out.push_back(number(content(p)));
        return out;
    }
    if (k == 13) {
        xmlNodePtr first = value->children;
        while (first && !inCxF(first)) first = first->next;
        // Density is read from the first child element, or from the element's own text when it has
        // none.
        out.push_back(number(content(first ? first : value)));
        return out;
    }
    // A missing component reads as 0, as an empty element would.
    for (const char* component : kComponents[k - 4]) out.push_back(number(content(child(value, component))));
    // Gamma follows R, G and B as a fourth number, 0 if the attribute is missing.
    if (k == 5) out.push_back(number(attribute(value, "Gamma")));
    return out;
}

// Serves as the start wavelength for reflectance spectra that give none of their own.
std::uint16_t CxF_lib::defaultStartWavelength() const
{
    xmlNodePtr collection = child(child(root(), "Resources"), "ColorSpecificationCollection");
    if (!collection) return 0;
    xmlNodePtr range = child(child(child(collection, "ColorSpecification"), "MeasurementSpec"), "WavelengthRange");
    return range ? startWavelength(range) : 0;
}

std::string asciiName(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += char(byte);
            continue;
        }
        // One "_" per character: continuation bytes belong to the lead byte's character.
        if ((byte & 0xC0) != 0x80) out += '_';
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate must be followed by a low one; the pair is one character and so gives a
        // single "_".
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                throw std::runtime_error("Error in conversion.");
            ++i;
            out += '_';
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            throw std::runtime_error("Error in conversion.");
        } else {
            out += c < 0x80 ? char(c) : '_';
        }
    }
    return out;
}

// Works on whole lines, so anything else on an opening or closing line goes too. For the lines A,
// opening tag, B, closing tag, C it returns A and C.
std::vector<std::string> stripTagCollectionLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    bool skipping = false;
    for (const std::string& line : lines) {
        // The search text is also part of the closing tag, so a closing line met outside a stretch
        // is dropped by itself.
        if (!skipping && line.find("cc:TagCollection") == std::string::npos) {
            kept.push_back(line);
            continue;
        }
        const bool closes = line.find("/cc:TagCollection") != std::string::npos;
        if (skipping) {
            // The first closing line ends the stretch; an opening line inside it changes nothing.
            skipping = !closes;
            continue;
        }
        // A stretch opened and closed on one line, or self-closed, ends there.
        skipping = !closes && line.find("cc:TagCollection/>") == std::string::npos;
    }
    return kept;
}

std::string stripCxFTagCollection(const std::string& path)
{
    std::vector<std::string> lines;
    if (!readLines(path, lines)) return {};
    std::string name = path;
    // Accepts both kinds of slash, so only the bare file name is added to the temporary folder:
    // "in/a.cxf" becomes "a.cxfchanged.cxf" there.
    if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    // The copy goes to our own temporary folder, never beside a file that
    // may sit in a folder we must not write into.
    const std::string copy = getTempFolder("cxf/") + name + "changed.cxf";
    if (!writeLines(copy, stripTagCollectionLines(lines))) return {};
    return copy;
}

namespace {

// Fills one CxFColor from one Object. An emissive spectrum comes first, then reflectance, then the
// first plain colour value. An object that gives none of these returns early, before its id and
// names are set.
void readObject(const CxF_lib& file, xmlNodePtr object, std::uint16_t defaultStart, CxFColorList& list,
                CxFColor& color)
{
    if (!file.hasColorValues(object)) {
        // "out" marks an object without ColorValues. It keeps its place in the list, and
        // resolveCharacterisations passes over it.
        color.inkName = "out";
        return;
    }
    bool spectral = false;
    const std::vector<double> emissive = spectrumValues(file.getEmissiveSpectrum(object));
    const std::vector<double> reflective =
        emissive.empty() ? spectrumValues(file.getReflectanceSpectrum(object)) : std::vector<double>{};
    if (!emissive.empty()) {
        color.spectrum = emissive;
        // The step is taken as 10 here; it is not read from the file.
        color.interval = 10;
        color.start = startWavelength(file.getEmissiveSpectrum(object));
        spectral = true;
    } else if (!reflective.empty()) {
        color.spectrum = reflective;
        color.interval = 10;
        const std::uint16_t start = startWavelength(file.getReflectanceSpectrum(object));
        // A StartWL that is missing or 0 falls back to the file's default. The emissive branch
        // above has no such fallback.
        color.start = start != 0 ? start : defaultStart;
        list.colorValuesOnly = false;
        spectral = true;
    } else {
        debugLine("neither emission or reflectance spectrum found, looking for color value\n");
        int kind = -1;
        const std::vector<double> v = file.getColorValues(object, 0, &kind);
        // Only kinds with exactly three numbers get through. Density gives one and ColorAdobeRGB
        // gives four, so both end here.
        if (v.size() != 3) {
            debugLine("not a color value\n");
            return;
        }
        std::copy(v.begin(), v.end(), color.values);
        color.hasColorValues = true;
        list.colorValuesOnly = true;
    }
    // 31 values from 400 give 30 * 10 + 400 = 700. The spectrum isn't empty in this branch, so
    // size() - 1 can't wrap round.
    if (spectral) color.end = std::int32_t(color.spectrum.size() - 1) * color.interval + color.start;

    color.id = asciiName(attribute(object, "Id"));
    color.name = asciiName(attribute(object, "Name"));
    color.inkName = color.name;
    // The name for an object without a tint quantity, which counts as full tint; the loop below
    // replaces it if it finds one.
    color.tintName = list.invertTint ? "PAPER_0" : "PAPER_100";
    for (xmlNodePtr q = child(object, "PhysicalAttributes") ? child(object, "PhysicalAttributes")->children : nullptr;
         q; q = q->next) {
        if (!named(q, "Quantity") || attribute(q, "Name") != "TINT PERCENT") continue;
        // The Value attribute goes before the element's text.
        std::string text = attribute(q, "Value");
        if (text.empty()) text = content(q);
        // "33.7" is cut to 33 and gives PAPER_33, or PAPER_67 when tints are inverted. The clamp
        // keeps the conversion to long defined for absurd numbers.
        const double value = std::trunc(number(text));
        const long t = long(std::clamp(value, -1e6, 1e6));
        color.tintName = "PAPER_" + std::to_string(list.invertTint ? 100 - t : t);
        // The first matching quantity decides.
        break;
    }
}

std::string lower(std::string text)
{
    // tolower is undefined for negative values, and a plain char above 127 may be negative, hence
    // the cast.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// For each measurement of each ink, copies the colour it refers to into the set and renames the
// copy after the ink. An ink without a name of its own takes defaultInkName.
void resolveCharacterisations(CxFColorList& list, const std::string& defaultInkName)
{
    for (SpotInkCharacterisation& ink : list.characterisations) {
        const std::string inkName = ink.spotInkName.empty() ? defaultInkName : ink.spotInkName;
        if (inkName == "out") continue;
        for (SpotInkMeasurementSet& set : ink.measurementSets) {
            const std::string background = lower(set.background);
            const char* prefix = background == "substrate"       ? "PAPER"
                                 : background == "process_black" ? "BLACK"
                                 : background == "process_grey"  ? "GREY"
                                                                 : "PAPER_";
            for (const auto& [level, reference] : set.measurements) {
                // The first colour with the id wins if several share it. The binding is captured
                // under a new name because a lambda can't capture a structured binding directly
                // before C++20.
                const auto found = std::find_if(list.colors.begin(), list.colors.end(), [&, &id = reference](const CxFColor& c) {
                    return c.inkName != "out" && c.id == id;
                });
                // A reference to an unknown id is passed over silently, so set.colors may be
                // shorter than set.measurements and the two must not be paired by index.
                if (found == list.colors.end()) continue;
                // Works on a copy: the object list keeps its own names, and several inks can refer
                // to one colour.
                CxFColor tint = *found;
                tint.background = set.background;
                tint.inkName = inkName;
                tint.tint = level;
                // The level loses its fraction: 12.5 on a substrate background gives PAPER_12, and
                // 50 on process_black gives BLACK_50.
                tint.tintName = std::string(prefix) + "_" + std::to_string(long(level));
                set.colors.push_back(std::move(tint));
            }
        }
    }
}

// Parses the text a second time, always in recovery mode, and looks for CustomResources directly
// under the root by name alone, whatever its namespace. The document is freed on return, which is
// fine because the list holds plain strings and numbers.
void readCustomResources(std::string_view text, CxFColorList& list)
{
    if (text.empty() || text.size() > 0x7FFFFFFF) return;
    XmlDocHandle document(xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                                        XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                                            XML_PARSE_NOWARNING));
    xmlNodePtr top = document ? xmlDocGetRootElement(document.get()) : nullptr;
    for (xmlNodePtr c = top ? top->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), "CustomResources") == 0)
            readSpotInkCharacterisationSet(c, list.characterisations);
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The import on one text; `stripped` gives the text without its tag
// collections when the first read meets a bad end of element.
bool importText(CxFColorList& list, std::string_view text, const std::string& defaultInkName, bool invertTint,
                const std::function<std::string()>& stripped)
{
    // Emptied before anything can fail, so a false return leaves no colours or inks from an
    // earlier file.
    list.colors.clear();
    list.characterisations.clear();
    list.invertTint = invertTint;

    CxF_lib file;
    std::string strippedText;
    // From here on this view says which text is in use. After a second read it points into
    // strippedText, which therefore has to live until the end of the function.
    std::string_view used = text;
    int code = file.openText(text);
    if (code == CxF_lib::kBadEndOfElement) {
        // Called only in this case, so an intact file never pays for the stripping.
        strippedText = stripped();
        used = strippedText;
        // Replaces the first document and its objects. If the stripped text is empty, what
        // recovery had saved from the first read is gone too and the import returns false.
        code = file.openText(used);
    }
    if (code != 0) {
        // Damage alone is no reason to give up; only damage with no objects left is.
        if (file.objectCount() == 0) {
            debugLine("This is not a CxF file, ignoring it...\n");
            return false;
        }
        debugLine("We found some errors but we are proceeding...\n");
    }

    const std::uint16_t defaultStart = file.defaultStartWavelength();
    // Sized once before the loop, so every object is filled in place and colour i belongs to
    // object i.
    list.colors.resize(std::size_t(file.objectCount()));
    for (int i = 0; i < file.objectCount(); ++i) readObject(file, file.object(i), defaultStart, list, list.colors[i]);

    // Reads the same text as the objects came from, so the references and the ids belong together.
    readCustomResources(used, list);
    resolveCharacterisations(list, defaultInkName);
    return true;
}

// "C:\inks\Red.v2.cxf" gives "Red.v2": only the last extension goes, and both kinds of slash end
// the folder part. A path without a dot gives "Default".
std::string defaultInkNameOf(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return "Default";
    std::string stem = path.substr(0, dot);
    std::replace(stem.begin(), stem.end(), '\\', '/');
    const std::size_t slash = stem.rfind('/');
    return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

} // namespace

// Strips the tag collections in memory when needed. The text is only viewed, not copied, so it
// must stay alive during the call.
bool readCxFText(CxFColorList& list, std::string_view text, const std::string& defaultInkName, bool invertTint)
{
    return importText(list, text, defaultInkName, invertTint,
                      [text] { return joinLines(stripTagCollectionLines(splitTextLines(text))); });
}

bool readCxFFile(CxFColorList& list, const std::string& path, bool invertTint)
{
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t length = 0;
    std::string_view text;
    // If the file can't be read the text stays empty, which importText takes as unreadable: it
    // clears the list and returns false.
    if (ApplicationServices::readBinaryFile(path, bytes, length))
        text = std::string_view(reinterpret_cast<const char*>(bytes.get()), length);
    return importText(list, text, defaultInkNameOf(path), invertTint, [&path] {
        std::string copied;
        // Goes by way of a copy in the temporary folder. If writing or reading that copy fails,
        // the empty string makes the second read fail.
        const std::string copy = stripCxFTagCollection(path);
        if (copy.empty()) return copied;
        std::unique_ptr<unsigned char[]> strippedBytes;
        std::size_t strippedLength = 0;
        if (ApplicationServices::readBinaryFile(copy, strippedBytes, strippedLength))
            copied.assign(reinterpret_cast<const char*>(strippedBytes.get()), strippedLength);
        return copied;
    });
}

void CxFColor::toDisplayRGB(CxFColor& color, const Lookup& lookup, const float* matrix)
{
    SpectrumRecord spectrum;
    spectrum.start = color.start;
    spectrum.end = color.end;
    spectrum.interval = color.interval;
    // The record has a fixed size, so values beyond its capacity are left out.
    const std::size_t count = std::min<std::size_t>(color.spectrum.size(), kSpectrumCapacity);
    // Scales the values to percent: 0.5 becomes 50.
    for (std::size_t k = 0; k < count; ++k) spectrum.values[k] = color.spectrum[k] * 100.0;
    float xyz[3] = {0, 0, 0};
    float lab[3] = {0, 0, 0};
    spectrumToXYZ_D50(&spectrum, xyz, lab);
    // Overflowing samples give NaN, which clamp passes on: it reads as black.
    for (float& v : xyz) v = v > 0.0f ? std::min(v, 200.0f) * 0.01f : 0.0f;
    // The matrix is stored by columns: m[0..2] hold what X adds to R, G and B, m[3..5] what Y adds
    // and m[6..8] what Z adds.
    const float* m = matrix;
    const float rgb[3] = {xyz[0] * m[0] + xyz[1] * m[3] + xyz[2] * m[6], xyz[0] * m[1] + xyz[1] * m[4] + xyz[2] * m[7],
                          xyz[0] * m[2] + xyz[1] * m[5] + xyz[2] * m[8]};
    for (int c = 0; c < 3; ++c) {
        // Maps 0..1 to the pixels of the one-row image: with a width of 256, 0.5 gives position
        // 127.5. A width of 0 gives position 0.
        const float position = std::clamp(rgb[c], 0.0f, 1.0f) * float(std::max(lookup.width - 1, 0));
        // There is room for 32 channels, though only the first three are used; the sampler must
        // not write more than that.
        float sampled[32] = {};
        // Without a sampler, or when it fails, this channel of displayRGB keeps the value it had.
        if (!lookup.sample || !lookup.sample(position, 0.0f, sampled)) continue;
        // Each output channel has its own position and takes its own component of the pixel there.
        // The 16-bit value is scaled to 0..255 and cut, not rounded: 65535 gives 255 and 32768
        // gives 127.
        color.displayRGB[c] = int(sampled[c] / 65535.0f * 255.0f);
    }
}

} // namespace orvane
