// The profiles widget on a window with a made-up handle (its markup, rows and
// menus need no window system) and the page's scripts recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "ProfilesTestWidget.h"
#include "WidgetTestSupport.h"
#include "foundation/Base64.h"
#include "markup/UIGroup.h"
#include "session/ServerOperations.h"
#include "session/SessionState.h"
#include "session/Uploads.h"
#include "support/TempRoot.h"
#include "ui/lists/ComboBox.h"
#include "ui/lists/ListView.h"
#include "ui/renders/ProgressBar.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "widgets/profiles/ProfilesListWidget.h"

using namespace orvane;
using namespace orvane::test;

namespace {

using TestProfilesWidget = FakeWindowProfilesWidget;

// Builds a record for the tests. Without a fingerprint it gets 32 copies of one letter from a to f
// picked by id % 6, so id 3 gets 'd' and id 5 gets 'f'. Ids six apart, such as 1 and 7, share a
// fingerprint; pass one explicitly where defaults are matched by it.
ProofProfile profile(int id, const std::string& name, std::vector<int> companies, const std::string& fingerprint = {})
{
    ProofProfile p;
    p.ProfileID = id;
    p.Name = name;
    p.companies = std::move(companies);
    p.Fingerprint = fingerprint.empty() ? std::string(32, char('a' + id % 6)) : fingerprint;
    return p;
}

using Scripts = PageScripts;

// Gives each test a fresh widget on a made-up handle, registered with the widgets manager, and a
// recorder for the scripts it sends. Tests either fill the records through build() or feed server
// replies through handleAction(), then look at rows, menus and scripts.
class ProfilesWidgetTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Session state and default preferences outlive a single test, so they are reset on both
        // sides: here against whatever ran earlier, in TearDown for whatever runs next.
        resetSessionState();
        forgetDefaultServerPrefs();
        widget = std::make_shared<TestProfilesWidget>(instance);
        widgetsManager::instance().addWidget(widget);
        widget->attach(0x7F0101);
    }
    void TearDown() override
    {
        // A test may end with an upload still marked as running; ending it here keeps it from
        // reaching into the next test.
        profileUpload().finish();
        // The choosers installed by the tests capture local variables by reference. Those locals
        // are gone once the test body returns, so the chooser must be dropped here.
        setProfileFileChooser({});
        widget->close();
        widget.reset();
        resetSessionState();
        forgetDefaultServerPrefs();
        WidgetFixture::TearDown();
    }

    // The widget's UI over these records, as the server answers would leave it.
    void build(std::vector<ProofProfile> list, int company, bool adminMode, std::vector<companyEntry> companies = {})
    {
        // Records, companies, selected company and mode all go in before buildUI(), because the
        // rows it makes depend on every one of them.
        widget->setProfiles(list);
        widget->setCompanies(companies);
        widget->setSelectedCompanyId(company);
        widget->setServerAdminMode(adminMode);
        widget->buildUI();
        ASSERT_TRUE(widget->profileList());
    }
    // Reads the rows in display order, with "-" standing for a separator, so that one vector
    // comparison checks texts, order and separator position together.
    std::vector<std::string> rowTexts()
    {
        std::vector<std::string> out;
        for (const auto& row : widget->profileList()->mRows) out.push_back(row->isSeparation() ? "-" : row->getText());
        return out;
    }
    // Finds a row by its data, which is the decimal profile id, or the text "[Choose Profile...]"
    // for the choice row. Gives null when no row matches, so tests assert on it before going
    // further where the row could be missing.
    qvlUIObjectListView::Row row(const std::string& id)
    {
        for (const auto& r : widget->profileList()->mRows)
            if (!r->isSeparation() && r->getData() == id) return r;
        return nullptr;
    }
    // Sets the state of every row, not just the named ones: an earlier selection is replaced, and
    // an empty list deselects everything. Ids without a row are ignored.
    void select(const std::vector<std::string>& ids)
    {
        for (const auto& r : widget->profileList()->mRows) {
            const bool on = std::find(ids.begin(), ids.end(), r->getData()) != ids.end();
            r->setSelected(on);
        }
    }
    // Asks for the menu at a point 5 units inside the list's top left corner, since the entries
    // depend on the position as well as on the selection. Only the labels are kept, in menu order.
    std::vector<std::string> menu()
    {
        const qvlRect box = widget->profileList()->getBounds(true);
        std::vector<std::string> labels;
        for (const auto& entry : widget->contextMenuEntries(int(box.left + 5), int(box.top + 5)))
            labels.push_back(entry.label);
        return labels;
    }

    Scripts scripts;
    std::shared_ptr<TestProfilesWidget> widget;
};

