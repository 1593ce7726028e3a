/*
 * Drives SidePanels against a fake host and checks what it asks for: which panel opens, how groups
 * are placed, how thumbnail filters are stored. A test puts state into the config and the host's
 * group maps, calls one SidePanels method, then reads back the config, the group properties and
 * the host's log. The log keeps call order, so comparing it whole also proves that nothing else
 * was logged. Tests that do so clear it after their setup, because building a panel writes entries
 * of its own.
 */
#include "viewer/SidePanels.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "viewer/ViewerConfig.h"

namespace orvane {
namespace {

// Stands in for a markup group. Alpha runs from 0 to 255 and is kept apart from the text
// properties; objects are keyed by object id, then by property name.
struct FakeGroup {
    std::map<std::string, std::string> props;
    float alpha = 255.0f;
    std::map<std::string, std::map<std::string, std::string>> objects;
};

// Groups as property maps; the panel builders make a group 300 wide.
class RecordingHost : public SidePanelsHost {
public:
    std::map<std::string, FakeGroup> groups;
    std::vector<std::string> log;
    float scale = 1.0f;
    bool canEdit = false;
    bool fx = false;
    bool docked = false;
    int images = 1;
    float thumbsHeight = 0;
    // Starts at -1 so that an inset written as 0 can be told from one that was never written.
    std::array<float, 4> insets{-1, -1, -1, -1};
    /// Names no part builds.
    std::set<std::string> unbuilt;

    // Replaces a group of the same id entirely, objects and alpha included, and logs nothing, so
    // tests can use it for setup.
    void addGroup(const std::string& id, std::map<std::string, std::string> props, float alpha = 255.0f)
    {
        groups[id] = FakeGroup{std::move(props), alpha, {}};
    }
    // Returns different markers for a missing group and a missing property, which groupProperty
    // below answers alike with an empty string.
    std::string attr(const std::string& group, const std::string& name)
    {
        auto it = groups.find(group);
        if (it == groups.end())
            return "<no group>";
        auto p = it->second.props.find(name);
        return p == it->second.props.end() ? "<unset>" : p->second;
    }

