/*
 * Walks a libxml2 tree and turns its spot ink elements into records.
 * readSpotInkCharacterisationSet searches the tree, readSpotInkCharacterisation fills one record,
 * and readSpotInkMeasurement fills one of its measurement sets. A reader returns false when its
 * one required attribute is absent, and the caller then drops the result or searches deeper;
 * absent optional attributes leave the earlier value in place.
 */
#include "spectral/CxF.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

// libxml2 keeps the namespace prefix out of node->name, so a prefixed element matches as well.
bool named(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The attribute's bytes as libxml2 delivers them (UTF-8); false when absent.
bool attribute(xmlNodePtr node, const char* name, std::string* value)
{
    // xmlGetProp returns an allocated copy, which has to go back through xmlFree.
    xmlChar* text = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!text) return false;
    *value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return true;
}

// The leading decimal number of the text, whatever the process locale; 0 for none.
double leadingNumber(const std::string& text)
{
    const char* at = text.c_str();
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r') ++at;
    // from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand.
    if (*at == '+') ++at;
    double value = 0;
    const auto result = std::from_chars(at, text.c_str() + text.size(), value);
    // "1e999" fails as out of range, while "inf" and "nan" parse and are caught by isfinite; all
    // give 0.
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

} // namespace

// Must run before a record is read: "None" is what remains for an optional attribute the element
// lacks.
void SpotInkCharacterisation::reset()
{
    spotInkName.clear();
    substrateName = "None";
    substrateType = "None";
    printProcess = "None";
    measurementSets.clear();
}

// Exact match, first hit in set order. The pointer leads into the characterisation and is good
// only while its sets stay unchanged.
const CxFColor* SpotInkCharacterisation::findByName(const SpotInkCharacterisation& characterisation,
                                                    const std::string& name)
{
    for (const SpotInkMeasurementSet& set : characterisation.measurementSets)
        for (const CxFColor& color : set.colors)
            if (color.tintName == name) return &color;
    return nullptr;
}

bool readSpotInkMeasurement(xmlNodePtr element, SpotInkMeasurementSet& set)
{
    if (!attribute(element, "Background", &set.background)) return false;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (!named(child, "Measurement")) continue;
        std::string level;
        if (!attribute(child, "TintLevel", &level)) continue;
        std::string reference;
        // A missing ObjectRef is accepted and leaves the reference empty, whereas a missing
        // TintLevel drops the measurement.
        attribute(child, "ObjectRef", &reference);
        // Whole tint levels: 37.9 is stored as 37. Out-of-range text can't
        // reach the float conversion as infinity.
        const double whole = std::trunc(leadingNumber(level));
        set.measurements.emplace_back(float(std::fabs(whole) < 1e30 ? whole : 0.0), reference);
    }
    return true;
}

bool readSpotInkCharacterisation(xmlNodePtr element, SpotInkCharacterisation& characterisation)
{
    if (!attribute(element, "SpotInkName", &characterisation.spotInkName)) return false;
    attribute(element, "SubstrateName", &characterisation.substrateName);
    attribute(element, "SubstrateType", &characterisation.substrateType);
    attribute(element, "PrintProcess", &characterisation.printProcess);
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (!named(child, "MeasurementSet")) continue;
        SpotInkMeasurementSet set;
        // A set without a Background is left out, but the record itself still counts as read.
        if (readSpotInkMeasurement(child, set)) characterisation.measurementSets.push_back(std::move(set));
    }
    return true;
}

namespace {

// Nesting comes from the file; a bound keeps a crafted depth off the stack.
constexpr int kMaxNesting = 64;

// A SpotInkCharacterisation without a SpotInkName is treated as a container and searched one level
// deeper. Elements with other names are not entered.
void readSetAt(xmlNodePtr element, std::vector<SpotInkCharacterisation>& list, int depth)
{
    if (depth > kMaxNesting) return;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        SpotInkCharacterisation record;
        record.reset();
        if (named(child, "SpotInkCharacterisation")) {
            if (readSpotInkCharacterisation(child, record)) list.push_back(std::move(record));
            else readSetAt(child, list, depth + 1);
        } else if (named(child, "SpotInkCharacterisationSet")) {
            if (readSpotInkCharacterisation(child, record)) list.push_back(std::move(record));
        }
    }
}

} // namespace

// Appends to whatever the list already holds; a null element adds nothing.
bool readSpotInkCharacterisationSet(xmlNodePtr element, std::vector<SpotInkCharacterisation>& list)
{
    if (element) readSetAt(element, list, 0);
    return true;
}

} // namespace orvane
