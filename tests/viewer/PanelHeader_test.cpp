/*
 * Checks the markup text of the panel header without building any UI objects. The markup is a run
 * of sibling elements whose content attribute is Base64 holding XML of its own, so parseHeader
 * unpacks both levels into Line records, and the tests look these up by id. The cases cover the
 * order of the lines, the places of the tabs, the lit frame, the filter entries and the escaping
 * at both levels.
 */
#include "viewer/PanelHeader.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"

namespace orvane {
namespace {

std::string prop(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
    xmlFree(value);
    return text;
}

// One element line of the header, its content decoded and parsed.
struct Line {
    std::string element, id, type, content;
    // True when the decoded content parsed without the parser having to repair it.
    bool wellFormed = false;
    /// Attributes of the content root's element children, in order.
    std::vector<std::map<std::string, std::string>> children;
};

std::vector<Line> parseHeader(const std::string& lines)
{
    // The lines have no common parent, and XML allows a single root, so one is put around them.
    myXmlDoc doc("<root>" + lines + "</root>");
    // An EXPECT, not an ASSERT: a function that returns a value cannot use ASSERT, so the null
    // check below ends the work when there is no document.
    EXPECT_FALSE(doc.isRecovered()) << lines;
    std::vector<Line> out;
    if (!doc.document)
        return out;
    for (xmlNodePtr n = xmlDocGetRootElement(doc.document)->children; n; n = n->next) {
        // Line breaks between the elements arrive as text nodes and are skipped.
        if (n->type != XML_ELEMENT_NODE)
            continue;
        Line line;
        line.element = reinterpret_cast<const char*>(n->name);
        line.id = prop(n, "id");
        line.type = prop(n, "type");
        line.content = base64Decode(prop(n, "content"));
        myXmlDoc inner(line.content);
        // The parser can repair broken input and still deliver a document, so having one is not
        // enough to call the content well formed.
        line.wellFormed = inner.document && !inner.isRecovered();
        if (inner.document)
            for (xmlNodePtr c = xmlDocGetRootElement(inner.document)->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE)
                    continue;
                std::map<std::string, std::string> attrs;
                // The values are read through prop and so have their entities resolved: the tests
                // compare them with plain, unescaped text.
                for (xmlAttrPtr a = c->properties; a; a = a->next)
                    attrs[reinterpret_cast<const char*>(a->name)] = prop(c, reinterpret_cast<const char*>(a->name));
                line.children.push_back(attrs);
            }
        out.push_back(line);
    }
    return out;
}

// Returns a reference into the given vector, valid as long as that vector lives. An unknown id
// records a failure and yields an empty static Line, so the caller can go on without a null check.
const Line& byId(const std::vector<Line>& lines, const std::string& id)
{
    static const Line none;
    for (const Line& l : lines)
        if (l.id == id)
            return l;
    ADD_FAILURE() << "no line " << id;
    return none;
}

// Gives an empty string when there is no first child or no x, so a comparison fails with a message
// where at() would throw.
std::string boxX(const Line& line)
{
    if (line.children.empty() || !line.children[0].count("x"))
        return {};
    return line.children[0].at("x");
}

// Fields not set here keep their defaults; a test changes the ones it is about.
PanelHeaderInputs inputs(bool canEdit, const std::string& panel = "infos")
{
    PanelHeaderInputs in;
    in.headerType = "infoHeader";
    in.titleText = "cover.tif";
    in.panelName = panel;
    in.canEditSourceProfile = canEdit;
    return in;
}

TEST(PanelHeader, LinesInOrderAndWellFormed)
{
    const auto lines = parseHeader(panelHeaderMarkup(inputs(true)));
    std::vector<std::string> ids;
    for (const Line& l : lines) {
        ids.push_back(l.id);
        EXPECT_TRUE(l.wellFormed) << l.id << ": " << l.content;
    }
    // The order is part of the check. The measurement tab's two lines are present because the
    // input allows editing the source profile.
    EXPECT_EQ(ids, (std::vector<std::string>{"infosFrame", "infos", "channelsFrame", "channels", "channelsWarning",
                                             "measFrame", "meas", "notesFrame", "notes", "signoffsFrame", "signoffs",
                                             "fxFrame", "fx", "title", "panelsLockButton", "separation",
                                             "panelHeader", "searchLabel", "searchImages", "clearSearch",
                                             "copyPasteSearch", "filterDropdown", "separation1"}));
    const Line& box = byId(lines, "panelHeader");
    EXPECT_EQ(box.element, "groupBox");
    EXPECT_EQ(box.type, "infoHeader");
    EXPECT_EQ(byId(lines, "filterDropdown").type, "dropDown");
    EXPECT_NE(byId(lines, "filterDropdown").content.find("changedSelectionAction"), std::string::npos);
}

TEST(PanelHeader, PlacesWithAndWithoutTheMeasurementTab)
{
    // Tabs stand 40 apart, starting at 100%-440. Without the measurement tab the ones after it
    // move 40 to the left, as notes does from 100%-320 to 100%-360. The title starts 40 earlier
    // and grows from 142 to 182, so its right end stays put: -180 + 142 = -220 + 182 = -38.
    struct Case {
        bool canEdit;
        std::map<std::string, std::string> places;
        std::string titleX, titleWidth;
    };
    for (const Case& c :
         {Case{true,
               {{"infos", "100%-440"}, {"channels", "100%-400"}, {"meas", "100%-360"}, {"notes", "100%-320"},
                {"signoffs", "100%-280"}, {"fx", "100%-240"}},
               "100%-180", "142"},
          Case{false,
               {{"infos", "100%-440"}, {"channels", "100%-400"}, {"notes", "100%-360"}, {"signoffs", "100%-320"},
                {"fx", "100%-280"}},
               "100%-220", "182"}}) {
        SCOPED_TRACE(c.canEdit);
        const auto lines = parseHeader(panelHeaderMarkup(inputs(c.canEdit)));
        for (const auto& [panel, x] : c.places) {
            EXPECT_EQ(boxX(byId(lines, panel)), x) << panel;
            // A frame has to share the x of its tab, or the highlight would sit beside it.
            EXPECT_EQ(boxX(byId(lines, panel + "Frame")), x) << panel;
        }
        const bool hasMeas =
            std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.id.rfind("meas", 0) == 0; });
        EXPECT_EQ(hasMeas, c.canEdit);
        const Line& title = byId(lines, "title");
        // The at() calls below would throw on a Line without children.
        ASSERT_FALSE(title.children.empty());
        EXPECT_EQ(title.children[0].at("x"), c.titleX);
        EXPECT_EQ(title.children[0].at("width"), c.titleWidth);
    }
}

