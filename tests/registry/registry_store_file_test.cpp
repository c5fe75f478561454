// The user's store file on Linux: what the registry functions do with it (the journal, its
// permissions, values written by other programs, damaged files), the store where two
// processes share it, and `kestrune registry` from a terminal.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/registry/sqlite_registry_store.h"
#include "registry_calls.h"
#include "support/files.h"
#include "support/process.h"

namespace kru::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The files a store left beside its own that were moved aside.
std::vector<fs::path> MovedAside(const fs::path& store) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(store.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(store.filename().string() + ".damaged-", 0) == 0 &&
        name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
      found.push_back(entry.path());
  }
  return found;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kru-registry-XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    dir = pattern;
    store = dir / "data" / "kestrune" / "registry.db";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir, store;
};

class RegistryStoreFile : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    calls =
        std::make_unique<TRegistryCalls>(std::make_unique<TSqliteRegistryStore>(store.string()));
  }
  json Call(int id, const json& data) { return calls->Call(id, data); }
  std::unique_ptr<TRegistryCalls> calls;
};

// A value of a type that is no text (another program put it there): it exists, can be
// deleted, and reading it fails with a text instead of a wrong value.
TEST_F(RegistryStoreFile, ValueThatIsNoTextFailsToRead) {
  ASSERT_EQ(Call(kWrite, {{"key", "A"}, {"name", "Bin"}, {"value", "x"}}), json({true, true}));
  const TRunResult set = Shell("sqlite3 " + Quote(store.string()) +
                               " \"UPDATE registry_values SET kind = 3 WHERE name = 'Bin'\"");
  ASSERT_EQ(set.ExitCode, 0) << set.Output;
  EXPECT_EQ(Call(kRead, {{"key", "A"}, {"name", "Bin"}}),
            json({false, "The registry value has a type that cannot be read as text."}));
  EXPECT_EQ(Call(kValueExist, {{"key", "A"}, {"name", "bin"}}), json({true, true}));
  EXPECT_EQ(Call(kDeleteValue, {{"key", "A"}, {"name", "Bin"}}), json({true, true}));
  EXPECT_EQ(Call(kValueExist, {{"key", "A"}, {"name", "Bin"}}), json({true, false}));
}

// A large value leaves no copy of itself in the journal beside the store, and one written by
// another program is refused whole, not read into the page.
TEST_F(RegistryStoreFile, LargeValuesStayOutOfTheJournal) {
  const std::string big((std::size_t{16} << 20) - 8, 'b');
  ASSERT_EQ(Call(kWrite, {{"key", "Big"}, {"name", "v"}, {"value", big}}), json({true, true}));
  std::error_code error;
  EXPECT_LT(fs::file_size(store.string() + "-wal", error), std::uintmax_t{1} << 20);
  const TRunResult set = Shell("sqlite3 " + Quote(store.string()) +
                               " \"UPDATE registry_values SET data = hex(zeroblob(8500000))"
                               " WHERE name = 'v'\"");
  ASSERT_EQ(set.ExitCode, 0) << set.Output;
  EXPECT_EQ(Call(kRead, {{"key", "Big"}, {"name", "v"}}),
            json({false, "The registry value exceeds the limit of 16 MiB."}));
}

