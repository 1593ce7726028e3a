/*
 * Reads colour lists and finds the Lab value behind a spot-colour name. The list readers share one
 * XML routine, which first turns away a saved 404 page and then appends to two parallel vectors.
 * Name lookup tries the numbers in the name itself and only then a table parsed from a text file.
 * That table is shared by the whole process, is filled on first need and is touched only under its
 * own lock.
 */
#include "foundation/ColourLibraries.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include <libxml/parser.h>

#include "foundation/ApplicationServices.h"
#include "foundation/Folders.h"
#include "foundation/Handle.h"
#include "foundation/Path.h"
#include "foundation/StaticInit.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"

namespace orvane {

namespace {

using XmlDocHandle = Handle<xmlDoc, xmlFreeDoc>;

// Filled on first use from any viewer thread, read afterwards: the lock keeps
// a second thread from reading while the first one fills it.
struct ReferenceTable {
    std::mutex lock;
    std::vector<SpotReference> entries;
};

// Allocated once and never destroyed, so the table and its mutex stay usable while other statics
// are torn down.
ReferenceTable& referenceTable()
{
    static ReferenceTable* table = new ReferenceTable();
    return *table;
}

bool lineHas(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

// As the standard float conversion reads a number: leading blanks, a sign,
// then the longest number; false when nothing is read or it is out of range.
bool readStandardFloat(const std::string& text, float& value)
{
    // std::from_chars takes neither leading blanks nor a plus sign, so both are consumed here
    // first.
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    // Refuses a second sign: from_chars accepts a minus of its own, so "--5" would otherwise read
    // as 5.
    if (begin < end && (*begin == '+' || *begin == '-')) return false;
    // Text after the number is left unread: "12.5x" gives 12.5.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop == begin) return false;
    if (negative) value = -value;
    return true;
}

// Needs at least N comma-separated numbers and ignores further ones. A failure part way leaves the
// earlier elements of `out` overwritten, so the caller must discard them.
template <std::size_t N>
bool readNumbers(const std::string& field, float (&out)[N])
{
    const std::vector<std::string> pieces = splitString(field, ',');
    if (pieces.size() < N) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (!readStandardFloat(pieces[i], out[i])) return false;
    return true;
}

// The caller holds the table's lock; taking it here would deadlock, as the mutex is not recursive.
// Clearing first keeps a repeated load from doubling the entries, and a file that cannot be opened
// leaves the table empty.
void loadLocked(std::vector<SpotReference>& entries)
{
    entries.clear();
    entries.reserve(5000);
    const std::string path = viewerResourcesFolder() + "/Verification/Spot_PANTONE_Ref.txt";
    std::ifstream in(path);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back(); // written on Windows
        const std::vector<std::string> fields = splitString(line, '|');
        if (fields.size() < 3) continue;
        SpotReference entry;
        // The second field holds four numbers for `values` and the third holds three for `lab`, as
        // in "A^B|1,2,3,4|50,60,30". A line that fails either is dropped whole.
        if (!readNumbers(fields[1], entry.values) || !readNumbers(fields[2], entry.lab)) continue;
        entry.code = fields[0];
        entry.name = caretsToSpaces(fields[0]);
        entries.push_back(std::move(entry));
    }
}

// One list format: each child element `entryName` of the root gives a name
// and, from `valueAttribute`, the text the prefix goes in front of.
bool readLibraryList(const std::string& path, const std::string& prefix, const char* entryName,
                     const char* valueAttribute, std::vector<std::u16string>& names,
                     std::vector<std::u16string>& values, const std::vector<std::u16string>* knownNames)
{
    if (isHttpErrorFile(path.c_str())) return false;
    XmlDocHandle doc(xmlReadFile(path.c_str(), "UTF-8", 0));
    const xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // A missing or unparsable file ends here as an empty list, not as a failure.
    if (!root) return true;
    const std::u16string widePrefix = toWideString(prefix);
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(child->name), entryName) != 0)
            continue;
        const std::u16string name = toWideString(cleanProofXmlText(child, "name", "", false));
        // Compares with the caller's list only, so a name that occurs twice in the file is
        // appended twice unless `knownNames` is the very vector being filled.
        if (knownNames && std::find(knownNames->begin(), knownNames->end(), name) != knownNames->end()) continue;
        const std::u16string value =
            valueAttribute ? toWideString(cleanProofXmlText(child, valueAttribute, "", false)) : name;
        // Both vectors grow together, so one index finds a name and its value.
        names.push_back(name);
        values.push_back(widePrefix + value);
    }
    return true;
}

} // namespace

