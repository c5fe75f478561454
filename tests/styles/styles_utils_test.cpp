// The visual styles as the theme functions see them, without a window (on Linux and under
// Wine): the names in the user's collation order, switching by name in any letter case, and
// the styles that have no picture.

#include "shared/styles/styles_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/styles/style_palettes.h"

namespace kru {
namespace {

TEST(StylesUtils, ListsTheSystemLookAndEveryCarriedStyle) {
  std::vector<std::string> carried;
  TStylesUtils::GetAvailables(carried, false);
  ASSERT_EQ(carried.size(), StylePalettes().size() + 1);
  EXPECT_EQ(carried.front(), TStylesUtils::kSystemStyle);

  // The styles are carried in order; sorted, "Windows" goes before the names it begins.
  std::vector<std::string> expected(carried.begin() + 1, carried.end());
  const auto windows10 = std::find(expected.begin(), expected.end(), "Windows10");
  ASSERT_NE(windows10, expected.end());
  expected.insert(windows10, TStylesUtils::kSystemStyle);
  std::vector<std::string> sorted;
  TStylesUtils::GetAvailables(sorted, true);
  EXPECT_EQ(sorted, expected);
}

TEST(StylesUtils, SwitchesByNameInAnyCase) {
  const struct {
    std::string name;
    bool found;
    std::string active;  // after the switch
  } cases[] = {
      {"luna", true, "Luna"},
      {"No Such Style", false, "Luna"},
      {"WINDOWS10 DARK", true, "Windows10 Dark"},
      {"windows", true, "Windows"},
      {"", false, "Windows"},
      {"Metropolis UI Blue", true, "Metropolis UI Blue"},
      {"Windows", true, "Windows"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TStylesUtils::TrySetStyle(c.name, false), c.found) << c.name;
    EXPECT_EQ(TStylesUtils::GetActiveTheme(), c.active) << c.name;
  }
}

TEST(StylesUtils, NoPictureOfTheSystemLookOrOfNoStyle) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"Windows", "Not available \"Windows\" preview."},
               {"No Such Style", "Style 'No Such Style' not found"}};
  for (const auto& c : cases) {
    try {
      TStylesUtils::DrawThemePreview(c.name, 200, 100);
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace kru