    bool groupExists(const std::string& id) override { return groups.count(id) != 0; }
    std::string groupProperty(const std::string& id, const std::string& property) override
    {
        auto it = groups.find(id);
        if (it == groups.end())
            return {};
        // Opacity is served from alpha, cut to a whole number: an alpha of 0.5 reads as "0" here,
        // while groupAlpha still returns 0.5. The thumbnails width test uses a value between the
        // two.
        if (property == "opacity")
            return std::to_string(int(it->second.alpha));
        auto p = it->second.props.find(property);
        return p == it->second.props.end() ? std::string() : p->second;
    }
    float groupAlpha(const std::string& id) override
    {
        auto it = groups.find(id);
        return it == groups.end() ? 0.0f : it->second.alpha;
    }
    void setGroupAttribute(const std::string& group, const std::string& name, const std::string& value) override
    {
        // Logged before the lookup, so a write to a group that does not exist still shows in the
        // log, though it creates no group.
        log.push_back("set " + group + "." + name + "=" + value);
        if (auto it = groups.find(group); it != groups.end())
            it->second.props[name] = value;
    }
    std::string objectProperty(const std::string& group, const std::string& object,
                               const std::string& property) override
    {
        // operator[] inserts what is missing, so reading from an absent group also creates it, and
        // groupExists then answers true. The same holds for the other members that index groups
        // directly.
        return groups[group].objects[object][property];
    }
    void setObjectProperty(const std::string& group, const std::string& object, const std::string& property,
                           const std::string& value) override
    {
        groups[group].objects[object][property] = value;
    }
    void setObjectImageVisible(const std::string& group, const std::string& object, bool shown) override
    {
        log.push_back(std::string(shown ? "show " : "hide ") + group + "/" + object);
    }
    void setObjectAttribute(const std::string& object, const std::string& name, const std::string& value) override
    {
        log.push_back("object " + object + "." + name + "=" + value);
    }
    void removeGroup(const std::string& id) override
    {
        // Only a real removal is logged; asking for an absent group leaves no trace.
        if (groups.erase(id))
            log.push_back("remove " + id);
    }
    void buildPanel(const std::string& name) override
    {
        // Does not consult unbuilt: a name listed there would still be built and logged. A missing
        // "build" entry therefore shows that SidePanels held back by itself.
        log.push_back("build " + name);
        addGroup(name, {{"width", "300"}, {"y", "0"}});
        groups[name].objects["search"]["text"] = "";
        // Indexing alone creates the empty object, which is all that hasFilterDropdown looks for.
        groups[name].objects["filterDropdown"];
    }
    bool hasPanel(const std::string& name) override { return !unbuilt.count(name); }
    void refreshChannelsPanel() override { log.push_back("refresh channels"); }
    void resetMeasurementDisplay() override { log.push_back("reset measurement"); }
    void resetMaterial() override { log.push_back("reset material"); }
    float uiScale() override { return scale; }
    bool canEditSourceProfile() override { return canEdit; }
    int imageCount() override { return images; }
    bool fxMode() override { return fx; }
    void setFXMode(bool on) override { fx = on; }
    float thumbnailsBarHeight() override { return thumbsHeight; }
    bool splineEditorDocked() override { return docked; }
    bool layer = true;
    std::optional<std::string> imageName;
    bool hasUILayer() override { return layer; }
    bool setSearchFieldText(const std::string& panel, const std::string& text) override
    {
        // A group made by addGroup has no search object, so the false result can be had without a
        // special switch.
        if (!groups[panel].objects.count("search"))
            return false;
        groups[panel].objects["search"]["text"] = text;
        return true;
    }
    bool hasFilterDropdown(const std::string& panel) override { return groups[panel].objects.count("filterDropdown"); }
    void updateFilterDropdownList(const std::string& panel) override { log.push_back("rows " + panel); }
    void selectFilterByData(const std::string& panel, const std::string& data) override
    {
        log.push_back("select " + panel + "=" + data);
    }
    void refreshThumbnails() override { log.push_back("refresh thumbnails"); }
    std::optional<std::string> currentImageName() override { return imageName; }
    void prepareForPage() override { log.push_back("prepare"); }
    std::string securityTicket() override { return "T1"; }
    void requestShowProofList(bool flag, const std::string& ticket) override
    {
        log.push_back("project list " + std::string(flag ? "true " : "false ") + ticket);
    }
    bool setSignoffStatus(const std::vector<std::string>& list) override
    {
        // Only the length of the list is recorded, so tests can check that a message arrived but
        // not its contents.
        log.push_back("status " + std::to_string(list.size()));
        return true;
    }
    void updateThumbnailStatusBadges() override { log.push_back("badges"); }
    void setDockInsets(float top, float left, float bottom, float right) override
    {
        // Order is top, left, bottom, right: tests read index 0 as top, 2 as bottom and 3 as
        // right.
        insets = {top, left, bottom, right};
    }
};

// Each test gets a fresh fixture, so no selection or log carries over. The config and the host
// must be declared before panels, which is constructed from them.
class SidePanelsTest : public ::testing::Test {
protected:
    viewerConfig config;
    RecordingHost host;
    SidePanels panels{config, host};

