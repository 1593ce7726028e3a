#include "widgets/ListWidgetMarkup.h"

#include "foundation/Base64.h"
#include "markup/UIGroup.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "ui/renders/ProgressBar.h"
#include "viewer/Viewer.h"

#include "foundation/ApplicationServices.h"
#include "markup/MarkupWriter.h"

namespace orvane {

uiTextRowParams listSearchRow(const std::string& id, const std::string& y, const std::string& action)
{
    uiTextRowParams row;
    row.id = id;
    row.x = "15";
    row.y = y;
    row.width = "50%-20";
    row.height = 20;
    row.editAction = action;
    row.color = "black";
    row.borderColor = "white";
    row.textColor = "white";
    row.fontSize = 12;
    row.iconSource = "toolbar/search.png";
    row.iconWidth = 20;
    row.iconHeight = 20;
    return row;
}

uiListViewParams listRowsView(const std::string& id, const std::string& y, const std::string& height,
                              const std::string& action)
{
    uiListViewParams list;
    list.id = id;
    list.x = "15";
    list.y = y;
    list.width = "100%-30";
    list.height = height;
    list.itemHeight = 20;
    list.color = "rgb(25%,25%,25%)";
    list.textColor = "white";
    list.fontSize = 12;
    list.itemColor = "rgb(25%,25%,25%)";
    list.itemColorAlt = "rgb(35%,35%,35%)";
    list.changedSelectionAction = action;
    list.progressBar = true;
    return list;
}

uiComboBoxParams listCombo(const std::string& id, const std::string& y, const std::string& action)
{
    uiComboBoxParams combo;
    combo.id = id;
    combo.x = "50%+5";
    combo.y = y;
    combo.width = "50%-20";
    combo.height = "300";
    combo.labelBoxHeight = 20;
    combo.itemHeight = 20;
    combo.color = "black";
    combo.comboColor = "grey";
    combo.borderColor = "grey";
    combo.labelColor = "white";
    combo.textColor = "white";
    combo.fontSize = 12;
    combo.labelFontSize = 12;
    combo.itemColor = "rgb(25%,25%,25%)";
    combo.itemColorAlt = "rgb(35%,35%,35%)";
    combo.changedSelectionAction = action;
    return combo;
}

void writeBottomBar(uiBuilder& builder)
{
    builder.addClickableRect(true, "", "0", "100%-28", "100%", "28", "rgba(15%,15%,15%,100%)", "", false, 0);
}

void writeServerAdminToggle(uiBuilder& builder, const std::string& kind, bool on, const std::string& x,
                            int labelFontSize)
{
    uiToggleButtonParams toggle;
    toggle.id = "serverAdminModeToggle";
    toggle.selected = on;
    toggle.onClick = "toggleWidgetServerAdminMode(" + kind + ")";
    toggle.x = x;
    toggle.y = "100%-28";
    toggle.width = 32;
    toggle.height = 28;
    toggle.hasLabel = true;
    toggle.labelText = translateString("SERVER ADMIN");
    toggle.labelX = 40;
    toggle.labelFontSize = labelFontSize;
    toggle.labelColor = "white";
    builder.addToggleButton(toggle);
}

bool showListUploadProgress(qvlUIObjectListView* list, int percent, const std::string& text)
{
    const auto bar = list ? std::dynamic_pointer_cast<qvlUIProgressBar>(list->findRenderById("progress")) : nullptr;
    if (!bar) return false;
    if (percent < 0 || percent == 100) {
        bar->setVisible(false);
    } else {
        bar->setVisible(true);
        bar->mValue = percent;
        bar->mLabel = text;
        bar->setTextureDirty(true);
    }
    return true;
}

bool missingActionArguments(const std::vector<std::string>& arguments)
{
    if (!arguments.empty()) return false;
    qvlViewer::reportMissingArguments();
    return true;
}

void applyListSearch(const std::shared_ptr<qvlUIGroup>& group, const std::string& rowId, const std::string& fieldId,
                     const std::shared_ptr<qvlUIObjectListView>& list, const std::string& encoded)
{
    if (group)
        if (const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(group->getObject(rowId)))
            if (const auto field = box->getObjectById(fieldId)) field->setText(base64Decode(encoded));
    if (list) list->setSearchText(encoded);
}

bool serverAdminToggleOn(const std::shared_ptr<qvlUIGroup>& group)
{
    const auto toggle =
        group ? std::dynamic_pointer_cast<qvlUIObjectButton>(group->getObject("serverAdminModeToggle")) : nullptr;
    return toggle && toggle->isSelected();
}

} // namespace orvane
