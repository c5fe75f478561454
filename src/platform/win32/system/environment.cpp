#include "platform/system/environment.h"

#include <stdlib.h>
#include <windows.h>

#include "platform/win32/system/wide_text.h"

namespace kru {

// The process keeps two environments: the system's block, which started programs inherit,
// and the C runtime's copy, which getenv() of libraries in the process reads. Both change;
// an empty value stays in the system's block only, as the C runtime takes it for a removal.
void SetEnvironmentValue(const std::string& name, const std::string& value) {
  const std::wstring wideName = win32::Widen(name);
  const std::wstring wideValue = win32::Widen(value);
  ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
  ::_wputenv_s(wideName.c_str(), wideValue.c_str());
}

void RemoveEnvironmentValue(const std::string& name) {
  const std::wstring wideName = win32::Widen(name);
  ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
  // An empty value removes the variable from the C runtime's copy.
  ::_wputenv_s(wideName.c_str(), L"");
}

}  // namespace kru
