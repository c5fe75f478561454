// Writes and reads values of the Win32 registry store for run_registry_check.sh, which
// checks them against Wine's own reg.exe. The store's root is the key given, below
// HKEY_CURRENT_USER.
//   kru_win32_registry_tool.exe write <key> <name> <data> [expand]
//   kru_win32_registry_tool.exe read <key> <name>     prints "<REG_SZ|REG_EXPAND_SZ> <data>"
#include <cstdio>
#include <string>
#include <vector>

#include "platform/system/own_process.h"
#include "platform/win32/registry/win32_registry_store.h"

int main() {
  using namespace kru;
  const std::vector<std::string> args = OwnCommandLine();
  try {
    if (args.size() >= 5 && args[1] == "write") {
      TWin32RegistryStore store(HKEY_CURRENT_USER, args[2]);
      const bool expand = args.size() > 5 && args[5] == "expand";
      return store.WriteValue(
                 "", args[3], args[4],
                 expand ? TRegistryValueKind::ExpandString : TRegistryValueKind::String)
                 ? 0
                 : 1;
    }
    if (args.size() == 4 && args[1] == "read") {
      const auto value = TWin32RegistryStore(HKEY_CURRENT_USER, args[2]).ReadValue("", args[3]);
      if (!value) return 1;
      const std::string line =
          (value->Kind == TRegistryValueKind::ExpandString ? "REG_EXPAND_SZ " : "REG_SZ ") +
          value->Data + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      return 0;
    }
  } catch (const ERegistryError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: write <key> <name> <data> [expand] | read <key> <name>\n");
  return 2;
}
