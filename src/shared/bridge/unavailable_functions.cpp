// The rows of the function groups whose native side is not part of this
// build. The dispatcher answers them with "kru.<name>() is not available in
// this runtime". A group that gets built moves its rows to its own file.

#include "shared/bridge/bridge_function_table.h"

namespace kru {

TBridgeGroup UnavailableFunctionGroup() {
  static constexpr TBridgeFunction kRows[] = {
      {12001, "mainMenu.setItems", true, true, nullptr},
      {12002, "mainMenu.updateItem", true, true, nullptr},
      {14001, "trayMenu.showIcon", false, true, nullptr},
      {14002, "trayMenu.hideIcon", false, true, nullptr},
      {14003, "trayMenu.setItems", true, true, nullptr},
      {14004, "trayMenu.updateItem", true, true, nullptr},
  };
  return {"unavailable", kRows};
}

}  // namespace kru
