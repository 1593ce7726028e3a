/*
 * Lays out an ICC display profile in memory and puts it on disk in one step. The writer works on a
 * profileSpec that belongs to its caller: construction sizes and fills the spec's tables with
 * defaults, the setters and the caller replace those contents, and write() turns them into tags
 * through ProfileBuffer, which tracks the next free byte and the tag count. Construction clears
 * the texts and the video and monitor tables, so these can only be supplied afterwards.
 * Destruction frees the storage inside the spec, which therefore has to outlive the writer. The
 * free functions at the middle derive names and paths and convert RGB to HLS.
 */
#include "calibration/engine/DisplayProfileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "calibration/engine/detail/EngineDebug.h"
#include "colour/BigEndian.h"
#include "colour/Colorimetry.h"
#include "colour/SystemProfile.h"
#include "colour/ToneCurve.h"
#include "foundation/AtomicFile.h"
#include "foundation/Digest.h"
#include "foundation/Path.h"
#include "plugins/framework/EngineClock.h"
#include "spectral/RgbToHLS.h"

namespace orvane {

using detail::putSig;
using detail::putU16;
using detail::putU32;
using detail::s15Fixed16;

namespace {

constexpr std::int16_t kNoMemory = -108;
// Returned by write() when a video or monitor table has an entry size other than 1 or 2.
constexpr std::int16_t kBadEntrySize = -32756;
constexpr int kScriptCodeField = 67;
constexpr float kD50[3] = {0.9642f, 1.0f, 0.8249f};

// The identity ramp of an input or output table: a kind 2 curve of gamma 1.
std::int16_t identityRamp(std::vector<std::uint16_t>& table, bool eightBit)
{
    // A failing init returns its status before the table is touched. On success the table holds
    // 256 values up to 255, or 4096 values up to 65535.
    ToneCurve ramp;
    std::int16_t status = 0;
    const int entries = eightBit ? 256 : 4096;
    ramp.init(2, 1.0f, entries, eightBit ? 255 : 65535, &status);
    if (status != 0) return status;
    table.assign(ramp.wordTable.get(), ramp.wordTable.get() + entries);
    return 0;
}

// Sets the shape only; allocateTable has to follow. The answer of eightBit() must already be
// right, because every byte count here depends on it.
void sizeTable(lutSpec& t, int inputs, int outputs, int grid)
{
    t.inputChannels = inputs;
    t.outputChannels = outputs;
    t.gridPoints = grid;
    // A 16-bit table has 4096 entries of two bytes, hence 8192.
    t.inputTableBytes = t.outputTableBytes = t.eightBit() ? 256 : 8192;
    // The grid has one node per combination of inputs: 3 inputs at 17 points make 17 x 17 x 17 =
    // 4913 nodes, and with 3 outputs 14739 values.
    std::size_t nodes = 1;
    for (int i = 0; i < inputs; ++i) nodes *= std::size_t(grid);
    t.gridBytes = nodes * std::size_t(outputs) * std::size_t(t.entrySize());
}

std::int16_t allocateTable(lutSpec& t)
{
    // One 16-bit element per value even for an 8-bit table; putLut narrows the values when it
    // writes them. The grid starts at zero while the curves start as identity ramps.
    t.grid.assign(t.gridBytes / std::size_t(t.entrySize()), 0);
    for (int c = 0; c < t.inputChannels && c < 3; ++c)
        if (const std::int16_t e = identityRamp(t.inputTables[std::size_t(c)], t.eightBit()); e != 0) return e;
    for (int c = 0; c < t.outputChannels && c < 3; ++c)
        if (const std::int16_t e = identityRamp(t.outputTables[std::size_t(c)], t.eightBit()); e != 0) return e;
    return 0;
}

void releaseTable(lutSpec& t)
{
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    for (auto& table : t.inputTables) std::vector<std::uint16_t>().swap(table);
    for (auto& table : t.outputTables) std::vector<std::uint16_t>().swap(table);
    std::vector<std::uint16_t>().swap(t.grid);
}

// The profile as it is laid out: tag table entries reserved up front, tag
// data after them, every tag on a 4-byte boundary.
class ProfileBuffer {
public:
    // Data starts after the 128-byte header, the 4-byte tag count and 12 bytes per reserved entry.
    // The reservation must cover every later entry() call, since the table grows towards the data:
    // with 20 entries the first tag starts at 372.
    ProfileBuffer(std::vector<unsigned char>& bytes, std::size_t reservedEntries)
        : myBytes(bytes), myEnd(128 + 4 + 12 * reservedEntries)
    {
    }