TEST(PanelHeader, FramesAndTheEffectsTab)
{
    // "unknown" matches no tab, so all six frames must stay hidden.
    for (const std::string panel : {"notes", "fx", "unknown"}) {
        SCOPED_TRACE(panel);
        for (bool fxMode : {false, true}) {
            // Editing is allowed here so that "measFrame" exists for the lookup below.
            PanelHeaderInputs in = inputs(true, panel);
            in.fxMode = fxMode;
            const auto lines = parseHeader(panelHeaderMarkup(in));
            for (const char* p : {"infos", "channels", "meas", "notes", "signoffs", "fx"}) {
                const Line& frame = byId(lines, std::string(p) + "Frame");
                // The second child carries the visibility, so both must be there before it is
                // read.
                ASSERT_EQ(frame.children.size(), 2u);
                EXPECT_EQ(frame.children[1].at("visible"), panel == p ? "true" : "false") << p;
            }
            const std::string fx = byId(lines, "fx").content;
            // The picture depends on the selected panel alone, while the visibility checked next
            // follows fxMode; running both modes for each panel keeps the two apart.
            EXPECT_NE(fx.find(panel == "fx" ? "but_fx_lit.png" : "but_fx.png"), std::string::npos);
            // The effects tab shows only in the effects view.
            EXPECT_NE(fx.find(fxMode ? "visible='true'" : "visible='false'"), std::string::npos) << fx;
        }
    }
}

TEST(PanelHeader, FilterEntriesFollowTheSignoffModel)
{
    struct Case {
        const char* model;
        const char* accepted;
        const char* rejected;
    };
    // The model is compared as text: "6.2" gives the approval pair, while "6.20", equal as a
    // number, gets the signoff pair.
    for (const Case& c : {Case{"6.2", "Approved", "Rejected"}, Case{"", "Signoffs Pending", "Signoffs Complete"},
                          Case{"6.20", "Signoffs Pending", "Signoffs Complete"}}) {
        SCOPED_TRACE(c.model);
        const FilterEntries e = signoffFilterEntries(c.model);
        // Data and labels run in parallel: the first entry has an empty data value and the label
        // "Show All".
        EXPECT_EQ(e.data, (std::vector<std::string>{"", "Not Yet Reviewed", "In Review", c.accepted, c.rejected,
                                                    "Projects List"}));
        EXPECT_EQ(e.labels.front(), "Show All");
        PanelHeaderInputs in = inputs(false);
        in.signoffModel = c.model;
        // The parsed lines are a temporary, so the content is copied within the same statement,
        // before the reference from byId goes stale.
        const std::string dropDown = byId(parseHeader(panelHeaderMarkup(in)), "filterDropdown").content;
        EXPECT_NE(dropDown.find(c.accepted), std::string::npos);
    }
}

TEST(PanelHeader, TitleSearchAndTypeAreEscaped)
{
    PanelHeaderInputs in = inputs(false);
    // Each text contains characters that would break the markup if written raw. Title and search
    // text sit in the inner XML, the header type in an attribute of the outer line, so both levels
    // of escaping are tried.
    in.titleText = "it's <a> & b.tif";
    in.searchText = "\"x\" & 'y'";
    in.headerType = "a'b";
    const auto lines = parseHeader(panelHeaderMarkup(in));
    const Line& title = byId(lines, "title");
    ASSERT_TRUE(title.wellFormed) << title.content;
    // The text is back in its raw form after decoding and parsing, which shows it was escaped once
    // and not twice.
    EXPECT_EQ(title.children.at(1).at("text"), "File: it's <a> & b.tif");
    const Line& search = byId(lines, "searchImages");
    ASSERT_TRUE(search.wellFormed) << search.content;
    EXPECT_EQ(search.children.at(1).at("text"), "\"x\" & 'y'");
    EXPECT_EQ(byId(lines, "panelHeader").type, "a'b");
}

} // namespace
} // namespace orvane
