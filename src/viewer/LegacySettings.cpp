// viewer.xml, the settings file of older versions: read when viewer.cfg is
// missing, never written.

#include <libxml/tree.h>

#include "foundation/ApplicationServices.h"
#include "foundation/Path.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "viewer/ViewerConfig.h"
#include "viewer/detail/SettingsTable.h"
#include "viewer/detail/SettingsText.h"

namespace orvane {

using namespace viewer_detail;

namespace {

bool hasAttribute(xmlNodePtr element, const char* name)
{
    return xmlHasProp(element, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// One attribute through the markup readers: flags are "true" or "1", numbers
// length expressions of reference 1, window edges reals without viewer.cfg's
// wrap correction; a missing attribute gives the key's default.
void readAttribute(const Setting& setting, viewerConfig& config, xmlNodePtr element)
{
    if (!hasAttribute(element, setting.name)) {
        readSettingText(setting, config, setting.fallback);
        return;
    }
    const SettingMember member = setting.member(config);
    switch (setting.form) {
    case SettingForm::flag: *std::get<bool*>(member) = readBoolAttribute(element, setting.name, false); break;
    case SettingForm::invertedFlag: *std::get<bool*>(member) = !readBoolAttribute(element, setting.name, false); break;
    case SettingForm::integer:
        *std::get<std::int32_t*>(member) = readIntAttribute(element, setting.name, leadingInt(setting.fallback), 1);
        break;
    case SettingForm::edge:
        *std::get<double*>(member) = readFloatAttribute(element, setting.name, 0.0f, 1.0f);
        break;
    case SettingForm::real:
        *std::get<float*>(member) = readFloatAttribute(element, setting.name, leadingFloat(setting.fallback), 1.0f);
        break;
    case SettingForm::text:
    case SettingForm::displayList:
    case SettingForm::nameList:
    case SettingForm::targetList:
        readSettingText(setting, config, withoutForbiddenControls(readTextAttribute(element, setting.name, "")));
        break;
    }
}

void readElement(std::span<const Setting> settings, viewerConfig& config, xmlNodePtr element)
{
    for (const Setting& setting : settings)
        if (xmlStrcmp(element->name, reinterpret_cast<const xmlChar*>(setting.section)) == 0)
            readAttribute(setting, config, element);
}

} // namespace

void viewerConfig::readLegacySettings()
{
    const std::string path = legacySettingsFilePath();
    if (!fileExists(path)) {
        readLayout();
        return;
    }
    std::string text;
    (void)readTextFile(path, text);
    // Nothing writes this file any more: what libxml2 recovers of a damaged
    // one is the only copy of those settings there is.
    const myXmlDoc doc(text);
    const xmlNodePtr root = doc.document ? xmlDocGetRootElement(doc.document) : nullptr;
    if (!root) return;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        readElement(viewerSettings(), *this, child);
        readElement(calibrationSettings(), *this, child);
    }
    if (panelSelected.empty()) panelSelected = "infos";
    readLayout();
}

} // namespace orvane
