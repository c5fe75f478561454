#pragma once
// A key of the test's own below HKEY_CURRENT_USER\Software\KestruneTests, deleted with
// everything in it at the end, and KestruneTests with it when that is empty then.

#include <windows.h>

#include <random>
#include <string>

#include "platform/win32/system/wide_text.h"

namespace kru::test {

class TTestKey {
 public:
  TTestKey() {
    std::random_device entropy;
    FPath = "Software\\KestruneTests\\";
    for (int i = 0; i < 12; ++i) FPath += "0123456789abcdef"[entropy() % 16];
  }
  ~TTestKey() {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, win32::Widen(FPath).c_str());
    // Only when no other test's key is left in it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\KestruneTests");
  }
  TTestKey(const TTestKey&) = delete;
  TTestKey& operator=(const TTestKey&) = delete;
  // "Software\KestruneTests\<random>"
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace kru::test
