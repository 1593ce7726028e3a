#include "spectral/CIEFile.h"

#include "colour/Colorimetry.h"
#include "foundation/Handle.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "spectral/Spectrum.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace orvane {

namespace {

constexpr std::size_t kMaxFields = 120;
constexpr std::size_t kMaxKeywords = 119;
constexpr std::size_t kNameLimit = 63;     // field names and keyword values
constexpr std::size_t kTokenLimit = 100;   // characters of a data token looked at
constexpr int kMaxWavelength = 1000000;    // far beyond any spectrum, and safe from overflow

void closeFile(std::FILE* file)
{
    std::fclose(file);
}
using FileHandle = Handle<std::FILE, closeFile>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

// What the C runtime's %s skips.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void advance(TextCursor& c, std::size_t n = 1)
{
    n = std::min(n, c.remaining);
    c.at += n;
    c.remaining -= n;
}

bool startsWith(TextCursor c, std::string_view prefix)
{
    return c.remaining >= prefix.size() && std::memcmp(c.at, prefix.data(), prefix.size()) == 0;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isDataStart(TextCursor line)
{
    return startsWith(line, "BEGIN_DATA") && !startsWith(line, "BEGIN_DATA_FORMAT");
}

bool isDataEnd(TextCursor line)
{
    return startsWith(line, "END_DATA") && !startsWith(line, "END_DATA_FORMAT");
}

// The token at the cursor, up to a space, tab or line break; the cursor is not moved.
std::string_view tokenAt(TextCursor c)
{
    std::size_t n = 0;
    while (n < c.remaining && !isBlank(c.at[n]) && !isBreak(c.at[n])) ++n;
    return {c.at, n};
}

// The closing quote of a value that opens at `at`, on the same line, or null.
const char* closingQuote(const char* at, std::size_t remaining)
{
    for (std::size_t n = 1; n < remaining && !isBreak(at[n]); ++n)
        if (at[n] == '"') return at + n;
    return nullptr;
}

// A data token as the C runtime's "%100s" reads it: leading white space of
// any kind, line breaks included, is passed over first. A quoted value is
// one token, blanks and all, without its quotes, as CGATS writes strings;
// a quote that is never closed is an ordinary character.
std::string_view scannedToken(TextCursor c)
{
    while (c.remaining && isSpace(*c.at)) advance(c);
    if (c.remaining && *c.at == '"') {
        if (const char* close = closingQuote(c.at, c.remaining))
            return {c.at + 1, std::min(std::size_t(close - c.at - 1), kTokenLimit)};
    }
    std::size_t n = 0;
    while (n < c.remaining && n < kTokenLimit && !isSpace(c.at[n])) ++n;
    return {c.at, n};
}

// skipToken for a data field: a quoted value is passed over to its closing
// quote (and whatever sticks to it, a comma say).
bool skipDataToken(TextCursor& cursor)
{
    if (cursor.remaining && *cursor.at == '"') {
        if (const char* close = closingQuote(cursor.at, cursor.remaining))
            advance(cursor, std::size_t(close - cursor.at) + 1);
    }
    return skipToken(cursor);
}

// The number at the start of a token, in the "C" notation. Values a float
// can't hold, infinities and NaN count as no number: they would poison
// every conversion after them.
bool leadingNumber(std::string_view token, double* value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;
    double v = 0;
    const auto [end, error] = std::from_chars(first, last, v);
    if (error != std::errc() || end == first) return false;
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return false;
    *value = v;
    return true;
}

// The integer that follows a prefix, as "%d" reads it.
bool trailingInteger(std::string_view text, int* value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<long long>(v * 10 + (text[i] - '0'), kMaxWavelength);
    *value = int(negative ? -v : v);
    return true;
}

int truncatedInt(double v)
{
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return int(v);
}

void copyToken(char* to, std::size_t size, std::string_view token)
{
    const std::size_t n = std::min(token.size(), size - 1);
    std::memcpy(to, token.data(), n);
    to[n] = '\0';
}

// A spectral field by the name rules; `wavelength` is set when the name
// carries one. Names with a spectral prefix but no wavelength are spectral
// all the same and their values are dropped.
bool spectralField(std::string_view name, int* wavelength, bool* hasWavelength)
{
    std::string_view rest;
    if (namePrefixEquals("R_", name)) rest = name.substr(std::min<std::size_t>(2, name.size()));
    else if (startsWith(name, "SPECTRAL_NM_")) rest = name.substr(12);
    else if (startsWith(name, "NM_")) rest = name.substr(3);
    else if (startsWith(name, "SPECTRAL_")) rest = name.substr(9);
    else if (namePrefixEquals("nm", name)) rest = name.substr(std::min<std::size_t>(2, name.size()));
    else return false;
    *hasWavelength = trailingInteger(rest, wavelength);
    return true;
}

// What a field of the field list does in every row. The names are matched
// once per table; a row only carries its values to where the plan says.
enum class FieldRole : std::uint8_t {
    none,         // a sample field that needs nothing more, RGB_INT, or a column not kept
    sampleNumber, // SAMPLE_ID before SAMPLE_LOC
    name,         // SAMPLE_LOC after SAMPLE_ID, or a SAMPLE_ID of its own
    spectral,
    device,
    measure,
    xyY,
};

struct FieldPlan {
    FieldRole role = FieldRole::none;
    bool toName = false;    // a SAMPLE... keyword names the field
    bool toControl = false; // a CONTROL... keyword names it
    bool countsChannel = false;
    bool setsDevice = false;
    bool setsMeasure = false;
    ColourSignature signature = kSigNone;
    int index = 0;             // device slot, measure component, or wavelength
    int clrNumber = 0;         // CLR_k and MCHk columns
    int measureTarget = 0;     // 0 XYZ, 1 Lab, 2 LCh
    std::string_view slotName; // lives as long as the field list
};

struct Reader {
    std::vector<std::string> fields;
    std::vector<FieldPlan> plan;
    std::vector<std::string> keywords{"SAMPLE_NAME"};
    int spectralFields = 0;
    int minWavelength = 10000;
    int maxWavelength = 0;
    bool spectrumBlock = false;
    std::int16_t extraColumns = 0;
    std::int64_t rows = 0;

    // Pass 2 state.
    CIEData* table = nullptr;
    std::int32_t rowIndex = 0;
    bool countsFromZero = false;
    bool percent = false;
    ColourSignature deviceSignature = kSigNone;
    ColourSignature measureSignature = kSigNone;
    int deviceChannels = 0;
    int lastClrNumber = 0;
    bool malformed = false;
};

void resetFieldList(Reader& r)
{
    r.fields.clear();
    r.spectralFields = 0;
    r.minWavelength = 10000;
    r.maxWavelength = 0;
}

bool addField(Reader& r, std::string_view name, bool countSpectral)
{
    if (r.fields.size() >= kMaxFields) return false;
    r.fields.emplace_back(name.substr(0, kNameLimit));
    int wavelength = 0;
    bool hasWavelength = false;
    if (countSpectral && spectralField(r.fields.back(), &wavelength, &hasWavelength) && hasWavelength) {
        ++r.spectralFields;
        r.minWavelength = std::min(r.minWavelength, wavelength);
        r.maxWavelength = std::max(r.maxWavelength, wavelength);
    }
    return true;
}

// Columns of one device space: slot k for the k-th name.
struct DeviceColumns {
    const char* const* names;
    int count;
    ColourSignature signature;
    bool firstSetsSpace; // else every column sets it
};

// Columns of one measurement triple.
struct MeasureColumns {
    const char* const* names;
    ColourSignature signature; // set by the first column
    int target;
};

const char* const kRGBNames[] = {"RGB_R", "RGB_G", "RGB_B"};
const char* const kCMYKNames[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
const char* const kCMYNames[] = {"CMY_C", "CMY_M", "CMY_Y"};
const char* const kXYZNames[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
const char* const kxyYNames[] = {"xyY_x", "xyY_y", "xyY_Y"};
const char* const kLabNames[] = {"LAB_L", "LAB_A", "LAB_B"};
const char* const kLChNames[] = {"LCH_L", "LCH_C", "LCH_H"};
const char* const kClrNames[] = {"CLR1", "CLR2", "CLR3", "CLR4", "CLR5", "CLR6", "CLR7", "CLR8"};

bool planDeviceColumn(FieldPlan& p, std::string_view name, const DeviceColumns& columns)
{
    for (int k = 0; k < columns.count; ++k) {
        if (!namePrefixEquals(columns.names[k], name)) continue;
        p.role = FieldRole::device;
        p.index = k;
        p.slotName = columns.names[k];
        p.setsDevice = k == 0 || !columns.firstSetsSpace;
        p.signature = columns.signature;
        p.countsChannel = true;
        return true;
    }
    return false;
}

bool planMeasureColumn(FieldPlan& p, std::string_view name, const MeasureColumns& columns, FieldRole role)
{
    for (int k = 0; k < 3; ++k) {
        if (!namePrefixEquals(columns.names[k], name)) continue;
        p.role = role;
        p.index = k;
        p.measureTarget = columns.target;
        p.setsMeasure = k == 0;
        p.signature = columns.signature;
        return true;
    }
    return false;
}

// CLR_1 .. CLR_8 after any first character (6CLR_3), and MCH4 .. MCH8.
bool planMultiChannelColumn(FieldPlan& p, std::string_view name)
{
    for (int k = 1; k <= 8 && !name.empty(); ++k) {
        const bool clr = namePrefixEquals("CLR_" + std::to_string(k), name.substr(1));
        if (!clr && !(k >= 4 && namePrefixEquals("MCH" + std::to_string(k), name))) continue;
        p.role = FieldRole::device;
        p.index = k - 1;
        p.slotName = kClrNames[k - 1];
        p.setsDevice = k >= 2;
        p.signature = k >= 2 ? multiChannelSignature(k) : kSigNone;
        p.clrNumber = k;
        p.countsChannel = true;
        return true;
    }
    return false;
}

// A field that is neither a sample name nor a control code. `channels` counts
// the device channels of the fields before it, as a row counts them.
FieldPlan planMeasureField(const Reader& r, const std::string& name, int* channels)
{
    FieldPlan p;
    int wavelength = 0;
    bool hasWavelength = false;
    if (spectralField(name, &wavelength, &hasWavelength)) {
        if (hasWavelength) {
            p.role = FieldRole::spectral;
            p.index = wavelength;
        }
        return p;
    }
    const bool matched = planDeviceColumn(p, name, {kRGBNames, 3, kSigRGB, true}) ||
                         planDeviceColumn(p, name, {kCMYKNames, 4, kSigCMYK, true}) ||
                         planMultiChannelColumn(p, name) ||
                         planDeviceColumn(p, name, {kCMYNames, 3, kSigCMY, false}) ||
                         planMeasureColumn(p, name, {kXYZNames, kSigXYZ, 0}, FieldRole::measure) ||
                         planMeasureColumn(p, name, {kxyYNames, kSigXYZ, 0}, FieldRole::xyY) ||
                         planMeasureColumn(p, name, {kLabNames, kSigLab, 1}, FieldRole::measure) ||
                         planMeasureColumn(p, name, {kLChNames, kSigLch, 2}, FieldRole::measure) ||
                         namePrefixEquals("RGB_INT", name);
    if (!matched && !r.spectrumBlock && *channels < kDeviceSlots) {
        // Any other column is the next device channel, named as in the file.
        p.role = FieldRole::device;
        p.index = *channels;
        p.slotName = name;
        p.countsChannel = true;
    }
    if (p.countsChannel) *channels = std::min(*channels + 1, kDeviceSlots);
    return p;
}

// The plan of the final field list, made once before the rows are read.
void planFields(Reader& r)
{
    r.plan.clear();
    int channels = 0;
    const std::size_t count = r.fields.size();
    for (std::size_t f = 0; f < count; ++f) {
        const std::string& name = r.fields[f];
        bool taken = false;
        FieldPlan keywordCopies;
        for (const std::string& keyword : r.keywords) {
            if (!namePrefixEquals(keyword, name)) continue;
            if (startsWith(keyword, "SAMPLE") || startsWith(keyword, "Sample")) {
                keywordCopies.toName = true;
                taken = true;
            } else if (startsWith(keyword, "CONTROL")) {
                keywordCopies.toControl = true;
                taken = true;
            }
        }
        const bool isId = name == "SAMPLE_ID";
        const bool nextIsLoc = f + 1 < count && r.fields[f + 1] == "SAMPLE_LOC";
        const bool previousIsId = f > 0 && r.fields[f - 1] == "SAMPLE_ID";
        FieldPlan p;
        if (isId && nextIsLoc) p.role = FieldRole::sampleNumber;
        else if (name == "SAMPLE_LOC" && previousIsId) p.role = FieldRole::name;
        else if (taken) p.role = FieldRole::none;
        else if (isId) p.role = FieldRole::name;
        else p = planMeasureField(r, name, &channels);
        p.toName = keywordCopies.toName;
        p.toControl = keywordCopies.toControl;
        r.plan.push_back(p);
    }
}

enum class RowResult { read, abandoned, malformed };

// Reads one data line at the cursor into the next row.
RowResult readRow(Reader& r, TextCursor& cursor)
{
    CIEPatch row{};
    row.sampleNumber = -1;
    for (int k = 0; k < 8; ++k) row.device[k] = -1.0f;
    std::fill(row.XYZ, row.XYZ + 3, -1.0f);
    row.Lab[0] = row.LCh[0] = -1.0f;
    row.Lab[1] = row.Lab[2] = row.LCh[1] = row.LCh[2] = -999.0f;
    std::fill(row.gridStride, row.gridStride + 3, -1);
    SpectrumRecord& s = row.spectrum;
    if (r.spectralFields > 0) {
        s.start = r.minWavelength;
        s.end = r.maxWavelength;
        s.interval = (r.maxWavelength - r.minWavelength) / (r.spectralFields - 1);
    } else {
        s.start = s.end = s.interval = -1;
    }
    r.deviceChannels = 0;
    int implicitColumn = 0;
    float xyY[3] = {0, 0, 0};
    double value = 0;
    float* const measures[] = {row.XYZ, row.Lab, row.LCh};

    for (const FieldPlan& p : r.plan) {
        if (skipBlanks(cursor)) return RowResult::abandoned;
        const std::string_view token = scannedToken(cursor);
        double number;
        if (leadingNumber(token, &number)) value = number;
        if (skipDataToken(cursor)) return RowResult::abandoned;

        if (p.toName) copyToken(row.name, kPatchNameSize, token);
        if (p.toControl) copyToken(row.control, kControlSize, token);
        switch (p.role) {
        case FieldRole::none:
            break;
        case FieldRole::sampleNumber:
            row.sampleNumber = truncatedInt(value);
            if (row.sampleNumber == 0) r.countsFromZero = true;
            break;
        case FieldRole::name:
            copyToken(row.name, kPatchNameSize, token);
            break;
        case FieldRole::spectral: {
            int index;
            if (r.spectralFields > 0) {
                index = (p.index - s.start) / s.interval;
            } else {
                index = implicitColumn++;
                if (index == 0) s.start = p.index;
                else s.end = p.index;
                if (index == 1) s.interval = p.index - s.start;
            }
            if (index >= 0 && index < kSpectrumCapacity) s.values[index] = value;
            if (value > 2.0) r.percent = true;
            break;
        }
        case FieldRole::device:
            row.device[p.index] = float(value);
            copyToken(r.table->channelNames[p.index], kChannelNameSize, p.slotName);
            if (p.setsDevice) r.deviceSignature = p.signature;
            if (p.clrNumber) r.lastClrNumber = p.clrNumber;
            r.deviceChannels = std::min(r.deviceChannels + 1, kDeviceSlots);
            break;
        case FieldRole::measure:
            measures[p.measureTarget][p.index] = float(value);
            if (p.setsMeasure) r.measureSignature = p.signature;
            break;
        case FieldRole::xyY:
            xyY[p.index] = float(value);
            if (p.setsMeasure) r.measureSignature = p.signature;
            if (p.index == 2) xyY2XYZ(xyY[0], xyY[1], xyY[2], &row.XYZ[0], &row.XYZ[1], &row.XYZ[2]);
            break;
        }
    }

    if (s.start >= 0) {
        // Columns without counted wavelengths (a field line in the header)
        // fix their range as they come; a single column or a range that
        // doesn't step upwards would divide by zero later on.
        if (r.spectralFields == 0 && (implicitColumn < 2 || s.interval < 1 || s.end < s.start))
            return RowResult::malformed;
        if ((std::int64_t(s.end) - s.start) / s.interval + 1 > kSpectrumCapacity) return RowResult::malformed;
        r.table->spectral = 1;
        // A 20 nm row is halved and integrated again when the file is
        // finished; integrating it here would only build the smooth curve
        // for a result that is overwritten.
        if (s.interval != 20)
            spectrumToXYZWithIlluminant(&s, row.XYZ, builtinIlluminants(), kIlluminantD50, builtinObservers(),
                                        kObserver2Degree);
    }
    if (row.sampleNumber < 0) {
        row.sampleNumber = r.rowIndex;
        r.countsFromZero = true;
    }
    r.table->patches[r.rowIndex++] = row;
    return RowResult::read;
}

// Reads the token list of a BEGIN_DATA_FORMAT block, which starts on the
// line after `cursor`, up to END_DATA_FORMAT. False when the text ends first
// or the list is longer than a row can hold.
bool readFieldList(Reader& r, TextCursor& cursor, bool keep)
{
    if (nextLine(cursor)) return false;
    if (keep) resetFieldList(r);
    for (;;) {
        while (cursor.remaining && isSpace(*cursor.at)) advance(cursor);
        if (!cursor.remaining) return false;
        const std::string_view token = tokenAt(cursor);
        advance(cursor, token.size());
        if (token == "END_DATA_FORMAT") return true;
        if (keep && !addField(r, token, true)) return false;
    }
}

// The field names of a header line starting with SAMPLE_ID. False when the
// text ends on this line.
bool readImplicitFields(Reader& r, TextCursor& cursor, bool keep)
{
    if (keep) resetFieldList(r);
    for (;;) {
        const std::string_view token = tokenAt(cursor);
        if (keep && !token.empty() && !addField(r, token, false)) return false;
        if (skipToken(cursor)) return false;
        if (isBreak(*cursor.at)) return true;
    }
}

enum class WalkResult { done, failed };

// One walk over the lines. Pass 1 (`table` null) gathers the field list and
// keywords and counts the data rows; pass 2 reads the rows. Both passes take
// the same steps, so pass 2 never finds more rows than pass 1 counted.
WalkResult walk(Reader& r, std::string_view text)
{
    const bool counting = r.table == nullptr;
    TextCursor cursor{text.data(), text.size()};
    if (skipBlanks(cursor)) return WalkResult::done;
    bool inData = false;
    for (;;) {
        TextCursor line = cursor;
        if (!inData) {
            if (startsWith(line, "BEGIN_DATA_FORMAT")) {
                if (!readFieldList(r, cursor, counting)) return WalkResult::failed;
            } else if (startsWith(line, "BEGIN_SPECTRUM")) {
                static const char* const kSpectrumKeys[] = {"SPECTRUM_START", "SPECTRUM_END", "SPECTRUM_INC"};
                r.spectrumBlock = r.spectrumBlock || counting;
                for (const char* key : kSpectrumKeys) {
                    if (nextLine(cursor)) return WalkResult::done;
                    std::string dropped;
                    (void)matchKeyword(cursor, key, &dropped);
                }
                if (nextLine(cursor)) return WalkResult::done;
                line = cursor;
            } else if (startsWith(line, "SAMPLE_ID")) {
                if (!readImplicitFields(r, cursor, counting)) return WalkResult::failed;
            } else if (startsWith(line, "KEYWORD")) {
                std::string value;
                if (counting && matchKeyword(line, "KEYWORD", &value)) {
                    if (r.keywords.size() < kMaxKeywords) r.keywords.push_back(value);
                    else r.keywords.back() = value;
                    if (!namePrefixEquals(value, "SAMPLE_LOC") && !namePrefixEquals(value, "CONTROL"))
                        ++r.extraColumns;
                }
            }
        }
        if (isDataEnd(line)) {
            // The first table is the file's data; tables after it (argyll's
            // density and combination lists, say) have fields of their own.
            if (inData) return WalkResult::done;
        } else if (inData) {
            if (startsWith(line, "#")) {
                TextCursor after = cursor;
                if (nextLine(after)) return WalkResult::failed;
            } else if (counting) {
                ++r.rows;
            } else if (r.rowIndex < r.table->patchCount) {
                const RowResult row = readRow(r, cursor);
                if (row == RowResult::malformed) return WalkResult::failed;
                if (row == RowResult::abandoned) return WalkResult::done;
            }
        }
        if (isDataStart(line)) inData = true;
        if (nextLine(cursor)) return WalkResult::done;
    }
}

void finish(Reader& r, CIEData& table)
{
    const ColourSignature measure = table.spectral ? kSigLab : r.measureSignature;
    if (r.deviceSignature == kSigNone) {
        table.colourSpace = measure;
    } else {
        table.colourSpace = r.deviceSignature;
        if (measure != kSigNone) table.measurementSpace = measure;
    }
    table.channelCount = std::int16_t(r.deviceChannels);
    table.measurementComponents = table.measurementSpace != kSigNone ? 3 : 0;
    table.extraColumnCount = r.extraColumns;

    if (table.spectral) {
        for (std::int32_t i = 0; i < table.patchCount; ++i) {
            CIEPatch& p = table.patches[i];
            SpectrumRecord& s = p.spectrum;
            if (!r.percent) {
                for (float& v : p.XYZ) v *= 100.0f;
            }
            XYZ2Lab_D50(p.XYZ, p.Lab);
            if (!r.percent) {
                const int n = spectrumCount(s);
                for (int k = 0; k < n; ++k) s.values[k] *= 100.0;
            }
            if (s.interval == 20) {
                interpolate20To10Linear(&s);
                spectrumToXYZWithIlluminant(&s, p.XYZ, builtinIlluminants(), kIlluminantD50, builtinObservers(),
                                            kObserver2Degree);
                XYZ2Lab_D50(p.XYZ, p.Lab);
            }
        }
    } else if (table.colourSpace == kSigXYZ && table.patchCount > 0) {
        std::int32_t brightest = 0;
        for (std::int32_t i = 1; i < table.patchCount; ++i)
            if (table.patches[i].XYZ[1] > table.patches[brightest].XYZ[1]) brightest = i;
        float white[3];
        std::copy(table.patches[brightest].XYZ, table.patches[brightest].XYZ + 3, white);
        for (std::int32_t i = 0; i < table.patchCount; ++i) {
            if (white[1] > 100.0f) XYZ2Lab(table.patches[i].XYZ, table.patches[i].Lab, white);
            else XYZ2Lab_D50(table.patches[i].XYZ, table.patches[i].Lab);
        }
    } else if (table.colourSpace == kSigLab) {
        for (std::int32_t i = 0; i < table.patchCount; ++i) Lab2XYZ_D50(table.patches[i].Lab, table.patches[i].XYZ);
    }
    if (!r.countsFromZero) {
        for (std::int32_t i = 0; i < table.patchCount; ++i)
            if (table.patches[i].sampleNumber > std::numeric_limits<std::int32_t>::min()) --table.patches[i].sampleNumber;
    }
    if (r.lastClrNumber >= 2 && r.lastClrNumber <= 8) table.colourSpace = multiChannelSignature(r.lastClrNumber);
}

const myLogger& collectLog()
{
    static const myLogger log([] {
        myLoggerSettings settings;
        settings.name = "CollectData";
        return settings;
    }());
    return log;
}

// The whole file, or false when it can't be opened or read.
bool readWholeFile(const std::string& path, std::string* bytes, bool* outOfMemory)
{
    *outOfMemory = false;
    FileHandle file(fileOpenUtf8(path.c_str(), "rb"));
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    try {
        bytes->resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        *outOfMemory = true;
        return false;
    }
    return size == 0 || std::fread(bytes->data(), 1, std::size_t(size), file.get()) == std::size_t(size);
}

bool endsWithCIEX(const std::string& path)
{
    if (path.size() <= 5) return false;
    static const char kExtension[] = ".CIEX";
    for (std::size_t i = 0; i < 5; ++i) {
        char c = path[path.size() - 5 + i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != kExtension[i]) return false;
    }
    return true;
}

} // namespace

bool namePrefixEquals(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min({a.size(), b.size(), std::size_t(255)});
    return a.substr(0, n) == b.substr(0, n);
}

bool matchKeyword(TextCursor line, std::string_view keyword, std::string* value)
{
    value->clear();
    if (!startsWith(line, keyword)) return false;
    advance(line, keyword.size());
    // The separator; a keyword alone on its line has an empty value rather
    // than the next line's text.
    if (line.remaining && !isBreak(*line.at)) advance(line);
    while (line.remaining && isBlank(*line.at)) advance(line);
    std::size_t n = 0;
    if (line.remaining && *line.at == '"') {
        advance(line);
        while (n < line.remaining && line.at[n] != '"' && !isBreak(line.at[n])) ++n;
    } else {
        while (n < line.remaining && line.at[n] != ' ' && !isBreak(line.at[n])) ++n;
    }
    std::string_view text(line.at, std::min(n, kNameLimit));
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    value->assign(text);
    return true;
}

bool nextLine(TextCursor& cursor)
{
    while (cursor.remaining && !isBreak(*cursor.at)) advance(cursor);
    if (cursor.remaining) advance(cursor);
    if (cursor.remaining && *cursor.at == '\n') advance(cursor);
    if (cursor.remaining && *cursor.at == '\r') advance(cursor);
    if (cursor.remaining && *cursor.at == '\n') advance(cursor);
    return skipBlanks(cursor);
}

bool skipToken(TextCursor& cursor)
{
    while (cursor.remaining && !isBlank(*cursor.at) && !isBreak(*cursor.at)) advance(cursor);
    return skipBlanks(cursor);
}

bool skipBlanks(TextCursor& cursor)
{
    while (cursor.remaining && isBlank(*cursor.at)) advance(cursor);
    return cursor.remaining == 0;
}

std::int16_t collectCIEText(std::string_view text, CIEData& table)
{
    table = CIEData();
    Reader r;
    if (walk(r, text) == WalkResult::failed) return cie::fileError;
    if (r.spectralFields > 0) {
        // One spectral column gives no interval, and columns closer than
        // 1 nm or spanning more than a spectrum holds can't be stored.
        if (r.spectralFields < 2) return cie::fileError;
        const int interval = (r.maxWavelength - r.minWavelength) / (r.spectralFields - 1);
        if (interval < 1 || (r.maxWavelength - r.minWavelength) / interval + 1 > kSpectrumCapacity)
            return cie::fileError;
    }
    if (r.rows > std::numeric_limits<std::int32_t>::max()) return cie::outOfMemory;
    const std::int16_t allocated = table.allocate(std::int32_t(r.rows));
    if (allocated != cie::ok) {
        table = CIEData();
        return allocated;
    }
    r.table = &table;
    planFields(r);
    if (walk(r, text) == WalkResult::failed) {
        table = CIEData();
        return cie::fileError;
    }
    finish(r, table);
    return cie::ok;
}

std::int16_t CollectTheData(const std::string& path, CIEData& table)
{
    collectLog().print("CollectTheData: %s\n", path.c_str());
    table = CIEData();
    std::string bytes;
    bool outOfMemory = false;
    if (!readWholeFile(path, &bytes, &outOfMemory)) return outOfMemory ? cie::outOfMemory : cie::fileError;
    if (endsWithCIEX(path))
        for (char& c : bytes) c = char(~static_cast<unsigned char>(c));
    try {
        return collectCIEText(bytes, table);
    } catch (const std::bad_alloc&) {
        table = CIEData();
        return cie::outOfMemory;
    }
}

std::int16_t readCIEComment(const std::string& path, std::string* comment)
{
    comment->clear();
    std::string bytes;
    bool outOfMemory = false;
    if (!readWholeFile(path, &bytes, &outOfMemory)) return outOfMemory ? cie::outOfMemory : cie::fileError;
    TextCursor cursor{bytes.data(), bytes.size()};
    if (skipBlanks(cursor)) return cie::fileError;
    for (;;) {
        if (startsWith(cursor, "BEGIN_COMMENT")) {
            if (nextLine(cursor)) return cie::fileError;
            TextCursor end = cursor;
            if (nextLine(end)) return cie::fileError;
            comment->assign(cursor.at, std::size_t(end.at - cursor.at));
            return cie::ok;
        }
        if (nextLine(cursor)) return cie::fileError;
    }
}

bool isSpectralCIEFile(const std::string& path)
{
    std::string bytes;
    bool outOfMemory = false;
    if (!readWholeFile(path, &bytes, &outOfMemory)) return false;
    TextCursor cursor{bytes.data(), bytes.size()};
    if (skipBlanks(cursor)) return false;
    for (;;) {
        if (startsWith(cursor, "BEGIN_DATA_FORMAT")) {
            if (nextLine(cursor)) return false;
            // The last byte of the file is left out of the search.
            const std::string_view rest(cursor.at, cursor.remaining - 1);
            for (const char* marker : {"SPECTRAL_", " R_", " nm", "\tR_", "\tnm"})
                if (rest.find(marker) != std::string_view::npos) return true;
            return false;
        }
        if (isDataStart(cursor)) return false;
        if (nextLine(cursor)) return false;
    }
}

} // namespace orvane
