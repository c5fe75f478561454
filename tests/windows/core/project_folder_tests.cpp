// A project folder read as if it were the archive (`kestrune run`), with names beyond ASCII
// in the folder's path, its files and the extra files.
#include <algorithm>

#include "shared/archive/zip_archive.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/test_files.h"

namespace kru::test {
namespace fs = std::filesystem;

KRU_TEST(ProjectFolderServesItsFilesAsEntries) {
  const fs::path project = PathIn(WorkFolder(), "Projekt ü 日本");
  const fs::path sub = PathIn(project, "Ordner ä");
  fs::create_directories(sub);
  WriteFile(PathIn(project, "index.html"), "<p>index</p>");
  WriteFile(PathIn(sub, "Grüße 😀.txt"), "Grüße");
  const fs::path extra = PathIn(WorkFolder(), "außerhalb ö.bin");
  WriteFile(extra, "extra");

  TZipArchive archive;
  archive.OpenFolder(Utf8Of(project), {{"engine.bin", Utf8Of(extra)}});
  struct TCase {
    const char* Entry;
    const char* Content;  // null: no such entry
  };
  const TCase cases[] = {{"index.html", "<p>index</p>"},      {"INDEX.HTML", "<p>index</p>"},
                         {"Ordner ä/Grüße 😀.txt", "Grüße"},   {"engine.bin", "extra"},
                         {"Ordner ä/../index.html", nullptr}, {"fehlt.txt", nullptr}};
  for (const TCase& c : cases) {
    std::string content;
    const bool found = archive.TryExtractToStream(c.Entry, content);
    if (found != (c.Content != nullptr) || (found && content != c.Content))
      Fail(__FILE__, __LINE__,
           std::string(c.Entry) + (found ? " gave \"" + content + "\"" : " was not found"));
  }
  std::vector<std::string> names;
  for (const auto& entry : archive.Entries()) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  CHECK((names == std::vector<std::string>{"Ordner ä/Grüße 😀.txt", "engine.bin", "index.html"}));
}

}  // namespace kru::test
