/*
 * Checks both states of Result, for a value type and for void: building it from a plain value or
 * an Error, testing it as a boolean, and reading the side it holds.
 */
#include <string>

#include <gtest/gtest.h>

#include "foundation/Result.h"

using orvane::Errc;
using orvane::Error;
using orvane::Result;

TEST(Result, carriesValueOrError)
{
    Result<std::string> good = std::string("tile");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, "tile");
    EXPECT_EQ(good->size(), 4u);

    Result<std::string> bad = Error{Errc::ioFailed, "disk gone"};
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, Errc::ioFailed);
    EXPECT_EQ(bad.valueOr("fallback"), "fallback");

    Result<void> done;
    EXPECT_TRUE(done);
    Result<void> failed = Error{Errc::cancelled, "stop"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "stop");
}
