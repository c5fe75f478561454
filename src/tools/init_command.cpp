/*
 * Creates a starter project in a folder from embedded templates. ParseInitOptions reads DIR and an
 * optional --template. InitProjectCommand derives the name, identifier and build folder, then
 * picks the template files. It takes only kru.ini when the folder already holds a package.json and
 * no template was asked for. It fills their placeholders with Filled, adds the type declarations
 * and passes the list to WriteNewFiles, which checks every target before writing any; a closing
 * message names the next commands.
 */
#include "tools/init_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tools/printable_text.h"
#include "tools/project_templates.h"

namespace kru {

// The type declarations of window.kru, embedded at build time.
std::string_view KruTypeDeclarations();

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlain = "plain", kViteTs = "vite-ts";

// Only letters, digits, '.', '-' and '_' go into the identifier made from the folder name.
std::string IdentifierFrom(const std::string& name) {
  // Letters are lowercased and digits, "-" and "_" kept; every other byte, "." and each byte of a
  // multibyte character included, becomes "-": "My App.v2" gives "my-app-v2".
  std::string id;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    id += plain ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '-';
  }
  // An empty name gives "app".
  return id.empty() ? "app" : id;
}

struct TValues {
  std::string Name, Id, DirName;
};

// The template's text with {{NAME}}, {{ID}} and {{DIR_NAME}} filled in (in one pass: a
// value is never read again).
std::string Filled(std::string_view text, const TValues& values) {
  // Fields are tried at each position in this order; the first match is copied and skipped.
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"{{NAME}}", &values.Name}, {"{{ID}}", &values.Id}, {"{{DIR_NAME}}", &values.DirName}};
  std::string out;
  // Example: "{{ID}}.desktop" with Id "notes" gives "notes.desktop".
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [field, value] : fields) {
      if (text.substr(i, field.size()) == field) {
        out += *value;
        i += field.size();
        replaced = true;
        break;
      }
    }
    // Text that matches no field, a lone "{{" included, is copied byte by byte.
    if (!replaced) out += text[i++];
  }
  return out;
}

struct TInitOptions {
  fs::path Dir;
  std::string Shown;  // DIR as given
  std::string Template;
};

TInitOptions ParseInitOptions(const std::vector<std::string>& args) {
  TInitOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--template") {
      if (i + 1 >= args.size()) throw std::invalid_argument("The option --template needs a value.");
      options.Template = args[++i];
      // A later --template replaces an earlier one; each value is checked as it is read.
      if (options.Template != kPlain && options.Template != kViteTs)
        throw std::invalid_argument("Unknown template \"" + PrintableText(options.Template) +
                                    "\"; the templates are plain and vite-ts.");
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      throw std::invalid_argument("Unknown option " + PrintableText(args[i]) + ".");
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 1)
    throw std::invalid_argument("The command init needs DIR, and only that.");
  options.Shown = positional[0];
  // Shown keeps the spelling the user typed for messages, and Dir holds the absolute, normalized
  // path used for files.
  options.Dir = fs::absolute(positional[0]).lexically_normal();
  return options;
}

void WriteNewFiles(const fs::path& dir,
                   const std::vector<std::pair<fs::path, std::string>>& files) {
  std::error_code error;
  for (const auto& [path, content] : files) {
    // All targets are checked before the first write, so a clash leaves the folder untouched; a
    // path whose status cannot be read is treated as absent.
    if (fs::exists(dir / path, error))
      throw std::runtime_error("\"" + (dir / path).string() +
                               "\" exists already; kestrune init writes only new files.");
  }
  for (const auto& [path, content] : files) {
    // A folder that cannot be made shows up as the write failure below.
    fs::create_directories((dir / path).parent_path(), error);
    std::ofstream out(dir / path, std::ios::binary);
    out << content;
    out.close();
    // The stream is checked after close, so a failed flush also counts.
    if (!out) throw std::runtime_error("Cannot write \"" + (dir / path).string() + "\".");
  }
}

}  // namespace

int InitProjectCommand(const std::vector<std::string>& args) {
  const TInitOptions o = ParseInitOptions(args);
  // A path ending in a separator has no file name after normalizing: for "/work/notes/" the name
  // comes from the parent part, "notes"; for "/" both are empty and the fallback below gives
  // "app".
  std::string name =
      o.Dir.has_filename() ? o.Dir.filename().string() : o.Dir.parent_path().filename().string();
  if (name.empty()) name = "app";
  const std::string shown = PrintableText(o.Shown);

  // A project of its own (a package.json, e.g. made by create-vite) gets only what kestrune
  // needs: kru.ini naming its build output, and the types of kru where its sources are.
  const bool existing = o.Template.empty() && fs::is_regular_file(o.Dir / "package.json");
  // An explicit --template, even plain, always makes a new project; without one, an existing
  // package.json switches to adding only kru.ini and the types.
  const std::string_view chosen = o.Template.empty() ? kPlain : std::string_view(o.Template);
  // DirName is "dist" (the build output) for an existing project or vite-ts, and "app" for plain.
  const TValues values{name, IdentifierFrom(name), existing || chosen == kViteTs ? "dist" : "app"};
  // In an existing project with a src folder, the types go beside its sources.
  const fs::path types = existing && fs::is_directory(o.Dir / "src") ? "src/kru.d.ts" : "kru.d.ts";

  std::vector<std::pair<fs::path, std::string>> files;
  for (const TTemplateFile& file : ProjectTemplateFiles()) {
    // Templates of other kinds are skipped; for an existing project, only the chosen template's
    // kru.ini is taken.
    if (file.Template != chosen || (existing && file.Path != "kru.ini")) continue;
    files.emplace_back(fs::path(file.Path), Filled(file.Text, values));
  }
  // The declarations file is written for every kind of project.
  files.emplace_back(types, std::string(KruTypeDeclarations()));
  // Throws before writing anything if a target exists, so no message follows.
  WriteNewFiles(o.Dir, files);

  if (existing) {
    std::cout << "Added kru.ini (DirName=dist, the build output) and " << types.string() << " to "
              << PrintableText(o.Dir.string()) << ".\n"
              << "  kestrune run " << shown
              << "      shows the build, reloading after each (e.g. with vite build --watch)\n"
              << "  kestrune run " << shown
              << " --url http://127.0.0.1:5173/   shows the development server's page\n"
              << "  kestrune pack " << shown << " -o app   packs the build\n"
              << "Change DirName in kru.ini if the build goes to another folder than dist.\n";
  } else if (chosen == kViteTs) {
    std::cout << "Made a Vite + TypeScript project in " << PrintableText(o.Dir.string()) << ".\n"
              << "  cd " << shown << " && npm install\n"
              << "  npm run dev    opens the window on Vite's development server\n"
              << "  npm run pack   builds and packs it into ./" << values.Id << "\n";
  } else {
    std::cout << "Made a project in " << PrintableText(o.Dir.string()) << ".\n"
              << "  kestrune run " << shown << "      runs it, reloading on every change\n"
              << "  kestrune pack " << shown << " -o app   packs it\n";
  }
  return 0;
}

}  // namespace kru
