/*
 * Checks the white point wheel's markup as text, with a null master and no layer built from it.
 * wheelMarkup() runs the writer inside a host group, and the tests query the resulting document by
 * id and attribute. An object64 carries its content encoded, so anything inside the wheel or the
 * controls has to be decoded before it can be searched. The last test stands apart and covers how
 * long a handed-over Lab array stays reachable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "markup/WriterTestSupport.h"
#include "widgets/WhitePointWheel.h"

using namespace orvane;
using namespace orvane::test;

namespace {

std::string wheelMarkup(const std::shared_ptr<qvlLayerMaster>& master, bool showUI, bool withRangeChoice)
{
    uiBuilder builder;
    uiGroupParams group;
    group.id = "host";
    builder.writeGroup(group);
    // The box goes in as top 5, left 0, bottom 95 and right 100 percent. The markup holds position
    // and size instead, so the test expects y 5%, height 95 - 5 = 90% and width 100 - 0 = 100%.
    writeWhitePointWheelMarkup(master, 5, 0, 95, 100, builder, 2, 100, showUI, withRangeChoice);
    builder.finish();
    return builder.documentText();
}

std::vector<std::string> objectIds(const std::string& text)
{
    return Markup(text).all("//object64", "id");
}

} // namespace

TEST_F(WriterTest, theWheelsMarkupPlacesItsBoxInPercentAndWritesItsSixLines)
{
    const std::string text = wheelMarkup(nullptr, true, true);
    const Markup doc(text);
    ASSERT_TRUE(doc.parsed());
    EXPECT_EQ(doc.at("//object64[@id='WPWheel']", "type"), "whitePointWheel");
    const Markup wheel(decodedContent(text, "//object64[@id='WPWheel']"));
    ASSERT_TRUE(wheel.parsed());
    for (const auto& [attribute, value] : std::vector<std::pair<const char*, const char*>>{
             {"x", "0%"}, {"y", "5%"}, {"width", "100%"}, {"height", "90%"}, {"color", "dark grey"}})
        EXPECT_EQ(wheel.at("//HBox", attribute), value) << attribute;
    EXPECT_EQ(wheel.all("//textField", "id"),
              (std::vector<std::string>{"WPWheelLab", "WPWheelRGB", "aMinus", "aPlus", "bPlus", "bMinus"}));
    EXPECT_EQ(wheel.all("//textField", "text"),
              (std::vector<std::string>{"L(100) a(0) b(0)", "R(255) G(255) B(255)", "a-", "a+", "b-", "b+"}));
    // Comparing with six entries checks the number of lines as well as the value on each.
    EXPECT_EQ(wheel.all("//textField", "notexture"), std::vector<std::string>(6, "true"));
    EXPECT_EQ(wheel.all("//textField", "editable"), std::vector<std::string>(6, "false"));
    EXPECT_EQ(wheel.all("//textField", "maximumCount"), std::vector<std::string>(6, "1000"));

    // The controls around it, in order; the L field starts at the L given.
    EXPECT_EQ(objectIds(text), (std::vector<std::string>{"WPWheel", "bottomUp", "ABrangeSelection", "LFieldValueBox",
                                                          "incrementFieldMinus", "incrementFieldPlus", "wheelUIToggle"}));
    const Markup field(decodedContent(text, "//object64[@id='LFieldValueBox']"));
    EXPECT_EQ(field.at("//textField", "id"), "LFieldValue");
    EXPECT_EQ(field.at("//textField", "text"), "100");
    EXPECT_NE(decodedContent(text, "//object64[@id='ABrangeSelection']").find("ABrangeSelectionChanged(?*)"),
              std::string::npos);
}

TEST_F(WriterTest, withoutTheRangeChoiceTheRestIsTheSameAndShowUIOnlyTurnsTheToggle)
{
    const std::string with = wheelMarkup(nullptr, true, true);
    const std::string without = wheelMarkup(nullptr, true, false);
    EXPECT_EQ(without.find("ABrangeSelection"), std::string::npos);
    std::vector<std::string> ids = objectIds(with);
    // Index 2 is ABrangeSelection; the remaining ids must match in the same order.
    ids.erase(ids.begin() + 2);
    EXPECT_EQ(objectIds(without), ids);
    EXPECT_EQ(decodedContent(with, "//object64[@id='WPWheel']"), decodedContent(without, "//object64[@id='WPWheel']"));
    // SHOW UI off: the toggle unselected, everything still written visible.
    const std::string hidden = wheelMarkup(nullptr, false, true);
    // The flag leaves the set of objects unchanged and alters only the content of the toggle.
    EXPECT_EQ(objectIds(hidden), objectIds(with));
    EXPECT_NE(decodedContent(with, "//object64[@id='wheelUIToggle']"),
              decodedContent(hidden, "//object64[@id='wheelUIToggle']"));
    EXPECT_EQ(decodedContent(hidden, "//object64[@id='wheelUIToggle']").find("visible='false'"), std::string::npos);
}

// (A master's layer that gets the type makes the wheel: the widgets' tests
// find a qvlUIObjectWhitePointWheel in every hosting widget's group.)
TEST(WheelLabHandOver, livesOnlyAsLongAsItsOwner)
{
    auto owner = std::make_unique<wheelLabOwner>();
    float lab[3] = {1, 2, 3};
    owner->handOver(lab);
    // The target is the caller's own array and not a copy, so the array has to live as long as the
    // owner does.
    EXPECT_EQ(wheelLabTarget().get(), lab);
    owner.reset();
    // Once the owner is gone the target is empty, so users must test it before writing through it.
    EXPECT_FALSE(wheelLabTarget());
}
