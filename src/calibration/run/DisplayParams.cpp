#include "calibration/run/DisplayParams.h"
#include "foundation/Path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <libxml/tree.h>

#include "calibration/engine/CalibrationRecord.h"
#include "colour/CalibrationStatus.h"
#include "colour/DisplayDevices.h"
#include "devices/booths/BoothRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/AtomicFile.h"
#include "foundation/Logger.h"
#include "foundation/NamedLogger.h"
#include "foundation/XmlDoc.h"
#include "plugins/monitors/DDCParams.h"

namespace orvane {
namespace {

constexpr std::size_t kNodeLimit = 10000;

const myLogger& ddcLog()
{
    static const myLogger channel = detail::namedLogger("DDC");
    return channel;
}

struct CacheElement {
    std::string query;
    std::string recognized;
    displayParamsEntry entry;
};

struct Database {
    std::recursive_mutex lock;
    std::vector<displayParamsNode> root;
    std::vector<viewboothRecord> booths;
    std::string boothName;
    std::string lampName;
    bool loaded = false;
    std::vector<CacheElement> cache;
    std::uint64_t passes = 0;
};

Database& db()
{
    static Database* database = new Database;
    return *database;
}

std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : std::string(); }

std::optional<std::string> property(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string result = text(value);
    xmlFree(value);
    return result;
}

std::string content(xmlNodePtr node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string result = text(value);
    xmlFree(value);
    return result;
}

bool isElement(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

template <class Visit>
void forEachChild(xmlNodePtr parent, const char* name, Visit&& visit)
{
    for (xmlNodePtr child = parent ? parent->children : nullptr; child; child = child->next)
        if (isElement(child, name)) visit(child);
}

/// Copies the named attributes into the node; false, with a "DDC" line, when
/// a required one is missing.
bool takeAttributes(displayParamsNode& node, xmlNodePtr element, std::initializer_list<const char*> required,
                    std::initializer_list<const char*> optional)
{
    for (const char* name : required) {
        auto value = property(element, name);
        if (!value) {
            ddcLog().print("DisplayParams.xml ERROR: missing %s attribute for %s, element skipped\n", name,
                           node.tag.c_str());
            return false;
        }
        node.attributes.emplace_back(name, std::move(*value));
    }
    for (const char* name : optional)
        if (auto value = property(element, name)) node.attributes.emplace_back(name, std::move(*value));
    return true;
}

displayParamsNode makeNode(const char* tag)
{
    displayParamsNode node;
    node.tag = tag;
    return node;
}

void readViewbooths(displayParamsNode& product, xmlNodePtr element)
{
    forEachChild(element, "viewbooth", [&](xmlNodePtr boothElement) {
        displayParamsNode booth = makeNode("viewbooth");
        if (!takeAttributes(booth, boothElement, {"name", "shortname", "code"}, {})) return;
        forEachChild(boothElement, "lamp", [&](xmlNodePtr lampElement) {
            displayParamsNode lamp = makeNode("lamp");
            if (!takeAttributes(lamp, lampElement, {"type", "code"}, {})) return;
            for (const char* axis : {"xyY_x", "xyY_y"}) {
                displayParamsNode value = makeNode(axis);
                forEachChild(lampElement, axis, [&](xmlNodePtr v) { value.text = content(v); });
                lamp.children.push_back(std::move(value));
            }
            booth.children.push_back(std::move(lamp));
        });
        product.children.push_back(std::move(booth));
    });
}

displayParamsNode buildTree(xmlNodePtr rootElement)
{
    displayParamsNode displays = makeNode("displays");
    forEachChild(rootElement, "brand", [&](xmlNodePtr brandElement) {
        displayParamsNode brand = makeNode("brand");
        if (!takeAttributes(brand, brandElement, {"name"}, {})) return;
        const std::string brandName = *brand.attribute("name");
        forEachChild(brandElement, "model", [&](xmlNodePtr modelElement) {
            displayParamsNode model = makeNode("model");
            if (!takeAttributes(model, modelElement, {"filter"}, {})) return;
            model.brand = brandName;
            forEachChild(modelElement, "product", [&](xmlNodePtr productElement) {
                displayParamsNode product = makeNode("product");
                takeAttributes(product, productElement, {}, {"type", "uiname"});
                forEachChild(productElement, "parameter", [&](xmlNodePtr parameterElement) {
                    displayParamsNode parameter = makeNode("parameter");
                    if (!takeAttributes(parameter, parameterElement, {"name"}, {})) return;
                    parameter.text = content(parameterElement);
                    product.children.push_back(std::move(parameter));
                });
                readViewbooths(product, productElement);
                model.children.push_back(std::move(product));
            });
            brand.children.push_back(std::move(model));
        });
        displays.children.push_back(std::move(brand));
    });
    return displays;
}

/// Depth first over the tree, at most kNodeLimit nodes.
template <class Visit>
void walk(const std::vector<displayParamsNode>& nodes, Visit&& visit)
{
    std::size_t seen = 0;
    std::vector<const displayParamsNode*> stack;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) stack.push_back(&*it);
    while (!stack.empty() && seen < kNodeLimit) {
        const displayParamsNode* node = stack.back();
        stack.pop_back();
        ++seen;
        visit(*node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(&*it);
    }
}

void rebuildBooths(Database& d)
{
    d.booths.clear();
    walk(d.root, [&](const displayParamsNode& node) {
        if (node.tag != "viewbooth") return;
        const std::string* name = node.attribute("name");
        if (!name) {
            ddcLog().print("DisplayParams.xml ERROR: missing name attribute for viewbooth %s\n", node.tag.c_str());
            return;
        }
        auto booth = std::find_if(d.booths.begin(), d.booths.end(), [&](const auto& b) { return b.name == *name; });
        if (booth == d.booths.end()) {
            viewboothRecord record;
            record.name = *name;
            const std::string* shortName = node.attribute("shortname");
            record.shortName = shortName ? *shortName : *name;
            const std::string* code = node.attribute("code");
            record.code = code ? std::atoi(code->c_str()) : 0;
            d.booths.push_back(std::move(record));
            booth = d.booths.end() - 1;
        }
        for (const displayParamsNode& lamp : node.children) {
            if (lamp.tag != "lamp") continue;
            const std::string* type = lamp.attribute("type");
            if (!type) {
                ddcLog().print("DisplayParams.xml ERROR: missing name attribute for lamp %s in viewbooth %s\n",
                               lamp.tag.c_str(), node.tag.c_str());
                continue;
            }
            if (std::any_of(booth->lamps.begin(), booth->lamps.end(), [&](const auto& l) { return l.type == *type; }))
                continue;
            const std::string* code = lamp.attribute("code");
            booth->lamps.push_back({*type, code ? std::atoi(code->c_str()) : 0, 0.0f, 0.0f});
        }
    });
}

bool parseLocked(Database& d, const std::string& path)
{
    d.root.clear();
    if (path == "/Support/DisplayParams.xml") return false;
    debugOutput("DISPLAYPARAMS path=" + path + "\n");
    std::string source;
    myXmlDoc doc;
    if (!readTextFile(path, source) || !doc.parse(source, false)) {
        ddcLog().print("parseDisplayParamsXml error: %s\n", "invalid input xmlDefinition");
        logToFile("calibrator.log", "parseDisplayParamsXml error: %s\n", "invalid input xmlDefinition string");
        return false;
    }
    xmlNodePtr rootElement = xmlDocGetRootElement(doc.document);
    if (!rootElement) {
        logToFile("calibrator.log", "parseDisplayParamsXml error: %s\n", "corrupted whitePointUpdates.xml file");
        return false;
    }
    d.root.push_back(buildTree(rootElement));
    return true;
}

bool loadLocked(Database& d, std::string path)
{
    if (d.loaded) return true;
    if (path.find("DDCParams.txt") != std::string::npos)
        path = path.substr(0, path.size() >= 13 ? path.size() - 13 : 0) + "DisplayParams.xml";
    // Installations written for Windows name it "displayParams.xml" too.
    if (const std::string found = findFileIgnoringCase(path); !found.empty()) path = found;
    if (!parseLocked(d, path)) return false;
    d.loaded = true;
    rebuildBooths(d);
    return true;
}

bool readAtLocked(Database& d, const std::string& path)
{
    std::fprintf(stderr, "READ DISPLAYPARAMS at : %s\n", path.c_str());
    return loadLocked(d, path);
}

bool booleanText(const std::string& value)
{
    static const char* const kTrue[] = {"1", "true", "True", "TRUE", "yes", "Yes", "YES"};
    return std::any_of(std::begin(kTrue), std::end(kTrue), [&](const char* t) { return value == t; });
}

std::string trimmed(const std::string& value)
{
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

void replaceStars(std::string& pattern, const std::string& with)
{
    std::string result;
    for (char c : pattern) {
        if (c == '*') result += with;
        else result += c;
    }
    pattern = std::move(result);
}

void fillEntry(displayParamsEntry& entry, const displayParamsNode& model, const displayParamsNode& product)
{
    entry = displayParamsEntry{};
    const std::string* filter = model.attribute("filter");
    entry.filterPattern = filter ? *filter : std::string();
    entry.filter = entry.filterPattern;
    if (!entry.filter.empty() && entry.filter.back() == '*') {
        entry.prefixFilter = true;
        entry.filter.pop_back();
    }
    entry.brand = model.brand;
    if (const std::string* uiName = product.attribute("uiname")) entry.uiName = *uiName;
    entry.uiNamePattern = entry.uiName;
    entry.displayName = entry.uiName;
    replaceStars(entry.displayName, entry.filter);

    for (const displayParamsNode& child : product.children) {
        if (child.tag == "parameter") {
            const std::string* nameOf = child.attribute("name");
            if (!nameOf) continue;
            const std::string& name = *nameOf;
            const std::string& v = child.text;
            const int number = std::atoi(v.c_str());
            if (name == "ddc") entry.ddc = std::int16_t(number);
            else if (name == "gains") entry.gains = booleanText(v);
            else if (name == "lum_lut") entry.lumLut = booleanText(v);
            else if (name == "rgb_lut") entry.rgbLut = booleanText(v);
            else if (name == "delay" || name == "ddc_delay") entry.ddcDelay = number;
            else if (name == "delay_between_blocks" || name == "ddc_delay_between_blocks")
                entry.ddcDelayBetweenBlocks = number;
            else if (name == "brightness_max") entry.brightnessMax = number;
            else if (name == "gain_start") entry.gainStart = number;
            else if (name == "gain_end") entry.gainEnd = number;
            else if (name == "resolution_width") entry.resolutionWidth = number;
            else if (name == "resolution_height") entry.resolutionHeight = number;
            else if (name == "ppi" || name == "dpi") entry.density = float(std::atof(v.c_str()));
            else if (name == "sensor_position_landscape") entry.sensorPositionLandscape = v;
            else if (name == "sensor_position_portrait") entry.sensorPositionPortrait = v;
            else if (name == "calibration_mode") entry.calibrationMode = std::atoi(trimmed(v).c_str());
        } else if (child.tag == "viewbooth") {
            displayParamsBooth booth;
            if (const std::string* v = child.attribute("name")) booth.name = *v;
            if (const std::string* v = child.attribute("shortname")) booth.shortName = *v;
            if (const std::string* v = child.attribute("code")) booth.code = std::atoi(v->c_str());
            for (const displayParamsNode& lampNode : child.children) {
                if (lampNode.tag != "lamp") continue;
                displayParamsLamp lamp;
                if (const std::string* v = lampNode.attribute("type")) lamp.type = *v;
                if (const std::string* v = lampNode.attribute("code")) lamp.code = std::atoi(v->c_str());
                for (const displayParamsNode& axis : lampNode.children) {
                    if (axis.tag == "xyY_x") lamp.x = float(std::atof(axis.text.c_str()));
                    if (axis.tag == "xyY_y") lamp.y = float(std::atof(axis.text.c_str()));
                }
                booth.lamps.push_back(std::move(lamp));
            }
            entry.viewbooths.push_back(std::move(booth));
        }
    }
}

bool sameSize(const displayParamsEntry& entry, std::int32_t a, std::int32_t b)
{
    return (entry.resolutionWidth == a && entry.resolutionHeight == b) ||
           (entry.resolutionWidth == b && entry.resolutionHeight == a);
}

void applyBoothLamp(const Database& d, displayParamsEntry& entry)
{
    entry.lampX = entry.lampY = 0;
    for (const displayParamsBooth& booth : entry.viewbooths) {
        if (booth.name != d.boothName) continue;
        for (const displayParamsLamp& lamp : booth.lamps) {
            if (!d.lampName.empty() && lamp.type != d.lampName) continue;
            entry.lampX = std::int32_t(lamp.x * 10000.0f);
            entry.lampY = std::int32_t(lamp.y * 10000.0f);
            return;
        }
    }
}

std::optional<displayParamsEntry> searchLocked(Database& d, const std::string& name, std::int32_t a, std::int32_t b,
                                               bool exact)
{
    if (d.root.empty()) {
        const std::string resources = calibratorResourcesPath();
        if (resources.empty()) std::fprintf(stderr, "EMPTY RESOURCES PATH\n");
        const std::string path = resources + "/Support/DisplayParams.xml";
        ddcLog().print("parsing %s\n", path.c_str());
        readAtLocked(d, path);
    }
    ++d.passes;
    const std::string clean = sanitizeDisplayName(name);

    std::vector<const displayParamsNode*> models;
    walk(d.root, [&](const displayParamsNode& node) {
        if (node.tag == "model") models.push_back(&node);
    });
    const auto filterLength = [](const displayParamsNode* m) {
        const std::string* filter = m->attribute("filter");
        return filter ? filter->size() : 0;
    };
    std::stable_sort(models.begin(), models.end(),
                     [&](const auto* l, const auto* r) { return filterLength(l) > filterLength(r); });

    displayParamsEntry entry;
    const displayParamsNode* lastModel = nullptr;
    const displayParamsNode* lastProduct = nullptr;
    for (const displayParamsNode* model : models) {
        for (const displayParamsNode& product : model->children) {
            if (product.tag != "product") continue;
            fillEntry(entry, *model, product);
            entry.recognizedName.clear();
            if (!displayParamsMatches(entry, clean, exact)) continue;
            lastModel = model;
            lastProduct = &product;
            if ((a == 0 && b == 0) || sameSize(entry, a, b)) return entry;
        }
    }
    if (!lastModel) return std::nullopt;
    fillEntry(entry, *lastModel, *lastProduct);
    displayParamsMatches(entry, clean, exact);
    return entry;
}

std::optional<displayParamsEntry> quickLocked(Database& d, const std::string& name, std::int32_t a, std::int32_t b)
{
    ddcLog().print("Looking for display %s\n", name.c_str());
    const auto find = [&](bool bySize) {
        return std::find_if(d.cache.begin(), d.cache.end(), [&](const CacheElement& e) {
            if (e.query != name && e.recognized != name) return false;
            return !bySize || sameSize(e.entry, a, b);
        });
    };
    const bool sized = a != 0 || b != 0;
    auto hit = find(sized);
    if (hit == d.cache.end() && a != 0 && b != 0) hit = find(false);
    if (hit != d.cache.end()) {
        ddcLog().print("Found Display in findQuickDDCParamsMatch: \"%s\" is recognized as: \"%s%s\"\n", name.c_str(),
                       hit->entry.filter.c_str(), hit->entry.prefixFilter ? "*" : "");
        applyBoothLamp(d, hit->entry);
        return hit->entry;
    }
    std::fprintf(stderr, "try perfect match\n");
    auto entry = searchLocked(d, name, a, b, true);
    if (!entry) {
        std::fprintf(stderr, "try filter otherwise\n");
        entry = searchLocked(d, name, a, b, false);
    }
    if (!entry) {
        std::fprintf(stderr, "old ways\n");
        return std::nullopt;
    }
    const std::string recognized = entry->recognizedName.empty() ? name : entry->recognizedName;
    d.cache.push_back({name, recognized, *entry});
    ddcLog().print("Added for quick display Params search: %s , %s\n", name.c_str(), recognized.c_str());
    applyBoothLamp(d, *entry);
    return entry;
}

// ---- the update merge, on libxml2 documents -------------------------------

std::vector<xmlNodePtr> children(xmlNodePtr parent, const char* name)
{
    std::vector<xmlNodePtr> found;
    forEachChild(parent, name, [&](xmlNodePtr child) { found.push_back(child); });
    return found;
}

xmlNodePtr childWith(xmlNodePtr parent, const char* name, const char* attribute, const std::string& value)
{
    for (xmlNodePtr child : children(parent, name))
        if (property(child, attribute) == value) return child;
    return nullptr;
}

int resolutionParameter(xmlNodePtr product, const char* name)
{
    xmlNodePtr parameter = childWith(product, "parameter", "name", name);
    return parameter ? std::atoi(content(parameter).c_str()) : 0;
}

/// Adds to `into` (an element of the target document) a copy of every child
/// of `from` named `name` whose `key` attribute `into` lacks.
void keepMissing(xmlNodePtr into, xmlNodePtr from, const char* name, const char* key)
{
    for (xmlNodePtr child : children(from, name)) {
        const auto value = property(child, key);
        if (!value || childWith(into, name, key, *value)) continue;
        xmlAddChild(into, xmlDocCopyNode(child, into->doc, 1));
    }
}

void mergeProduct(xmlNodePtr copy, xmlNodePtr existing)
{
    keepMissing(copy, existing, "parameter", "name");
    for (xmlNodePtr booth : children(existing, "viewbooth")) {
        const auto name = property(booth, "name");
        if (!name) continue;
        if (xmlNodePtr same = childWith(copy, "viewbooth", "name", *name)) keepMissing(same, booth, "lamp", "type");
        else xmlAddChild(copy, xmlDocCopyNode(booth, copy->doc, 1));
    }
}

void unlinkAndFree(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

void mergeModel(xmlNodePtr updateModel, xmlNodePtr model, bool remove, std::vector<xmlNodePtr>& doomedProducts,
                std::vector<xmlNodePtr>& doomedModels)
{
    for (xmlNodePtr product : children(updateModel, "product")) {
        const auto uiName = property(product, "uiname");
        if (!uiName) {
            ddcLog().print("updateDisplayParamsXml: product without uiname skipped\n");
            continue;
        }
        int width = resolutionParameter(product, "resolution_width");
        int height = resolutionParameter(product, "resolution_height");
        xmlNodePtr existing = nullptr;
        for (xmlNodePtr candidate : children(model, "product")) {
            if (property(candidate, "uiname") != *uiName) continue;
            const int w = resolutionParameter(candidate, "resolution_width");
            const int h = resolutionParameter(candidate, "resolution_height");
            if (width == 0 && height == 0) {
                width = w;
                height = h;
            } else if (w != width || h != height) {
                continue;
            }
            existing = candidate;
            break;
        }
        if (!existing) {
            xmlAddChild(model, xmlDocCopyNode(product, model->doc, 1));
            logToFile("calibrator.log", "updateDisplayParamsXml update: added new product %s %dx%d\n", uiName->c_str(),
                      width, height);
        } else if (remove) {
            if (std::find(doomedProducts.begin(), doomedProducts.end(), existing) == doomedProducts.end())
                doomedProducts.push_back(existing);
            if (std::find(doomedModels.begin(), doomedModels.end(), model) == doomedModels.end())
                doomedModels.push_back(model);
            logToFile("calibrator.log", "updateDisplayParamsXml update: removed existing product %s %dx%d\n",
                      uiName->c_str(), width, height);
        } else {
            xmlNodePtr copy = xmlDocCopyNode(product, model->doc, 1);
            mergeProduct(copy, existing);
            xmlReplaceNode(existing, copy);
            xmlFreeNode(existing);
            logToFile("calibrator.log", "updateDisplayParamsXml update: replaced existing product %s %dx%d\n",
                      uiName->c_str(), width, height);
        }
    }
}

} // namespace

const std::string* displayParamsNode::attribute(const std::string& name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

bool readDisplayParamsAt(const std::string& path)
{
    std::lock_guard hold(db().lock);
    return readAtLocked(db(), path);
}

bool loadDisplayParamsOnce(const std::string& path)
{
    std::lock_guard hold(db().lock);
    return loadLocked(db(), path);
}

bool parseDisplayParamsXml(const std::string& path)
{
    std::lock_guard hold(db().lock);
    return parseLocked(db(), path);
}

void resetDisplayParams()
{
    std::lock_guard hold(db().lock);
    db().root.clear();
    db().booths.clear();
    db().cache.clear();
    db().loaded = false;
}

std::optional<displayParamsNode> displayParamsRoot()
{
    std::lock_guard hold(db().lock);
    if (db().root.empty()) return std::nullopt;
    return db().root.front();
}

bool updateDisplayParamsXml(const std::string& targetPath, const std::string& definition, bool remove, bool save)
{
    myXmlDoc update;
    if (!update.parse(definition, false)) {
        logToFile("calibrator.log", "updateDisplayParamsXml error: %s\n", "invalid input xmlDefinition string");
        return false;
    }
    xmlNodePtr updateRoot = xmlDocGetRootElement(update.document);
    if (!updateRoot) {
        logToFile("calibrator.log", "updateDisplayParamsXml error: %s\n", "corrupted input xmlDefinition string");
        return false;
    }

    myXmlDoc target;
    std::string source;
    std::error_code missing;
    if (!std::filesystem::exists(targetPath, missing)) {
        if (!save) {
            logToFile("calibrator.log", "updateDisplayParamsXml error: missing file: %s\n", targetPath.c_str());
            return false;
        }
        target.document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        xmlDocSetRootElement(target.document, xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("adjustments")));
    } else if (readTextFile(targetPath, source)) {
        target.parse(source, false);
    }
    xmlNodePtr root = target.document ? xmlDocGetRootElement(target.document) : nullptr;
    if (!root) {
        logToFile("calibrator.log", "updateDisplayParamsXml error: %s\n", "corrupted whitePointUpdates.xml file");
        return false;
    }

    std::vector<xmlNodePtr> doomedProducts, doomedModels, doomedBrands;
    for (xmlNodePtr updateBrand : children(updateRoot, "brand")) {
        const std::string brandName = property(updateBrand, "name").value_or("");
        xmlNodePtr brand = childWith(root, "brand", "name", brandName);
        if (!brand) {
            xmlAddChild(root, xmlDocCopyNode(updateBrand, target.document, 1));
            logToFile("calibrator.log", "updateDisplayParamsXml update: added new brand %s\n", brandName.c_str());
            continue;
        }
        for (xmlNodePtr updateModel : children(updateBrand, "model")) {
            const std::string filter = property(updateModel, "filter").value_or("");
            xmlNodePtr model = childWith(brand, "model", "filter", filter);
            if (!model) {
                xmlAddChild(brand, xmlDocCopyNode(updateModel, target.document, 1));
                logToFile("calibrator.log", "updateDisplayParamsXml update: added new model %s\n", filter.c_str());
                continue;
            }
            const std::size_t before = doomedModels.size();
            mergeModel(updateModel, model, remove, doomedProducts, doomedModels);
            if (doomedModels.size() != before &&
                std::find(doomedBrands.begin(), doomedBrands.end(), brand) == doomedBrands.end())
                doomedBrands.push_back(brand);
        }
    }
    for (xmlNodePtr product : doomedProducts) unlinkAndFree(product);
    for (xmlNodePtr model : doomedModels)
        if (children(model, "product").empty()) unlinkAndFree(model);
    for (xmlNodePtr brand : doomedBrands)
        if (children(brand, "model").empty()) unlinkAndFree(brand);

    if (save) {
        xmlChar* bytes = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(target.document, &bytes, &size, "UTF-8", 1);
        const std::string written(reinterpret_cast<const char*>(bytes), bytes ? std::size_t(size) : 0);
        xmlFree(bytes);
        if (!replaceFileAtomically(targetPath, written)) {
            logToFile("calibrator.log", "updateDisplayParamsXml error: cannot write %s\n", targetPath.c_str());
            return false;
        }
    }
    return true;
}

std::vector<std::string> viewboothNames()
{
    std::lock_guard hold(db().lock);
    std::vector<std::string> names;
    for (const auto& booth : db().booths) names.push_back(booth.name);
    return names;
}

std::vector<viewboothRecord> viewbooths()
{
    std::lock_guard hold(db().lock);
    return db().booths;
}

std::vector<std::string> lampNamesOfViewbooth(const char* boothName)
{
    std::vector<std::string> names;
    if (!boothName) return names;
    std::lock_guard hold(db().lock);
    for (const auto& booth : db().booths) {
        if (booth.name != boothName) continue;
        for (const auto& lamp : booth.lamps) names.push_back(lamp.type);
        break;
    }
    return names;
}

std::string boothShortCode(const std::string& name)
{
    static const std::pair<const char*, const char*> kCodes[] = {
        {"GTI SOFV-1ex", "GTI"},
        {"JUST Color Communicator2", "JCC"},
        {"Florescent Lighting", "JCC"},
        {"JUST Virtual ProofStation", "JVP"},
        {"JUST LED Lighting", "JLD"},
        {"LED Lighting", "JLD"},
        {"JUST LED Lighting D50", "D50_JLD"},
        {"JUST LED Lighting D65", "D65_JLD"},
        {"Lumisk D50", "D50_LK"},
        {"Lumisk D65", "D65_LK"},
        {"Lumisk", "D50_LK"},
        {"QVL Color Lumisk", "D50_LK"},
    };
    for (const auto& [full, code] : kCodes)
        if (name == full) return code;
    return name;
}

void setCurrentBooth(const char* boothName, const char* lampName)
{
    std::lock_guard hold(db().lock);
    Database& d = db();
    d.boothName = boothName ? boothName : "";
    d.lampName = lampName ? lampName : "";
    std::vector<CacheElement> previous;
    previous.swap(d.cache);
    for (const CacheElement& element : previous)
        quickLocked(d, element.query, element.entry.resolutionWidth, element.entry.resolutionHeight);
}

std::string sanitizeDisplayName(const std::string& name)
{
    static constexpr std::string_view kReplaced = "/\\\"?';:[]{}|+=*&^%$!`~><,";
    std::string result = name;
    for (char& c : result)
        if (kReplaced.find(c) != std::string_view::npos) c = '-';
    return result;
}

bool displayParamsMatches(displayParamsEntry& entry, const std::string& name, bool exact)
{
    std::string q = name;
    while (!q.empty() && static_cast<unsigned char>(q.back()) <= 32) q.pop_back();
    std::string number;
    if (q.size() >= 2 && q[q.size() - 2] == ' ' && q.back() >= '0' && q.back() <= '9') {
        number = q.substr(q.size() - 2);
        q.resize(q.size() - 2);
    }
    while (!q.empty() && q.back() == ' ') q.pop_back();

    const std::string& filter = entry.filter;
    bool bySample = false;
    if (q.size() == filter.size() && q == filter) {
        bySample = true;
    } else if (q.size() > filter.size() && entry.prefixFilter) {
        if (exact) return false;
        bySample = q.compare(0, filter.size(), filter) == 0;
    }
    if (bySample) {
        ddcLog().print("Found matching display by sample %s\n", filter.c_str());
        std::string sample = sanitizeDisplayName(name);
        while (!sample.empty() && sample.back() == ' ') sample.pop_back();
        entry.recognizedName = entry.uiName;
        replaceStars(entry.recognizedName, sample);
        const std::string& r = entry.recognizedName;
        if (!number.empty() && (r.size() < 2 || r.compare(r.size() - 2, 2, number) != 0)) entry.recognizedName += number;
        return true;
    }
    if (!exact && !entry.displayName.empty() && name == entry.displayName) {
        ddcLog().print("Found matching display by uiNameFilter %s\n", entry.displayName.c_str());
        return true;
    }
    return false;
}

std::optional<displayParamsEntry> findDisplayParamsEntry(const std::string& name, std::int32_t sizeA,
                                                         std::int32_t sizeB, bool exact)
{
    std::lock_guard hold(db().lock);
    return searchLocked(db(), name, sizeA, sizeB, exact);
}

std::optional<displayParamsEntry> findQuickDDCParamsMatch(const std::string& name, std::int32_t sizeA,
                                                          std::int32_t sizeB)
{
    std::lock_guard hold(db().lock);
    return quickLocked(db(), name, sizeA, sizeB);
}

std::optional<displayParamsEntry> recognizeDisplayName(int index, std::string& outputName, bool appendNumber)
{
    char name[128] = {};
    getDisplayDeviceNames(index, name, nullptr, nullptr);
    outputName = name;
    if (appendNumber) appendDisplayNumber(outputName, index + 1);
    const DisplayRect rect = getDisplayRectFromIndex(index);
    auto entry = findQuickDDCParamsMatch(outputName, std::int32_t(rect.height()), std::int32_t(rect.width()));
    if (entry && !entry->recognizedName.empty()) outputName = entry->recognizedName;
    return entry;
}

std::uint64_t displayParamsSearchPasses()
{
    std::lock_guard hold(db().lock);
    return db().passes;
}

void installDisplayParamsDatabase()
{
    setDisplayParamsLookup([](const std::string& name, const DisplayRect& rect) {
        return findQuickDDCParamsMatch(name, std::int32_t(rect.width()), std::int32_t(rect.height()));
    });
    setDisplayNameRecognizer([](int index, std::string& outputName, bool appendNumber) -> const displayParamsEntry* {
        // The colour layer reads the entry at once on this thread.
        thread_local displayParamsEntry kept;
        auto entry = recognizeDisplayName(index, outputName, appendNumber);
        if (!entry) return nullptr;
        kept = std::move(*entry);
        return &kept;
    });
    setDisplayParamsBoothNames([](const std::string& name) { return boothShortCode(name); });
    // The makers' plug-ins ask by model name alone.
    setDDCParamsLookup([](const std::string& name) -> std::optional<DDCParamsEntry> {
        const auto entry = findQuickDDCParamsMatch(name, 0, 0);
        if (!entry) return std::nullopt;
        DDCParamsEntry ddc;
        ddc.name = entry->filterPattern;
        ddc.gainsInMonitor = entry->gains ? 1 : 0;
        ddc.luminanceLutInMonitor = entry->lumLut ? 1 : 0;
        ddc.rgbLutsInMonitor = entry->rgbLut ? 1 : 0;
        ddc.delay = entry->ddcDelay;
        ddc.delayBetweenBlocks = entry->ddcDelayBetweenBlocks;
        ddc.brightnessMax = entry->brightnessMax;
        ddc.gainStart = entry->gainStart;
        ddc.gainEnd = entry->gainEnd;
        ddc.colourMode = entry->calibrationMode;
        return ddc;
    });
    setCurrentViewBoothHook([](const std::string& booth, const std::optional<std::string>& lamp) {
        setCurrentBooth(booth.c_str(), lamp ? lamp->c_str() : nullptr);
    });
    setBoothTargetSource([] {
        std::lock_guard hold(db().lock);
        return BoothTarget{db().boothName, db().lampName, false};
    });
}

} // namespace orvane
