#pragma once

// Small look-ups of the displays widget's controls in its group; each gives
// nothing or false when the group or the control is missing.

#include <memory>
#include <string>

namespace orvane {

class qvlUIGroup;
class qvlUIObject;
class qvlUITextField;

std::shared_ptr<qvlUIObject> control(const std::shared_ptr<qvlUIGroup>& group, const std::string& id);
/// Whether the toggle button shows itself selected.
bool isToggleSelected(const std::shared_ptr<qvlUIGroup>& group, const std::string& id);
void setToggleSelected(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, bool selected);
void setControlEnabled(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, bool enabled);
void setControlVisible(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, bool visible);
/// Selects, without posting its action, the combo's row whose data is the text.
void selectComboData(const std::shared_ptr<qvlUIGroup>& group, const std::string& id, const std::string& data);
/// The text field of that id inside the box.
std::shared_ptr<qvlUITextField> fieldInBox(const std::shared_ptr<qvlUIGroup>& group, const std::string& box,
                                           const std::string& field);
/// The first child field of a label box.
std::shared_ptr<qvlUITextField> firstField(const std::shared_ptr<qvlUIGroup>& group, const std::string& id);

} // namespace orvane
