// The system utilities behind the shell functions that only Linux has: shell commands through
// /bin/sh, the network interface list read from a sysfs tree, paths with "/" and symbolic links.
// What Linux and Windows share is in system_utils_test.cpp.

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/network_adapters.h"
#include "shared/system/sys_utils.h"

namespace kru {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    // The array must be writable because g_mkdtemp replaces the six X's in place with a unique
    // suffix and creates the folder.
    char pattern[] = "/tmp/kru-system-XXXXXX";
    path_ = g_mkdtemp(pattern);
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing inside a destructor; a folder that
    // cannot be removed is simply left behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Creates any missing parent folders first, so one call can write net/<name>/ifindex into an empty
// tree. The file is opened in binary mode and the text written as is; an empty text makes an empty
// file, which is how phy80211 is planted below.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(GetDosOutput, CapturesOutputAndErrorsExactly) {
  TempDir dir;
  fs::create_directories(dir.Path() / "sub");
  // The rows show the rules: stderr is merged into the result in the order it was written, nothing
  // is added or trimmed at the end, quotes and backslashes pass unchanged, a working folder that
  // does not exist gives an empty result without running the command, and an empty working folder
  // runs it where the test runs.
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

// Each line holds characters of 2, 3 and 4 bytes plus a newline, 10 bytes in all, so 30000 lines
// make 300000 bytes. A character split across two reads would turn into U+FFFD and break the
// comparison.
TEST(GetDosOutput, KeepsCharactersWholeAcrossLargeOutput) {
  const std::string output = TSysUtils::GetDosOutput("yes 'é€😀' | head -n 30000", "", true);
  std::string expected;
  for (int i = 0; i < 30000; ++i) expected += "é€😀\n";
  EXPECT_EQ(output, expected);
}

// Interfaces are written out of ifindex order so that the result's order can only come from
// sorting by index. The Wi-Fi marks are a wireless folder (wlan0) or a phy80211 entry (wlp1s0).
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
  // Expected by ifindex 1 to 5: lo, eth0, wlan0, ib0, wlp1s0. Type 1 with a Wi-Fi mark gives
  // Wireless and without one Ethernet; types 772 (lo) and 32 (ib0) give Other.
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
  // The eight-byte ib0 address keeps only its first six bytes.
  EXPECT_EQ(adapters[3].Address, (std::array<std::uint8_t, 6>{0x80, 0, 0, 0x48, 0xfe, 0x80}));
  // A root that does not exist gives an empty list, not a failure.
  EXPECT_TRUE(ListNetworkAdapters((net / "none").string()).empty());

  // The entries: zero addresses skipped, six upper-case groups, E, W or U.
  std::vector<std::string> list;
  // The order follows ifindex, as in ListNetworkAdapters, and the Other kind of ib0 maps to U.
  TSysUtils::GetMacAddresses(list, net.string());
  EXPECT_EQ(list, (std::vector<std::string>{"E,00:1A:2B:3C:4D:5E", "W,A0:B1:C2:D3:E4:F5",
                                            "U,80:00:00:48:FE:80", "W,02:00:00:00:00:01"}));
  // Only lo is left, and its zero address is skipped. An empty result therefore also shows that
  // GetMacAddresses replaces the list's earlier four entries rather than appending to them.
  fs::remove_all(net / "eth0");
  fs::remove_all(net / "wlan0");
  fs::remove_all(net / "ib0");
  fs::remove_all(net / "wlp1s0");
  TSysUtils::GetMacAddresses(list, net.string());
  EXPECT_TRUE(list.empty());
}

TEST(FolderHelpers, PathsLinksAndPrograms) {
  TempDir dir;
  Write(dir.Path() / "a.txt", "12345");
  // The parent path keeps its trailing slash. '..' and '.' are resolved against the base folder
  // lexically, without either folder existing.
  EXPECT_EQ(TSysUtils::GetParentDirPath("/a/b/c"), "/a/b/");
  EXPECT_EQ(TSysUtils::ExpandFileNameRelBaseDir("../x/./y.txt", "/base/dir"), "/base/x/y.txt");
  fs::create_symlink("a.txt", dir.Path() / "link");
  // The link's stored target comes back as written, relative here, not resolved to a full path; a
  // regular file gives an empty string.
  EXPECT_EQ(TSysUtils::GetLnkFilePath((dir.Path() / "link").string()), "a.txt");
  EXPECT_EQ(TSysUtils::GetLnkFilePath((dir.Path() / "a.txt").string()), "");
  // The child's exit status is returned as is (7). A program that cannot be started returns 0.
  EXPECT_EQ(TSysUtils::ExecAndWait("sh -c 'exit 7'"), 7u);
  EXPECT_EQ(TSysUtils::ExecAndWait("/nonexistent/program"), 0u);
}

}  // namespace
}  // namespace kru
