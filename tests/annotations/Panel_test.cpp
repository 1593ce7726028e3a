// The side panels' base: the header goes first in what the panel passes on,
// the panel's rectangle starts below it, the background rectangle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MarkupTestSupport.h"
#include "markup/Panel.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/UIObjectRect.h"

namespace orvane {
namespace {

/// A header that notes, with each call, what the panel showed at that moment.
class WatchingHeader : public qvlUIGroup {
public:
    using qvlUIGroup::qvlUIGroup;
    // Each override notes first and forwards second, so an entry shows the panel as it stood
    // before the header itself changed. Forwarding first would let the base group's own follow-up
    // calls get into the list ahead of this one.
    bool setVisible(bool visible) override
    {
        seen.push_back("visible " + std::to_string(visible) + " while the panel's alpha " + alphaOfPanel());
        return qvlUIGroup::setVisible(visible);
    }
    void setAlpha(float alpha) override
    {
        seen.push_back("alpha " + std::to_string(int(alpha)) + " while the panel's " + alphaOfPanel());
        qvlUIGroup::setAlpha(alpha);
    }
    void setParentWidth(int width) override
    {
        seen.push_back("width " + std::to_string(width) + " while the panel's " + widthOfPanel());
        qvlUIGroup::setParentWidth(width);
    }
    void readAttributes() override
    {
        seen.push_back("attributes");
        qvlUIGroup::readAttributes();
    }
    // The alpha is cut to a whole number so that entries can be compared as exact strings. Until
    // headerOf sets the panel, the text is "-", so calls made while the header is being created
    // are harmless.
    std::string alphaOfPanel() const { return panel ? std::to_string(int(panel->getAlpha())) : "-"; }
    std::string widthOfPanel() const
    {
        return panel ? std::to_string(int(panel->mGeometry.parentRect.width())) : "-";
    }
    std::vector<std::string> seen;
    // Not owned: the panel holds the header through a shared pointer, and a shared pointer back
    // would keep both alive for good.
    qvlUIGroup* panel = nullptr;
};

/// A concrete panel as the notes and sign-off panels are: it shares its
/// reference width with its header.
class TestPanel : public qvlPanel {
public:
    using qvlPanel::qvlPanel;
    void setParentWidth(int width) override { forwardParentWidth(width); }
    void readAttributes() override
    {
        // Noted before the base class runs, so "(panel next)" followed by "attributes" proves that
        // the header's call came out of the panel's own readAttributes.
        if (auto watching = std::dynamic_pointer_cast<WatchingHeader>(header)) watching->seen.push_back("(panel next)");
        qvlPanel::readAttributes();
    }
};

// The two test classes are registered under type names, so the layer's createGroup builds them
// from markup as it would any group.
struct Panels : testing::Test, test::LayerFixture {
    Panels()
    {
        layer->registerGroupType("testPanel", [](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<TestPanel>(m);
        });
        layer->registerGroupType("watchingHeader", [](const std::shared_ptr<qvlLayerMaster>& m) {
            return std::make_shared<WatchingHeader>(m);
        });
    }
    std::shared_ptr<TestPanel> panel(const std::string& box)
    {
        return std::dynamic_pointer_cast<TestPanel>(
            layer->createGroup("testPanel", "notes", "<root><VBox " + box + "/></root>", true));
    }
    std::shared_ptr<WatchingHeader> headerOf(const std::shared_ptr<TestPanel>& p, const std::string& box)
    {
        auto h = std::dynamic_pointer_cast<WatchingHeader>(
            layer->createGroup("watchingHeader", "notesHeader", "<root><VBox " + box + "/></root>", true));
        // The link is made only after creation, and in both directions: the header needs the panel
        // for its notes, and the panel needs the header to pass calls on to.
        h->panel = p.get();
        p->header = h;
        return h;
    }
};

TEST_F(Panels, withoutAHeaderAPanelIsItsGroup)
{
    const auto p = panel("x='0' y='0' width='300' height='400'");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->getHeader());
    const qvlRect own = p->qvlUIGroup::getRect();
    EXPECT_EQ(p->getRect(), own);
    p->setAlpha(100);
    EXPECT_FLOAT_EQ(p->getAlpha(), 100);
    p->setParentWidth(500);
    EXPECT_DOUBLE_EQ(p->mGeometry.parentRect.width(), 500);
    p->clear();
    p->clear(); // the second finds nothing left
    EXPECT_FALSE(p->header);
    EXPECT_FALSE(p->background);
}

TEST_F(Panels, theRectangleStartsTwoBelowTheHeader)
{
    const auto p = panel("x='0' y='0' width='300' height='400'");
    const auto h = headerOf(p, "x='0' y='100' width='100%' height='25'");
    const qvlRect r = p->getRect();
    // The header's top of 100 plus its height of 25 gives 125, and the gap of two puts the panel's
    // top at 127.
    EXPECT_DOUBLE_EQ(h->getRect().bottom, 125);
    EXPECT_DOUBLE_EQ(r.top, 127);
    EXPECT_DOUBLE_EQ(h->mGeometry.parentRect.right, p->qvlUIGroup::getRect().right) << "the header's parent is the panel";
}

TEST_F(Panels, theHeaderHearsFirst)
{
    const auto p = panel("x='0' y='0' width='300' height='400'");
    const auto h = headerOf(p, "x='0' y='0' width='100%' height='30'");
    p->setAlpha(255);
    // Setting 255 gives a known alpha to start from. Clearing then drops that call and those from
    // creation, so index 0 is the call with 40.
    h->seen.clear();
    p->setAlpha(40);
    p->setParentWidth(640);
    p->readAttributes();
    p->setVisible(false);
    // (A group's setVisible sets its alpha too: the header's own calls follow.)
    ASSERT_GE(h->seen.size(), 5u) << testing::PrintToString(h->seen);
    EXPECT_EQ(h->seen[0], "alpha 40 while the panel's 255");
    // Only the beginning is compared, because the test does not fix the earlier width. The next
    // check rules out that the panel had already taken 640.
    EXPECT_EQ(h->seen[1].rfind("width 640 while the panel's ", 0), 0u);
    EXPECT_NE(h->seen[1], "width 640 while the panel's 640");
    EXPECT_EQ(h->seen[2], "(panel next)");
    EXPECT_EQ(h->seen[3], "attributes");
    EXPECT_EQ(h->seen[4], "visible 0 while the panel's alpha 40");
    EXPECT_FLOAT_EQ(p->getAlpha(), 0) << "then the panel's own";

    p->clear();
    EXPECT_FALSE(p->header) << "clear lets the header go";
}

TEST_F(Panels, theBackgroundTakesThePanelsAlphaWhileTheMasterLives)
{
    const auto p = panel("x='0' y='0' width='300' height='400'");
    p->setAlpha(200.7f);
    p->createBackground();
    ASSERT_TRUE(p->background);
    // 200.7 is cut to 200, not rounded to 201.
    EXPECT_EQ(p->background->mOpacity, 200);
    EXPECT_EQ(p->background->getLayer(), layer);
    const auto first = p->background;

    // With the master gone the background stays as it was.
    auto orphan = std::make_shared<TestPanel>(nullptr);
    orphan->background = first;
    orphan->createBackground();
    EXPECT_EQ(orphan->background, first);
    p->createBackground();
    // Holding the earlier background in first keeps its address in use, so differing pointers
    // really mean a new object.
    EXPECT_NE(p->background, first) << "a new one replaces the earlier";
}

} // namespace
} // namespace orvane
