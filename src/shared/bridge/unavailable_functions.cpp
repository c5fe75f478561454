// The rows of the function groups whose native side is not part of this
// build. The dispatcher answers them with "kru.<name>() is not available in
// this runtime". A group that gets built moves its rows to its own file.

#include "shared/bridge/bridge_function_table.h"

namespace kru {

TBridgeGroup UnavailableFunctionGroup() {
  static constexpr TBridgeFunction kRows[] = {
      {11001, "system.logoff", false, true, nullptr},
      {11002, "system.reboot", false, true, nullptr},
      {11003, "system.shutdown", false, true, nullptr},
      {11004, "system.macAddresses", false, false, nullptr},
      {11005, "system.notification", true, false, nullptr},
      {13001, "registry.writeValue", true, false, nullptr},
      {13002, "registry.readValue", true, false, nullptr},
      {13003, "registry.valueExist", true, false, nullptr},
      {13004, "registry.deleteValue", true, false, nullptr},
      {13005, "registry.keyExist", true, false, nullptr},
      {13006, "registry.deleteKey", true, false, nullptr},
      {70001, "shell.execute", true, false, nullptr},
      {70002, "shell.explore", true, false, nullptr},
      {70003, "shell.command", true, false, nullptr},
      {70004, "shell.windows", false, false, nullptr},
      {80001, "themes.getTheme", false, true, nullptr},
      {80002, "themes.getThemes", false, true, nullptr},
      {80003, "themes.setTheme", true, true, nullptr},
  };
  return {"unavailable", kRows};
}

}  // namespace kru
