// A 2,000-row colour list as the list writer writes it (each row its own
// base64 listItem64) beside the same rows through libxml2's xmlTextWriter
// and OpenSSL's EVP_EncodeBlock; and a panel of ten colour lists with and
// without a 1,000-line colorSortedLists.txt, which each list reads again.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <openssl/evp.h>

#include "foundation/Base64.h"
#include "markup/ListActions.h"
#include "markup/MarkupWriter.h"

using namespace orvane;

namespace {

// Both sides write this many rows, and the items per second of the row benchmarks count rows, so
// 2,000 per pass of the loop.
constexpr int kRows = 2000;
// Row i takes mark i % 4, so row 5 is tagged "colorTag:green" and each mark falls on 500 of the
// 2,000 rows.
const char* const kMarks[] = {"red", "green", "blue", "none"};

// The three vectors run in parallel: index i in each belongs to row i, and bareCollection reads
// all three with one index. Row 0 has the label number 100, the data "0" and the tag
// "colorTag:red".
struct Rows {
    Rows()
    {
        for (int i = 0; i < kRows; ++i) {
            labels.push_back("PANTONE " + std::to_string(100 + i) + " C");
            data.push_back(std::to_string(i));
            tags.push_back(std::string("colorTag:") + kMarks[i % 4]);
        }
    }
    std::vector<std::string> labels, data, tags;
};

// Built on the first call and constant after it, so both writers get the same strings. The
// benchmarks that need rows ask for them before their timed loop, through checkSameRows or
// listRecord, which keeps the building out of the figures.
const Rows& rows()
{
    static const Rows r;
    return r;
}

// Gives a record with its own copies of the row vectors, so panel can cut them to 200 rows without
// touching the shared ones. The two item colours and the text colour are the ones ourCollection
// passes.
uiListViewParams listRecord(const std::string& id)
{
    uiListViewParams list;
    list.id = id;
    list.groupName = "channels";
    list.itemHeight = 20;
    list.color = "rgba(20%,20%,20%,100%)";
    list.labels = rows().labels;
    list.data = rows().data;
    list.tags = rows().tags;
    list.itemColor = "rgba(25%,25%,25%,100%)";
    list.itemColorAlt = "rgba(30%,30%,30%,100%)";
    list.textColor = "white";
    return list;
}

// The data root the saved lists are read from, private to this run.
struct DataRoot {
    DataRoot()
    {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        root = (std::filesystem::temp_directory_path() / ("markup-bench-" + std::to_string(::getpid())))
                   .string();
        // The folder has to exist before writeSavedLists opens its file, since an output stream
        // creates a file but no folders. The last argument of setenv, 1, replaces a root already
        // set in the environment, so the run stays in its own folder.
        std::filesystem::create_directories(root);
        ::setenv("ORVANE_DATA_ROOT", root.c_str(), 1);
    }
    ~DataRoot() { std::filesystem::remove_all(root); }
    std::string root;
};
// At namespace scope, so the variable is set before the benchmarks run, and the folder is removed
// when the program exits.
DataRoot gRoot;

// --- the bare libraries ------------------------------------------------------------

std::string base64Block(const std::string& bytes)
{
    // Four characters for every three bytes begun, plus one for the terminating NUL that
    // EVP_EncodeBlock writes. The 24 bytes of "toolbar/colorMarkred.png" need 4 * 8 + 1 = 33; the
    // 26 of the green mark need 4 * 9 + 1 = 37.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    // The returned length leaves out the NUL, so this cuts it off; otherwise it would stay in the
    // string as a last character.
    out.resize(std::size_t(n));
    return out;
}

// Works only while a start tag is open: after xmlTextWriterStartElement and before the element is
// ended or given content. The writer escapes markup characters in the value, and c_str() means
// that a value ends at its first NUL.
void attribute(xmlTextWriterPtr w, const char* name, const std::string& value)
{
    xmlTextWriterWriteAttribute(w, BAD_CAST name, BAD_CAST value.c_str());
}

// One row with the attributes the list writer gives it.
std::string bareRow(const std::string& y, const std::string& label, const std::string& data,
                    const std::string& tag, const std::string& colour)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
    // Must come before the first attribute. The writer's default is the double quote, while
    // checkSameRows finds values and names by the single one.
    xmlTextWriterSetQuoteChar(w, '\'');
    xmlTextWriterStartElement(w, BAD_CAST "objectXml");
    attribute(w, "type", "listItem");
    attribute(w, "id", makeObjectId());
    xmlTextWriterStartElement(w, BAD_CAST "HBox");
    // The order of the names counts, because checkSameRows compares them in sequence. The two null
    // values, y and color, are the ones that differ from row to row and are filled in by the loop
    // below.
    const char* const rect[][2] = {{"x", "0"},
                                   {"y", nullptr},
                                   {"width", "100%"},
                                   {"height", "20"},
                                   {"color", nullptr},
                                   {"borderColor", "rgba(0,0,0,0)"},
                                   {"align", "absolute"},
                                   {"clip", "false"},
                                   {"enabled", "true"},
                                   {"toggle", "false"},
                                   {"selected", "false"},
                                   {"opacity", "255"},
                                   {"shadow", "false"},
                                   {"shadowSize", "0"},
                                   {"spacing", "2"},
                                   {"isStripBox", "true"},
                                   {"visible", "true"},
                                   {"priority", "0"},
                                   {"renderChildrenOnly", "0"},
                                   {"mouseEventsOnInvisible", "0"},
                                   {"fadeEffect", "0"},
                                   {"detectionRectExpanded", "1"},
                                   {"maskOverPrevious", "0"},
                                   {"dynamic", "0"},
                                   {"draggable", "false"},
                                   {"positionCentered", "0"},
                                   {"cornerSize", "0"}};
    // A null value is chosen by the first letter of the name: 'y' gets the row's offset and
    // anything else the row's colour. A further null entry would therefore get the colour unless
    // its name starts with y.
    for (const auto& a : rect)
        attribute(w, a[0], a[1] ? a[1] : (a[0][0] == 'y' ? y : colour));
    attribute(w, "tooltip", label);
    attribute(w, "overHighlight", "black");
    attribute(w, "clickHighlight", colour);
    attribute(w, "data", data);
    // Drops the nine characters of "colorTag:", so "colorTag:red" leaves "red". A tag shorter than
    // nine characters would make substr throw.
    const std::string mark = tag.substr(9);
    attribute(w, "colorTag", mark);
    // Closes the HBox, so that the image and the textField become its siblings inside objectXml
    // and not its children.
    xmlTextWriterEndElement(w);
    const std::string image = "toolbar/colorMark" + mark + ".png";
    xmlTextWriterStartElement(w, BAD_CAST "image");
    // The same image path goes in three times, once as base64 in source64 and twice as plain text.
    // The strings are built anew for each row, and that work is part of the time measured for the
    // libxml2 side.
    const std::string imageAttributes[][2] = {{"x", "2"},
                                              {"y", "4"},
                                              {"width", "16"},
                                              {"height", "16"},
                                              {"margin", "0"},
                                              {"transferAction", "true"},
                                              {"align", "left"},
                                              {"source64", base64Block(image)},
                                              {"down", image},
                                              {"disabled", image},
                                              {"onClick", "listItemImageClicked(?#,?*)"},
                                              {"isDown", "false"},
                                              {"holdTriggerDelay", "0.4"},
                                              {"preserveRatio", "true"}};
    for (const auto& a : imageAttributes)
        attribute(w, a[0].c_str(), a[1]);
    xmlTextWriterEndElement(w);
    xmlTextWriterStartElement(w, BAD_CAST "textField");
    const std::string fieldAttributes[][2] = {{"x", "20"},
                                              {"y", "0"},
                                              {"width", "100%"},
                                              {"height", "100%"},
                                              {"id", "txt"},
                                              {"align", "left"},
                                              {"color", "white"},
                                              {"text", label},
                                              {"fontSize", "12"},
                                              {"weight", "bold"},
                                              {"number", "false"},
                                              {"numberMinValue", "-200000"},
                                              {"numberMaxValue", "200000"},
                                              {"maximumCount", "255"},
                                              {"multiline", "false"},
                                              {"native", "true"},
                                              {"topmost", "false"},
                                              {"editable", "false"},
                                              {"centerVertically", "true"},
                                              {"notexture", "false"}};
    for (const auto& a : fieldAttributes)
        attribute(w, a[0].c_str(), a[1]);
    xmlTextWriterEndElement(w);
    xmlTextWriterEndElement(w);
    // Freeing the writer flushes what it still holds into the buffer, so the text may be read only
    // after this. The writer does not own the buffer, which is freed separately once its content
    // has been copied.
    xmlFreeTextWriter(w);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     std::size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// Works in two levels: bareRow finishes each row as a text of its own with its own writer and
// buffer, and that text goes base64-encoded into the content attribute of a listItem64. The outer
// writer thus sees only base64, which has nothing to escape.
std::string bareCollection()
{
    const Rows& r = rows();
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterSetQuoteChar(w, '\'');
    xmlTextWriterStartElement(w, BAD_CAST "listItemCollection");
    attribute(w, "count", std::to_string(kRows));
    for (int i = 0; i < kRows; ++i) {
        // Rows are 20 high, so row 3 starts at y 60. Odd rows take the alternate colour, so row 3
        // gets the 30% grey and row 2 the 25% one.
        const std::string row =
            bareRow(std::to_string(i * 20), r.labels[std::size_t(i)], r.data[std::size_t(i)],
                    r.tags[std::size_t(i)], i % 2 ? "rgba(30%,30%,30%,100%)" : "rgba(25%,25%,25%,100%)");
        xmlTextWriterStartElement(w, BAD_CAST "listItem64");
        attribute(w, "content", base64Block(row));
        xmlTextWriterEndElement(w);
    }
    xmlTextWriterEndElement(w);
    xmlFreeTextWriter(w);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     std::size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// The width, the height of 20, the colours and the font size of 12 repeat the literals in bareRow
// and bareCollection. Change them on both sides together: checkSameRows compares names only and
// would not notice a different value.
std::string ourCollection()
{
    const Rows& r = rows();
    uiBuilder builder;
    return builder.listItemCollection(r.labels, r.data, r.tags, "100%", 20, "rgba(25%,25%,25%,100%)",
                                      "rgba(30%,30%,30%,100%)", "white", 12);
}

// Both give one row per label, each decoding to a row of the same attributes.
void checkSameRows()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the flag keeps the comparison to one per process.
    static bool checked = false;
    if (checked) return;
    checked = true;
    const std::string ours = ourCollection(), bare = bareCollection();
    // Decodes the first row only. The 9 is the length of "content='", so the text taken runs from
    // just after that quote to the next one.
    const auto firstRow = [](const std::string& text) {
        const std::size_t at = text.find("content='") + 9;
        return base64Decode(text.substr(at, text.find('\'', at) - at));
    };
    // Lists the attribute names in order: each "='" ends a name that began after the last space
    // before it, so "<HBox x='0' y='60'" gives "x,y,". Values are left out, so differing object
    // ids do not count as a difference.
    const auto names = [](const std::string& row) {
        std::string out;
        for (std::size_t at = row.find("='"); at != std::string::npos; at = row.find("='", at + 2))
            out += row.substr(row.rfind(' ', at) + 1, at - row.rfind(' ', at) - 1) + ",";
        return out;
    };
    if (names(firstRow(ours)) != names(firstRow(bare))) {
        std::fprintf(stderr, "rows differ:\n%s\n%s\n", firstRow(ours).c_str(), firstRow(bare).c_str());
        // Stops the whole run, since times for rows of different shape could not be set beside
        // each other.
        std::abort();
    }
}

// Replaces the file with lines + 1 entries of the form name:base64. Binary mode writes the "\r\n"
// as it stands. The names list0, list1 and so on match none of the panel's ids, spots0 to spots9;
// only the last entry, spots3, does.
void writeSavedLists(int lines)
{
    std::ofstream file(uiActions::sortedListsFilePath(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < lines; ++i)
        file << "list" << i << ':' << base64Encode("PANTONE 100 C\nPANTONE 101 C|red\ngreen") << "\r\n";
    // One of the panel's lists has an entry of its own.
    file << "spots3:" << base64Encode("PANTONE 100 C\nPANTONE 102 C|blue\nyellow") << "\r\n";
}

void panel(benchmark::State& state, bool withFile)
{
    // Both cases set up the file themselves, because the benchmark with the file leaves it behind
    // for whichever runs next. Removing a file that is not there is no error.
    if (withFile)
        writeSavedLists(1000);
    else
        std::filesystem::remove(uiActions::sortedListsFilePath());
    std::vector<uiListViewParams> lists;
    for (int i = 0; i < 10; ++i) {
        uiListViewParams list = listRecord("spots" + std::to_string(i));
        // Ten lists of 200 rows make 2,000 rows, as many as in the single-list benchmarks. The
        // tags are cleared and colorTags is set instead.
        list.labels.resize(200);
        list.data.resize(200);
        list.tags.clear();
        list.colorTags = true;
        lists.push_back(list);
    }
    for (auto _ : state) {
        // A new builder for each pass, so the document does not grow from one to the next. The
        // group is written first, then the lists, and finish comes before the text is read.
        uiBuilder builder;
        uiGroupParams group;
        builder.writeGroup(group);
        for (const uiListViewParams& list : lists)
            builder.addListView(list);
        builder.finish();
        benchmark::DoNotOptimize(builder.documentText().data());
    }
    // Counts lists, ten a pass, where the other benchmarks here count rows; the two rates are not
    // comparable as they stand.
    state.SetItemsProcessed(state.iterations() * 10);
}

void colourListRowsOurs(benchmark::State& state)
{
    checkSameRows();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ourCollection();
        // The size of one collection, overwritten and not summed, so that the two sides' output
        // sizes can be compared along with their times.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void colourListRowsLibxml2(benchmark::State& state)
{
    checkSameRows();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = bareCollection();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void colourListViewOurs(benchmark::State& state)
{
    // Keeps a file left by the panel benchmark out of this figure, in whatever order the
    // benchmarks run.
    std::filesystem::remove(uiActions::sortedListsFilePath());
    const uiListViewParams list = listRecord("spots");
    for (auto _ : state) {
        uiBuilder builder;
        benchmark::DoNotOptimize(builder.writeListView(list).data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void panelOfTenListsWithSavedFile(benchmark::State& state)
{
    panel(state, true);
}
void panelOfTenListsWithoutFile(benchmark::State& state)
{
    panel(state, false);
}

} // namespace

BENCHMARK(colourListRowsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(colourListRowsLibxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(colourListViewOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(panelOfTenListsWithSavedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(panelOfTenListsWithoutFile)->Unit(benchmark::kMillisecond);