// An administrator gets "All Profiles" with id 0 in front, except when there is exactly one
// company, which then stands alone. In normal mode only the selected company is offered, and an
// unknown one such as 9 leaves both lists empty.
TEST_F(ProfilesWidgetTest, theCompaniesComboListsByMode)
{
    const companyEntry demo{"Demo Print", 4}, inks{"Inks, Papers & Co", 7};
    struct Case {
        bool adminMode;
        std::vector<companyEntry> companies;
        int selected;
        std::vector<std::string> labels, ids;
    } cases[] = {
        {true, {}, 0, {"All Profiles"}, {"0"}},
        {true, {demo}, 0, {"Demo Print"}, {"4"}},
        {true, {demo, inks}, 0, {"All Profiles", "Demo Print", "Inks, Papers & Co"}, {"0", "4", "7"}},
        {false, {demo, inks}, 7, {"Inks, Papers & Co"}, {"7"}},
        {false, {demo, inks}, 9, {}, {}},
    };
    for (const Case& c : cases) {
        widget->setCompanies(c.companies);
        widget->setServerAdminMode(c.adminMode);
        widget->setSelectedCompanyId(c.selected);
        std::vector<std::string> labels, ids;
        // Labels and ids are parallel lists: the entry at one index in each describes the same
        // combo row.
        widget->companyItems(labels, ids);
        EXPECT_EQ(labels, c.labels) << c.adminMode << " " << c.companies.size();
        EXPECT_EQ(ids, c.ids);
    }
    // The names reach the combo's rows as they are, the comma too.
    build({}, 0, true, {demo, inks});
    // The names are checked again in the built combo because a name holding a comma and an
    // ampersand has to pass through the markup without being split into two rows. Row 2 is Inks,
    // after "All Profiles" and "Demo Print".
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(widget->getRootGroup()->getObject("companiesCombo"));
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->mRows.size(), 3u);
    EXPECT_EQ(combo->mRows[2]->getText(), "Inks, Papers & Co");
    EXPECT_EQ(combo->mRows[2]->getData(), "7");
}

// For company 4 the filter keeps "Ours", which lists 4, and "Shared", whose list is exactly {0}.
// Both defaults stay because of their fingerprints, although one lists only company 9 and the
// other none. "Theirs" goes, and so does "Mixed": a 0 next to another company does not make a
// profile shared.
TEST_F(ProfilesWidgetTest, aCompanyAdministratorSeesTheCompanysSharedAndDefaultProfiles)
{
    setIsCompanyAdministrator(true);
    ProofProfile cmyk = profile(1, "Default CMYK", {9}, ServerPrefs::kDefaultCmykFingerprint);
    ProofProfile rgb = profile(2, "Default RGB", {}, ServerPrefs::kDefaultRgbFingerprint);
    const std::vector<ProofProfile> list = {cmyk, rgb, profile(3, "Ours", {4, 5}), profile(4, "Theirs", {5}),
                                            profile(5, "Shared", {0}), profile(6, "Mixed", {0, 5})};
    build(list, 4, false);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Default CMYK", "Default RGB", "Ours", "Shared", "-",
                                                    "[Choose Profile...]"}));
    // "All Profiles" lifts the filter; so does server-administrator mode for a server administrator.
    build(list, 0, false);
    // Eight rows are the six profiles, the separator and the choice row.
    EXPECT_EQ(rowTexts().size(), 8u);
    setIsServerAdministrator(true);
    build(list, 4, true);
    EXPECT_EQ(rowTexts().size(), 8u);
    // No profiles at all: still the separator and the choice.
    build({}, 4, false);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"-", "[Choose Profile...]"}));
}

