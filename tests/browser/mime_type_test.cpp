// The MIME table: built-in rows, the system's registrations over them, and a
// registration made while the program runs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shared/strings/str_utils.h"
#include "support/files.h"

namespace fs = std::filesystem;
using kru::TStrUtils;

namespace {

fs::path gRoot;

using kru::test::WriteAll;

// Waits for the cache to notice a change on disk (it looks at most once a second).
std::string PollType(const std::string& name, const std::string& wanted) {
  std::string type;
  for (int i = 0; i < 100; ++i) {
    type = TStrUtils::GetFileMIMEType(name);
    if (type == wanted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return type;
}

class MimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gRoot = fs::temp_directory_path() / ("kru-mime-" + std::to_string(::getpid()));
    fs::remove_all(gRoot);
    fs::create_directories(gRoot / "home");
    fs::create_directories(gRoot / "system");  // no shared database at all
    // ~/.mime.types registers .tie and .both; the user's MIME database then
    // claims .both, and .tie twice with one weight.
    WriteAll(gRoot / "home/.mime.types",
             "# comment\napplication/x-home-both both\napplication/x-home-tie tie\n");
    WriteAll(gRoot / "data/mime/globs2",
             "50:application/x-db-both:*.both\n"
             "50:application/x-db-other:*.tie\n50:application/x-home-tie:*.tie\n"
             "80:application/x-db-ignored:*.kruign*\n");
    setenv("HOME", (gRoot / "home").c_str(), 1);
    setenv("XDG_DATA_DIRS", (gRoot / "system").c_str(), 1);
    setenv("XDG_DATA_HOME", (gRoot / "data").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(gRoot); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MimeEnvironment);

TEST(FileMimeType, BuiltInRowsAndExtensionRules) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"lib/app.mocha", "text/javascript"},
      {"a.LS", "text/javascript"},
      {"sound.mjf", "audio/x-vnd.audioexplosion.mjuicemediafile"},
      {"archive.ZOO", "application/x-zoo"},
      {"legacy.cpt", "image/x-corelphotopaint"},  // first of two rows wins
      {"README", "application/octet-stream"},
      {"dir.v2/README", "application/octet-stream"},
      {"dir.v2\\README", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"unknown.kru-nothing", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(TStrUtils::GetFileMIMEType(c.name), c.type) << c.name;
}

TEST(FileMimeType, RegistrationsOverrideInOrder) {
  // The shared database wins over ~/.mime.types, which wins over the built-in rows;
  // a tie in the database keeps the type the lower layer gave when it is among them.
  EXPECT_EQ(TStrUtils::GetFileMIMEType("x.both"), "application/x-db-both");
  EXPECT_EQ(TStrUtils::GetFileMIMEType("x.TIE"), "application/x-home-tie");
  EXPECT_EQ(TStrUtils::GetFileMIMEType("x.kruign"), "application/octet-stream");
}

TEST(FileMimeType, RegistrationWhileRunningAppliesToLaterLookups) {
  EXPECT_EQ(TStrUtils::GetFileMIMEType("x.mocha"), "text/javascript");
  WriteAll(gRoot / "data/mime/globs2",
           "50:application/x-db-both:*.both\n50:application/x-late:*.mocha\n");
  EXPECT_EQ(PollType("x.mocha", "application/x-late"), "application/x-late");
  WriteAll(gRoot / "data/mime/globs2", "50:application/x-db-both:*.both\n");
  EXPECT_EQ(PollType("x.mocha", "text/javascript"), "text/javascript");
}

}  // namespace
