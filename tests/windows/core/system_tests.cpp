// Random bytes, local time, the regional settings, the host and the system's folders.
#include <windows.h>

#include <algorithm>
#include <ctime>
#include <set>

#include "platform/system/host_identity.h"
#include "platform/system/local_time.h"
#include "platform/system/random_bytes.h"
#include "platform/system/system_folders.h"
#include "platform/system/user_locale.h"
#include "platform/win32/system/wide_text.h"
#include "tests/windows/core/check.h"

namespace kru::test {

KRU_TEST(RandomBytesDifferFromCallToCall) {
  std::string first(64, '\0');
  std::string second(64, '\0');
  // Two 64-byte draws must differ, and fewer than 16 zero bytes shows that the buffer was filled
  // rather than left as the zeros it started with.
  CHECK(FillRandomBytes(first.data(), first.size()));
  CHECK(FillRandomBytes(second.data(), second.size()));
  CHECK(first != second);
  CHECK(std::count(first.begin(), first.end(), '\0') < 16);
  // A null buffer of length 0 counts as success.
  CHECK(FillRandomBytes(nullptr, 0));

  std::set<std::string> names;
  for (int i = 0; i < 8; ++i) {
    // Each part is 12 characters of lowercase letters and digits; eight parts in a set of size 8
    // means all of them differ.
    const std::string name = RandomFileNamePart(12);
    CHECK_EQ(name.size(), 12u);
    CHECK(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos);
    names.insert(name);
  }
  CHECK_EQ(names.size(), 8u);
}

KRU_TEST(LocalTimeConvertsBackToTheSameSecond) {
  struct TCase {
    std::int64_t Seconds;
    int Year;  // in UTC; local time is at most a day away
  };
  // 86400 * 400 is day 400 after 1970, early in 1971; 1700000000 falls in 2023; 4102444800 is the
  // start of 2100 in UTC, and the added day keeps it in 2100 in every time zone.
  const TCase cases[] = {{86400 * 400, 1971}, {1700000000, 2023}, {4102444800 + 86400, 2100}};
  for (const TCase& c : cases) {
    std::tm local{};
    REQUIRE(LocalTimeOf(c.Seconds, local));
    CHECK(std::abs(local.tm_year + 1900 - c.Year) <= 1);
    // _mktime64 reads the fields as local time, so getting the same second back shows LocalTimeOf
    // filled in local, not UTC, fields.
    CHECK_EQ(static_cast<std::int64_t>(::_mktime64(&local)), c.Seconds);
  }
}

KRU_TEST(RegionalSettingsAndHostAnswer) {
  const std::string separator = UserDecimalSeparator();
  CHECK(!separator.empty() && separator.size() <= 4);
  CHECK(separator.find_first_of("0123456789") == std::string::npos);
  CHECK(!HostName().empty());
  CHECK(!LoginName().empty());
}

KRU_TEST(SystemFoldersAreWindowsFolders) {
  for (const std::string& folder : {ProgramsDirPath(), SystemAppsDirPath()}) {
    // Each folder has a drive letter and colon at the start and a trailing backslash.
    CHECK(folder.size() > 3 && folder[1] == ':' && folder.back() == '\\');
  }
  const DWORD attributes = ::GetFileAttributesW(win32::Widen(ProgramsDirPath()).c_str());
  CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  const TMimeRegistrationFiles mime = MimeRegistrationFiles();
  // No MIME registration files or glob folders are reported here; both lists are empty.
  CHECK(mime.MimeTypesFiles.empty() && mime.GlobFolders.empty());
}

}  // namespace kru::test