// Marks come from comparing each record's fingerprint with the two default fingerprints in the
// widget's preferences. One profile may hold both defaults and then shows a combined icon.
TEST_F(ProfilesWidgetTest, defaultAndSharedMarks)
{
    // The preferences are set before build(), so that the first rows already carry their marks.
    // Using the same fingerprint for both makes profile 3 the CMYK and the RGB default at once.
    widget->serverPrefs.defaultProfileFingerprint = std::string(32, '1');
    widget->serverPrefs.defaultRGBProfileFingerprint = std::string(32, '1');
    build({profile(3, "Both", {4}, std::string(32, '1')), profile(5, "Shared", {0}), profile(6, "Plain", {4})}, 0, true);
    const auto both = row("3");
    ASSERT_TRUE(both && both->mIcon);
    EXPECT_NE(both->mIcon->source().find("toolbar/colors_cmyk_rgb.png"), std::string::npos) << both->mIcon->source();
    EXPECT_TRUE(row("5")->mIcon && row("5")->mIcon->source().find("readonly.png") != std::string::npos);
    EXPECT_FALSE(row("6")->mIcon);
    EXPECT_FALSE(row("[Choose Profile...]")->mIcon);

    // A shared profile made a default shows the default's mark alone.
    widget->updateDefaultMarks(5, -1);
    // The first argument is the new CMYK default, and -1 leaves the RGB default alone. Profile 5
    // therefore takes the CMYK mark, and profile 3 drops from the combined icon to the RGB one.
    // The searched names cannot match the combined "colors_cmyk_rgb.png" by accident.
    EXPECT_NE(row("5")->mIcon->source().find("colors_cmyk.png"), std::string::npos);
    EXPECT_NE(row("3")->mIcon->source().find("colors_rgb.png"), std::string::npos);
}

// Choosing a company here does not remove rows but darkens those it cannot use. "Built-in" stays
// bright for company 12 although it lists only 9, because its fingerprint is the default CMYK one.
TEST_F(ProfilesWidgetTest, anotherCompanyDimsWhatItCannotUse)
{
    const std::vector<ProofProfile> list = {profile(1, "Built-in", {9}, ServerPrefs::kDefaultCmykFingerprint),
                                            profile(3, "Ours", {12}), profile(4, "Theirs", {5}), profile(5, "Shared", {0})};
    build(list, 0, true);
    // The red channel stands in for the brightness of the whole text: 1.0 is normal and 0.6
    // dimmed.
    auto brightness = [&](const std::string& id) { return row(id)->mTextField->mColor.red; };
    // Company 0 means all profiles, so nothing is dimmed, the choice row included.
    widget->changedCompanySelection(0);
    for (const char* id : {"1", "3", "4", "5", "[Choose Profile...]"}) EXPECT_FLOAT_EQ(brightness(id), 1.0f) << id;
    widget->changedCompanySelection(12);
    EXPECT_FLOAT_EQ(brightness("1"), 1.0f);
    EXPECT_FLOAT_EQ(brightness("3"), 1.0f);
    EXPECT_FLOAT_EQ(brightness("4"), 0.6f);
    EXPECT_FLOAT_EQ(brightness("5"), 1.0f);
    EXPECT_FLOAT_EQ(brightness("[Choose Profile...]"), 0.6f);
    // Dimming changes the colour and leaves the text opaque.
    EXPECT_FLOAT_EQ(row("4")->mTextField->mColor.alpha, 1.0f);
}

