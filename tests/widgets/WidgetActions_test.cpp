/*
 * Feeds action strings to splitWidgetAction and compares the name and argument list it returns
 * with a table; a failed row prints its action.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/WidgetsManager.h"

using namespace orvane;

TEST(WidgetActionTest, repliesKeepTheirWholeTextAndOtherActionsSplitAtCommas)
{
    struct Row {
        std::string action, name;
        std::vector<std::string> arguments;
    };
    // A name ending in Return keeps the text up to the last closing parenthesis as one argument,
    // even an empty one, so paperLibUpdatedReturn() yields one empty string where restoreWidget()
    // yields none. With nothing before the parenthesis, the whole text is the name. Quotes go as a
    // pair, so a lone one stays.
    const Row rows[] = {
        {"closeWidget(colors)", "closeWidget", {"colors"}},
        {"restoreWidget()", "restoreWidget", {}},
        {"minimizeWidget", "minimizeWidget", {}},
        {"selectDisplay(a, b)", "selectDisplay", {"a", "b"}},
        // A company "Press, Inc." or a preferences text with commas stays one reply.
        {"getAsyncDataReturn(<c name='Press, Inc.'/>(x), y)", "getAsyncDataReturn", {"<c name='Press, Inc.'/>(x), y"}},
        {"getAsyncServerPrefsDataReturn( a,b )", "getAsyncServerPrefsDataReturn", {" a,b "}},
        {"paperLibUpdatedReturn()", "paperLibUpdatedReturn", {""}},
        {"getAsyncDataReturn(no close", "getAsyncDataReturn", {"no close"}},
        // The Lab value's export quotes it; the reader gets the bare L|a|b.
        {"getAsyncColorLABValueReturn('52.5|-3,1|7')", "getAsyncColorLABValueReturn", {"52.5|-3,1|7"}},
        {"getAsyncColorLABValueReturn(')", "getAsyncColorLABValueReturn", {"'"}},
        {"(Return)", "(Return)", {}},
    };
    for (const Row& row : rows) {
        const widgetAction split = splitWidgetAction(row.action);
        EXPECT_EQ(split.name, row.name) << row.action;
        EXPECT_EQ(split.arguments, row.arguments) << row.action;
    }
}
