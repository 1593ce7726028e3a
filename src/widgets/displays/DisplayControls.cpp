#include "widgets/displays/DisplayControls.h"

#include "markup/UIGroup.h"
#include "ui/lists/ComboBox.h"
#include "ui/objects/Buttons.h"
#include "ui/text/TextField.h"

namespace orvane {

std::shared_ptr<qvlUIObject> control(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    return group ? group->getObject(id) : nullptr;
}

bool isToggleSelected(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(control(group, id));
    return button && button->isSelected();
}

void setToggleSelected(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, bool selected)
{
    if (const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(control(group, id)))
        button->setSelected(selected);
}

void setControlEnabled(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, bool enabled)
{
    if (const auto object = control(group, id)) object->setEnabled(enabled);
}

void setControlVisible(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, bool visible)
{
    if (const auto object = control(group, id)) object->setVisible(visible);
}

void selectComboData(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, const std::string& data)
{
    const auto combo = std::dynamic_pointer_cast<qvlUIObjectComboBox>(control(group, id));
    if (!combo) return;
    const int index = combo->indexOfItem(data);
    if (index < 0) return;
    combo->selectIndex(index, false);
    if (const auto row = combo->getItem(index)) combo->setLabelText(row->getText());
}

std::shared_ptr<qvlUITextField> fieldInBox(const std::shared_ptr<qvlUIGroup>& group, const std::string& box,
                                           const std::string& field)
{
    const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(control(group, box));
    return rect ? rect->getObjectById(field) : nullptr;
}

std::shared_ptr<qvlUITextField> firstField(const std::shared_ptr<qvlUIGroup>& group, const std::string& id)
{
    const auto rect = std::dynamic_pointer_cast<qvlUIObjectRect>(control(group, id));
    return rect ? rect->getObjectAt(0) : nullptr;
}

} // namespace orvane