// The three operations skip shared profiles, so selecting 3, 5 and 7 sends '3,5'. The widget's own
// records change in the same call, without waiting for the server's answer.
TEST_F(ProfilesWidgetTest, assignUnassignAndRemoveSendDecimalIdListsAndSpareSharedProfiles)
{
    setIsServerAdministrator(true);
    build({profile(3, "Three", {}), profile(5, "Five", {4}), profile(7, "Shared", {0})}, 12, true);
    setCurrentSecurityTicket("T1");
    select({"3", "5", "7"});
    widget->assignSelectedProfilesToCompany();
    ASSERT_EQ(scripts.with("S_APIAssignProfiles2Company").size(), 1u);
    // A known ticket is written into the script as a quoted string. With an empty one, as further
    // down, the script names the page's variable ticket instead, without quotes.
    EXPECT_NE(scripts.with("S_APIAssignProfiles2Company")[0].find(
                  "proxy.S_APIAssignProfiles2Company({companyId:12,profilesId:'3,5',adminSecurityTicket:'T1'},true,"
                  "S_APIAssignProfiles2Company_success,S_APIAssignProfiles2Company_failure);"),
              std::string::npos)
        << scripts.with("S_APIAssignProfiles2Company")[0];
    // Company 12 is appended after the existing 4, while shared profile 7 keeps its {0}.
    EXPECT_EQ(widget->findProfile(5)->companies, (std::vector<int>{4, 12}));
    EXPECT_EQ(widget->findProfile(7)->companies, (std::vector<int>{0}));

    setCurrentSecurityTicket("");
    widget->unAssignSelectedProfilesFromCompany();
    ASSERT_EQ(scripts.with("S_APIUnAssignProfilesFromCompany").size(), 1u);
    EXPECT_NE(scripts.with("S_APIUnAssignProfilesFromCompany")[0].find("profilesId:'3,5',adminSecurityTicket:ticket}"),
              std::string::npos);
    // Unassigning takes out only the selected company, 12, so the earlier assignment to 4
    // survives. The rows were not rebuilt in between, which is why the same selection still
    // applies.
    EXPECT_EQ(widget->findProfile(5)->companies, (std::vector<int>{4}));

    widget->removeSelectedProfilesFromServer();
    ASSERT_EQ(scripts.with("S_APIRemoveSelectedProfilesFromServer").size(), 1u);
    EXPECT_NE(scripts.with("S_APIRemoveSelectedProfilesFromServer")[0].find("({profilesId:'3,5',adminSecurityTicket:ticket}"),
              std::string::npos);
    EXPECT_FALSE(widget->findProfile(3));
    EXPECT_TRUE(widget->findProfile(7));

    // Only the shared profile, or "All Profiles": nothing goes.
    widget->refreshList();
    select({"7"});
    widget->assignSelectedProfilesToCompany();
    widget->unAssignSelectedProfilesFromCompany();
    widget->removeSelectedProfilesFromServer();
    widget->setSelectedCompanyId(0);
    select({"5"});
    widget->assignSelectedProfilesToCompany();
    // The counts are still those of the first round, so none of the later calls sent a script.
    EXPECT_EQ(scripts.with("S_APIAssignProfiles2Company").size(), 1u);
    EXPECT_EQ(scripts.with("S_APIUnAssignProfilesFromCompany").size(), 1u);
    EXPECT_EQ(scripts.with("S_APIRemoveSelectedProfilesFromServer").size(), 1u);
}

// A code is compared part by part: leading number, letter, last number. Numbers count by value, so
// 10A000 comes after 7B, where plain text order would put it first, and 7B0211 equals 7B211. A
// code that stops early sorts before a longer one with the same start.
TEST_F(ProfilesWidgetTest, buildCodesOrderByTheirNumbersAndLetters)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {{"7B3", "7B211", -1},   {"10A000", "7B", 1},    {"7B211", "7B211", 0}, {"7B210", "7B211", -1},
                 {"7C000", "7B999", 1},  {"7B0211", "7B211", 0}, {"00000", "7B211", -1}, {"7B", "7B211", -1},
                 {"8", "7Z999", 1},      {"", "1A", -1}};
    for (const Case& c : cases) {
        const int got = compareBuildCodes(c.a, c.b);
        // Only the sign of the result is compared, since its size is not part of the contract:
        // this turns 5 into 1 and -3 into -1.
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
    }
    struct AtLeast {
        const char* build;
        const char* code;
        bool yes;
    } builds[] = {{"7B211", "7B211", true}, {"7B210", "7B211", false}, {"10A000", "7B211", true},
                  {"7B001", "7B", true},    {"7A999", "7B", false},    {"7C", "7B", false}};
    for (const AtLeast& b : builds) {
        // serverBuildAtLeast() compares against the session's build code, so that has to be set
        // before each question.
        setServerBuildCode(b.build);
        EXPECT_EQ(serverBuildAtLeast(b.code), b.yes) << b.build << " >= " << b.code;
    }
}