    bool overflowed() const { return myOverflow; }
    std::size_t end() const { return myEnd; }
    std::uint32_t tagCount() const { return myCount; }

    // One tag: begin, put its bytes, finish (pads and enters it in the table).
    void begin() { myStart = myEnd; }
    // Hands out the next n bytes, or null when they do not fit. The overflow flag stays set, so
    // later requests get null too, even small ones that would fit.
    unsigned char* take(std::size_t n)
    {
        if (myOverflow || myEnd + n > myBytes.size()) {
            myOverflow = true;
            return nullptr;
        }
        unsigned char* at = myBytes.data() + myEnd;
        myEnd += n;
        return at;
    }
    void bytes(const void* data, std::size_t n)
    {
        if (unsigned char* at = take(n)) std::memcpy(at, data, n);
    }
    void u32(std::uint32_t v)
    {
        if (unsigned char* at = take(4)) putU32(at, v);
    }
    void u16(std::uint16_t v)
    {
        if (unsigned char* at = take(2)) putU16(at, v);
    }
    void u8(std::uint8_t v)
    {
        if (unsigned char* at = take(1)) *at = v;
    }
    void sig(const char* s)
    {
        if (unsigned char* at = take(4)) putSig(at, s);
    }
    void s15(double v) { u32(s15Fixed16(v)); }
    void finish(const char* signature, std::uint32_t* offset = nullptr, std::uint32_t* size = nullptr)
    {
        while ((myEnd - myStart) % 4 != 0) u8(0);
        // The size entered includes the padding. The first start is a multiple of 4 (132 + 12 per
        // entry), and padding each tag keeps the next start aligned.
        const auto start = std::uint32_t(myStart), length = std::uint32_t(myEnd - myStart);
        entry(signature, start, length);
        if (offset) *offset = start;
        if (size) *size = length;
    }
    // An entry that shares another tag's data.
    void entry(const char* signature, std::uint32_t offset, std::uint32_t size)
    {
        // Entries go in call order: the third one, with myCount at 2, lands at byte 156.
        const std::size_t at = 132 + 12 * std::size_t(myCount);
        if (at + 12 > myBytes.size()) {
            myOverflow = true;
            return;
        }
        putSig(&myBytes[at], signature);
        putU32(&myBytes[at + 4], offset);
        putU32(&myBytes[at + 8], size);
        ++myCount;
    }

private:
    // Borrowed from write(), which also fills in the header through its own pointer, so the vector
    // must not be resized while the buffer is in use.
    std::vector<unsigned char>& myBytes;
    std::size_t myEnd;
    std::size_t myStart = 0;
    // Both the number written as the profile's tag count and the index of the next table slot.
    std::uint32_t myCount = 0;
    bool myOverflow = false;
};

void putXYZTag(ProfileBuffer& out, const char* signature, const float xyz[3])
{
    out.begin();
    out.sig("XYZ ");
    out.u32(0);
    for (int i = 0; i < 3; ++i) out.s15(xyz[i]);
    out.finish(signature);
}

void putTextTag(ProfileBuffer& out, const char* signature, const char* text)
{
    out.begin();
    out.sig("text");
    out.u32(0);
    // A null text is written as an empty one; the terminating NUL is part of the tag.
    const char* t = text ? text : "";
    out.bytes(t, std::strlen(t) + 1);
    out.finish(signature);
}

// Writes the table as 'mft1' or 'mft2' and, when asked, reports where the data landed, so that
// other signatures can share it through entry().
void putLut(ProfileBuffer& out, const char* signature, const lutSpec& t, const float* matrix,
            std::uint32_t* offset = nullptr, std::uint32_t* size = nullptr)
{
    out.begin();
    out.sig(t.eightBit() ? "mft1" : "mft2");
    out.u32(0);
    out.u8(std::uint8_t(t.inputChannels));
    out.u8(std::uint8_t(t.outputChannels));
    out.u8(std::uint8_t(t.gridPoints));
    out.u8(0);
    // Without a matrix the identity is written: indices 0, 4 and 8 are the diagonal of the 3 x 3.
    for (int i = 0; i < 9; ++i) out.s15(matrix ? matrix[i] : (i % 4 == 0 ? 1.0 : 0.0));
    // Only 'mft2' states its entry counts; readers of 'mft1' take 256 for granted.
    if (!t.eightBit()) {
        out.u16(std::uint16_t(t.inputEntries()));
        out.u16(std::uint16_t(t.outputEntries()));
    }
    // Writes exactly `count` values, with zeros past the end of a short table, so the tag's length
    // agrees with the counts in its head.
    const auto values = [&](const std::vector<std::uint16_t>& table, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = i < table.size() ? table[i] : 0;
            if (t.eightBit()) out.u8(std::uint8_t(v));
            else out.u16(v);
        }
    };
    for (int c = 0; c < t.inputChannels && c < 3; ++c)
        values(t.inputTables[std::size_t(c)], std::size_t(t.inputEntries()));
    values(t.grid, t.gridBytes / std::size_t(t.entrySize()));
    for (int c = 0; c < t.outputChannels && c < 3; ++c)
        values(t.outputTables[std::size_t(c)], std::size_t(t.outputEntries()));
    out.finish(signature, offset, size);
}

// 'vcgt' of type 0 (a table); 'mogt' is the same with the monitor's reserved word.
bool putVideoTable(ProfileBuffer& out, const char* signature, const lutTableSpec& t, std::uint32_t reservedWord)
{
    // Refused before begin(), so a bad table leaves neither data nor a tag entry behind.
    if (t.entrySize != 1 && t.entrySize != 2) return false;
    out.begin();
    out.sig("vcgt");
    out.u32(reservedWord);
    out.u32(0);
    out.u16(std::uint16_t(t.channels));
    out.u16(std::uint16_t(t.entries));
    out.u16(std::uint16_t(t.entrySize));
    const std::size_t count = std::size_t(t.channels) * std::size_t(t.entries);
    for (std::size_t i = 0; i < count; ++i) {
        if (t.entrySize == 1) {
            out.u8(i < t.data.size() ? t.data[i] : 0);
        } else {
            std::uint16_t v = 0;
            // Two-byte values lie in the data in the host's byte order. memcpy reads them without
            // needing alignment, and u16 then puts them in the profile's order.
            if (2 * i + 1 < t.data.size()) std::memcpy(&v, &t.data[2 * i], 2);
            out.u16(v);
        }
    }
    out.finish(signature);
    return true;
}

// The settings block big-endian: two int16 counts, 231 32-bit values, and
// the plug-in's 64 bytes as they stand.
void putSettingsBlock(ProfileBuffer& out, const DisplayControlRecord& block)
{
    out.begin();
    out.sig("pMC ");
    out.u32(0);
    unsigned char raw[sizeof(DisplayControlRecord)];
    std::memcpy(raw, &block, sizeof raw);
    std::int16_t counts[2];
    std::memcpy(counts, raw, 4);
    out.u16(std::uint16_t(counts[0]));
    out.u16(std::uint16_t(counts[1]));
    // Bytes 0 to 3 were the two counts, so the 32-bit values run from byte 4 up to
    // sizeof(CurveSet): 4 + 231 x 4 = 928. Changing a field's width in that struct would break
    // this conversion.
    for (std::size_t i = 4; i < sizeof(CurveSet); i += 4) {
        std::uint32_t v;
        std::memcpy(&v, raw + i, 4);
        out.u32(v);
    }
    out.bytes(raw + sizeof(CurveSet), sizeof raw - sizeof(CurveSet));
    out.finish("pMC ");
}

void putDescription(ProfileBuffer& out, const std::string& name)
{
    const std::size_t n = name.size();
    out.begin();
    out.sig("desc");
    out.u32(0);
    // The count includes the NUL, as does the ScriptCode count below.
    out.u32(std::uint32_t(n + 1));
    out.bytes(name.c_str(), n + 1);
    out.u32(0); // Unicode language code
    out.u32(0); // Unicode count
    out.u16(0); // ScriptCode code
    // The ScriptCode field holds 67 bytes: a longer name is cut to 66 and its NUL.
    const std::size_t script = std::min<std::size_t>(n, kScriptCodeField - 1);
    // A 10-character name gives 11 here and an 80-character one 67. The field is always written at
    // full size, and its zero fill supplies the NUL.
    out.u8(std::uint8_t(script + 1));
    unsigned char field[kScriptCodeField] = {};
    std::memcpy(field, name.data(), script);
    out.bytes(field, sizeof field);
    out.finish("desc");
}

void putMultiLocalized(ProfileBuffer& out, const std::string& name)
{
    out.begin();
    out.sig("mluc");
    out.u32(0);
    out.u32(1);
    out.u32(12);
    out.bytes("enUS", 4);
    out.u32(std::uint32_t(2 * name.size()));
    // The string's offset from the start of the tag: 16 bytes of head plus the single 12-byte
    // record.
    out.u32(28);
    // Each byte of the name becomes one 16-bit unit, which is why the length above is twice the
    // name's size.
    for (unsigned char c : name) out.u16(c);
    out.finish("dscm");
}

void putCurve(ProfileBuffer& out, const char* signature, std::int32_t count, const std::vector<std::uint16_t>& table)
{
    out.begin();
    out.sig("curv");
    out.u32(0);
    // A count of 1 means a plain gamma; any other count is written as a full table of 256 entries.
    const std::int32_t n = count == 1 ? 1 : 256;
    out.u32(std::uint32_t(n));
    if (n == 1) {
        // u8Fixed8: the fraction in 256ths, rounded; the first entry holds gamma x 1000.
        const double gamma = (table.empty() ? 0 : table[0]) / 1000.0;
        // For example, a first entry of 2200 is gamma 2.2, and 2.2 x 256 = 563.2 is stored as 563.
        const long fixed = std::lround(gamma * 256.0);
        out.u16(std::uint16_t(std::clamp<long>(fixed, 0, 65535)));
    } else {
        for (std::size_t i = 0; i < 256; ++i) out.u16(i < table.size() ? table[i] : 0);
    }
    out.finish(signature);
}

} // namespace

