#pragma once

// What the markup reader's tests share: group documents built from plain
// markup, a master with a real UI-objects layer, and a recording object kind
// that stands in for the toolkit's controls: it keeps the markup handed to
// its loader, takes its geometry and a few flags from the markup's box, and
// answers mouse events as told.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "UITestSupport.h"
#include "foundation/Base64.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane::test {

/// One "object64" entry of a group document.
struct Object64 {
    std::string type;
    std::string id;
    std::string markup;              ///< plain markup, base64-encoded into "content"
    std::string extraAttributes = {}; ///< written as they stand
};

/// A group document: one "groupBox" (type and id, the plain group markup in
/// base64) and the objects in order.
inline std::string groupDocument(const std::string& type, const std::string& id, const std::string& groupMarkup,
                                 const std::vector<Object64>& objects = {})
{
    std::string text = "<root><groupBox id='" + id + "' type='" + type + "' content='" + base64Encode(groupMarkup) + "'/>";
    for (const Object64& o : objects)
        text += "<object64 type='" + o.type + "' id='" + o.id + "' content='" + base64Encode(o.markup) + "' " +
                o.extraAttributes + "/>";
    return text + "</root>";
}

/// The markup of an object whose box has these attributes.
inline std::string objectMarkup(const std::string& boxAttributes)
{
    return "<root><HBox " + boxAttributes + "></HBox></root>";
}

/// The recording kind. Its box ("HBox"/"VBox") gives it "x", "y", "width",
/// "height", "visible", "maskOverPrevious" and "dynamic"; events are recorded
/// with the point and answered by `takes`.
class RecordingObject : public qvlUIObjectRect {
public:
    using qvlUIObjectRect::qvlUIObjectRect;

    bool loadFromMarkup(const std::string& markup) override
    {
        loaded.push_back(markup);
        myXmlDoc doc(markup);
        const xmlNodePtr root = doc.document ? xmlDocGetRootElement(doc.document) : nullptr;
        for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            if (!xmlStrEqual(child->name, BAD_CAST "HBox") && !xmlStrEqual(child->name, BAD_CAST "VBox")) continue;
            mGeometry.readXmlAttributes(child);
            mObjectVisible = readBoolAttribute(child, "visible", true);
            mMaskOverPrevious = readBoolAttribute(child, "maskOverPrevious", false);
            dynamic = readBoolAttribute(child, "dynamic", false);
            break;
        }
        return true;
    }
    void buildChildren(xmlNodePtr element) override { built.push_back(reinterpret_cast<const char*>(element->name)); }
    bool isDynamic() const override { return dynamic; }
    void closeList() override { ++closes; }
    bool showFixedTitle(const std::string& title) override
    {
        titles.push_back(title);
        return true;
    }
    /// Every recording object's draw, in order.
    void draw() override { drawn.push_back(mId); }
    void setDisplayed(int opacity) override
    {
        qvlUIObjectRect::setDisplayed(opacity);
        displayed = opacity;
    }
    bool mouseMoved(const qvlViewPoint& p) override { return record("move", p); }
    bool mouseLeftButton(bool down, const qvlViewPoint& p) override { return record(down ? "press" : "release", p); }
    bool mouseRightButton(bool, const qvlViewPoint& p) override { return record("right", p); }
    void release() override
    {
        ++releases;
        qvlUIObjectRect::release();
    }

    bool record(const std::string& what, const qvlViewPoint& p)
    {
        events.push_back(what + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        return takes;
    }

    std::vector<std::string> loaded;
    std::vector<std::string> built;
    std::vector<std::string> events;
    std::vector<std::string> titles;
    static inline std::vector<std::string> drawn;
    bool takes = false;
    bool dynamic = false;
    int closes = 0;
    int releases = 0;
    int displayed = -1;
};

/// A master of a `width` x `height` view with its UI-objects layer, and
/// the recording kind registered under each of `kinds`.
struct LayerFixture : MasterFixture {
    explicit LayerFixture(int width = 800, int height = 600,
                          std::vector<std::string> kinds = {"widget", "sticker", "spacer", "navigation", "comboBox"})
        : MasterFixture(width, height)
    {
        RecordingObject::drawn.clear();
        // Actions are queued only while someone receives them.
        master->setActionCallback(receiver, [](const std::shared_ptr<void>&, const char*, int, int) {});
        layer = std::static_pointer_cast<qvlUIObjectsLayer>(master->createUIObjectsLayer(0));
        for (const std::string& kind : kinds)
            layer->registerObjectType(kind, [](const std::shared_ptr<qvlLayerMaster>& m) {
                return std::make_shared<RecordingObject>(m, nullptr);
            });
    }
    std::shared_ptr<RecordingObject> child(const std::shared_ptr<qvlUIGroup>& group, const std::string& id) const
    {
        return std::dynamic_pointer_cast<RecordingObject>(group->getObject(id));
    }
    /// A plain group of the layer loaded from `boxAttributes` on one box.
    std::shared_ptr<qvlUIGroup> group(const std::string& id, const std::string& boxAttributes,
                                      const std::string& box = "HBox")
    {
        return layer->createGroup("strip", id, "<root><" + box + " " + boxAttributes + "/></root>", true);
    }
    /// A recording child of the group, at the end, from its box attributes.
    std::shared_ptr<RecordingObject> add(const std::shared_ptr<qvlUIGroup>& group, const std::string& id,
                                         const std::string& boxAttributes, const std::string& kind = "widget")
    {
        auto object = std::dynamic_pointer_cast<RecordingObject>(
            layer->addObject(kind, id, objectMarkup(boxAttributes), nullptr, true));
        group->addObject(object, layer, -1);
        return object;
    }
    qvlViewPoint at(float x, float y) const { return qvlViewPoint(x, y, false, false, master); }

    std::shared_ptr<int> receiver = std::make_shared<int>(0);
    std::shared_ptr<qvlUIObjectsLayer> layer;
};

} // namespace orvane::test
