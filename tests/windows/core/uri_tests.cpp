// The parts of URIs read by the Win32 layer: the same answers as on Linux.
#include "platform/system/uri_parts.h"
#include "tests/platform_system/uri_cases.h"
#include "tests/windows/core/check.h"

namespace kru::test {

KRU_TEST(UriPartsAreThoseOfTheLinuxReader) {
  for (const TUriCase& c : UriCases()) {
    const std::optional<TUriParts> parts = ParseUri(c.Text);
    // When only one side parses the text, the parts cannot be compared, so the case is reported
    // and skipped.
    if (parts.has_value() != c.Parts.has_value()) {
      Fail(__FILE__, __LINE__, std::string(c.Text) + (parts ? " was read" : " was refused"));
      continue;
    }
    if (!parts) continue;
    // Only the scheme, the host, whether user info is present and the port are compared; the
    // message shows what was read.
    if (parts->Scheme != c.Parts->Scheme || parts->Host != c.Parts->Host ||
        parts->HasUserInfo != c.Parts->HasUserInfo || parts->Port != c.Parts->Port)
      Fail(__FILE__, __LINE__,
           std::string(c.Text) + ": " + parts->Scheme + " | " + parts->Host + " | " +
               (parts->HasUserInfo ? "user" : "no user") + " | " + std::to_string(parts->Port));
  }
}

}  // namespace kru::test
