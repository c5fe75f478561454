// Removing folder trees with names beyond ASCII and read-only files inside.
#include <windows.h>

#include "platform/system/folder_tree.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/test_files.h"

namespace kru::test {
namespace fs = std::filesystem;

// Each case appends its Suffix to the folder's UTF-8 path, so the removal must succeed whether the
// path ends plainly, with a slash or with a backslash.
KRU_TEST(FolderTreesAreRemovedWhole) {
  struct TCase {
    const char* What;
    std::string Suffix;  // added to the folder's UTF-8 path
  };
  const TCase cases[] = {{"plain path", ""}, {"slash", "/"}, {"backslash", "\\"}};
  for (const TCase& c : cases) {
    const fs::path root = PathIn(WorkFolder(), std::string("Baum ") + c.What + " ü");
    fs::path inner = root;
    // Nests one folder for each name, each inside the previous one, and puts a file in each, so
    // the tree is six levels deep, one level per entry of NonAsciiNames.
    for (const std::string& name : NonAsciiNames()) {
      inner = PathIn(inner, name);
      fs::create_directories(inner);
      WriteFile(PathIn(inner, "datei " + name), name);
    }
    // The read-only file sits directly in the root, so the root can only disappear if the removal
    // gets rid of this file as well.
    const fs::path locked = PathIn(root, "schreibgeschützt ä.txt");
    WriteFile(locked, "read only");
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);

    // Passes only when the call reports success and the root is also gone from disk, checked
    // through GetFileAttributesW.
    if (!DeleteFolderTree(Utf8Of(root) + c.Suffix) || Exists(root))
      Fail(__FILE__, __LINE__, std::string("not removed: ") + c.What);
  }
}

KRU_TEST(FolderTreeRemovalRefusesWhatIsNoFolder) {
  const fs::path file = PathIn(WorkFolder(), "nur eine Datei ö");
  WriteFile(file, "x");
  // A regular file, a path that does not exist and an empty string: each must be refused, and the
  // regular file must still be there afterwards.
  const std::string paths[] = {Utf8Of(file), Utf8Of(PathIn(WorkFolder(), "fehlt ü")), ""};
  for (const std::string& path : paths) CHECK(!DeleteFolderTree(path));
  CHECK(Exists(file));
}

}  // namespace kru::test
