#include "tools/init_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tools/printable_text.h"

namespace kru {

// The type declarations of window.kru, embedded at build time.
std::string_view KruTypeDeclarations();

namespace fs = std::filesystem;

namespace {

// Only letters, digits, '.', '-' and '_' go into the identifier made from the folder name.
std::string IdentifierFrom(const std::string& name) {
  std::string id;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    id += plain ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '-';
  }
  return id.empty() ? "app" : id;
}

std::string KruIni(const std::string& id, const std::string& name) {
  return "[App]\n"
         "; Identifier: names the data folder and the single-instance lock.\n"
         "ID=org.example." +
         id +
         "\n"
         "Name=" +
         name +
         "\n"
         "; The folder of the application's pages, and its start page.\n"
         "DirName=app\n"
         "IndexHtml=index.html\n"
         "; Yes/no keys take 1 or 0 (words such as true read as the default).\n"
         "; HistoryFallback=1 answers routes of the History API with the start page.\n"
         ";HistoryFallback=0\n"
         "Width=900\n"
         "Height=640\n"
         ";MinWidth=0\n"
         ";MinHeight=0\n"
         "; The window's caption follows the page's title.\n"
         "DynamicAppTitle=1\n"
         "; The inspector in packed builds (kestrune run and KRU_DEBUG=1 turn it on anyway).\n"
         ";AllowDebug=0\n"
         ";AllowZoom=0\n"
         ";AllowContextMenu=0\n"
         "; Several instances at once.\n"
         ";AllowInstances=0\n"
         "; Asked for at every start.\n"
         ";Password=\n";
}

std::string IndexHtml(const std::string& name) {
  return "<!DOCTYPE html>\n"
         "<html>\n"
         "<head>\n"
         "  <meta charset=\"utf-8\">\n"
         "  <title>" +
         name +
         "</title>\n"
         "  <link rel=\"stylesheet\" href=\"style.css\">\n"
         "</head>\n"
         "<body>\n"
         "  <h1>" +
         name +
         "</h1>\n"
         "  <p id=\"status\">Starting...</p>\n"
         "  <script src=\"main.js\"></script>\n"
         "</body>\n"
         "</html>\n";
}

constexpr const char* kMainJs =
    "// @ts-check\n"
    "// window.kru reaches the desktop: files, folders, dialogs, the window, menus...\n"
    "(async function () {\n"
    "  const status = document.getElementById(\"status\");\n"
    "  try {\n"
    "    const folder = await kru.folders.getUserDocumentsDir();\n"
    "    status.textContent = \"Your documents are in \" + folder;\n"
    "  } catch (reason) {\n"
    "    status.textContent = \"kru: \" + reason;\n"
    "  }\n"
    "})();\n";

constexpr const char* kStyleCss = "body { font-family: system-ui, sans-serif; margin: 2rem; }\n";

// Editors type-check window.kru in the project's scripts with this.
constexpr const char* kJsConfig =
    "{\n"
    "  \"compilerOptions\": {\n"
    "    \"checkJs\": true,\n"
    "    \"target\": \"ES2020\",\n"
    "    \"lib\": [\"ES2020\", \"DOM\"]\n"
    "  },\n"
    "  \"include\": [\"app/**/*.js\", \"kru.d.ts\"]\n"
    "}\n";

}  // namespace

int InitProjectCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-'))
    throw std::invalid_argument("The command init needs DIR, and only that.");
  const fs::path dir = fs::absolute(args[0]).lexically_normal();
  std::string name =
      dir.has_filename() ? dir.filename().string() : dir.parent_path().filename().string();
  if (name.empty()) name = "app";

  const std::vector<std::pair<fs::path, std::string>> files = {
      {"kru.ini", KruIni(IdentifierFrom(name), name)},
      {"app/index.html", IndexHtml(name)},
      {"app/main.js", kMainJs},
      {"app/style.css", kStyleCss},
      {"kru.d.ts", std::string(KruTypeDeclarations())},
      {"jsconfig.json", kJsConfig},
  };
  std::error_code error;
  for (const auto& [path, content] : files) {
    if (fs::exists(dir / path, error))
      throw std::runtime_error("\"" + (dir / path).string() +
                               "\" exists already; kestrune init writes only new projects.");
  }
  for (const auto& [path, content] : files) {
    fs::create_directories((dir / path).parent_path(), error);
    std::ofstream out(dir / path, std::ios::binary);
    out << content;
    out.close();
    if (!out) throw std::runtime_error("Cannot write \"" + (dir / path).string() + "\".");
  }
  std::cout << "Made a project in " << PrintableText(dir.string()) << ".\n"
            << "  kestrune run " << PrintableText(args[0])
            << "      runs it, reloading on every change\n"
            << "  kestrune pack " << PrintableText(args[0]) << " -o app   packs it\n";
  return 0;
}

}  // namespace kru
