// The first page the main window opens, from its command line.

#include <gtest/gtest.h>

#include "shared/browser/browser_hosting.h"

namespace {

TEST(StartPageURLFor, SecondaryWindowOnlyWithExactlyOurIdAndAUrl) {
  const struct {
    std::vector<std::string> arguments;
    const char* expected;
  } cases[] = {
      {{}, "file:///index.html"},
      {{"my.app"}, "file:///index.html"},
      {{"my.app", "file:///other page.html?x=1"}, "file:///other page.html?x=1"},
      {{"My.App", "file:///other.html"}, "file:///index.html"},
      {{"other.app", "file:///other.html"}, "file:///index.html"},
      {{"my.app", "file:///other.html", "extra"}, "file:///index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kru::StartPageURLFor(c.arguments, "my.app", "index.html"), c.expected)
        << testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(kru::StartPageURLFor({}, "my.app", "start/home.html"), "file:///start/home.html");
}

}  // namespace
