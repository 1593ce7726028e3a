/*
 * Builds a whole patch table or a set of RGB readings as text in one string and hands it to an
 * atomic file replace, so nothing reaches the disk piecemeal. The text is a keyword header, a list
 * of column names and one row per patch. The two CIEData writers pick columns from a bit mask,
 * while the two free functions have fixed columns. In the tab-separated reference writer the
 * header and the row loop test the same bits in the same order, so a column added to one must go
 * to the same place in the other. A failed store is reported as cie::fileError, ahead of any other
 * code.
 */
#include "spectral/CIEFile.h"

#include "colour/Colorimetry.h"
#include "foundation/AtomicFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace orvane {

namespace {

// Bits of the flags argument, to be ORed together. Each stands for a group of columns, except
// kSkipIgnored, which drops rows. For example 0x0002 | 0x0020 = 0x0022 asks for SAMPLE_ID and the
// three RGB columns.
constexpr std::uint16_t kSampleLoc = 0x0001;
constexpr std::uint16_t kSampleId = 0x0002;
constexpr std::uint16_t kSpectra = 0x0004;
constexpr std::uint16_t kXYZColumns = 0x0008;
constexpr std::uint16_t kLabColumns = 0x0010;
constexpr std::uint16_t kRGBColumns = 0x0020;
constexpr std::uint16_t kCMYKColumns = 0x0040;
constexpr std::uint16_t kCMYColumns = 0x0080;
constexpr std::uint16_t kFurtherChannels = 0x0100;
constexpr std::uint16_t kLChColumns = 0x0200;
constexpr std::uint16_t kControlColumn = 0x0400;
constexpr std::uint16_t kKeywordColumns = 0x0800;
constexpr std::uint16_t kDeltaEColumn = 0x4000;
constexpr std::uint16_t kSkipIgnored = 0x8000;

// More spectral columns than this don't fit the reader's field list.
constexpr int kMaxSpectralColumns = 119;

// Number formatting in the "C" notation whatever the process locale: the
// files travel between machines and the reader expects a point.
void appendFixed(std::string& out, double value, int width, int precision)
{
    // Fixed notation grows with the value: 1e70 alone needs 71 digits and doesn't fit. to_chars
    // then reports an error, length becomes 0 and only the padding is written.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    const std::size_t length = result.ec == std::errc() ? std::size_t(result.ptr - buffer) : 0;
    // Pads on the left and never cuts. At width 5 and precision 2, 7 gives " 7.00" and 100 gives
    // "100.00", one character wider than asked.
    if (int(length) < width) out.append(std::size_t(width) - length, ' ');
    out.append(buffer, length);
}

void appendInt(std::string& out, long long value, int zeroPadWidth = 0)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view digits(buffer, std::size_t(result.ptr - buffer));
    if (!digits.empty() && digits.front() == '-') {
        out += '-';
        digits.remove_prefix(1);
        // The sign takes one place of the padded width: -7 at width 4 becomes "-007", and 7
        // becomes "0007".
        --zeroPadWidth;
    }
    if (int(digits.size()) < zeroPadWidth) out.append(std::size_t(zeroPadWidth) - digits.size(), '0');
    out.append(digits);
}

std::string_view fieldText(const char* text, std::size_t size)
{
    // A name that fills its field to the last byte has no terminator, so the search for one must
    // stop at the field size.
    return {text, strnlen(text, size)};
}

// Row count of a spectrum for writing: an interval below 1 counts as 1, and
// no more values than a record holds.
int writtenSampleCount(const SpectrumRecord& s)
{
    // Worked in 64 bits because end - start can exceed an int. 400 to 700 in steps of 10 gives 300
    // / 10 + 1 = 31, both ends included.
    const std::int64_t interval = std::max(s.interval, 1);
    if (s.end < s.start) return 0;
    return int(std::min<std::int64_t>((std::int64_t(s.end) - s.start) / interval + 1, kSpectrumCapacity));
}

// The patch name, or its row number from 1 when it has none. A name with
// blanks ("PANTONE 185 C") is quoted, or the reader would split it into
// several columns.
void appendNameOrRow(std::string& out, const CIEPatch& p, std::int32_t index)
{
    const std::string_view name = fieldText(p.name, kPatchNameSize);
    if (name.empty()) {
        appendInt(out, index + 1);
    } else if (name.find_first_of(" \t") != std::string_view::npos && name.find('"') == std::string_view::npos) {
        out += '"';
        out += name;
        out += '"';
    } else {
        // Plain names land here, and so does a name that already holds a quote mark, with or
        // without blanks.
        out += name;
    }
}

