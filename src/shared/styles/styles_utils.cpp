/*
 * Keeps the process-wide active palette and the menu flag in two globals and pushes their
 * combination to the platform through ApplyStyleLook. A null ActivePalette stands for the system
 * look "Windows". TrySetStyle and RemoveMenuHook change the globals and re-apply only when the
 * outcome changes. DrawThemePreview builds a look of its own without touching them.
 */
#include "shared/styles/styles_utils.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/system/own_process.h"
#include "platform/system/unicode_text.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/styles.h"
#include "shared/strings/text_utils.h"
#include "shared/strings/utf8_path.h"
#include "shared/styles/style_palettes.h"

namespace kru {

namespace {

const TStylePalette* ActivePalette = nullptr;
bool StyleMenus = true;

// Rebuilds the whole sheet from the current globals on each call; with no palette, the platform is
// handed nullptr instead of a look.
void ApplyActive() {
  if (ActivePalette == nullptr) {
    ApplyStyleLook(nullptr);
    return;
  }
  const TStyleLook look{StyleSheet(*ActivePalette, StyleMenus), ActivePalette->Dark};
  ApplyStyleLook(&look);
}

// The key the user's locale sorts by, without regard to letter case.
std::string SortKey(const std::string& name) {
  return Utf8CollationKey(Utf8CaseFold(name));
}

}  // namespace

std::string TStylesUtils::GetActiveTheme() {
  return ActivePalette ? ActivePalette->Name : kSystemStyle;
}

void TStylesUtils::GetAvailables(std::vector<std::string>& themesList, bool sorted) {
  themesList.clear();
  themesList.emplace_back(kSystemStyle);
  for (const TStylePalette& palette : StylePalettes()) themesList.emplace_back(palette.Name);
  if (!sorted) return;
  std::vector<std::pair<std::string, std::string>> keyed;
  // Each name is moved into its pair, which leaves themesList's strings empty until the list is
  // cleared and refilled from the sorted pairs.
  for (std::string& name : themesList) keyed.emplace_back(SortKey(name), std::move(name));
  // Names that collate alike keep an order all the same: by their bytes.
  std::sort(keyed.begin(), keyed.end());
  themesList.clear();
  for (auto& entry : keyed) themesList.push_back(std::move(entry.second));
}

bool TStylesUtils::TrySetStyle(const std::string& themeName, bool showError) {
  const TStylePalette* palette = nullptr;
  // EqualsNoCase folds ASCII only, so "WINDOWS" selects the system look, while palette names go
  // through FindStylePalette's folding.
  if (!EqualsNoCase(themeName, kSystemStyle)) {
    palette = FindStylePalette(themeName);
    if (palette == nullptr) {
      if (showError) {
        const std::string text = "Style '" + themeName + "' not found";
        // Titled like the application's other errors before it has a window: its file name.
        std::error_code ignored;
        const std::string program =
            Utf8FromPath(PathFromUtf8(OwnExecutablePath(ignored)).filename());
        ShowCustomMessageDialog(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, {}, program);
      }
      return false;
    }
  }
  // Setting the style that is already active, including "Windows" twice, skips ApplyActive.
  if (palette != ActivePalette) {
    ActivePalette = palette;
    ApplyActive();
  }
  return true;
}

void TStylesUtils::RemoveMenuHook() {
  // The change is one-way, since nothing sets StyleMenus back; with the system look active there
  // is no sheet to rebuild.
  if (!StyleMenus) return;
  StyleMenus = false;
  if (ActivePalette != nullptr) ApplyActive();
}

std::string TStylesUtils::DrawThemePreview(const std::string& themeName, int width, int height) {
  // Only the exact spelling "Windows" gets this message; any other casing reaches
  // FindStylePalette, finds no row and gets the not-found error.
  if (themeName == kSystemStyle) throw std::runtime_error("Not available \"Windows\" preview.");
  const TStylePalette* palette = FindStylePalette(themeName);
  if (palette == nullptr) throw std::runtime_error("Style '" + themeName + "' not found");
  // Uses the current StyleMenus, so after RemoveMenuHook the preview sheet leaves the menu rules
  // out too.
  const TStyleLook look{StyleSheet(*palette, StyleMenus), palette->Dark};
  return RenderStylePreviewPng(look, themeName, width, height);
}

}  // namespace kru