std::string profileDescriptionName(const char* name)
{
    // Reads at most 268 characters, so a name that fills its array without a NUL is still bounded.
    std::string text = name ? std::string(name, strnlen(name, 268)) : std::string();
    // The folder goes first, so that a dot in a folder name is not taken for the extension. Only
    // the last dot counts: "profiles/Desk.v2.icc" becomes "Desk.v2".
    const std::size_t slash = text.find_last_of("\\/");
    if (slash != std::string::npos) text.erase(0, slash + 1);
    const std::size_t dot = text.rfind('.');
    if (dot != std::string::npos) text.erase(dot);
    return text;
}

// A bare file name is placed in the system's colour directory; a path with either kind of
// separator is used as it stands.
std::string profileFilePath(const std::string& path)
{
    if (path.find_first_of("\\/") != std::string::npos) return path;
    return colorDirectory() + path;
}

// Leaves an empty file, truncating one that exists, and gives the caller an open stream to close.
// On failure it returns 1 and the stream is null.
int createProfileFile(const std::string& path, std::FILE** file)
{
    *file = nullptr;
    const std::string full = profileFilePath(path);
    std::FILE* f = fileOpenUtf8(full.c_str(), "wb");
    if (!f) return 1;
    std::fclose(f);
    *file = fileOpenUtf8(full.c_str(), "wb");
    return *file ? 0 : 1;
}