// The entries are worked out anew from mode, company, server build, records and selection on every
// call, so the test changes one of these at a time and asks again without rebuilding the list.
TEST_F(ProfilesWidgetTest, theMenuFollowsModeCompanyBuildAndSelection)
{
    setIsServerAdministrator(true);
    build({profile(3, "Three", {}), profile(5, "Five", {12}), profile(7, "Shared", {0})}, 12, true);
    select({"3", "5"});
    setServerBuildCode("7B211");
    // With a mixed selection both directions are offered: profile 3 can still be assigned to
    // company 12, and profile 5 can be taken from it.
    EXPECT_EQ(menu(), (std::vector<std::string>{"Assign to Company", "Remove from Company", "Remove From Server"}));
    setServerBuildCode("7B210");
    // Below build 7B211 "Remove From Server" is missing while a company is chosen.
    EXPECT_EQ(menu(), (std::vector<std::string>{"Assign to Company", "Remove from Company"}));
    select({"3"});
    // The two default entries need exactly one selected profile. "Remove from Company" is gone
    // because profile 3 lists no company.
    EXPECT_EQ(menu(), (std::vector<std::string>{"Assign to Company", "Set As Default CMYK", "Set As Default RGB"}));
    // All profiles: never assign; taking away only what lists company 0.
    widget->setSelectedCompanyId(0);
    select({"3", "5"});
    // The build is still 7B210 here, so under "All Profiles" removal from the server does not
    // depend on 7B211.
    EXPECT_EQ(menu(), (std::vector<std::string>{"Remove From Server"}));
    // findProfile() points at the widget's own record, so this edit is seen by the next menu.
    widget->findProfile(5)->companies = {12, 0};
    EXPECT_EQ(menu(), (std::vector<std::string>{"Remove from Company", "Remove From Server"}));
    // The shared profile lowers every count.
    select({"7"});
    EXPECT_EQ(menu(), (std::vector<std::string>{"Set As Default CMYK", "Set As Default RGB"}));
    // Normal mode: only taking profiles from the company.
    widget->setServerAdminMode(false);
    widget->setSelectedCompanyId(12);
    select({"3", "5"});
    EXPECT_EQ(menu(), (std::vector<std::string>{"Remove from Company"}));
    // Outside the list: no menu.
    EXPECT_TRUE(widget->contextMenuEntries(-50, -50).empty());
}

// The new default must be visible before the server has answered: the row's mark, the record's
// flag and its companies change in the call itself, while the preferences wait as pending changes.
TEST_F(ProfilesWidgetTest, settingADefaultSendsBothPreferencesAndMarksTheRowAtOnce)
{
    setIsServerAdministrator(true);
    build({profile(3, "Press", {4}, "0123456789abcdef0123456789abcdef"), profile(5, "Other", {4})}, 4, true,
          {{"Demo Print", 4}, {"Inks", 7}});
    select({"3"});
    widget->setDefaultRGBProfile();
    ASSERT_TRUE(row("3")->mIcon);
    EXPECT_NE(row("3")->mIcon->source().find("colors_rgb.png"), std::string::npos);
    EXPECT_TRUE(widget->findProfile(3)->defaultRGB);
    // A default profile is usable by every company, so the list grows from {4} to both companies
    // given to build().
    EXPECT_EQ(widget->findProfile(3)->companies, (std::vector<int>{4, 7}));
    std::vector<std::string> names, values;
    getPendingServerPrefChanges(names, values);
    // Names and values are paired by index, and the name and fingerprint of a default change
    // together.
    EXPECT_EQ(names, (std::vector<std::string>{"defaultRGBProfileName", "defaultRGBProfileFingerprint"}));
    EXPECT_EQ(values, (std::vector<std::string>{"Press", "0123456789abcdef0123456789abcdef"}));
    EXPECT_EQ(scripts.with("S_getServerPrefs").size(), 1u);
    // No row selected: nothing.
    select({});
    widget->setDefaultCMYKProfile();
    EXPECT_EQ(scripts.with("S_getServerPrefs").size(), 1u);
}

