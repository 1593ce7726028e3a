/*
 * Turns panel settings, spot lists and session patches into markup strings that other code hands
 * to the UI layer. The section builders return small documents in a fixed order, and
 * measPanelDocument picks them by index, pairs them with the ids of measPanelObjectIds and wraps
 * each in Base64 inside one group document. The patch strip takes a separate path: patchStripCells
 * lays out the rectangles and buildPatchStrip joins them with the session's display colours.
 * Nothing here keeps state between calls apart from the constant id list, so a changed label, spot
 * or patch shows only after the markup is built again.
 */
#include "calibration/ui/measure/MeasMarkup.h"

#include <cmath>
#include <cstdlib>

#include "calibration/ui/measure/MeasState.h"
#include "documents/ImageDocument.h"
#include "documents/SpotChannels.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/MarkupWriter.h"

namespace orvane {

namespace {

using Texts = std::vector<std::string>;

std::string tr(const char* key) { return translateString(key); }

// Gives the panel's selectors one shared look, so that callers supply only place, rows and action.
// The three lists are taken by value and moved on, which lets a caller pass the same list as
// labels and data without losing its own copy.
std::string comboDocument(const std::string& id, const std::string& group, const std::string& x, const std::string& y,
                          const std::string& width, Texts labels, Texts data, Texts tags, const std::string& action)
{
    uiComboBoxParams combo;
    combo.id = id;
    combo.groupName = group;
    combo.x = x;
    combo.y = y;
    combo.width = width;
    combo.height = "500";
    combo.labelBoxHeight = 20;
    combo.itemHeight = 20;
    combo.color = combo.comboColor = "rgb(50%,50%,50%)";
    combo.borderColor = "black";
    combo.labelColor = "white";
    combo.labels = std::move(labels);
    combo.data = std::move(data);
    combo.tags = std::move(tags);
    combo.changedSelectionAction = action;
    combo.itemColor = "rgb(35%,35%,35%)";
    combo.itemColorAlt = "rgb(25%,25%,25%)";
    combo.labelFontSize = combo.fontSize = 12;
    combo.textColor = "white";
    combo.visible = true;
    uiBuilder builder;
    return builder.writeComboBox(combo);
}

// The inner document is full of quotes and angle brackets that would end the content attribute
// early. Base64 keeps it in one piece, while id and type stay readable and are escaped instead.
std::string object64(const std::string& id, const std::string& type, const std::string& document)
{
    return "<object64 id='" + escapeAttribute(id) + "' type='" + escapeAttribute(type) + "' content='" +
           base64Encode(document) + "'/>";
}

const char* boolText(bool on) { return on ? "true" : "false"; }

} // namespace

std::vector<measSpotEntry> imageSpotEntries(const qvlImg& image)
{
    std::vector<measSpotEntry> spots;
    const std::vector<std::string>& names = image.channelNames;
    // The set-up's colours hold every channel; the source profile's hold
    // only its own inks (four for a CMYK proof with spots).
    const std::vector<std::map<std::string, std::string>>& colours =
        image.channelColors.size() == names.size() ? image.channelColors : image.channelColorsRGB;
    // Names and colours are read with the same index below, so a colour table of another length
    // would give spots the wrong colours or be read past its end.
    if (names.size() != colours.size()) return spots;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!isImageSpotChannel(image, int(i), names[i])) continue;
        measSpotEntry entry;
        // The entry keeps the channel's index in the image, not its place in the returned list. If
        // only channels 4 and 5 pass the spot test, the entries at 0 and 1 carry channel 4 and 5.
        entry.channel = int(i);
        entry.name = names[i];
        const std::map<std::string, std::string>& colour = colours[i];
        const char* keys[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c) {
            const auto at = colour.find(keys[c]);
            // Colours are stored as text fractions: "0.5" becomes 127.5. A missing key gives 0,
            // and so does text that atof cannot read as a number.
            entry.rgb[std::size_t(c)] = at == colour.end() ? 0.0f : float(std::atof(at->second.c_str())) * 255.0f;
        }
        spots.push_back(std::move(entry));
    }
    return spots;
}

// Builds the box and its text field as one rect document. The field's id matters to code that
// later looks the label up, and the x position is text because the layout also accepts expressions
// such as "100%-220".
std::string measButtonDocument(const std::string& x, int y, bool visible, int enabled, const std::string& onClick,
                               const std::string& label, const std::string& fieldId)
{
    std::string box = "<root type='rect'><VBox visible='" + std::string(boolText(visible)) + "'";
    // Three cases: -1 leaves the attribute out, 0 writes 'false' and any other value from 0 up
    // writes 'true'.
    if (enabled >= 0) box += std::string(" enabled='") + boolText(enabled != 0) + "'";
    box += " x='" + escapeAttribute(x) + "' y='" + std::to_string(y) + "' onClick='" + escapeAttribute(onClick) +
           "' width='200' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)'/>";
    box += "<textField id='" + escapeAttribute(fieldId) +
           "' y='2' height='15' margin='0' width='100%' align='center' color='white' fontSize='13' text='" +
           escapeAttribute(label) + "'/></root>";
    return box;
}

