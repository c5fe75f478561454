/*
 * Implements `kestrune styles`. list prints the available style names. preview draws one style, or
 * every palette, as a PNG of kPreviewWidth by kPreviewHeight and writes it through TReplacingFile.
 * Usage errors print kStylesUsage and return 2, and errors from drawing or writing propagate to
 * the caller.
 */
#include "tools/styles_command.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "platform/system/replacing_file.h"
#include "shared/styles/style_palettes.h"
#include "shared/styles/styles_utils.h"

namespace fs = std::filesystem;

namespace kru {

namespace {

constexpr int kExitUsage = 2;
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 200;

const char* const kStylesUsage =
    "Usage:\n"
    "  kestrune styles list\n"
    "  kestrune styles preview NAME -o FILE.png\n"
    "  kestrune styles preview --all -o FOLDER\n";

void WritePreview(const std::string& name, const fs::path& file) {
  const std::string png = TStylesUtils::DrawThemePreview(name, kPreviewWidth, kPreviewHeight);
  // Commit is called only after the whole PNG has been written.
  TReplacingFile out(file.string());
  out.Write(png);
  out.Commit();
}

int Usage(const std::string& problem) {
  std::cerr << "kestrune: " << problem << '\n' << kStylesUsage;
  return kExitUsage;
}

}  // namespace

int RunStylesCommand(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[1] == "list") {
    std::vector<std::string> names;
    TStylesUtils::GetAvailables(names, true);
    for (const std::string& name : names) std::cout << name << '\n';
    return 0;
  }
  if (args.size() < 2 || args[1] != "preview") return Usage("Unknown or missing styles command.");
  std::optional<std::string> name, output;
  bool all = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    // An -o with no word after it fails this test and reaches the last branch, so it is reported
    // as an unexpected argument.
    if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--all") {
      all = true;
    } else if (!name && !args[i].empty() && args[i][0] != '-') {
      name = args[i];
    } else {
      return Usage("Unexpected argument " + args[i] + ".");
    }
  }
  // True when -o is missing, or when a name and --all are both given or both absent.
  if (!output || all == name.has_value())
    return Usage("preview needs either a style name or --all, and -o.");
  if (!all) {
    WritePreview(*name, *output);
    return 0;
  }
  // The folder is created with its parents first, then one file per palette, named after it with
  // ".png".
  fs::create_directories(*output);
  for (const TStylePalette& palette : StylePalettes())
    WritePreview(palette.Name, fs::path(*output) / (std::string(palette.Name) + ".png"));
  return 0;
}

}  // namespace kru