// Follows the replies in order: the profiles arrive and trigger the request for the preferences,
// and only the preferences' answer builds the interface, because the default marks depend on it.
TEST_F(ProfilesWidgetTest, repliesFillTheRecordsAndShowTheWindowOnlyAfterThePreferences)
{
    // The profiles element is not the first child, one name holds an escaped ampersand and the
    // second profile has no fingerprint, so the reader has to cope with all three.
    const std::string xml = "<r><other/><profiles><profile ProfileID='3' Name='A&amp;B' Fingerprint='f' companies='4,0'/>"
                            "<profile ProfileID='8' Name='Shared' companies='0'/></profiles></r>";
    widget->requestAsyncData(1);
    ASSERT_EQ(scripts.with("S_APIGetFavoriteProfilesXML").size(), 1u);
    // The profiles come base64 encoded, whereas the companies and preferences below are passed as
    // plain text.
    EXPECT_TRUE(widget->handleAction("getAsyncDataReturn", {base64Encode(xml)}));
    ASSERT_EQ(widget->getProfiles().size(), 2u);
    EXPECT_EQ(widget->getProfiles()[0].Name, "A&B");
    EXPECT_EQ(widget->getProfiles()[0].companies, (std::vector<int>{4, 0}));
    EXPECT_EQ(scripts.with("S_getServerPrefs").size(), 1u);
    EXPECT_FALSE(widget->getRootGroup()) << "nothing is built before the preferences";

    EXPECT_TRUE(widget->handleAction(
        "getAsyncCompaniesXmlReturn",
        {"<Envelope><Body><multiRef id='a'><id>4</id><name>Demo Print</name></multiRef><multiRef><id>7</id>"
         "<name>Inks, Papers &amp; Co</name></multiRef></Body></Envelope>"}));
    ASSERT_EQ(widget->getCompanies().size(), 2u);
    EXPECT_EQ(widget->getCompanies()[1].name, "Inks, Papers & Co");
    EXPECT_EQ(widget->getCompanies()[1].id, 7);

    // The letters around xmlPrefs show that the element is cut out of surrounding text. Its
    // fingerprint "f" equals that of profile 3, which therefore becomes the CMYK default and gets
    // an icon.
    EXPECT_TRUE(widget->handleAction("getAsyncServerPrefsDataReturn",
                                     {"x<xmlPrefs><defaultProfileFingerprint>f</defaultProfileFingerprint></xmlPrefs>y"}));
    EXPECT_TRUE(widget->getProfiles()[0].defaultCMYK);
    ASSERT_TRUE(widget->profileList());
    EXPECT_TRUE(row("3")->mIcon);

    // Damaged answers: no records, no companies; a required argument missing: not handled.
    EXPECT_TRUE(widget->handleAction("getAsyncDataReturn", {"%%%"}));
    // A reply that cannot be read empties the earlier records instead of leaving old ones in
    // place.
    EXPECT_TRUE(widget->getProfiles().empty());
    EXPECT_TRUE(widget->handleAction("getAsyncCompaniesXmlReturn", {"<no"}));
    EXPECT_TRUE(widget->getCompanies().empty());
    EXPECT_FALSE(widget->handleAction("changedCompanySelection", {}));
    EXPECT_FALSE(widget->handleAction("getAsyncDataReturn", {}));
}

// Files the chooser hands out: copies of a real profile.
std::vector<std::string> profileFiles(const std::vector<std::string>& names)
{
    const std::filesystem::path folder = tempRoot() / "profile-uploads";
    std::filesystem::create_directories(folder);
    std::vector<std::string> out;
    for (const std::string& name : names) {
        // The stream is a temporary and closes at the end of this statement, so each file has its
        // full 200 bytes before its path is handed out.
        std::ofstream(folder / name, std::ios::binary) << std::string(200, 'x');
        out.push_back((folder / name).string());
    }
    return out;
}

