#include "platform/system/uri_parts.h"

#include <gtest/gtest.h>

#include "tests/platform_system/uri_cases.h"

namespace kru {
namespace {

// The table that the Win32 reader is held to (tests/windows/core/uri_tests.cpp).
TEST(UriParts, AreThoseOfTheTable) {
  for (const test::TUriCase& c : test::UriCases()) {
    SCOPED_TRACE(c.Text);
    const std::optional<TUriParts> parts = ParseUri(c.Text);
    ASSERT_EQ(parts.has_value(), c.Parts.has_value());
    if (!parts) continue;
    EXPECT_EQ(parts->Scheme, c.Parts->Scheme);
    EXPECT_EQ(parts->Host, c.Parts->Host);
    EXPECT_EQ(parts->HasUserInfo, c.Parts->HasUserInfo);
    EXPECT_EQ(parts->Port, c.Parts->Port);
  }
}

}  // namespace
}  // namespace kru