std::vector<std::string> buildSensorSection(const std::string& x, const std::string& y, const std::string& group)
{
    // The names serve as labels and as data, so the value behind a row is the spelling shown.
    // sensorReadingFactor compares four of these spellings exactly, so a renamed row has to be
    // changed there too.
    const Texts names{tr("None"), "SpyderPro", "SpyderX", "i1Pro", "i1Pro 2", "i1Pro 3", "i1Display Pro", "Eizo Sensor"};
    // Index 0 is the selector and 1 to 3 are the buttons, which is how measPanelDocument picks
    // them. CANCEL shares x and y 190 with MEASURE and starts hidden, so only one of the two
    // should be visible at a time.
    return {comboDocument("sensorsCombo", group, x, y, "205", names, names, {}, "sensorsCombo.changedTo"),
            measButtonDocument(x, 190, true, 0, "measureColorMeasPanel(true)", tr("MEASURE")),
            measButtonDocument(x, 215, true, 0, "measureAdaptColorMeasPanel()", tr("MEASURE AND ADAPT")),
            measButtonDocument(x, 190, false, 0, "cancelMeasureColorMeasPanel()", tr("CANCEL"))};
}

std::vector<std::string> buildSpotSection(const std::string& x, const std::string& y,
                                          const std::vector<measSpotEntry>& spots, const std::string& group)
{
    const std::string none = tr("None");
    // Labels and tags run in parallel and have to grow together. Row 0 is "None", so the spot at
    // index i of the list stands in row i + 1, and "SHOW PROOF" closes the list with the same
    // plain tag as the first row.
    Texts labels{none}, tags{none};
    for (const measSpotEntry& spot : spots) {
        labels.push_back(spot.name);
        tags.push_back("swatchTag:rgb(" + std::to_string(truncToInt(spot.rgb[0])) + "," + std::to_string(truncToInt(spot.rgb[1])) +
                       "," + std::to_string(truncToInt(spot.rgb[2])) + ")");
    }
    labels.push_back(tr("SHOW PROOF"));
    tags.push_back(none);
    return {comboDocument("spotColorsCombo", group, x, y, "205", labels, labels, tags, "spotColorsCombo.changedTo"),
            measButtonDocument(x, 190, true, -1, "adaptColorMeasPanel(true)", tr("ADAPT SPOT AND APPLY")),
            measButtonDocument(x, 215, true, -1, "adaptColorMeasPanel(false)", tr("ADAPT SPOT ONLY")),
            measButtonDocument(x, 190, false, -1, "cancelAdaptColorMeasPanel()", tr("CANCEL"))};
}

std::vector<std::string> buildCertifySection(const std::string& x, const std::string& y, const std::string& group)
{
    const Texts tolerances{"4.0", "3.0", "2.0", "1.0"};
    // The caption is built like a button, but with zero alpha in its three colours and no click
    // action, so that only its right-aligned text shows beside the tolerance selector.
    const std::string label =
        "<root type='rect'><VBox visible='true' enabled='true' x='205' y='347' width='100' height='20' shadow='off' "
        "color='rgba(15%,15%,15%,0%)' overHighlight='rgba(40%,40%,40%,0%)' clickHighlight='rgba(0%,0%,90%,0%)'/>"
        "<textField id='text' y='2' height='15' margin='0' width='100%' align='right' color='white' fontSize='13' "
        "text='" +
        escapeAttribute(tr("Tolerance:")) + "'/></root>";
    // The set selector starts without rows; fillMediaSetsList writes them later from the folders.
    // The order of the five documents is fixed by the indices 0 to 4 used in measPanelDocument.
    return {comboDocument("mediaSetsCombo", group, x, y, "205", {}, {}, {}, "mediaSetCombo.changedTo"),
            comboDocument("mediaSetsToleranceCombo", group, "305", "348", "60", tolerances, tolerances, {},
                          "mediaSetToleranceCombo.changedTo"),
            label,
            measButtonDocument("20", 350, true, 0, "certifyMeasPanel(true, true, false)", tr("CERTIFY"), "certify"),
            measButtonDocument("20", 350, false, 1, "~flushDelayedActions~cancelCertifyMeasPanel()", tr("CANCEL"))};
}