void rgbToHls16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t* h, std::uint16_t* l,
                std::uint16_t* s)
{
    rgbToHLS(r, g, b, h, l, s);
}

void rgbToHls8(int r, int g, int b, int* h, int* l, int* s)
{
    // Times 257 spreads 0..255 over the whole 16-bit range, as 255 x 257 = 65535. The way back
    // divides by 257 and drops the remainder.
    const auto wide = [](int v) { return std::uint16_t(std::clamp(v, 0, 255) * 257); };
    std::uint16_t h16, l16, s16;
    rgbToHLS(wide(r), wide(g), wide(b), &h16, &l16, &s16);
    *h = h16 / 257;
    *l = l16 / 257;
    *s = s16 / 257;
}

// The has flags for A2B1, A2B2, B2A1 and B2A2 must be set in the spec beforehand, as they decide
// which extra tables are made. On failure the object still exists, with the code in `error`.
displayProfileWriter::displayProfileWriter(profileSpec& spec, std::int16_t* error) : mySpec(spec)
{
    *error = 0;
    // Both values count as unset and become Lab.
    if (spec.pcs == 0 || spec.pcs == 0x20202020u) spec.pcs = kSigLabSpace;
    sizeTable(spec.A2B0, 3, 3, 17);
    sizeTable(spec.B2A0, 3, 3, 17);
    // The gamut table has its type set before it is sized, and a single output: in or out of gamut
    // needs one channel.
    spec.gamut.type = kSigMft1;
    sizeTable(spec.gamut, 3, 1, spec.B2A0.gridPoints);
    spec.video = lutTableSpec{};
    spec.monitor = lutTableSpec{};
    spec.hasMeasurementText = spec.hasCalibrationText = false;
    spec.measurementText.clear();
    spec.calibrationText.clear();
    spec.calibrationTextLength = 0;
    try {
        for (lutSpec* t : {&spec.A2B0, &spec.B2A0, &spec.gamut})
            if (const std::int16_t e = allocateTable(*t); e != 0) {
                *error = e;
                return;
            }
        for (int c = 0; c < 3; ++c) {
            spec.toneTables[std::size_t(c)].assign(256, 0);
            // A count of 256 makes putCurve write a table; a caller who wants a plain gamma sets
            // it to 1.
            spec.toneCounts[c] = 256;
        }
        // Copied only after allocation, so each copy starts with its own grid and ramps and can
        // then be filled separately.
        if (spec.hasA2B1) spec.A2B1 = spec.A2B0;
        if (spec.hasA2B2) spec.A2B2 = spec.A2B0;
        if (spec.hasB2A1) spec.B2A1 = spec.B2A0;
        if (spec.hasB2A2) spec.B2A2 = spec.B2A0;
    } catch (const std::bad_alloc&) {
        *error = kNoMemory;
    }
}

