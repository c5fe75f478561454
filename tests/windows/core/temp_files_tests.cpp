// Temporary files beside a target with a name beyond ASCII.
#include <windows.h>

#include "platform/system/temp_files.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/test_files.h"

namespace kru::test {
namespace fs = std::filesystem;

KRU_TEST(TempFilesAreNewEmptyAndNamedAfterTheTarget) {
  const std::string target = "Zieldatei ü 日本.json";
  const fs::path first = CreateTempFileBeside(PathIn(WorkFolder(), target), ".part");
  const fs::path second = CreateTempFileBeside(PathIn(WorkFolder(), target), ".part");
  CHECK(first != second);
  for (const fs::path& path : {first, second}) {
    const std::string name = Utf8Of(path.filename());
    CHECK_EQ(name.substr(0, target.size() + 4), target + ".tmp");
    // Sizes are in UTF-8 bytes: the target's 24, ".tmp" 4, six more characters and ".part" 5, 39
    // in all.
    CHECK_EQ(name.size(), target.size() + 4 + 6 + 5);
    CHECK_EQ(name.substr(name.size() - 5), ".part");
    CHECK(Exists(path));
    CHECK(ReadFile(path).empty());
    // Both files are still counted on disk afterwards, so ForgetTempFile leaves the file itself in
    // place.
    ForgetTempFile(path);
  }
  CHECK_EQ(NamesOnDisk(WorkFolder()).size(), 2u);
}

KRU_TEST(TempFileInAMissingFolderThrowsWithTheReason) {
  const fs::path target = PathIn(PathIn(WorkFolder(), "fehlt ü"), "ziel.txt");
  try {
    // Fail is reached only if no exception was thrown; the catch checks the message text and that
    // the error code matches no_such_file_or_directory.
    CreateTempFileBeside(target, "");
    Fail(__FILE__, __LINE__, "no exception");
  } catch (const fs::filesystem_error& error) {
    CHECK(std::string(error.what()).find("Cannot create a temporary file") != std::string::npos);
    CHECK(error.code() == std::errc::no_such_file_or_directory);
  }
}

}  // namespace kru::test