bool isHttpErrorFile(const char* path)
{
    if (!path) return false;
    std::FILE* file = std::fopen(path, "r");
    if (!file) return false;
    long size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::fclose(file);
    if (size <= 0) return false;

    // The page is judged by its text: a short file opening with "<" and a line that carries the
    // 404 wording. An ordinary short XML list passes the first tests and is let through by the
    // last.
    std::vector<std::string> lines;
    if (!readLines(path, lines)) return false;
    if (lines.empty() || lines.size() > 20 || lines.front().compare(0, 1, "<") != 0) return false;
    for (const std::string& line : lines) {
        if (line.size() > 12 && (lineHas(line, "404 Not Found") || lineHas(line, "404 not found"))) return true;
        if (line.size() > 4 && lineHas(line, ">404 ")) return true;
    }
    return false;
}

bool readSpotLibraryList(const std::string& path, const std::string& prefix, std::vector<std::u16string>& names,
                         std::vector<std::u16string>& paths, const std::vector<std::u16string>* knownNames)
{
    return readLibraryList(path, prefix, "spotlib", nullptr, names, paths, knownNames);
}

bool readSubstrateLibraryList(const std::string& path, const std::string& prefix, std::vector<std::u16string>& names,
                              std::vector<std::u16string>& folders)
{
    return readLibraryList(path, prefix, "substrate", "folder", names, folders, nullptr);
}

void loadPantoneReference()
{
    // Reads the file again even when the table is already filled.
    ReferenceTable& table = referenceTable();
    std::lock_guard hold(table.lock);
    loadLocked(table.entries);
}

std::vector<SpotReference> spotReferenceTable()
{
    ReferenceTable& table = referenceTable();
    std::lock_guard hold(table.lock);
    // The copy is made before the lock is released, so the caller can read it without locking.
    return table.entries;
}

bool parseSeparatedValues(const std::string& given, float* lab, bool* fromReference, float* values)
{
    std::string text = caretsToSpaces(given);
    if (fromReference) *fromReference = false;
    // Whatever follows the first separator is cut off before both the number test and the table
    // lookup.
    if (const std::size_t cut = text.find(kSpotSeparator); cut != std::string::npos) text.resize(cut);

    // Blanks are tried first, then commas, then bars; a later separator gets its turn only when
    // the earlier one gave fewer than three pieces.
    std::vector<std::string> pieces = splitString(text, ' ');
    if (pieces.size() < 3) pieces = splitString(text, ',');
    if (pieces.size() < 3) pieces = splitString(text, '|');
    if (pieces.size() >= 3) {
        const std::size_t n = pieces.size();
        // Counting from the end lets words stand before the numbers: "Red 50 60 30" has four
        // pieces, so L* is piece 1, which is 50. The range test tells such numbers from ordinary
        // words, and an L* of 0 goes on to the table lookup.
        const float l = toFloat(pieces[n - 3]);
        if (l > 0.0f && l <= 128.0f) {
            if (lab) {
                lab[0] = l;
                lab[1] = toFloat(pieces[n - 2]);
                lab[2] = toFloat(pieces[n - 1]);
            }
            // A Lab value taken from the name brings no such four numbers, so -1 marks them as
            // absent.
            if (values)
                for (int i = 0; i < 4; ++i) values[i] = -1.0f;
            return true;
        }
    }

    ReferenceTable& table = referenceTable();
    std::lock_guard hold(table.lock);
    // Loading and searching happen under one hold of the lock, so two threads cannot both fill the
    // table.
    if (table.entries.empty()) loadLocked(table.entries); // an empty table is read again next time
    for (const SpotReference& entry : table.entries) {
        // The match is exact, case included, and the first entry of that name wins.
        if (entry.name != text) continue;
        if (lab) std::copy(std::begin(entry.lab), std::end(entry.lab), lab);
        if (values) std::copy(std::begin(entry.values), std::end(entry.values), values);
        if (fromReference) *fromReference = true;
        return true;
    }
    // Nothing matched: `lab` and `values` keep what the caller had in them.
    return false;
}

} // namespace orvane