std::string measBackgroundDocument(const std::string& color)
{
    // The box is pinned to the right edge, 450 wide and full height, and is written invisible, so
    // building the panel does not by itself show it.
    return "<root><VBox x='100%-450' y='0' width='450' height='100%-0' cornerSize='10' clip='true' "
           "mouseEventsOnInvisible='true' visible='false' shadow='on' shadowSize='8' color='" +
           escapeAttribute(color) +
           "' fadeEffect='true'/><scrollBar x='0' y='0' width='16' height='100%' sticky='true' "
           "orientation='vertical' range='10000' align='center' color='rgba(20%,20%,20%,80%)' "
           "cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16' "
           "minusButton='toolbar/arrow_up_small.png' minusButtonDown='toolbar/arrow_up_small_lit.png' "
           "plusButton='toolbar/arrow_down_small.png' plusButtonDown='toolbar/arrow_down_small_lit.png'/></root>";
}

std::string measLabInfoDocument()
{
    return "<root><VBox visible='true' x='0' y='81' width='100%' height='40' clip='false' "
           "color='rgba(20%,20%,20%,100%)' fadeEffect='false'/><textField id='lab' x='10' y='18' width='300' "
           "height='22' align='left' color='white' fontSize='13' text='" +
           escapeAttribute(tr("Lab:") + " ") + "'/></root>";
}

std::string measValueBoxDocument(bool measured)
{
    // The prefix forms the ids of the three value rows. For a measured box they are "measuredLAB",
    // "measuredXYZ" and "measuredDeltaE", the names takeMeasurement writes to. The rows start
    // empty.
    const std::string prefix = measured ? "measured" : "adapted";
    const std::string x = measured ? "20" : "100%-220";
    const std::string rowHeight = measured ? "22" : "20";
    std::string doc = "<root><VBox visible='true' x='" + x +
                      "' y='215' width='200' height='85' clip='false' color='rgba(60%,60%,60%,100%)' "
                      "fadeEffect='false'/>";
    doc += "<textField x='10' y='2' width='200' height='15' align='center' color='black' fontSize='10' text='" +
           escapeAttribute(tr(measured ? "Measured" : "Adapted")) + "'/>";
    doc += "<textField id='" + prefix + "LAB' x='10' y='20' width='200' height='" + rowHeight +
           "' align='left' color='black' fontSize='12' text=''/>";
    doc += "<textField id='" + prefix + "XYZ' x='10' y='40' width='200' height='" + rowHeight +
           "' align='left' color='black' fontSize='12' text=''/>";
    doc += "<textField id='" + prefix +
           "DeltaE' x='10' y='60' width='200' height='20' align='center' color='rgb(25%,25%,25%)' fontSize='11' "
           "text=''/></root>";
    return doc;
}

std::string measTypeRadioDocument(bool certificationMode)
{
    uiRadioParams radio;
    radio.id = "MeasTypeRadio";
    radio.horizontal = true;
    radio.x = "20";
    radio.y = "132";
    radio.width = "100%-40";
    radio.height = 25;
    radio.color = "rgba(30%,30%,30%,80%)";
    radio.textColor = "rgba(100%,100%,100%,100%)";
    radio.onChanged = "measTypeOption(?*)";
    // The order is tied to the selection below: index 0 is certification and index 1 is spots
    // adjustment. Swapping the labels alone would mark the wrong mode.
    radio.labels = radio.data = {tr("Certification"), tr("Spots Adjustment")};
    radio.selection = certificationMode ? 0 : 1;
    uiBuilder builder;
    return builder.writeRadio(radio);
}

const std::vector<std::string>& measPanelObjectIds()
{
    // Entry i names the object whose type and content stand in row i of measPanelDocument, so both
    // lists have to be edited together. The list is built on first use and lives until the program
    // ends, so the returned reference stays valid.
    static const std::vector<std::string> ids{
        "labInfo",      "adaptAndApplyButton", "checkButton",        "cancelAdaptButton",
        "measureButton", "measureAdaptButton", "cancelMeasureButton", "certifyLabel",
        "certifyButton", "cancelCertifyButton", "adaptedBox",         "measuredBox",
        "mediaSetsCombo", "mediaSetsToleranceCombo", "spotColorsCombo", "sensorsCombo"};
    return ids;
}