// The control code, "N" (normal) when it has none.
void appendControl(std::string& out, const CIEPatch& p)
{
    if (p.control[0]) out += fieldText(p.control, kControlSize);
    else out += 'N';
}

// The shortest text that reads back as the same float ("255", "95.0473"):
// the reader's double, narrowed, is the value written.
void appendExact(std::string& out, float value)
{
    char buffer[32];
    // Without a format argument to_chars picks the shorter of fixed and scientific notation, so
    // small values may come out with an exponent. No float needs more than 32 characters this way.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ec == std::errc() ? std::size_t(result.ptr - buffer) : 0);
}

// The whole text replaces the file, or the old file stays as it was.
bool storeText(const std::string& path, const std::string& text) { return bool(replaceFileAtomically(path, text)); }

} // namespace

// Writes the tab-separated table. With no patches it returns before the file is touched. The order
// of the blocks below is the layout of the file: keywords, patch count, optional comment and extra
// text, column names, rows.
std::int16_t CIEData::writeReferenceFile(const std::string& path, std::uint16_t flags, int commentNumber,
                                         const char* extraText) const
{
    if (!patches || patchCount <= 0) return cie::noPatches;

    std::string out = "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n";
    // The extra columns are the last extraCount of the table's channels: 6 channels with 2 extra
    // gives slots 4 and 5. The clamps keep the slot numbers within kDeviceSlots whatever the
    // counts hold, and a range that turns out empty writes no columns.
    const int extraCount = std::clamp<int>(extraColumnCount, 0, kDeviceSlots);
    const int extraFirst = std::clamp<int>(channelCount - extraCount, 0, kDeviceSlots);
    const int extraEnd = std::clamp<int>(channelCount, 0, kDeviceSlots);
    if (flags & kKeywordColumns) {
        for (int slot = extraFirst; slot < extraEnd; ++slot) {
            out += "KEYWORD\t";
            out += fieldText(channelNames[slot], kChannelNameSize);
            out += '\n';
        }
        out += '\n';
    }
    out += "PATCHES ";
    appendInt(out, patchCount);
    out += "\n\n";
    // A comment number of 0 or less leaves the block out.
    if (commentNumber >= 1) {
        out += "\nBEGIN_COMMENT\n";
        appendInt(out, commentNumber);
        out += "\nEND_COMMENT\n";
    }
    // Goes in verbatim between line breaks; null leaves it out.
    if (extraText) {
        out += '\n';
        out += extraText;
        out += '\n';
    }

    const bool withCmyOrRgb = flags & (kCMYColumns | kRGBColumns);
    // Further channels follow the base colour in the device slots, so they begin at slot 3 after a
    // three-part base and at slot 4 otherwise.
    const int furtherFirst = withCmyOrRgb ? 3 : 4;
    // The header names further channels up to MCH4, that is slot 7.
    const int furtherEnd = std::clamp<int>(channelCount, 0, 8);
    out += "\nBEGIN_DATA_FORMAT\n";
    if (flags & kSampleId) out += "SAMPLE_ID\t";
    if (flags & kSampleLoc) out += "SAMPLE_LOC\t";
    if (flags & kControlColumn) out += "CONTROL\t";
    if (flags & kCMYKColumns) out += "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\t";
    if (flags & kCMYColumns) out += "CMY_C\tCMY_M\tCMY_Y\t";
    if (flags & kRGBColumns) out += "RGB_R\tRGB_G\tRGB_B\t";
    if (flags & kFurtherChannels) {
        for (int slot = furtherFirst; slot < furtherEnd; ++slot) {
            out += "MCH";
            // Slot 4 is MCH1 and slot 7 is MCH4; after RGB or CMY the first one is slot 3, written
            // as MCH0.
            appendInt(out, slot - 3);
            out += '\t';
        }
    }
    if (flags & kDeltaEColumn) out += "DE2000\t";
    if (flags & kKeywordColumns) {
        for (int slot = extraFirst; slot < extraEnd; ++slot) {
            out += fieldText(channelNames[slot], kChannelNameSize);
            out += '\t';
        }
    }
    const SpectrumRecord& first = patches[0].spectrum;
    // The first patch decides for the whole file: if its spectrum ends at 0 or below, neither the
    // header nor any row gets spectral columns.
    const bool spectra = (flags & kSpectra) && first.end > 0;
    if (spectra) {
        const std::int64_t interval = std::max(first.interval, 1);
        // 380 to 730 in steps of 10 gives 36 columns. An end below the start gives none.
        const std::int64_t columns = first.end >= first.start ? (std::int64_t(first.end) - first.start) / interval + 1 : 0;
        // 380 to 730 in steps of 1 would be 351 columns, over the limit. The header built so far
        // still replaces the file, and the caller gets badGridSpacing, or fileError if even that
        // can't be stored.
        if (columns > kMaxSpectralColumns) return storeText(path, out) ? cie::badGridSpacing : cie::fileError;
        for (std::int64_t k = 0; k < columns; ++k) {
            out += "R_";
            appendInt(out, first.start + k * interval);
            out += '\t';
        }
    }
    if (flags & kXYZColumns) out += "XYZ_X\tXYZ_Y\tXYZ_Z\t";
    if (flags & kLabColumns) out += "LAB_L\tLAB_A\tLAB_B\t";
    if (flags & kLChColumns) out += "LCH_L\tLCH_C\tLCH_H\t";
    out += "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";

    // Writes slots from up to, but not including, to, each followed by a tab. An empty range
    // writes nothing, just as the header loops over the same bounds do.
    auto values = [&out](const float* v, int from, int to, int width, int precision) {
        for (int k = from; k < to; ++k) {
            appendFixed(out, v[k], width, precision);
            out += '\t';
        }
    };
    for (std::int32_t i = 0; i < patchCount; ++i) {
        const CIEPatch& p = patches[i];
        // Only the first letter counts, so any control code that begins with "I" drops the row.
        if ((flags & kSkipIgnored) && p.control[0] == 'I') continue;
        if (flags & kSampleId) {
            appendInt(out, p.sampleNumber, 4);
            out += '\t';
        }
        if (flags & kSampleLoc) {
            // The number for an unnamed patch is its place in the table, not in the file: if the
            // second row is skipped, the third is still "3".
            appendNameOrRow(out, p, i);
            out += '\t';
        }
        if (flags & kControlColumn) {
            appendControl(out, p);
            out += '\t';
        }
        if (flags & kCMYKColumns) values(p.device, 0, 4, 5, 2);
        if (flags & kCMYColumns) values(p.device, 0, 3, 5, 2);
        if (flags & kRGBColumns) values(p.device, 0, 3, 5, 2);
        if (flags & kFurtherChannels) values(p.device, furtherFirst, furtherEnd, 5, 2);
        // deltaE is a single number, passed as an array of one.
        if (flags & kDeltaEColumn) values(&p.deltaE, 0, 1, 5, 2);
        if (flags & kKeywordColumns) values(p.device, extraFirst, extraEnd, 5, 2);
        if (spectra) {
            const int n = writtenSampleCount(p.spectrum);
            for (int k = 0; k < n; ++k) {
                appendFixed(out, p.spectrum.values[k], 7, 4);
                out += '\t';
            }
        }
        if (flags & kXYZColumns) values(p.XYZ, 0, 3, 6, 3);
        if (flags & kLabColumns) values(p.Lab, 0, 3, 6, 3);
        if (flags & kLChColumns) values(p.LCh, 0, 3, 6, 3);
        out += '\n';
    }
    out += "END_DATA\n";
    return storeText(path, out) ? cie::ok : cie::fileError;
}