    // Matches a complete entry, not a part of one; the wording must equal what RecordingHost
    // writes.
    bool logged(const std::string& entry)
    {
        return std::find(host.log.begin(), host.log.end(), entry) != host.log.end();
    }
};

// Two names depend on state: "meas" needs the right to edit the source profile, "fx" needs effects
// mode, and neither condition stands in for the other. Unknown and empty names end at "infos" even
// with both set.
TEST_F(SidePanelsTest, NamesThatCannotOpenFallBackToInfos)
{
    struct Case {
        const char* name;
        bool canEdit;
        bool fx;
        const char* opened;
    };
    for (const Case& c : {Case{"meas", false, false, "infos"}, Case{"meas", true, false, "meas"},
                          Case{"fx", true, false, "infos"}, Case{"fx", false, true, "fx"},
                          Case{"nonsense", true, true, "infos"}, Case{"", true, true, "infos"},
                          Case{"signoffs", false, false, "signoffs"}}) {
        SCOPED_TRACE(c.name);
        host.groups.clear();
        host.log.clear();
        // Starting from a panel that no case asks for makes each call a real switch; an unforced
        // call for the panel already open takes the shorter path tested further down.
        config.panelSelected = "notes";
        host.canEdit = c.canEdit;
        host.fx = c.fx;
        panels.togglePanel(c.name, false);
        EXPECT_EQ(config.panelSelected, c.opened);
        EXPECT_TRUE(logged(std::string("build ") + c.opened));
        // A refused name must leave no group behind, and an accepted one must have its group.
        EXPECT_EQ(host.groups.count(c.name) != 0, std::string(c.name) == c.opened);
    }
}

// A stored name whose panel no part builds opened an empty column: no
// group, no header, no tabs, and every later proof opened the same way.
TEST_F(SidePanelsTest, APanelThatNoPartBuildsOpensInfos)
{
    host.unbuilt = {"signoffs", "notes"};
    for (const char* stored : {"signoffs", "notes"}) {
        SCOPED_TRACE(stored);
        host.groups.clear();
        host.log.clear();
        // The request equals the stored selection, so the fallback has to work without a change of
        // panel, and it must also replace the stored name.
        config.panelSelected = stored;
        // As the viewer opens a proof or selects an image.
        panels.togglePanel(stored, true);
        EXPECT_EQ(config.panelSelected, "infos");
        EXPECT_TRUE(host.groups.count("infos"));
        EXPECT_FALSE(logged(std::string("build ") + stored));
    }
    // A tab of such a panel does the same.
    panels.togglePanel("signoffs", false);
    EXPECT_EQ(config.panelSelected, "infos");
    EXPECT_TRUE(host.groups.count("infos"));

    // The information panel is the place to fall back to, built or not.
    host.unbuilt = {"infos"};
    // Selects something else first, so that ending on "infos" is the work of the call and not left
    // over from the loop.
    config.panelSelected = "notes";
    panels.togglePanel("infos", false);
    EXPECT_EQ(config.panelSelected, "infos");
}

TEST_F(SidePanelsTest, AnOpenSignoffsPanelShowsEachNewCalculation)
{
    panels.togglePanel("signoffs", false);
    host.log.clear();
    panels.onSignoffCalculated({"<totalSignoffStatus status='Approved'/>", "7"});
    // Taking the front entry pins the order: the new status reaches the host before the panel is
    // rebuilt to show it.
    EXPECT_EQ(host.log.front(), "status 2");
    EXPECT_TRUE(logged("build signoffs")) << "the panel is built again over the new summary";

    panels.togglePanel("notes", false);
    host.log.clear();
    panels.onSignoffCalculated({"x"});
    EXPECT_FALSE(logged("build notes")) << "another panel stays as it is";
}

TEST_F(SidePanelsTest, ClickOnOpenTabOnlyRefreshesChannels)
{
    panels.togglePanel("notes", true);
    // A second panel group beside the open one, so that the later switch can be seen to remove
    // more than the old selection.
    host.addGroup("channels", {{"width", "200"}});
    host.log.clear();
    panels.togglePanel("notes", false);
    // Comparing the whole log rules out a rebuild, a removal and any layout write, since each of
    // these would add an entry.
    EXPECT_EQ(host.log, std::vector<std::string>{"refresh channels"});
    EXPECT_EQ(config.panelSelected, "notes");

    // Forced, the open panel is rebuilt without resetting the measurement display.
    host.log.clear();
    panels.togglePanel("notes", true);
    EXPECT_TRUE(logged("build notes"));
    EXPECT_FALSE(logged("reset measurement"));

    // Another panel resets it and removes every panel group first.
    host.log.clear();
    panels.togglePanel("infos", false);
    EXPECT_TRUE(logged("reset measurement"));
    EXPECT_EQ(host.groups.count("notes"), 0u);
    EXPECT_EQ(host.groups.count("channels"), 0u);
}

TEST_F(SidePanelsTest, OldSelectionOutsideTheSixIsRemovedToo)
{
    // The old name is left in the config, so the switch has to use it before "infos" overwrites
    // it.
    config.panelSelected = "legacyPanel";
    host.addGroup("legacyPanel", {});
    panels.togglePanel("infos", false);
    EXPECT_TRUE(logged("remove legacyPanel"));
}

TEST_F(SidePanelsTest, DockInsets)
{
    struct Case {
        const char* what;
        float scale;
        bool locked;
        bool barsHidden;
        int images;
        int expectTop, expectBottom, expectRight;
    };
    host.addGroup("toolbar", {{"height", "40"}});
    // Its height of 80 differs on purpose from the bar height below: the expected top inset
    // follows thumbnailsBarHeight, not this property.
    host.addGroup("thumbnails", {{"height", "80"}});
    host.thumbsHeight = 96.7f;
    // The right inset is 450 times the scale while the panel is locked, so 1.5 gives 675, and 0
    // when unlocked. The top is 96.7 cut to 96, or 0 with a single image. The bottom stays 40 at
    // either scale, so the toolbar height is not multiplied.
    for (const Case& c : {Case{"locked at 1.5", 1.5f, true, false, 2, 96, 40, 675},
                          Case{"unlocked", 1.0f, false, false, 2, 96, 40, 0},
                          Case{"one image", 1.0f, true, false, 1, 0, 40, 450}}) {
        SCOPED_TRACE(c.what);
        host.scale = c.scale;
        config.panelLocked = c.locked;
        host.images = c.images;
        panels.updateDockedGroups();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. Exact comparison of floats works because the expected values are whole
        // numbers.
        EXPECT_EQ(host.insets, (std::array<float, 4>{float(c.expectTop), 0, float(c.expectBottom),
                                                     float(c.expectRight)}));
    }

    // A toolbar that is not locked adds nothing, a docked editor still does.
    config.toolbarLocked = false;
    // The bottom was 40 from the toolbar alone; now it is 200 from the editor alone, not 240. The
    // top is still 0 because the last case left one image.
    host.addGroup("splineEditor", {{"height", "200"}});
    host.docked = true;
    panels.updateDockedGroups();
    EXPECT_EQ(host.insets[0], 0);
    EXPECT_EQ(host.insets[2], 200);
}

TEST_F(SidePanelsTest, DockedEditorAndPanelHeight)
{
    host.addGroup("toolbar", {{"height", "40"}});
    host.addGroup("splineEditor", {{"height", "200"}});
    host.docked = true;
    panels.togglePanel("infos", true);
    // 40 for the toolbar plus 200 for the editor: the editor's top edge lies 240 above the bottom,
    // and the panel, starting at 0, ends at that same edge.
    EXPECT_EQ(host.attr("splineEditor", "y"), "100%-240");
    EXPECT_EQ(host.attr("splineEditor", "x"), "0");
    EXPECT_EQ(host.attr("splineEditor", "width"), "100%");
    EXPECT_EQ(host.attr("infos", "height"), "100%-240");

    // Undocked, the editor is left where it is and adds nothing.
    host.docked = false;
    // Erased so that a new write would show; "<unset>" afterwards proves the layout left it alone.
    host.groups["splineEditor"].props.erase("y");
    panels.layoutPanels();
    EXPECT_EQ(host.attr("splineEditor", "y"), "<unset>");
    EXPECT_EQ(host.attr("infos", "height"), "100%-40");
}

TEST_F(SidePanelsTest, ChannelsOffsetAndPanelsThatMoveToTop)
{
    host.addGroup("toolbar", {{"height", "40"}});
    host.addGroup("channels", {{"width", "300"}, {"y", "30"}});
    config.panelSelected = "channels";
    panels.layoutPanels();
    // The channels group keeps its own y, so its height gives up that 30 as well as the toolbar's
    // 40.
    EXPECT_EQ(host.attr("channels", "height"), "100%-70");
    EXPECT_EQ(host.attr("channels", "y"), "30");

    host.groups.erase("channels");
    host.addGroup("notes", {{"width", "300"}, {"y", "55"}});
    // The selection still says "channels" here, yet notes is laid out: the groups present decide,
    // not the stored name. Its y of 55 is reset to 0, so only the toolbar's 40 is taken off.
    panels.layoutPanels();
    EXPECT_EQ(host.attr("notes", "y"), "0");
    EXPECT_EQ(host.attr("notes", "height"), "100%-40");

    // Scaled: the offsets are written in markup units.
    host.scale = 2.0f;
    // 80 at a scale of 2 comes to 40 markup units, hence the same height text as before.
    host.groups["toolbar"].props["height"] = "80";
    panels.layoutPanels();
    EXPECT_EQ(host.attr("notes", "height"), "100%-40");

    // A clear toolbar adds nothing to the panel's offset.
    host.groups["toolbar"].alpha = 0;
    panels.layoutPanels();
    EXPECT_EQ(host.attr("notes", "height"), "100%-0");
}

TEST_F(SidePanelsTest, ThumbnailsWidthFollowsThePanel)
{
    host.addGroup("thumbnails", {{"height", "80"}});
    panels.layoutPanels();
    EXPECT_EQ(host.attr("thumbnails", "width"), "100%");

    host.addGroup("signoffs", {{"width", "300"}});
    panels.layoutPanels();
    EXPECT_EQ(host.attr("thumbnails", "width"), "100%-300");

    // A nearly clear sign-offs panel counts as hidden, a nearly clear infos one does not.
    host.groups["signoffs"].alpha = 0.5f;
    panels.layoutPanels();
    EXPECT_EQ(host.attr("thumbnails", "width"), "100%");
    // The sign-offs group is still there at 0.5, so a result of 250 also shows that its 300 is not
    // counted.
    host.addGroup("infos", {{"width", "250"}}, 0.5f);
    panels.layoutPanels();
    EXPECT_EQ(host.attr("thumbnails", "width"), "100%-250");

    // Hidden thumbnails are not written.
    host.groups["thumbnails"].alpha = 0;
    host.groups["thumbnails"].props.erase("width");
    panels.layoutPanels();
    EXPECT_EQ(host.attr("thumbnails", "width"), "<unset>");
}

TEST_F(SidePanelsTest, LockFollowsTheButton)
{
    panels.setPanelsLock(); // no panel: nothing
    EXPECT_TRUE(host.log.empty());

    panels.togglePanel("infos", true);
    for (const auto& [button, locked, fade] :
         {std::tuple{"true", true, "false"}, std::tuple{"false", false, "true"}, std::tuple{"", false, "true"}}) {
        SCOPED_TRACE(button);
        // Written straight into the map, as a click on the button would leave it, without a log
        // entry.
        host.groups["infos"].objects["panelsLockButton"]["selected"] = button;
        panels.setPanelsLock();
        EXPECT_EQ(config.panelLocked, locked);
        EXPECT_EQ(host.attr("infos", "fadeEffect"), fade);
        // The state is written back to the button, so an empty value ends up as an explicit
        // "false".
        EXPECT_EQ(host.objectProperty("infos", "panelsLockButton", "selected"), locked ? "true" : "false");
        // The lock takes effect at once: the insets are updated in the same call, with 450
        // reserved although the fake panel is 300 wide.
        EXPECT_EQ(host.insets[3], locked ? 450 : 0);
    }
}

TEST_F(SidePanelsTest, TabHighlightMovesInTheOpenPanel)
{
    panels.showPanelFrame("notes");
    EXPECT_TRUE(host.log.empty());
    panels.togglePanel("signoffs", true);
    host.log.clear();
    panels.showPanelFrame("notes");
    // Both frames belong to the open signoffs panel. Only the highlight moves; notes is neither
    // opened nor built.
    EXPECT_EQ(host.log, (std::vector<std::string>{"hide signoffs/signoffsFrame", "show signoffs/notesFrame"}));
}

TEST_F(SidePanelsTest, EnteringAndLeavingEffects)
{
    // The host starts outside effects mode, a state in which an ordinary request for "fx" is
    // answered with "infos".
    panels.setShowPanel(true, true);
    EXPECT_EQ(config.panelSelected, "fx");
    EXPECT_TRUE(logged("reset material"));
    EXPECT_TRUE(logged("object fx.visible=true"));

    host.log.clear();
    panels.setShowPanel(false, false);
    // Leaving keeps "fx" as the stored selection; what changes is the toggle button and the
    // visibility of the fx object.
    EXPECT_EQ(config.panelSelected, "fx");
    EXPECT_TRUE(logged("object fxtoggle.selected=false"));
    EXPECT_TRUE(logged("object fx.visible=false"));
    EXPECT_FALSE(logged("reset material"));
}

class ThumbnailFiltersTest : public SidePanelsTest {
protected:
    // Opens a panel that has a search field and a filter drop-down, then drops the entries this
    // caused so tests can compare the log whole.
    void openPanelWithHeader()
    {
        panels.togglePanel("infos", true);
        host.log.clear();
    }
};

TEST_F(ThumbnailFiltersTest, ProjectsListKeepsTheFilterAndAsksThePageOnce)
{
    openPanelWithHeader();
    config.thumbSignoffFilter = "Approved";
    panels.setThumbSignoffFilter("Projects List");
    EXPECT_EQ(config.thumbSignoffFilter, "Approved");
    // "Projects List" is a command among the filter choices: the drop-down goes back to the stored
    // filter, then the page is prepared and asked. No thumbnail refresh follows, as the filter did
    // not change.
    EXPECT_EQ(host.log, (std::vector<std::string>{"select infos=Approved", "prepare", "project list true T1"}));
}

TEST_F(ThumbnailFiltersTest, FilterDataIsStoredAndEmptyMeansAll)
{
    for (const char* filter : {"Approved", "Signoffs Pending", ""}) {
        SCOPED_TRACE(filter);
        host.log.clear();
        panels.setThumbSignoffFilter(filter);
        EXPECT_EQ(config.thumbSignoffFilter, filter);
        EXPECT_EQ(host.log, std::vector<std::string>{"refresh thumbnails"});
    }
}

TEST_F(ThumbnailFiltersTest, RebuiltPanelSelectsTheStoredFilterByData)
{
    config.thumbSignoffFilter = "Rejected";
    panels.togglePanel("notes", false);
    // buildPanel creates an empty drop-down, so a rebuilt panel needs both its rows and its
    // selection set again.
    EXPECT_TRUE(logged("rows notes"));
    EXPECT_TRUE(logged("select notes=Rejected"));

    // A panel without the drop-down, or none at all, is left alone.
    host.log.clear();
    // Added by hand and so without a drop-down, unlike a group from buildPanel; "signoffs" below
    // has no group at all.
    host.addGroup("channels", {});
    panels.syncFilterDropdown("channels");
    panels.syncFilterDropdown("signoffs");
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ThumbnailFiltersTest, SearchText)
{
    // Invalid base64 characters are skipped.
    panels.setThumbSearchFilter("Y2 92*ZXI=");
    EXPECT_EQ(config.thumbSearchText, "cover");
    panels.setThumbSearchFilter("");
    EXPECT_EQ(config.thumbSearchText, "");

    // Without a panel the field is not there, the stored text is still cleared.
    config.thumbSearchText = "old";
    host.log.clear();
    panels.clearImageSearchField();
    EXPECT_EQ(config.thumbSearchText, "");
    EXPECT_EQ(host.log, std::vector<std::string>{"refresh thumbnails"});

    // No current image: nothing.
    host.log.clear();
    panels.copyPasteImageName();
    EXPECT_TRUE(host.log.empty());

    openPanelWithHeader();
    host.imageName = "cover.tif";
    panels.copyPasteImageName();
    // The image name is stored as it is; unlike the argument of setThumbSearchFilter, it is not
    // base64.
    EXPECT_EQ(config.thumbSearchText, "cover.tif");
    EXPECT_EQ(host.groups["infos"].objects["search"]["text"], "cover.tif");
    EXPECT_TRUE(logged("refresh thumbnails"));

    // Without the UI layer the field is left alone.
    host.layer = false;
    panels.setSearchFieldText("x");
    EXPECT_EQ(config.thumbSearchText, "cover.tif");
}

TEST_F(ThumbnailFiltersTest, SignoffCalculationUpdatesBadgesOnlyWithTheBar)
{
    panels.onSignoffCalculated({"a", "b"});
    EXPECT_EQ(host.log, std::vector<std::string>{"status 2"});
    host.log.clear();
    // The bar counts as present once its group exists. The empty list then shows that badges are
    // refreshed even when there are no statuses, so old ones do not stay.
    host.addGroup("thumbnails", {});
    panels.onSignoffCalculated({});
    EXPECT_EQ(host.log, (std::vector<std::string>{"status 0", "badges"}));
}

} // namespace
} // namespace orvane