// Files upload one at a time from a queue, and the new profiles are assigned to the company
// together at the end. Nothing answers the upload scripts here, so the test plays the server by
// ending each upload and calling the callbacks itself.
TEST_F(ProfilesWidgetTest, uploadsRunOneAfterTheOtherWithTheirLabels)
{
    build({profile(3, "Known", {12})}, 12, true);
    const auto files = profileFiles({"f.icc", "g.icc", "h.icc"});
    setProfileFileChooser(
        [&](const std::string& title, const std::string& extensions, bool multiple, const std::string&) {
            EXPECT_EQ(title, "Choose Profile");
            EXPECT_EQ(extensions, "icc");
            EXPECT_TRUE(multiple);
            return files;
        });
    EXPECT_TRUE(widget->handleAction("sourceProfilesList.changedTo", {"[Choose Profile...]"}));
    // The label is the file name without its extension, then its position and the total. The first
    // file has already left the queue, so two remain.
    EXPECT_EQ(widget->getUploadLabel(), "f (1 Of 3)");
    EXPECT_EQ(widget->getUploadQueue().size(), 2u);

    // Progress: 99 shows the bar with the label, 100 and -1 hide it.
    const auto bar = std::dynamic_pointer_cast<qvlUIProgressBar>(widget->profileList()->findRenderById("progress"));
    ASSERT_TRUE(bar);
    profilesListWidget::onProfileUploadProgress(widget, 99);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mValue, 99);
    EXPECT_EQ(bar->mLabel, "f (1 Of 3)");
    for (int hidden : {100, -1}) {
        // The bar is shown again in each round; otherwise -1 would be tested on a bar that 100 had
        // already hidden.
        profilesListWidget::onProfileUploadProgress(widget, 99);
        profilesListWidget::onProfileUploadProgress(widget, hidden);
        EXPECT_FALSE(bar->isVisible()) << hidden;
    }

    // The first is new; the next starts from the master's queue.
    profileUpload().finish();
    // Id 40 is unknown to the list, so a record named after the file is added with the selected
    // company 12.
    profilesListWidget::onProfileUploaded(widget, files[0], 40, "fp40");
    EXPECT_EQ(widget->getUploadedProfileIds(), (std::vector<int>{40}));
    EXPECT_EQ(widget->findProfile(40)->companies, (std::vector<int>{12}));
    EXPECT_EQ(widget->findProfile(40)->Name, "f");
    // The next upload starts in a later pass of the main thread and not inside the callback, so
    // the label moves on only after this call.
    mainThreadPass();
    EXPECT_EQ(widget->getUploadLabel(), "g (2 Of 3)");

    // Cancelled during the second: it is listed and assigned, the third never starts.
    EXPECT_TRUE(widget->handleAction("cancelProfileUpload", {}));
    // Cancelling empties the queue but lets the running second upload finish. Its label therefore
    // stays at "g (2 Of 3)" even after another pass.
    EXPECT_TRUE(widget->getUploadQueue().empty());
    profileUpload().finish();
    profilesListWidget::onProfileUploaded(widget, files[1], 41, "fp41");
    mainThreadPass();
    EXPECT_EQ(widget->getUploadLabel(), "g (2 Of 3)");
    // One script carries both ids; finishing the first file alone sent none.
    ASSERT_EQ(scripts.with("S_APIAssignProfiles2Company").size(), 1u);
    EXPECT_NE(scripts.with("S_APIAssignProfiles2Company")[0].find("companyId:12,profilesId:'40,41'"), std::string::npos);
    EXPECT_TRUE(row("41"));

    // One file: its bare name; a profile already listed is not added nor assigned again.
    const auto single = profileFiles({"known.icc"});
    setProfileFileChooser(
        [&](const std::string&, const std::string&, bool, const std::string&) { return single; });
    EXPECT_TRUE(widget->handleAction("sourceProfilesList.changedTo", {"[Choose Profile...]"}));
    EXPECT_EQ(widget->getUploadLabel(), "known");
    profileUpload().finish();
    profilesListWidget::onProfileUploaded(widget, single[0], 3, "fp3");
    // Id 3 is already in the list, so it counts only as the current upload. The uploaded ids of
    // the previous round, 40 and 41, are gone as well, and the assign count stays at one.
    EXPECT_TRUE(widget->getUploadedProfileIds().empty());
    EXPECT_EQ(widget->getCurrentUploadId(), 3);
    EXPECT_EQ(scripts.with("S_APIAssignProfiles2Company").size(), 1u);

    // A cancelled choice: nothing queued, the cancel button off again.
    setProfileFileChooser([](const std::string&, const std::string&, bool, const std::string&) {
        return std::vector<std::string>{};
    });
    EXPECT_TRUE(widget->handleAction("sourceProfilesList.changedTo", {"[Choose Profile...]"}));
    EXPECT_FALSE(widget->getRootGroup()->getObject("cancelProfileUpload")->isEnabled());
}

// With a null first argument the helper reports company -1. An upload is still recorded, but with
// no company, and the assignment sends no script rather than one naming -1.
TEST_F(ProfilesWidgetTest, theHelperWithoutACompanyAssignsNothing)
{
    const auto master = std::dynamic_pointer_cast<qvlLayerMaster>(widget->getLayerMaster());
    auto helper = std::make_shared<profilesUploadHelper>(nullptr, master, widget->getRootGroup(), "sourceProfilesCombo");
    EXPECT_EQ(helper->getSelectedCompanyId(), -1);
    helper->addUploadedProfile("/tmp/new.icc", 90, "fp");
    EXPECT_TRUE(helper->findProfile(90)->companies.empty());
    helper->assignUploadedProfilesToCompany();
    EXPECT_TRUE(scripts.with("S_APIAssignProfiles2Company").empty());
}

} // namespace