TEST_F(RegistryStoreFile, StoreFileIsPrivateAndJournaled) {
  ASSERT_EQ(Call(kWrite, {{"key", "A"}, {"name", "n"}, {"value", "v"}}), json({true, true}));
  struct stat st {};
  ASSERT_EQ(stat(store.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const fs::path wal = store.string() + "-wal";
  ASSERT_TRUE(fs::exists(wal));
  ASSERT_EQ(stat(wal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const TRunResult mode = Shell("sqlite3 " + Quote(store.string()) + " 'PRAGMA journal_mode'");
  EXPECT_EQ(mode.Output, "wal\n");
}

// A store file that is no store: the call that finds it fails with a clear text, the file is
// kept aside as it was, and the next call works on a new store.
TEST_F(RegistryStoreFile, DamagedStoreFileIsMovedAside) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"text", [](const fs::path& p) { WriteAll(p, std::string(5000, 'x') + "not a database"); }},
      {"another database",
       [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         Shell("sqlite3 " + Quote(p.string()) + " 'CREATE TABLE t(a); INSERT INTO t VALUES(1)'");
       }},
      {"damaged store",
       [](const fs::path& p) {
         {
           TSqliteRegistryStore good(p.string());
           for (int i = 0; i < 300; ++i)
             good.WriteValue("K" + std::to_string(i), "n", std::string(200, 'v'),
                             TRegistryValueKind::String);
         }
         Shell("sqlite3 " + Quote(p.string()) + " 'PRAGMA wal_checkpoint(TRUNCATE)'");
         std::string bytes = ReadAll(p);
         // Keep the header page, garble the rest.
         for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0x5A ^ bytes[i]);
         std::error_code ignored;
         fs::remove(p.string() + "-wal", ignored);
         fs::remove(p.string() + "-shm", ignored);
         WriteAll(p, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store.parent_path());
    c.make(store);
    const std::string before = ReadAll(store);
    TRegistryCalls fresh(std::make_unique<TSqliteRegistryStore>(store.string()));
    auto call = [&](int id, const json& data) { return fresh.Reply(id, data); };
    const json failed = call(kRead, {{"key", "K1"}, {"name", "n"}});
    ASSERT_FALSE(failed.is_null());
    EXPECT_EQ(failed["success"], false);
    const std::string text = failed["result"].get<std::string>();
    EXPECT_NE(text.find("is damaged"), std::string::npos) << text;
    EXPECT_NE(text.find("moved to"), std::string::npos) << text;
    const auto aside = MovedAside(store);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(text.find(aside[0].string()), std::string::npos) << text;
    EXPECT_TRUE(ReadAll(aside[0]) == before) << "the file moved aside is not the one found";
    // The application runs on with a new store.
    EXPECT_EQ(call(kWrite, {{"key", "K"}, {"name", "n"}, {"value", "new"}})["result"], true);
    EXPECT_EQ(call(kRead, {{"key", "K"}, {"name", "n"}})["result"], "new");
    EXPECT_EQ(MovedAside(store).size(), 1u);
  }
}

// A store the user made read-only is read as it is; writing to it fails with a clear text.
// Checked in a process of an ordinary user, as the system's administrator may write anyway.
TEST_F(RegistryTest, AReadOnlyStoreIsRead) {
  {
    TSqliteRegistryStore writer(store.string());
    ASSERT_TRUE(writer.WriteValue("Settings", "Theme", "dark", TRegistryValueKind::String));
  }
  ASSERT_EQ(chmod(store.c_str(), 0400), 0);
  constexpr uid_t kNobody = 65534;
  if (geteuid() == 0) {
    for (const fs::path& p : {dir, dir / "data", dir / "data" / "kestrune", store})
      ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0) << p;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
    int result = 0;
    try {
      TSqliteRegistryStore reader(store.string());
      const auto value = reader.ReadValue("settings", "theme");
      if (!value || value->Data != "dark") result = 1;
      try {
        reader.WriteValue("Settings", "Theme", "light", TRegistryValueKind::String);
        result = 2;
      } catch (const ERegistryError& error) {
        if (std::string(error.what()).find("readonly") == std::string::npos) result = 3;
      }
      const auto again = reader.ReadValue("Settings", "Theme");
      if (!again || again->Data != "dark") result = 4;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      result = 5;
    }
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u);  // left as the user made it
}

// Two processes writing 1,000 values each at the same time into one store file.
TEST_F(RegistryTest, TwoWritersAtOnceLoseNothing) {
  TSqliteRegistryStore(store.string()).KeyExists("x");  // the file exists before both start
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      int failures = 0;
      try {
        TSqliteRegistryStore mine(store.string());
        for (int i = 0; i < 1000; ++i) {
          if (!mine.WriteValue("Software\\Race", std::to_string(w) + "-" + std::to_string(i),
                               std::to_string(i), TRegistryValueKind::String))
            ++failures;
        }
      } catch (...) {
        failures = 1000;
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TSqliteRegistryStore check(store.string());
  const auto values = check.Values("software\\race");
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->size(), 2000u);
}

class RegistryCommandLine : public RegistryTest {
 protected:
  TRunResult Run(const std::string& args) {
    return Shell("XDG_DATA_HOME=" + Quote((dir / "data").string()) + " " +
                 Quote(KRU_KESTRUNE_PATH) + " registry " + args + " 2>&1");
  }
};

TEST_F(RegistryCommandLine, ListReadSetDelete) {
  const struct {
    const char* args;
    int exitCode;
    const char* output;
  } steps[] = {
      {"set 'Software\\Vendor\\App' Color blue", 0, ""},
      {"set --expand 'Software\\Vendor\\App' Path '%HOME%\\bin'", 0, ""},
      {"set 'Software\\Vendor\\App\\Sub' x -- '-1'", 0, ""},
      {"read 'software\\vendor\\app' COLOR", 0, "blue\n"},
      {"read 'Software\\Vendor\\App' Path", 0, "%HOME%\\bin\n"},
      {"list 'Software\\Vendor\\App'", 0,
       "Sub\\\nColor\tREG_SZ\tblue\nPath\tREG_EXPAND_SZ\t%HOME%\\\\bin\n"},
      {"list", 0, "Software\\\n"},
      {"read 'Software\\Vendor\\App\\Sub' x", 0, "-1\n"},
      {"delete 'Software\\Vendor\\App' color", 0, ""},
      {"read 'Software\\Vendor\\App' Color", 1,
       "kestrune: error: There is no value Color under Software\\\\Vendor\\\\App.\n"},
      {"delete '\\Software\\Vendor'", 0, ""},
      {"list Software", 0, ""},
      {"list Software\\\\Vendor", 1, "kestrune: error: There is no key Software\\\\Vendor.\n"},
      {"delete Software\\\\Vendor", 1,
       "kestrune: error: There is no key Software\\\\Vendor to delete.\n"},
  };
  for (const auto& step : steps) {
    const TRunResult r = Run(step.args);
    EXPECT_EQ(r.ExitCode, step.exitCode) << step.args << "\n" << r.Output;
    EXPECT_EQ(r.Output, step.output) << step.args;
  }
  for (const char* wrong : {"", "read A", "set A b", "frob", "list --expand", "read A b --x"}) {
    const TRunResult r = Run(wrong);
    EXPECT_EQ(r.ExitCode, 2) << wrong;
    EXPECT_NE(r.Output.find("kestrune registry list"), std::string::npos) << wrong;
  }
}

}  // namespace
}  // namespace kru::test
