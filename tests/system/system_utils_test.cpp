// The system utilities behind the system and shell functions, against the real system: shell
// commands, the network interface list read from a sysfs tree, the formats and filters, and
// the script that reports a notification click.

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/network_adapters.h"
#include "shared/bridge/system_functions.h"
#include "shared/system/sys_utils.h"

namespace kru {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kru-system-XXXXXX";
    path_ = g_mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(GetDosOutput, CapturesOutputAndErrorsExactly) {
  TempDir dir;
  fs::create_directories(dir.Path() / "sub");
  struct Case {
    std::string command;
    std::string workingDir;
    std::string output;
  } cases[] = {
      {R"(printf '%s\n' 'He said "hi"' 'back\slash\\double'; echo oops >&2; printf end)", "",
       "He said \"hi\"\nback\\slash\\\\double\noops\nend"},
      {"pwd", (dir.Path() / "sub").string(), (dir.Path() / "sub").string() + "\n"},
      {"true", "", ""},
      {"echo never", (dir.Path() / "missing").string(), ""},
      // Invalid bytes become U+FFFD; valid characters are never cut.
      {R"(printf 'a\377b\303\251')", "",
       "a\xEF\xBF\xBD"
       "b\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSysUtils::GetDosOutput(c.command, c.workingDir, false), c.output) << c.command;
  }
}

TEST(GetDosOutput, KeepsCharactersWholeAcrossLargeOutput) {
  const std::string output = TSysUtils::GetDosOutput("yes 'é€😀' | head -n 30000", "", true);
  std::string expected;
  for (int i = 0; i < 30000; ++i) expected += "é€😀\n";
  EXPECT_EQ(output, expected);
}

TEST(GetMacAddresses, FormatsAndFilters) {
  const unsigned char wired[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  EXPECT_EQ(TSysUtils::FormatMacAddress('E', wired), "E,00:1A:2B:3C:4D:5E");
  const unsigned char other[6] = {0xff, 0, 1, 2, 3, 0xab};
  EXPECT_EQ(TSysUtils::FormatMacAddress('U', other), "U,FF:00:01:02:03:AB");

  std::vector<std::string> list;
  TSysUtils::GetMacAddresses(list);
  for (const auto& entry : list) {
    EXPECT_TRUE(g_regex_match_simple("^[EWU],([0-9A-F]{2}:){5}[0-9A-F]{2}$", entry.c_str(),
                                     GRegexCompileFlags(0), GRegexMatchFlags(0)))
        << entry;
    EXPECT_NE(entry.substr(1), ",00:00:00:00:00:00");
  }
}

TEST(ListNetworkAdapters, ReadsKindAndAddressInIndexOrder) {
  TempDir dir;
  const fs::path net = dir.Path();
  struct Interface {
    std::string name, index, type, address;
    bool wireless, phy;
  } interfaces[] = {
      {"wlan0", "3", "1", "a0:b1:c2:d3:e4:f5", true, false},
      {"lo", "1", "772", "00:00:00:00:00:00", false, false},
      {"eth0", "2", "1", "00:1a:2b:3c:4d:5e", false, false},
      {"wlp1s0", "5", "1", "02:00:00:00:00:01", false, true},
      {"ib0", "4", "32", "80:00:00:48:fe:80:00:00", false, false},
  };
  for (const auto& i : interfaces) {
    Write(net / i.name / "ifindex", i.index + "\n");
    Write(net / i.name / "type", i.type + "\n");
    Write(net / i.name / "address", i.address + "\n");
    if (i.wireless) fs::create_directories(net / i.name / "wireless");
    if (i.phy) Write(net / i.name / "phy80211", "");
  }
  const auto adapters = ListNetworkAdapters(net.string());
  ASSERT_EQ(adapters.size(), 5u);
  const std::vector<std::string> names = {"lo", "eth0", "wlan0", "ib0", "wlp1s0"};
  const std::vector<TAdapterKind> kinds = {TAdapterKind::Other, TAdapterKind::Ethernet,
                                           TAdapterKind::Wireless, TAdapterKind::Other,
                                           TAdapterKind::Wireless};
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    EXPECT_EQ(adapters[i].Name, names[i]);
    EXPECT_EQ(adapters[i].Kind, kinds[i]) << names[i];
  }
  EXPECT_EQ(adapters[1].Address, (std::array<std::uint8_t, 6>{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
  EXPECT_EQ(adapters[3].Address, (std::array<std::uint8_t, 6>{0x80, 0, 0, 0x48, 0xfe, 0x80}));
  EXPECT_TRUE(ListNetworkAdapters((net / "none").string()).empty());

  // The entries: zero addresses skipped, six upper-case groups, E, W or U.
  std::vector<std::string> list;
  TSysUtils::GetMacAddresses(list, net.string());
  EXPECT_EQ(list, (std::vector<std::string>{"E,00:1A:2B:3C:4D:5E", "W,A0:B1:C2:D3:E4:F5",
                                            "U,80:00:00:48:FE:80", "W,02:00:00:00:00:01"}));
  fs::remove_all(net / "eth0");
  fs::remove_all(net / "wlan0");
  fs::remove_all(net / "ib0");
  fs::remove_all(net / "wlp1s0");
  TSysUtils::GetMacAddresses(list, net.string());
  EXPECT_TRUE(list.empty());
}

TEST(GetWindowsCaptions, LeavesOutBlankTitlesOnly) {
  const struct {
    std::string caption;
    bool shown;
  } cases[] = {{"", false},   {"   ", false},  {"\t\r\n", false},
               {" x ", true}, {"Title", true}, {"\xC3\xA9", true}};
  for (const auto& c : cases) EXPECT_EQ(TSysUtils::IsShownCaption(c.caption), c.shown) << c.caption;
}

TEST(LastErrorText, IsTrimmedAsTheSystemErrorText) {
  EXPECT_EQ(TSysUtils::TrimErrorText("Access denied.\r\n"), "Access denied");
  EXPECT_EQ(TSysUtils::TrimErrorText("Wait... \t"), "Wait");
  EXPECT_EQ(TSysUtils::TrimErrorText("v1.2 ok"), "v1.2 ok");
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
  for (const auto& c : cases) EXPECT_EQ(TSysUtils::FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(FolderHelpers, ListSizeAndCount) {
  TempDir dir;
  Write(dir.Path() / "a.txt", "12345");
  Write(dir.Path() / "b.log", "123");
  Write(dir.Path() / "sub" / "inner.txt", "1234567");
  std::vector<std::string> list;
  TSysUtils::GetDirectoryFiles(dir.Path().string(), true, list, "*.txt");
  EXPECT_EQ(list, std::vector<std::string>{(dir.Path() / "a.txt").string()});
  TSysUtils::GetDirectoryFiles(dir.Path().string(), true, list, "*.*");
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.front(), (dir.Path() / "sub").string());
  EXPECT_EQ(TSysUtils::GetSizeOfDir(dir.Path().string(), false), 8);
  EXPECT_EQ(TSysUtils::GetSizeOfFile((dir.Path() / "missing").string()), -1);
  EXPECT_EQ(TSysUtils::GetSubdirectoriesCount(dir.Path().string()), 1);
  EXPECT_EQ(TSysUtils::GetParentDirPath("/a/b/c"), "/a/b/");
  EXPECT_EQ(TSysUtils::ExpandFileNameRelBaseDir("../x/./y.txt", "/base/dir"), "/base/x/y.txt");
  Write(dir.Path() / "bom.txt", "\xEF\xBB\xBFtext");
  TSysUtils::RemoveUTFBoomFromFile((dir.Path() / "bom.txt").string());
  std::ifstream in(dir.Path() / "bom.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "text");
  fs::create_symlink("a.txt", dir.Path() / "link");
  EXPECT_EQ(TSysUtils::GetLnkFilePath((dir.Path() / "link").string()), "a.txt");
  EXPECT_EQ(TSysUtils::GetLnkFilePath((dir.Path() / "a.txt").string()), "");
  EXPECT_EQ(TSysUtils::ExecAndWait("sh -c 'exit 7'"), 7u);
  EXPECT_EQ(TSysUtils::ExecAndWait("/nonexistent/program"), 0u);
}

TEST(NotificationClickScript, CarriesTheNameAsAStringLiteral) {
  EXPECT_EQ(NotificationClickScript(R"(a"b</script>\c)"),
            R"(kru.events.onNotificationClick("a\"b<\/script>\\c");)");
}

}  // namespace
}  // namespace kru
