#pragma once

// What the markup writer's tests share: fresh id counters and flags for each
// test, and a look into written markup through libxml2 (XPath queries over
// the text, content attributes decoded).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include "foundation/Base64.h"
#include "markup/MarkupWriter.h"

namespace orvane::test {

/// Every test starts with the id counters at 0 and the texture flag down.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMarkupIdCounters();
        setForceNoTexture(false);
    }
    void TearDown() override { setForceNoTexture(false); }
};

/// Parsed markup (a fragment of several elements is wrapped in one root).
class Markup {
public:
    explicit Markup(const std::string& text, bool wrap = false)
    {
        const std::string whole = wrap ? "<fragment>" + text + "</fragment>" : text;
        myDoc.reset(xmlReadMemory(whole.data(), int(whole.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    }
    bool parsed() const { return myDoc != nullptr; }

    /// The attribute of every node the XPath finds, in document order; an
    /// absent attribute reads "<none>".
    std::vector<std::string> all(const std::string& path, const char* attribute) const
    {
        std::vector<std::string> out;
        for (xmlNodePtr node : nodes(path))
            out.push_back(value(node, attribute));
        return out;
    }
    /// The attribute of the first node found; "<no node>" when none is.
    std::string at(const std::string& path, const char* attribute) const
    {
        const std::vector<xmlNodePtr> found = nodes(path);
        return found.empty() ? "<no node>" : value(found.front(), attribute);
    }
    std::size_t count(const std::string& path) const { return nodes(path).size(); }
    /// The names of the attributes of the first node found, in order.
    std::vector<std::string> attributeNames(const std::string& path) const
    {
        std::vector<std::string> names;
        const std::vector<xmlNodePtr> found = nodes(path);
        if (found.empty()) return names;
        for (xmlAttrPtr a = found.front()->properties; a; a = a->next)
            names.emplace_back(reinterpret_cast<const char*>(a->name));
        return names;
    }

private:
    struct Free {
        void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
    };
    static std::string value(xmlNodePtr node, const char* attribute)
    {
        xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(attribute));
        if (!v) return "<none>";
        std::string text(reinterpret_cast<const char*>(v));
        xmlFree(v);
        return text;
    }
    std::vector<xmlNodePtr> nodes(const std::string& path) const
    {
        std::vector<xmlNodePtr> out;
        if (!myDoc) return out;
        xmlXPathContextPtr context = xmlXPathNewContext(myDoc.get());
        xmlXPathObjectPtr result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                out.push_back(result->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return out;
    }
    std::unique_ptr<xmlDoc, Free> myDoc;
};

/// The decoded `content` of the n-th element carrying one.
inline std::string decodedContent(const std::string& markup, const std::string& path)
{
    const Markup doc(markup, true);
    const std::string content = doc.at(path, "content");
    return base64Decode(content);
}

/// A group document of one colour list with its search field, as the list
/// writer builds a panel's: the rows' data are "1", "2", ... in order.
inline std::string colourListGroupDocument(const std::string& groupId, const std::string& listId,
                                           const std::vector<std::string>& labels)
{
    uiBuilder builder;
    uiGroupParams group;
    group.id = groupId;
    builder.writeGroup(group);
    uiListViewParams list;
    list.id = listId;
    list.groupName = groupId;
    list.labels = labels;
    for (std::size_t i = 0; i < labels.size(); ++i) list.data.push_back(std::to_string(i + 1));
    list.colorTags = true;
    list.enableSearchField = true;
    builder.addListView(list);
    builder.finish();
    return builder.documentText();
}

} // namespace orvane::test