displayProfileWriter::~displayProfileWriter() { release(); }

// Frees the contents only; the shapes, counts and has flags in the spec keep their values.
void displayProfileWriter::release()
{
    for (lutSpec* t : {&mySpec.A2B0, &mySpec.B2A0, &mySpec.A2B1, &mySpec.B2A1, &mySpec.A2B2, &mySpec.B2A2,
                       &mySpec.gamut})
        releaseTable(*t);
    for (auto& table : mySpec.toneTables) std::vector<std::uint16_t>().swap(table);
    std::vector<std::uint8_t>().swap(mySpec.video.data);
    std::vector<std::uint8_t>().swap(mySpec.monitor.data);
    std::string().swap(mySpec.measurementText);
    std::string().swap(mySpec.calibrationText);
}

std::int16_t displayProfileWriter::setCalibrationText(const char* text, std::int32_t length)
{
    // A null text or a negative length gives an empty text, which still sets the flag and so still
    // produces a 'pQVL' tag.
    if (!text || length < 0) length = 0;
    try {
        mySpec.calibrationText.assign(text ? text : "", std::size_t(length));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // Only the text up to its first NUL goes into the tag.
    mySpec.calibrationText.resize(std::strlen(mySpec.calibrationText.c_str()));
    // Counts the length as given plus a NUL, not the cut text: "ab", a NUL and "cd" with length 5
    // keep "ab" and store 6. write() does not read this value.
    mySpec.calibrationTextLength = length + 1;
    mySpec.hasCalibrationText = true;
    return 0;
}

std::int16_t displayProfileWriter::loadMeasurementText(const std::string& path)
{
    std::FILE* file = fileOpenUtf8(path.c_str(), "rb");
    // A file that cannot be opened is no error: the profile simply goes without its 'targ' tag.
    if (!file) return 0;
    std::string text;
    char chunk[65536];
    std::size_t n;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return 148;
    }
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return 255;
    // Reached only after a complete read, so a failure leaves the spec's earlier text and flag
    // alone.
    mySpec.measurementText = std::move(text);
    mySpec.measurementText.resize(std::strlen(mySpec.measurementText.c_str()));
    mySpec.hasMeasurementText = true;
    return 0;
}

