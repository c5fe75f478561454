#pragma once
// The visual styles as the rest of the runtime sees them: the active style, the names of all
// styles, switching by name, and a picture of a style. "Windows" is the system look.

#include <string>
#include <vector>

namespace kru {

class TStylesUtils {
 public:
  static constexpr const char* kSystemStyle = "Windows";

  // The active style's name in the letter case it is known by.
  static std::string GetActiveTheme();
  // "Windows" and every carried style; sorted without regard to case in the user's
  // collation order when `sorted`, otherwise "Windows" first and the others as carried.
  static void GetAvailables(std::vector<std::string>& themesList, bool sorted);
  // Makes the style named `themeName` (any letter case) active in every window. A name of
  // no style keeps the active one and, with `showError`, says so in an error dialog.
  // Answers whether a style of that name exists.
  static bool TrySetStyle(const std::string& themeName, bool showError);
  // From now on menus keep the system look whatever the style.
  static void RemoveMenuHook();
  // A sample window of the style, as PNG bytes. Throws std::runtime_error for "Windows",
  // for a name of no style and without a display.
  static std::string DrawThemePreview(const std::string& themeName, int width, int height);
};

}  // namespace kru
