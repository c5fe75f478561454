#pragma once
// URIs and their parts as the Linux build's reader (GLib's GUri) gives them: the Linux test
// checks that this stays so, the Windows tests that the Win32 reader answers the same.

#include <optional>
#include <vector>

#include "platform/system/uri_parts.h"

namespace kru::test {

struct TUriCase {
  const char* Text;
  std::optional<TUriParts> Parts;  // nothing: not an absolute URI
};

inline const std::vector<TUriCase>& UriCases() {
  static const std::vector<TUriCase> cases = {
      {"http://example.com/path", TUriParts{"http", "example.com", false, -1}},
      {"https://User@Example.COM:8443/x?y#z", TUriParts{"https", "Example.COM", true, 8443}},
      {"HtTp://a", TUriParts{"http", "a", false, -1}},
      {"kru://app/index.html", TUriParts{"kru", "app", false, -1}},
      {"a+b.c-d://host", TUriParts{"a+b.c-d", "host", false, -1}},
      {"http://host?q", TUriParts{"http", "host", false, -1}},
      {"http://host#f", TUriParts{"http", "host", false, -1}},
      {"http://a@b@c/", TUriParts{"http", "b@c", true, -1}},
      {"http://@host/", TUriParts{"http", "host", true, -1}},
      {"http://%C3%BC@h/", TUriParts{"http", "h", true, -1}},
      // Ports: empty is none, leading zeros count, 65535 at most, digits only.
      {"http://host:/", TUriParts{"http", "host", false, -1}},
      {"http://host:080/", TUriParts{"http", "host", false, 80}},
      {"http://host:65535/", TUriParts{"http", "host", false, 65535}},
      {"http://host:65536/", std::nullopt},
      {"http://h:99999999999999999999/", std::nullopt},
      {"http://host:8x/", std::nullopt},
      {"http://h:+80/", std::nullopt},
      {"http://h%41:8%30/", std::nullopt},
      {"http://a:b:c/", std::nullopt},
      // IP literals.
      {"http://[::1]:8080/", TUriParts{"http", "::1", false, 8080}},
      {"http://u@[::1]:5/", TUriParts{"http", "::1", true, 5}},
      {"http://[::FFFF:1.2.3.4]/", TUriParts{"http", "::FFFF:1.2.3.4", false, -1}},
      {"http://[fe80::1%25e%20x]/", TUriParts{"http", "fe80::1%e x", false, -1}},
      {"http://[::1]:/", TUriParts{"http", "::1", false, -1}},
      {"http://192.168.0.1:3000", TUriParts{"http", "192.168.0.1", false, 3000}},
      {"http://[::1%eth0]/", std::nullopt},
      {"http://[fe80::1%25]/", std::nullopt},
      {"http://[1::2::3]/", std::nullopt},
      {"http://[1.2.3.4]/", std::nullopt},
      {"http://[v7.x]/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[::1]x/", std::nullopt},
      // Hosts are decoded; beyond ASCII they take their IDNA form.
      {"http://ex%41mple.com/", TUriParts{"http", "exAmple.com", false, -1}},
      {"http://h%2F/", TUriParts{"http", "h/", false, -1}},
      {"http://bücher.de/", TUriParts{"http", "xn--bcher-kva.de", false, -1}},
      {"http://H%C3%BC.de/", TUriParts{"http", "xn--h-eha.de", false, -1}},
      {"http://%FF/", std::nullopt},
      {"http://h%00/", std::nullopt},
      // No authority.
      {"mailto:someone@example.com", TUriParts{"mailto", "", false, -1}},
      {"file:///C:/x", TUriParts{"file", "", false, -1}},
      {"about:blank", TUriParts{"about", "", false, -1}},
      {"x:", TUriParts{"x", "", false, -1}},
      {"http://", TUriParts{"http", "", false, -1}},
      // Escapes anywhere must be whole and give UTF-8 without NUL.
      {"http://host/ü", TUriParts{"http", "host", false, -1}},
      {"http://example.com/a b", TUriParts{"http", "example.com", false, -1}},
      {"http://example.com/%zz", std::nullopt},
      {"http://h/%2", std::nullopt},
      {"http://h/%00", std::nullopt},
      {"http://h/%FF", std::nullopt},
      {"http://h/?q=%zz", std::nullopt},
      {"http://h/#%zz", std::nullopt},
      {"http://u%zz@h/", std::nullopt},
      // Not absolute URIs.
      {"not a uri", std::nullopt},
      {"/relative/path", std::nullopt},
      {"example.com", std::nullopt},
      {"", std::nullopt},
      {"1http://x/", std::nullopt},
      {":x", std::nullopt},
      {"+x:y", std::nullopt},
  };
  return cases;
}

}  // namespace kru::test