std::string measPanelDocument(const measPanelPieces& p)
{
    // A section that is too short yields an empty document for its object instead of a read past
    // the end, so every id is still present in the group.
    const auto piece = [](const std::vector<std::string>& list, std::size_t i) {
        return i < list.size() ? list[i] : std::string();
    };
    struct Row {
        const char* type;
        std::string document;
    };
    // The rows follow the id list, not the order of the sections. For example, id 2,
    // "checkButton", takes piece 2 of the spot section, the one labelled "ADAPT SPOT ONLY".
    const Row rows[] = {
        {"rect", measLabInfoDocument()},        {"button", piece(p.spot, 1)},    {"button", piece(p.spot, 2)},
        {"button", piece(p.spot, 3)},           {"button", piece(p.sensor, 1)},  {"button", piece(p.sensor, 2)},
        {"button", piece(p.sensor, 3)},         {"rect", piece(p.certify, 2)},   {"button", piece(p.certify, 3)},
        {"button", piece(p.certify, 4)},        {"rect", measValueBoxDocument(false)},
        {"rect", measValueBoxDocument(true)},   {"comboBox", piece(p.certify, 0)},
        {"comboBox", piece(p.certify, 1)},      {"comboBox", piece(p.spot, 0)},  {"comboBox", piece(p.sensor, 0)},
    };
    std::string doc = "<root><groupBox id='meas' type='measPanel' content='" +
                      base64Encode(measBackgroundDocument(p.backgroundColor)) + "'/>";
    doc += object64("MeasTypeRadio", "radio", measTypeRadioDocument(p.certificationMode));
    const std::vector<std::string>& ids = measPanelObjectIds();
    // The loop is bounded by the id list alone, so an id added without a matching row would read
    // past the end of rows.
    for (std::size_t i = 0; i < ids.size(); ++i) doc += object64(ids[i], rows[i].type, rows[i].document);
    return doc + "</root>";
}

std::vector<std::array<double, 4>> patchStripCells(int n, int N, int stripWidth)
{
    std::vector<std::array<double, 4>> cells;
    // A set without patches has no grid to size the cells by.
    if (n <= 0) return cells;
    // Aims at a grid about twice as wide as it is high. For n = 24 the root of 48 is 6.93, plus
    // 0.4999 gives 7 columns. Three rows hold only 21 cells, so r becomes 4. With n at least 1, c
    // is at least 1 and the division below is defined.
    const int c = int(std::sqrt(float(2 * n)) + 0.4999f);
    const int r = c / 2 + (c * (c / 2) < n ? 1 : 0);
    // The division is between integers, so cells have whole sizes with one unit between them. A
    // width of 410 with 7 columns gives 402 / 7 = 57.
    const double s = double((stripWidth - c - 1) / c);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            cells.push_back({i * (s + 1) + 1, j * (s + 1) + 1, i * (s + 1) + 1 + s, j * (s + 1) + 1 + s});
    // The grid is filled row by row and then trimmed: 4 rows of 7 make 28 cells, of which 24 stay.
    // The cell index therefore equals the patch index.
    cells.resize(std::size_t(n));
    if (N > n) {
        // Rounds up the rows for the remaining patches, counting r cells to a row though c are
        // added. As c is not below r, this gives at least enough: with N = 30, n = 24 and r = 4, m
        // is 2, 14 cells are added and the total of 38 is cut to 30.
        const int m = (N - n - 1 + r) / r;
        for (int k = 0; k < m; ++k)
            for (int j = 0; j < c; ++j)
                cells.push_back(
                    {(k + r) * (s + 1) + 21, j * (s + 1) + 1, (k + r) * (s + 1) + 21 + s, j * (s + 1) + 1 + s});
        if (cells.size() > std::size_t(N)) cells.resize(std::size_t(N));
    }
    return cells;
}

std::string buildPatchStrip(const measSession& session)
{
    if (session.mediaSetPath.empty()) return {};
    // The first number covers the set's own patches and the second all patches, so whatever lies
    // beyond referenceCount goes into the lower block.
    const std::vector<std::array<double, 4>> cells =
        patchStripCells(session.referenceCount, int(session.displayRGB.size()), session.stripWidth);
    if (cells.empty()) return {};
    uiColorStripParams strip;
    // Colours and rectangles are matched by index, so displayRGB must already hold its final
    // colours and order when the strip is built.
    strip.colors.assign(session.displayRGB.begin(), session.displayRGB.end());
    strip.rects = cells;
    strip.x = session.stripX;
    strip.y = session.stripY;
    strip.cursorImage = "toolbar/icon-frame.png";
    strip.cursorImage2 = "toolbar/icon-frame2.png";
    strip.width = session.stripWidth;
    strip.height = session.stripHeight;
    strip.visible = true;
    uiBuilder builder;
    return builder.addColorStrip(strip);
}

} // namespace orvane