// Writes fixed columns chosen by the table's colour space: the three device values for RGB, or XYZ
// with Lab for a table whose colour or measurement space is XYZ or Lab. RGB wins when both
// conditions hold.
std::int16_t writeRGBReferenceFile(const CIEData& table, const std::string& path)
{
    if (!table.patches || table.patchCount <= 0) return cie::noPatches;
    std::string out = "Reference File\n";
    const bool rgb = table.colourSpace == kSigRGB;
    const bool colorimetric = table.colourSpace == kSigLab || table.colourSpace == kSigXYZ ||
                              table.measurementSpace == kSigXYZ || table.measurementSpace == kSigLab;
    // For any other space the file is still replaced, by its title line alone, and the caller
    // learns the reason from the code.
    if (!rgb && !colorimetric) return storeText(path, out) ? cie::wrongColourSpace : cie::fileError;
    // The field count includes SAMPLE_ID: 1 + 3 = 4 here, 1 + 6 = 7 below.
    if (rgb) out += "NUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\nEND_DATA_FORMAT\n\n";
    else
        out += "NUMBER_OF_FIELDS\t7\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\n"
               "END_DATA_FORMAT\n\n";
    out += "BEGIN_DATA\n";
    for (std::int32_t i = 0; i < table.patchCount; ++i) {
        float v[6];
        int count = 3;
        if (rgb) {
            std::copy(table.patches[i].device, table.patches[i].device + 3, v);
        } else {
            const std::int16_t got = table.getXYZ(i, v);
            // The first patch without XYZ ends the work. The rows before it are stored without
            // END_DATA, and the code from getXYZ goes back to the caller.
            if (got != cie::ok) return storeText(path, out) ? got : cie::fileError;
            // XYZ sits in v[0..2] and Lab goes into v[3..5], which is the column order of the
            // header.
            XYZ2Lab_D50(v, v + 3);
            count = 6;
        }
        out += 'C';
        // IDs count from 0: C0, C1, C2.
        appendInt(out, i);
        for (int k = 0; k < count; ++k) {
            out += '\t';
            appendFixed(out, v[k], 5, 2);
        }
        out += '\n';
    }
    out += "END_DATA\n";
    return storeText(path, out) ? cie::ok : cie::fileError;
}

