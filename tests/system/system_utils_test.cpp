// The system utilities behind the system and shell functions that Linux and Windows share:
// the formats and filters, the network addresses of this machine, folder listings and sizes
// (names beyond ASCII too), and the script that reports a notification click. What only
// Linux has is in system_utils_linux_test.cpp.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shared/bridge/system_functions.h"
#include "shared/system/sys_utils.h"
#include "support/files.h"

namespace kru {
namespace {

using test::TTempDir;
using test::WriteAll;

TEST(GetMacAddresses, FormatsAndFilters) {
  const unsigned char wired[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  // Each byte becomes two upper-case hex digits padded with zero (0 to 00, 0xab to AB), joined by
  // colons, after the kind letter and a comma.
  EXPECT_EQ(TSysUtils::FormatMacAddress('E', wired), "E,00:1A:2B:3C:4D:5E");
  const unsigned char other[6] = {0xff, 0, 1, 2, 3, 0xab};
  EXPECT_EQ(TSysUtils::FormatMacAddress('U', other), "U,FF:00:01:02:03:AB");

  std::vector<std::string> list;
  // With no root folder given, the machine's own interfaces are read. Their number and content
  // vary, so only each entry's form is checked, and that no entry is all zeros.
  TSysUtils::GetMacAddresses(list);
  const std::regex entryForm("^[EWU],([0-9A-F]{2}:){5}[0-9A-F]{2}$");
  for (const auto& entry : list) {
    EXPECT_TRUE(std::regex_match(entry, entryForm)) << entry;
    EXPECT_NE(entry.substr(1), ",00:00:00:00:00:00");
  }
}

TEST(GetWindowsCaptions, LeavesOutBlankTitlesOnly) {
  const struct {
    std::string caption;
    bool shown;
  } cases[] = {{"", false},   {"   ", false},  {"\t\r\n", false},
               {" x ", true}, {"Title", true}, {"\xC3\xA9", true}};
  // False for an empty string and for any string made only of spaces, tabs, CR or LF. Blanks
  // around visible text, and non-ASCII text, still count as shown.
  for (const auto& c : cases) EXPECT_EQ(TSysUtils::IsShownCaption(c.caption), c.shown) << c.caption;
  std::vector<std::string> captions;
  TSysUtils::GetWindowsCaptions(captions);
  // Every caption of the real window listing must pass the same filter.
  for (const auto& caption : captions) EXPECT_TRUE(TSysUtils::IsShownCaption(caption));
}

TEST(LastErrorText, IsTrimmedAsTheSystemErrorText) {
  // Trailing whitespace and trailing dots are removed, in that order: 'Wait... \t' loses the tab
  // and space, then the three dots. Dots inside the text, as in 'v1.2', stay.
  EXPECT_EQ(TSysUtils::TrimErrorText("Access denied.\r\n"), "Access denied");
  EXPECT_EQ(TSysUtils::TrimErrorText("Wait... \t"), "Wait");
  EXPECT_EQ(TSysUtils::TrimErrorText("v1.2 ok"), "v1.2 ok");
  // The failed ShellExec leaves the system error behind, and LastErrorText gives the system's text
  // for a missing file, with no trailing dot or newline.
  EXPECT_FALSE(TSysUtils::ShellExec("/nonexistent/kru/file.txt", ""));
  EXPECT_EQ(TSysUtils::LastErrorText(), "No such file or directory");
}

TEST(FormatByteSize, ChangesUnitAboveEachLimit) {
  const struct {
    std::int64_t bytes;
    std::string text;
  } cases[] = {{0, "0 bytes"},       {1024, "1024 bytes"}, {1025, "1 KB"},
               {1536, "1.5 KB"},     {1048576, "1024 KB"}, {1048577, "1 MB"},
               {1073741825, "1 GB"}, {5368709120, "5 GB"}, {1234567, "1.18 MB"}};
  // The limits are inclusive: exactly 1024 bytes stays in bytes and 1025 moves to KB. Values show
  // at most two decimals with trailing zeros dropped: 1536/1024 = 1.5 KB, 1234567/1048576 ≈ 1.177
  // gives 1.18 MB, and 1025/1024 ≈ 1.001 gives 1 KB.
  for (const auto& c : cases) EXPECT_EQ(TSysUtils::FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(FolderHelpers, ListSizeAndCount) {
  // Names beyond ASCII go in and come out as UTF-8.
  TTempDir dir("kru-system-\xC3\xA9");
  const std::string root = Utf8FromPath(dir.Path());
  WriteAll(dir / "a.txt", "12345");
  WriteAll(dir / "b.log", "123");
  WriteAll(dir / "\xC3\xA9t\xC3\xA9.txt", "12");
  WriteAll(dir / "sub" / "inner.txt", "1234567");
  std::vector<std::string> list;
  // With true, '*.txt' gives only the two top-level .txt files and not sub/inner.txt. With '*.*'
  // it gives four entries, folder sub first. With false it gives three, so the flag decides
  // whether the folder sub is listed.
  TSysUtils::GetDirectoryFiles(root, true, list, "*.txt");
  EXPECT_EQ(list, (std::vector<std::string>{Utf8FromPath(dir / "a.txt"),
                                            Utf8FromPath(dir / "\xC3\xA9t\xC3\xA9.txt")}));
  TSysUtils::GetDirectoryFiles(root, true, list, "*.*");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front(), Utf8FromPath(dir / "sub"));
  TSysUtils::GetDirectoryFiles(root, false, list, "*.*");
  EXPECT_EQ(list.size(), 3u);
  // With false only top-level files are summed: 5 + 3 + 2 = 10, without sub/inner.txt's 7 bytes.
  EXPECT_EQ(TSysUtils::GetSizeOfDir(root, false), 10);
  EXPECT_EQ(TSysUtils::GetSizeOfFile(Utf8FromPath(dir / "\xC3\xA9t\xC3\xA9.txt")), 2);
  // A missing file gives -1, which keeps it apart from an empty file's 0.
  EXPECT_EQ(TSysUtils::GetSizeOfFile(Utf8FromPath(dir / "missing")), -1);
  // Only sub is a folder, so the count is 1.
  EXPECT_EQ(TSysUtils::GetSubdirectoriesCount(root), 1);
  const std::string bom = Utf8FromPath(dir / "b\xC3\xB6m.txt");
  WriteAll(PathFromUtf8(bom), "\xEF\xBB\xBFtext");
  // The three-byte UTF-8 byte order mark is removed in place, leaving 'text'. The file's non-ASCII
  // name shows that the UTF-8 path is mapped back correctly.
  TSysUtils::RemoveUTFBoomFromFile(bom);
  EXPECT_EQ(test::ReadAll(PathFromUtf8(bom)), "text");
  const std::string copy = Utf8FromPath(dir / "c\xC3\xB3py.txt");
  // The copy is made after the mark was removed, so it holds 'text' too. Both paths are UTF-8 with
  // non-ASCII letters.
  EXPECT_TRUE(TSysUtils::CopyFile(bom, copy));
  EXPECT_EQ(test::ReadAll(PathFromUtf8(copy)), "text");
}

TEST(NotificationClickScript, CarriesTheNameAsAStringLiteral) {
  // The name stays a single JavaScript string: the quote and the backslash each get a backslash,
  // and '</script>' becomes '<\/script>' so it cannot end a surrounding script element.
  EXPECT_EQ(NotificationClickScript(R"(a"b</script>\c)"),
            R"(kru.events.onNotificationClick("a\"b<\/script>\\c");)");
}

}  // namespace
}  // namespace kru
