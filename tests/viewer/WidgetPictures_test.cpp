// The pictures the widgets name outside the toolbar: every name the markup
// writers, the panel header, the image menu and the toolkit's own code use
// is among the assets the build draws, and widgets built from the writers'
// markup show them.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "MarkupTestSupport.h"
#include "foundation/Base64.h"
#include "markup/MarkupSnippets.h"
#include "markup/MarkupWriter.h"
#include "session/SessionState.h"
#include "ui/objects/Dialogs.h"
#include "ui/renders/UIRender.h"
#include "viewer/ImageContextMenu.h"
#include "viewer/PanelHeader.h"

using namespace orvane;

namespace {

// Compares the ending only, and with case: "toolbar/icon.png" passes, while "icon.PNG",
// "icon.png?v=1" and an empty value do not.
bool namesPicture(const std::string& value)
{
    for (const char* extension : {".png", ".tif", ".jpg"})
        if (value.ends_with(extension)) return true;
    return false;
}

// Every attribute value of the markup that names a picture of the assets
// folder, nested "content" documents included. Server addresses (a
// thumbnail's icon) are the server's, not ours.
void collectPictures(const std::string& markup, std::set<std::string>& names)
{
    // An XML document has exactly one root, but a writer's fragment may be several sibling
    // elements. The wrapper supplies that root, and empty markup still parses, to a fragment
    // without children.
    const std::string whole = "<fragment>" + markup + "</fragment>";
    // The parser stays off the network and prints no errors of its own; a failed parse comes back
    // as null and is reported by the assertion below.
    xmlDocPtr doc =
        xmlReadMemory(whole.data(), int(whole.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR);
    // A fatal assertion only returns from this call, and needs a void function, so the names leave
    // through a reference parameter. The test is marked failed but the caller carries on with its
    // next markup.
    ASSERT_TRUE(doc) << markup.substr(0, 200);
    // A std::function because the lambda calls itself by name. It captures doc, names and itself
    // by reference, which holds as it is used only within this call.
    const std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr node) {
        // Siblings are taken by the loop and children by recursion, so the stack grows with the
        // depth of the markup, not with its length.
        for (; node; node = node->next) {
            // Text and comment nodes are passed over, as only elements carry the attribute list
            // read below.
            if (node->type != XML_ELEMENT_NODE) continue;
            for (xmlAttrPtr a = node->properties; a; a = a->next) {
                // libxml2 returns an allocated copy with entities resolved, or null for an empty
                // attribute. It is copied into the string before being freed.
                xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
                std::string value = v ? reinterpret_cast<const char*>(v) : "";
                xmlFree(v);
                // Image sources travel base64-encoded.
                if (xmlStrEqual(a->name, BAD_CAST "source64")) value = base64Decode(value);
                if (xmlStrEqual(a->name, BAD_CAST "content"))
                    collectPictures(base64Decode(value), names);
                else if (namesPicture(value) && value.find("://") == std::string::npos)
                    names.insert(value);
            }
            walk(node->children);
        }
    };
    walk(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
}

std::string u8(const std::u16string& text)
{
    return wideToUtf8String(text);
}

// What the markup writers put into groups: toggles, check boxes, folder
// tiles, notes, combo boxes with their colour marks, lists, radios.
std::vector<std::string> writersMarkup()
{
    // One builder serves the whole function. The group and its two buttons gather in its document,
    // read once after finish(); the later write calls return their markup, each kept as a separate
    // entry.
    uiBuilder builder;
    uiGroupParams group;
    group.id = "widgets";
    builder.writeGroup(group);
    uiToggleButtonParams toggle;
    toggle.id = "toggle";
    builder.addToggleButton(toggle);
    builder.addUVButton(toggle);
    builder.finish();
    std::vector<std::string> out{builder.documentText()};
    for (const bool toggleStyle : {false, true}) {
        uiCheckboxParams box;
        box.toggleStyle = toggleStyle;
        box.showNewBanner = true;
        out.push_back(builder.writeCheckbox(box));
    }
    for (const bool home : {false, true})
        out.push_back(builder.writeFolderThumb("http://server/folder", "Covers", 0, 0, 100, 100, 3, 2, true,
                                               home, "open()"));
    out.push_back(builder.writeNoteItem(7, 0, 10, "100%", 30, "Warmer", "2026-12-02",
                                        "http://server/UsersIcon/ann.png", "ann", false, true, true));
    uiComboBoxParams combo;
    combo.id = "papers";
    combo.labels = {"Coated", "Uncoated"};
    combo.data = {"1", "2"};
    // One tag names a colour and the other has nothing after the colon, so both forms go through
    // the writer.
    combo.tags = {"colorTag:Red", "colorTag:"};
    combo.colorTags = true;
    combo.enableSearchField = true;
    combo.progressBar = true;
    out.push_back(builder.writeComboBox(combo));
    uiListViewParams list;
    list.enableSearchField = true;
    out.push_back(builder.writeListView(list));
    uiRadioParams radio;
    radio.labels = {"mm", "inch"};
    out.push_back(builder.writeRadio(radio));
    out.push_back(builder.writeScrollBar(uiScrollBarParams{}));
    out.push_back(u8(checkboxMarkup(u"agree", u"I agree", u"agree()", u"0", u"0", 120, 20, true, true)));
    return out;
}

// The fixture base is constructed before the constructor's body runs, so master can be given its
// folder there.
struct WidgetPictures : testing::Test, test::MasterFixture {
    WidgetPictures()
    {
        // The pictures the assets tool drew at build time.
        master->setResourcesFolder(ORVANE_VIEWER_RESOURCES);
    }
    // The administrator setting lives outside the fixture and would otherwise carry over into
    // later tests. TearDown also runs after a fatal failure in the test body.
    void TearDown() override { setIsCompanyAdministrator(false); }
};

} // namespace

TEST_F(WidgetPictures, everyPictureTheWidgetsNameIsAmongTheAssets)
{
    // The colour-mark strip's upload button is written for administrators only.
    setIsCompanyAdministrator(true);
    // A set, so a picture named by several widgets is resolved, and reported if missing, only
    // once.
    std::set<std::string> named;
    for (const std::string& markup : writersMarkup())
        collectPictures(markup, named);
    for (const char* panel : {"infos", "fx"}) {
        PanelHeaderInputs in;
        in.headerType = "infoHeader";
        in.panelName = panel;
        in.canEditSourceProfile = true;
        collectPictures(panelHeaderMarkup(in), named);
    }
    ImageMenuState menu;
    menu.navigationEnabled = true;
    collectPictures(writeContextMenu(imageContextMenuParams(menu)), named);
    // Named by the toolkit's and the documents' own code rather than markup.
    for (const char* colour : {"red", "green", "blue", "cyan", "magenta", "yellow", "orange", "white",
                               "black", "grey", "rgba(10%,20%,30%,100%)"})
        named.insert(colorMarkImagePath(colour).substr(std::string("/assets/").size()));
    // These go straight into the set without passing namesPicture, written relative to the
    // resources folder like the collected ones.
    for (const char* name :
         {"delete.tif", "watermark.tif", "1.tif", "2.tif", "3.tif", "4.tif", "5.tif", "6.tif", "hide_up.tif",
          "hide_down.tif", "hide_over.tif", "hide_disabled.tif", "toolbar/but_remove.png",
          "toolbar/fullscreen.png", "toolbar/icon.png", "toolbar/progress.png", "toolbar/download.png"})
        named.insert(name);

    // Non-fatal checks let one run list every missing picture. This loop would pass on an empty
    // set, which is why the list after it demands particular names.
    for (const std::string& name : named) {
        std::string path;
        EXPECT_TRUE(resolveAssetPath(master, name, path)) << name;
    }
    // The collector reached every kind of widget.
    for (const char* name : {"toolbar/toggleOn.png",
                             "toolbar/toggleNone.png",
                             "toolbar/checkbox_on.png",
                             "toolbar/new_banner.png",
                             "toolbar/arrow_up_small.png",
                             "toolbar/arrow_up_small_lit.png",
                             "toolbar/arrow_down_small_lit.png",
                             "toolbar/folderHome.png",
                             "toolbar/folderDown.png",
                             "toolbar/but_delete.png",
                             "toolbar/upload.png",
                             "toolbar/uploadDown.png",
                             "toolbar/downloadDown.png",
                             "toolbar/colorMarkAlpha.png",
                             "toolbar/radio_on.png",
                             "toolbar/uvNone.png",
                             "toolbar/search.png",
                             "toolbar/showsignoffs_grayed.png",
                             "toolbar/showmeasure.png",
                             "frame.png",
                             "warning.tif",
                             "toolbar/but_fx_lit.png",
                             "toolbar/but_clear_down.png",
                             "toolbar/but_copy.png",
                             "toolbar/icon_view_options_down.png",
                             "toolbar/but_dock_locked.png"})
        EXPECT_TRUE(named.contains(name)) << name;
}