// The variant with blanks between values and no padding. Of the column bits it looks at those for
// location, control, spectra, CMYK, RGB, XYZ and Lab; the others have no effect here.
std::int16_t CIEData::writeSpaceSeparatedFile(const std::string& path, std::uint16_t flags) const
{
    if (!patches || patchCount <= 0) return cie::noPatches;
    std::string out = "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\nPATCHES ";
    appendInt(out, patchCount);
    out += "\n\nBEGIN_DATA_FORMAT\nSAMPLE_LOC\nCONTROL";
    const SpectrumRecord& first = patches[0].spectrum;
    const bool spectra = (flags & kSpectra) && first.end >= first.start;
    // This count, taken from the first patch, serves the header and every row, so all rows have
    // equally many spectral values. It never exceeds kSpectrumCapacity, which keeps the reads in
    // the row loop inside the record.
    const int sampleCount = spectra ? writtenSampleCount(first) : 0;
    const int interval = std::max(first.interval, 1);
    for (int k = 0; k < sampleCount; ++k) {
        out += " R_";
        // Start 400 and step 10 give R_400, R_410, R_420. The sum is done in 64 bits so that a
        // large step can't overflow.
        appendInt(out, std::int64_t(first.start) + std::int64_t(k) * interval);
    }
    if (flags & kCMYKColumns) out += " CMYK_C CMYK_M CMYK_Y CMYK_K";
    if (flags & kRGBColumns) out += " RGB_R RGB_G RGB_B";
    if (flags & kXYZColumns) out += " XYZ_X XYZ_Y XYZ_Z";
    if (flags & kLabColumns) out += " LAB_L LAB_A LAB_B";
    out += "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";

    auto values = [&out](const auto* v, int count) {
        for (int k = 0; k < count; ++k) {
            out += ' ';
            // Width 0 means no padding, so exactly one blank stands before each value.
            appendFixed(out, double(v[k]), 0, 4);
        }
    };
    for (std::int32_t i = 0; i < patchCount; ++i) {
        const CIEPatch& p = patches[i];
        if (flags & kSampleLoc) {
            appendNameOrRow(out, p, i);
            out += ' ';
        }
        if (flags & kControlColumn) {
            appendControl(out, p);
            out += ' ';
        }
        values(p.spectrum.values, sampleCount);
        if (flags & kCMYKColumns) values(p.device, 4);
        if (flags & kRGBColumns) values(p.device, 3);
        if (flags & kXYZColumns) values(p.XYZ, 3);
        if (flags & kLabColumns) values(p.Lab, 3);
        out += '\n';
    }
    out += "END_DATA\n";
    return storeText(path, out) ? cie::ok : cie::fileError;
}

// Writes one row per reading, numbered from 1. An empty span is no error: it gives a file with a
// header and no rows. The result of the file replace is passed on as it is.
Result<void> writeRGBReadingsFile(std::span<const RGBReading> readings, const std::string& path)
{
    std::string out = "BEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\tXYZ_X\tXYZ_Y\tXYZ_Z\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";
    for (std::size_t i = 0; i < readings.size(); ++i) {
        appendInt(out, static_cast<long long>(i) + 1);
        // The pair keeps the header's order, RGB before XYZ.
        for (const float* values : {readings[i].rgb, readings[i].XYZ})
            for (int k = 0; k < 3; ++k) {
                out += '\t';
                appendExact(out, values[k]);
            }
        out += '\n';
    }
    out += "END_DATA\n";
    return replaceFileAtomically(path, out);
}

} // namespace orvane
