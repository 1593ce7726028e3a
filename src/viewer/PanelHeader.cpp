/*
 * Builds the header as a run of elements, most of them small XML documents packed in base64 into
 * an object64 element. panelHeaderMarkup appends them in a fixed order: tabs with their frames,
 * title, lock button, background box, search row, filter drop-down and separators. Horizontal
 * places are written as "100%-N", N being the distance from the right edge, so a place of width -
 * 10 lies 10 units from the column's left edge. The object ids and the callback names in the
 * markup are the link to the viewer; SidePanels looks up the frames and the lock button by these
 * ids.
 */
#include "viewer/PanelHeader.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/MarkupSnippets.h"
#include "markup/MarkupWriter.h"

namespace orvane {

namespace {

std::string n(int value) { return std::to_string(value); }
WideText w(const std::string& text) { return utf8ToWideString(text); }
std::string u8(const WideText& text) { return wideToUtf8String(text); }

// Completes an element whose head ends inside an open content=' attribute. The base64 alphabet has
// no quotes or angle brackets, so the document needs no further escaping at this level; free text
// inside the document must already be escaped for its own attributes.
std::string object64(const std::string& head, const std::string& document, const std::string& type)
{
    return head + base64Encode(document) + "' type='" + type + "'/>";
}

// Stops right after the opening quote of content, which object64 closes. The id goes in unescaped,
// so pass plain identifiers.
std::string objectHead(const std::string& id)
{
    return "<object64 needsAlignment='false' id='" + id + "' content='";
}

// The name serves as object id, as callback argument and as the value compared with panelName.
// image is the stem of the toolbar picture and is null for fx, whose pictures buttonObject picks
// itself.
struct PanelButton {
    const char* name;
    const char* image;
    const char* tooltip;
};

// The order matters to panelHeaderMarkup: meas has to come before notes, signoffs and fx, because
// handling it moves the offset those three are placed by.
constexpr PanelButton kButtons[] = {
    {"infos", "showinfos", "Show Information Panel"},   {"channels", "showchannels", "Show Channels Panel"},
    {"meas", "showmeasure", "Show Measurement Panel"},  {"notes", "shownotes", "Show Annotations Panel"},
    {"signoffs", "showsignoffs", "Show Status Panel"}, {"fx", nullptr, "Show FX Parameters Panel"},
};

// Each tab gets a frame, hidden or not, so the highlight can move by switching visibility without
// a rebuild. SidePanels::showPanelFrame relies on the id being the panel name followed by "Frame".
std::string frameObject(const std::string& panel, int place, bool shown)
{
    const std::string doc = "<root type='rect'><HBox x='100%-" + n(place) +
                            "' y='36' width='32' height='32' color='rgba(0,0,0,0)'/><image id='image' visible='" +
                            (shown ? "true" : "false") +
                            "' align='absolute' margin='0' x='-3' y='-2' width='32' height='32' source='frame.png' "
                            "down='frame.png' disabled='frame.png'/></root>";
    return object64(objectHead(panel + "Frame"), doc, "rect");
}

// Pressing moves the frame through showPannelFrame4 and releasing opens the panel through
// togglePanel. Only fx has a lit picture, used while its panel is open and while pressed, and only
// fx depends on in.fxMode; the other tabs use their normal picture for the pressed state too.
std::string buttonObject(const PanelButton& b, int place, const PanelHeaderInputs& in)
{
    const std::string name = b.name;
    const bool fx = name == "fx";
    // The fx case must be decided first here and for the disabled picture below, since building a
    // std::string from its null image is undefined.
    const std::string source = fx ? (in.panelName == "fx" ? "toolbar/but_fx_lit.png" : "toolbar/but_fx.png")
                                  : "toolbar/" + std::string(b.image) + ".png";
    const std::string down = fx ? "toolbar/but_fx_lit.png" : source;
    const std::string disabled =
        fx ? "toolbar/but_fx_disabled.png" : "toolbar/" + std::string(b.image) + "_grayed.png";
    const WideText doc = toolbarButtonMarkupRelease(
        true, w(name), w(source), w(down), w(disabled), w("showPannelFrame4(" + name + ")"),
        w("togglePanel(" + name + ")"), u"held()", w(b.tooltip), true, w("100%-" + n(place)), u"36", 26, 26,
        fx ? in.fxMode : true, false, u"", u"", 0, 0, 0, u"", false, false);
    return object64(objectHead(name), u8(doc), "button");
}

// The warning sits over the channels tab's corner: its box passes presses on,
// so that the tab under it takes them while the warning is hidden.
std::string channelsWarning(int place)
{
    const std::string doc =
        "<root type='rect'><HBox x='100%-" + n(place) +
        "' y='36' width='16' height='16' color='rgba(0,0,0,0)' ignoreMouseEvent='true'/><image enabled='false' "
        "id='simulatedChannel' "
        "onClick='showPannelFrame4(channels)' onRelease='togglePanel(channels)' visible='false' align='absolute' "
        "margin='0' x='-2' y='-2' width='16' height='16' source='warning.tif' down='warning.tif' "
        "disabled='warning.tif'/></root>";
    return object64(objectHead("channelsWarning"), doc, "rect");
}

// The width argument only sets the distance from the right edge at which the line starts; the box
// itself is 450 wide whatever is passed.
std::string separator(const std::string& id, int width, int y, const char* colour)
{
    const std::string doc = "<root><VBox needsAlignment='false' x='100%-" + n(width) + "' y='" + n(y) +
                            "' width='450' height='3' visible='true' cornerSize='0' shadow='off' "
                            "color='rgba(0,0,0,0)'/><listItemSeparation id='sep1' x='0' y='1' width='100%' "
                            "height='1' color='" +
                            colour + "'/></root>";
    return object64(objectHead(id), doc, "rect");
}

} // namespace

// Labels and data pair up by index, so an entry added to one list needs its partner at the same
// position in the other. Only the labels are translated; the data stays fixed because it is
// compared in code, as "Projects List" is in SidePanels::setThumbSignoffFilter.
FilterEntries signoffFilterEntries(const std::string& signoffModel)
{
    const bool model62 = signoffModel == "6.2";
    FilterEntries entries;
    for (const char* label : {"Show All", "Show New Posting", "Show In Review", "Show Accepted", "Show Rejected",
                              "Show Projects List"})
        entries.labels.push_back(translateString(label));
    // The fourth and fifth entries depend on the model: "Show Accepted" posts "Approved" under
    // "6.2" and "Signoffs Pending" under any other value.
    entries.data = {"",
                    "Not Yet Reviewed",
                    "In Review",
                    model62 ? "Approved" : "Signoffs Pending",
                    model62 ? "Rejected" : "Signoffs Complete",
                    "Projects List"};
    return entries;
}

// The order of the blocks is the order of the elements in the result. Caller text, namely the
// title, the search text and headerType, passes through escapeAttribute before it enters an
// attribute.
std::string panelHeaderMarkup(const PanelHeaderInputs& in)
{
    const int width = in.width;
    std::string out;

    // Distance from the left edge of the first tab after the fixed ones. Tabs stand 40 apart:
    // infos at 10, channels at 50, then notes, signoffs and fx at 90, 130 and 170 when there is no
    // meas tab.
    int offset = 90;
    for (const PanelButton& b : kButtons) {
        const std::string name = b.name;
        int place;
        if (name == "infos")
            place = width - 10;
        else if (name == "channels")
            place = width - 50;
        else if (name == "meas") {
            // Without the right to edit the source profile the tab is left out and offset stays
            // 90, so the later tabs close the gap.
            if (!in.canEditSourceProfile)
                continue;
            place = width - 90;
        } else
            place = width - (offset + (name == "notes" ? 0 : name == "signoffs" ? 40 : 80));
        out += frameObject(name, place, in.panelName == name);
        out += buttonObject(b, place, in);
        if (name == "channels")
            out += channelsWarning(place);
        // meas has taken 90, so notes, signoffs and fx move on to 130, 170 and 210.
        if (name == "meas")
            offset = 130;
    }

    // The title box: W stands left of the last tab.
    const int titleOffset = width - (offset + 140);
    // With width 450 and no meas tab, titleOffset is 450 - 230 = 220: the box is 182 wide and the
    // text is cut to 152. With meas these become 180, 142 and 112. Cutting comes before escaping,
    // so an entity cannot be split.
    const std::string title = truncateTextToWidth(13, in.titleText, "", "...", titleOffset - 68);
    const std::string titleDoc =
        "<root><VBox priority='2' x='100%-" + n(titleOffset) + "' y='35' width='" + n(titleOffset - 38) +
        "' height='30' clip='false' color='rgba(20%,20%,20%,100%)' visible='true' fadeEffect='false'/>"
        "<textField x='8' y='4' width='100%' height='22' align='left' color='white' fontSize='13' text='" +
        escapeAttribute(translateString("File:") + " " + title) + "'/></root>";
    out += object64(objectHead("title"), titleDoc, "rect");

    const WideText lock = toolbarButtonMarkup(
        true, u"panelsLockButton", u"toolbar/but_dock_unlocked.png", u"toolbar/but_dock_locked.png",
        u"toolbar/but_dock_locked.png", u"panelsLock()", u"held()", u"Lock/Unlock Toolbars", true, u"100%-40", u"33",
        34, 34, true, false, u"", u"", 0, 0, 0, u"", false, false);
    out += object64(objectHead("panelsLockButton"), u8(lock), "button");

    out += separator("separation", width, 78, "rgba(90%,90%,90%,100%)");

    const std::string box = "<root><VBox priority='2' x='100%-" + n(width) + "' y='0' width='" + n(width) +
                            "' height='" + n(in.height) +
                            "' cornerSize='10' clip='false' visible='true' shadow='on' shadowSize='8' "
                            "color='rgba(10%,10%,10%,100%)' borderColor='rgba(100%,100%,100%,100%)' "
                            "fadeEffect='false'/></root>";
    // Written by hand because this is a groupBox, not an object64, and its type comes from the
    // caller.
    out += "<groupBox  priority='4' id='panelHeader' content='" + base64Encode(box) + "' type='" +
           escapeAttribute(in.headerType) + "'/>";

    const std::string label = "<root><VBox id='searchLabel' visible='true' x='100%-" + n(width) +
                              "' y='4' width='20' height='17' clip='false' color='rgba(20%,20%,20%,100%)' "
                              "fadeEffect='false'/><image align='absolute' x='0' y='0' width='15' height='17' "
                              "source='toolbar/search.png' down='toolbar/search.png' "
                              "disabled='toolbar/search.png' tooltip='search' margin='0'/></root>";
    // This head is spelled out with its attributes in another order than objectHead's; object64
    // only needs it to end inside the open content quote.
    out += object64("<object64 id='searchLabel' needsAlignment='false' content='", label, "rect");

    const std::string search =
        "<root><VBox id='searchImages' visible='true' x='100%-" + n(width - 20) +
        "' y='4' width='160' height='16' clip='false' color='rgba(40%,40%,40%,100%)' "
        "borderColor='rgba(40%,40%,40%,100%)' fadeEffect='false'/><textField id='search' editable='true' x='2' "
        "y='-1' width='100%-4' height='16' align='left' color='white' fontSize='10' text='" +
        escapeAttribute(in.searchText) +
        "' changedCallback='thumbImagesSearchFilterChanged(?*)' "
        "editCallback='thumbImagesSearchFilterChanged(?*)'/></root>";
    out += object64(objectHead("searchImages"), search, "rect");

    // The search box starts 20 from the left edge and is 160 wide, ending at 180. This button
    // follows at 182 and, being 16 wide, ends at 198, where the paste button starts; changing one
    // width means moving the rest.
    const WideText clear = toolbarButtonMarkupNoMask(
        true, u"clear", u"toolbar/but_clear.png", u"toolbar/but_clear_down.png", u"toolbar/but_clear_down.png",
        u"clearImageSearchField()", u"held()", u"", false, w("100%-" + n(width - 182)), u"3", 16, 16, true);
    out += object64("<object64 id='clearSearch' needsAlignment='false' content='", u8(clear), "button");
    const WideText paste = toolbarButtonMarkupNoMask(
        true, u"copyPaste", u"toolbar/but_copy.png", u"toolbar/but_copy_down.png", u"toolbar/but_copy_down.png",
        u"copyPasteImageName()", u"held()", u"Paste", false, w("100%-" + n(width - 198)), u"3", 16, 16, true);
    out += object64("<object64 id='copyPasteSearch' needsAlignment='false' content='", u8(paste), "button");

    const FilterEntries entries = signoffFilterEntries(in.signoffModel);
    WideTexts labels, data;
    for (const std::string& l : entries.labels)
        labels.push_back(w(l));
    for (const std::string& d : entries.data)
        data.push_back(w(d));
    WideText dropDown = dropDownMarkup(u"100%-170", u"3", 160, 200, u"toolbar/icon_view_options.png",
                                       u"toolbar/icon_view_options_down.png", 18, 16, u"grey", u"grey", u"black",
                                       u"white", labels, data, u"grey", u"grey", 10, 12, u"white");
    // Root attributes have to be set while the markup is still plain text; the next step encodes
    // it.
    setRootAttribute(dropDown, u"changedSelectionAction", u"thumbImagesSignoffFilterChanged");
    setRootAttribute(dropDown, u"capitalizeLabel", u"true");
    out += object64(objectHead("filterDropdown"), u8(dropDown), "dropDown");

    out += separator("separation1", width, 24, "rgba(50%,50%,50%,100%)");
    return out;
}

} // namespace orvane
