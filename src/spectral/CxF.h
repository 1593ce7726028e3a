#pragma once

// Import of CxF3 colour files (the published XML colour exchange format,
// namespace "http://colorexchangeformat.com/CxF3-core"): one CxFColor per
// Object of Resources/ObjectCollection, with its spectrum or three colour
// values, and the spot-ink characterisations that CustomResources carries,
// whose measurement sets are resolved into copies of the object colours.
// Read with libxml2, without network access or external entities. Plain
// values; one caller at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "foundation/Handle.h"

namespace orvane {

struct CxFColor {
    std::string background = "Substrate";
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t interval = 0;
    std::string id;
    std::string name;
    std::string inkName;
    float tint = 100;
    std::string tintName;
    bool hasColorValues = false;
    std::vector<double> spectrum;
    std::int32_t displayRGB[3] = {0, 0, 0};
    double values[3] = {0, 0, 0};

    /// What toDisplayRGB samples: a one-row lookup image `width` pixels wide,
    /// sampled nearest-neighbour at (x, 0) into values on the 16-bit scale
    /// (the tile engine wraps its pixel sampler here).
    struct Lookup {
        int width = 0;
        std::function<bool(float x, float y, float* values)> sample;
    };
    /// Display RGB of the spectrum through `matrix` (XYZ to linear RGB, nine
    /// values, applied as r = X m0 + Y m3 + Z m6) and the lookup image.
    static void toDisplayRGB(CxFColor& color, const Lookup& lookup, const float* matrix);
};

struct SpotInkMeasurementSet {
    std::string background;
    std::vector<std::pair<float, std::string>> measurements; ///< tint level, object reference
    std::vector<CxFColor> colors;                            ///< resolved by the import
};

struct SpotInkCharacterisation {
    std::string spotInkName;
    std::string substrateName = "None";
    std::string substrateType = "None";
    std::string printProcess = "None";
    std::vector<SpotInkMeasurementSet> measurementSets;

    void reset();
    /// The first resolved colour whose tintName is exactly `name`, or null.
    static const CxFColor* findByName(const SpotInkCharacterisation& characterisation, const std::string& name);
};

struct CxFColorList {
    std::vector<CxFColor> colors;
    std::vector<SpotInkCharacterisation> characterisations;
    bool invertTint = false;
    bool colorValuesOnly = false;
};

/// Appends the characterisations found among the element's children. Always true.
bool readSpotInkCharacterisationSet(xmlNodePtr element, std::vector<SpotInkCharacterisation>& list);
/// One characterisation element; false without a SpotInkName attribute.
bool readSpotInkCharacterisation(xmlNodePtr element, SpotInkCharacterisation& characterisation);
/// One MeasurementSet element; false without a Background attribute.
bool readSpotInkMeasurement(xmlNodePtr element, SpotInkMeasurementSet& set);

/// Reads a CxF3 file into `list` (emptied first). True when the file was read
/// as CxF3 (also after recoverable damage); false when it is no CxF3 file, and
/// the list then stays empty.
bool readCxFFile(CxFColorList& list, const std::string& path, bool invertTint);
/// The same on text in memory (a damaged TagCollection is stripped in
/// memory); `defaultInkName` names characterisations without a SpotInkName.
bool readCxFText(CxFColorList& list, std::string_view text, const std::string& defaultInkName, bool invertTint);

/// A copy of the file without its cc:TagCollection blocks, in the program's
/// temporary folder, named after the file with "changed.cxf" appended; its
/// path, or empty when it cannot be written.
std::string stripCxFTagCollection(const std::string& path);

/// Every character above 127 becomes "_"; throws std::runtime_error("Error in
/// conversion.") for text that is not UTF-16 (an unpaired surrogate).
std::string utf16ToUtf8(std::u16string_view text);
/// The same rule for UTF-8 text as libxml2 delivers it.
std::string asciiName(std::string_view utf8);

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

/// Our access layer over a CxF3 document: the elements the import reads, by
/// their schema names in the CxF3 core namespace.
class CxF_lib {
public:
    /// The runtime's result for an element that ends where it must not.
    static constexpr int kBadEndOfElement = 10;
    static constexpr int kNotCxF = 1;
    static constexpr int kUnreadable = 2;

    /// 0 when the text is a well-formed CxF3 document; kBadEndOfElement for
    /// damaged markup in a text holding a cc:TagCollection block; kNotCxF for
    /// other XML; kUnreadable otherwise. After a
    /// failure the objects that a recovering parse still finds are kept.
    int openText(std::string_view text);
    int openFile(const std::string& path);

    int objectCount() const { return int(myObjects.size()); }
    xmlNodePtr object(int index) const { return myObjects[std::size_t(index)]; }
    xmlNodePtr root() const;

    bool hasColorValues(xmlNodePtr object) const;
    /// Index among the object's colour values of the first one of `kind`, or -1.
    int findColorValue(xmlNodePtr object, int kind) const;
    xmlNodePtr getEmissiveSpectrum(xmlNodePtr object) const;
    xmlNodePtr getReflectanceSpectrum(xmlNodePtr object) const;
    /// The numbers of colour value `index` and its kind (-1 when none).
    std::vector<double> getColorValues(xmlNodePtr object, int index, int* kind) const;
    /// StartWL of the first ColorSpecification's WavelengthRange, or 0.
    std::uint16_t defaultStartWavelength() const;

private:
    XmlDocHandle myDocument;
    std::vector<xmlNodePtr> myObjects;
};

/// The numbers of a spectrum element's text.
std::vector<double> spectrumValues(xmlNodePtr spectrum);
/// The lines of `text` without the stretches from a line holding
/// "cc:TagCollection" to the next holding "/cc:TagCollection".
std::vector<std::string> stripTagCollectionLines(const std::vector<std::string>& lines);

} // namespace orvane