// Copies the table into the spec, so the record is not needed afterwards. A null record changes
// nothing, and a channel count of 0 makes write() leave the tag out.
std::int16_t displayProfileWriter::setVideoLut(const LUTRecord* record, bool video)
{
    if (!record) return 0;
    lutTableSpec& t = video ? mySpec.video : mySpec.monitor;
    t.channels = record->channels;
    t.entries = record->entries;
    t.entrySize = record->entrySize;
    if (!video) t.reserved = record->reserved;
    const std::size_t count = std::size_t(std::max(0, record->channels)) * std::size_t(std::max(0, record->entries));
    try {
        if (record->entrySize == 1 || record->entrySize == 2) {
            const std::size_t bytes = count * std::size_t(record->entrySize);
            // Zeroed first, so a record without data yields a table of zeros: 3 channels of 256
            // two-byte entries take 1536 bytes.
            t.data.assign(bytes, 0);
            if (record->data && bytes) std::memcpy(t.data.data(), record->data, bytes);
        } else {
            // Written later as -32756.
            t.data.assign(count * 2, 0);
        }
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return 0;
}

// Lifts the dark end of the first B2A0 input curve according to the black's L*, and leaves it on
// the diagonal from 2m upwards. Tables of their own in B2A1 and B2A2 are not touched.
std::int16_t displayProfileWriter::shapeBlackInputCurve(const float black[3], const float[3])
{
    float xyz[3] = {black[0], black[1], black[2]};
    float lab[3];
    XYZ2Lab(xyz, lab, kD50White);
    // The cap keeps the curve points in ascending order: at 15, m is 13.04 and 2m is 26.09, well
    // below the next point at 50. From an L* of about 33.3, 2m would reach 50.
    const float Lk = std::min(lab[0], 15.0f);
    // m is the part of the span from -Lk to 100 that lies below zero, in percent. For Lk = 5 that
    // is 5 / 105, so m = 4.76 and the first points are (0, 4.76) and (9.52, 9.52).
    const float m = 100.0f * Lk / (Lk + 100.0f);
    lutSpec& t = mySpec.B2A0;
    ToneCurve curve;
    std::int16_t status = 0;
    curve.init(0, 1.0f, t.inputEntries(), t.maximum(), &status);
    if (status != 0) return status;
    curve.yLow = -Lk;
    curve.yHigh = 100.0f;
    const float points[5][2] = {{0, m}, {2 * m, 2 * m}, {50, 50}, {75, 75}, {100, 100}};
    for (int i = 0; i < 5; ++i) {
        curve.pointX[i] = points[i][0];
        curve.pointY[i] = points[i][1];
    }
    curve.pointCount = 5;
    curve.build();
    std::vector<std::uint16_t>& first = t.inputTables[0];
    first.resize(std::size_t(t.inputEntries()));
    for (int j = 0; j < t.inputEntries(); ++j)
        first[std::size_t(j)] = t.eightBit() ? std::uint16_t(curve.wordTable[j] & 0xFF) : curve.wordTable[j];
    return 0;
}

// Returns 0, -108 without memory, -32756 for a bad table entry size, or 1 when the profile does
// not fit the buffer or cannot be saved. It also changes the spec: the white becomes D50 and, with
// matrixOnly, the connection space becomes XYZ.
std::int16_t displayProfileWriter::write(const std::string& path, std::uint32_t creator, const char* copyright,
                                         bool matrixOnly, const DisplayControlRecord* block, bool version4)
{
    profileSpec& s = mySpec;
    const std::string file = profileFilePath(path);
    // Taken before D50 overwrites the white, because the 'lumi' tag needs the measured Y. The
    // white therefore has to be set again before another write().
    const float whiteY = s.white[1];
    std::copy(kD50, kD50 + 3, s.white);
    // Runs before any tag is laid out, so changes it makes to the spec's primaries or tables still
    // reach the file.
    if (primariesCallback) primariesCallback(this, nullptr);

    std::vector<unsigned char> bytes;
    try {
        // The zero fill matters: header fields not set below, the padding and unused tag slots all
        // rely on it.
        bytes.assign(kProfileBufferSize, 0);
    } catch (const std::bad_alloc&) {
        engineDebug("done writing profile\n");
        return kNoMemory;
    }
    // The 20 are 12 basic tags, 7 lookup-table tags and 'vcgt'. This must be kept in step with the
    // tags put below, or entries would run into the data of 'desc'. A matrix-only profile leaves 7
    // slots, 84 zero bytes, unused.
    const std::size_t expected = 20 + (block ? 1 : 0) + (version4 ? 1 : 0) + (s.hasMeasurementText ? 1 : 0) +
                                 (s.monitor.channels ? 1 : 0) + (s.hasCalibrationText ? 1 : 0) -
                                 (s.video.channels ? 0 : 1);
    // Must come before the header is filled, which records the connection space.
    if (matrixOnly) s.pcs = kSigXyzSpace;
    const std::string name = profileDescriptionName(s.name);
    engineDebug("WRITING PROFILE NAME=%s\n", std::string(s.name, strnlen(s.name, sizeof s.name)).c_str());

    unsigned char* h = bytes.data();
    putSig(h + 4, "appl");
    putU32(h + 8, version4 ? 0x04000000u : 0x02000000u);
    putSig(h + 12, "mntr");
    putU32(h + 16, s.colourSpace);
    putU32(h + 20, s.pcs);
    detail::putDateTime(h + 24, engineLocalTime());
    putSig(h + 36, "acsp");
    putSig(h + 40, "APPL");
    for (int i = 0; i < 3; ++i) putU32(h + 68 + 4 * i, s15Fixed16(kD50[i]));
    putU32(h + 80, creator);

    ProfileBuffer out(bytes, expected);
    putDescription(out, name);
    if (version4) {
        engineDebug("CREATE MLUC for %s\n", name.c_str());
        putMultiLocalized(out, name);
    }
    if (s.hasMeasurementText) putTextTag(out, "targ", s.measurementText.c_str());
    putTextTag(out, "cprt", copyright);
    putXYZTag(out, "wtpt", kD50);
    // Negative components are raised to 0 for the tag only; the spec keeps its own values.
    const float black[3] = {std::max(s.black[0], 0.0f), std::max(s.black[1], 0.0f), std::max(s.black[2], 0.0f)};
    putXYZTag(out, "bkpt", black);
    engineDebug("*****WRITING RED: %f %f %f\n", s.red[0], s.red[1], s.red[2]);
    engineDebug("*****WRITING GREEN: %f %f %f\n", s.green[0], s.green[1], s.green[2]);
    engineDebug("*****WRITING BLUE: %f %f %f\n", s.blue[0], s.blue[1], s.blue[2]);
    // Red should have the larger X and blue the larger Z. Only when both are reversed are the two
    // primaries written in each other's tags.
    const bool swap = s.blue[0] > s.red[0] && s.red[2] > s.blue[2];
    if (swap) {
        engineDebug("Accounting for PDP Problem\n");
        engineDebug("Accounting for PDP Problem\n");
    }
    putXYZTag(out, "rXYZ", swap ? s.blue : s.red);
    putXYZTag(out, "gXYZ", s.green);
    putXYZTag(out, "bXYZ", swap ? s.red : s.blue);
    const float lumi[3] = {0, whiteY, 0};
    putXYZTag(out, "lumi", lumi);
    const char* curves[3] = {"rTRC", "gTRC", "bTRC"};
    for (int c = 0; c < 3; ++c) putCurve(out, curves[c], s.toneCounts[c], s.toneTables[std::size_t(c)]);
    out.begin();
    out.sig("sf32");
    out.u32(0);
    for (float v : s.adaptationMatrix) out.s15(v);
    out.finish("chad");

    if (!matrixOnly) {
        // The PCS-side tables of an XYZ profile carry the inverse matrix.
        const float* pcsMatrix = s.pcs == kSigXyzSpace ? s.inverseMatrix : nullptr;
        // Where a rendering intent has no table of its own, its entry points at the data of A2B0
        // or B2A0, so the large tables are stored once.
        std::uint32_t a2bOffset = 0, a2bSize = 0, b2aOffset = 0, b2aSize = 0;
        putLut(out, "A2B0", s.A2B0, nullptr, &a2bOffset, &a2bSize);
        if (s.hasA2B1) putLut(out, "A2B1", s.A2B1, nullptr);
        else out.entry("A2B1", a2bOffset, a2bSize);
        if (s.hasA2B2) putLut(out, "A2B2", s.A2B2, nullptr);
        else out.entry("A2B2", a2bOffset, a2bSize);
        putLut(out, "B2A0", s.B2A0, pcsMatrix, &b2aOffset, &b2aSize);
        if (s.hasB2A1) putLut(out, "B2A1", s.B2A1, pcsMatrix);
        else out.entry("B2A1", b2aOffset, b2aSize);
        if (s.hasB2A2) putLut(out, "B2A2", s.B2A2, pcsMatrix);
        else out.entry("B2A2", b2aOffset, b2aSize);
        putLut(out, "gamt", s.gamut, nullptr);
    }
    std::int16_t code = 0;
    if (s.video.channels && !putVideoTable(out, "vcgt", s.video, 0)) code = kBadEntrySize;
    if (code == 0 && s.monitor.channels &&
        !putVideoTable(out, "mogt", s.monitor, s.monitor.reserved == 0xFFFF ? 0 : s.monitor.reserved))
        code = kBadEntrySize;
    if (code == 0 && s.hasCalibrationText) putTextTag(out, "pQVL", s.calibrationText.c_str());
    if (code == 0 && block) putSettingsBlock(out, *block);
    if (code == 0 && out.overflowed()) code = 1;

    if (code == 0) {
        // Known only now that all tags are in; both must stand before the digest is taken.
        putU32(h + 128, out.tagCount());
        putU32(h, std::uint32_t(out.end()));
        if (version4) {
            std::uint8_t id[16];
            // The digest covers the finished profile while the ID field at byte 84 is still zero.
            // Any byte changed after this would make the ID wrong.
            md5Digest(std::string_view(reinterpret_cast<const char*>(h), out.end()), id);
            std::memcpy(h + 84, id, 16);
        }
        engineDebug("writing to file\n");
        // Nothing is replaced before the profile is whole: a failure keeps an older file.
        if (!replaceFileAtomically(file, std::string_view(reinterpret_cast<const char*>(h), out.end()))) code = 1;
    }
    engineDebug("done writing profile\n");
    return code;
}

} // namespace orvane
