// Files through the Win32 layer: names beyond ASCII, the open modes, positions and sizes.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/system/native_file.h"
#include "platform/win32/system/wide_text.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/test_files.h"

namespace kru::test {
namespace fs = std::filesystem;

KRU_TEST(NonAsciiNamesAreCreatedReadRenamedAndListed) {
  const fs::path folder = WorkFolder();
  std::vector<std::string> renamed;
  // Each name is written, checked through FileInfoOf and ReadFile, then renamed with a "renamed "
  // prefix; the prefixed names are collected for the listing checks at the end.
  for (const std::string& name : NonAsciiNames()) {
    const fs::path path = PathIn(folder, name);
    const std::string content = "content of " + name;
    TNativeFile file(path, TNativeFile::TMode::CreateOrTruncate);
    CHECK(file.IsOpen());
    CHECK(file.WriteAll(content.data(), content.size()));
    CHECK(file.Close());

    const std::optional<TFileInfo> info = FileInfoOf(path);
    REQUIRE(info.has_value());
    CHECK(info->IsRegular);
    CHECK_EQ(info->Size, static_cast<std::int64_t>(content.size()));
    CHECK_EQ(ReadFile(path), content);

    // Renamed with the standard library, as the shared code does: the file stays whole.
    fs::rename(path, PathIn(folder, "renamed " + name));
    renamed.push_back("renamed " + name);
    CHECK_EQ(ReadFile(PathIn(folder, "renamed " + name)), content);
  }
  // The names on disk are the UTF-16 form of the UTF-8 names, not a code page's guess.
  std::sort(renamed.begin(), renamed.end());
  // Both listings, the raw FindFirstFileW one and the std::filesystem one, must equal the renamed
  // names exactly, so no original name may remain and no other file may be in the work folder.
  const std::vector<std::string> listed = NamesOnDisk(folder);
  CHECK(listed == renamed);
  std::vector<std::string> iterated;
  // directory_iterator yields wide names; Utf8Of turns them back into UTF-8 for comparison with
  // the list.
  for (const auto& entry : fs::directory_iterator(folder))
    iterated.push_back(Utf8Of(entry.path().filename()));
  std::sort(iterated.begin(), iterated.end());
  CHECK(iterated == renamed);
}

KRU_TEST(FileInfoTellsFilesFromFoldersAndReplacedFiles) {
  const fs::path file = PathIn(WorkFolder(), "Datei ä.txt");
  WriteFile(file, "first");
  const std::optional<TFileInfo> first = FileInfoOf(file);
  REQUIRE(first.has_value());
  // The modification time is in seconds since 1970, not in the system's own count.
  CHECK(std::abs(first->ModifiedSeconds - static_cast<std::int64_t>(std::time(nullptr))) < 86400);
  CHECK(first->ModifiedNanoseconds >= 0 && first->ModifiedNanoseconds < 1000000000);

  const fs::path other = PathIn(WorkFolder(), "Ersatz ö.txt");
  WriteFile(other, "second, longer");
  // Renaming another file over this one must give a new FileId and the new size, 14 bytes for
  // "second, longer".
  fs::rename(other, file);
  const std::optional<TFileInfo> second = FileInfoOf(file);
  REQUIRE(second.has_value());
  CHECK(second->FileId != first->FileId);
  CHECK_EQ(second->Size, 14);

  const std::optional<TFileInfo> folder = FileInfoOf(WorkFolder());
  REQUIRE(folder.has_value());
  CHECK(folder->IsDirectory);
  CHECK(!folder->IsRegular);

  // errno is reset so the check below sees what the failing FileInfoOf left, not an older value.
  errno = 0;
  CHECK(!FileInfoOf(PathIn(WorkFolder(), "fehlt ü")).has_value());
  CHECK_EQ(errno, ENOENT);
}

KRU_TEST(OpenModesCreateTruncateAppendAndRefuse) {
  const fs::path path = PathIn(WorkFolder(), "modi ß.bin");
  {
    errno = 0;
    // WriteExisting does not create a file: on a missing one the object stays closed and errno is
    // ENOENT.
    TNativeFile missing(path, TNativeFile::TMode::WriteExisting);
    CHECK(!missing.IsOpen());
    CHECK_EQ(errno, ENOENT);
  }
  struct TStep {
    TNativeFile::TMode Mode;
    std::string Write;
    std::string After;
  };
  // The steps run in order on the same file, each reopening it: "ab" then "cd" appended give
  // "abcd", WriteExisting starts at offset 0 and overwrites one byte to give "Xbcd",
  // CreateOrTruncate empties the file before "new", and appending nothing leaves "new".
  const TStep steps[] = {
      {TNativeFile::TMode::Append, "ab", "ab"},  // creates the missing file
      {TNativeFile::TMode::Append, "cd", "abcd"},
      {TNativeFile::TMode::WriteExisting, "X", "Xbcd"},
      {TNativeFile::TMode::CreateOrTruncate, "new", "new"},
      {TNativeFile::TMode::Append, "", "new"},
  };
  for (const TStep& step : steps) {
    TNativeFile file(path, step.Mode);
    REQUIRE(file.IsOpen());
    // Append writes at the end even after a seek.
    if (step.Mode == TNativeFile::TMode::Append) CHECK(file.Seek(0));
    CHECK(file.WriteAll(step.Write.data(), step.Write.size()));
    CHECK(file.Close());
    // The content is read after Close, so it is what reached the file, not what sits in the
    // object.
    CHECK_EQ(ReadFile(path), step.After);
  }
}

KRU_TEST(ReadsAtOffsetsLeaveThePositionAndTruncateKeepsIt) {
  const fs::path path = PathIn(WorkFolder(), "zahlen 日本.bin");
  WriteFile(path, "0123456789");
  {
    TNativeFile file(path, TNativeFile::TMode::Read);
    char buffer[4] = {};
    // The first Read moves the position to 2; ReadAt at offset 5 gives "567" without moving it, so
    // the next Read returns "23".
    CHECK_EQ(file.Read(buffer, 2), 2);
    CHECK(file.ReadAt(5, buffer, 3));
    CHECK_EQ(std::string(buffer, 3), "567");
    CHECK_EQ(file.Read(buffer, 2), 2);
    CHECK_EQ(std::string(buffer, 2), "23");
    CHECK(!file.ReadAt(8, buffer, 3));  // beyond the end
    CHECK(file.SeekToEnd());
    // At the end a Read returns 0 bytes rather than failing.
    CHECK_EQ(file.Read(buffer, 4), 0);
    CHECK(file.Info().has_value() && file.Info()->Size == 10);
  }
  {
    TNativeFile file(path, TNativeFile::TMode::WriteExisting);
    // Truncating to 4 while the position is at 6 must shorten the file to "0123"; the one-byte
    // write at offset 2 then gives "01X3", and the size stays 4.
    CHECK(file.Seek(6));
    CHECK(file.Truncate(4));
    CHECK(file.Info().has_value() && file.Info()->Size == 4);
    CHECK(file.Seek(2));
    CHECK(file.WriteAll("X", 1));
  }
  CHECK_EQ(ReadFile(path), "01X3");
}

// POSIX lets an open file be renamed and removed; the shared code replaces files that way.
KRU_TEST(OpenFilesCanBeRenamedAndRemoved) {
  const fs::path path = PathIn(WorkFolder(), "offen ü.txt");
  WriteFile(path, "still readable");
  // The reader stays open through both the rename and the removal; neither may be refused because
  // of it.
  TNativeFile reader(path, TNativeFile::TMode::Read);
  REQUIRE(reader.IsOpen());
  const fs::path moved = PathIn(WorkFolder(), "verschoben ü.txt");
  std::error_code error;
  fs::rename(path, moved, error);
  CHECK(!error);
  char buffer[14];
  // 14 is the length of "still readable", so the read at offset 0 fills the buffer exactly from
  // the file under its new name.
  CHECK(reader.ReadAt(0, buffer, sizeof buffer));
  CHECK(fs::remove(moved, error));
  CHECK(!error);
}

KRU_TEST(StdioFilesTakeNonAsciiPaths) {
  const fs::path path = PathIn(WorkFolder(), "stdio 😀.txt");
  std::FILE* file = OpenStdioFile(path, "wb");
  REQUIRE(file != nullptr);
  std::fputs("line\n", file);
  // The flush is needed so that the 5 bytes of "line\n" are in the file when FileInfoOf reads its
  // size through the FILE pointer.
  std::fflush(file);
  const std::optional<TFileInfo> info = FileInfoOf(file);
  CHECK(info.has_value() && info->IsRegular && info->Size == 5);
  std::fclose(file);
  // Binary: no CR was added.
  CHECK_EQ(ReadFile(path), "line\n");
}

}  // namespace kru::test
