#pragma once
// The function table: every native function the page can call, by number.
// Each function group defines its own rows; the table is their merge.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kru {

class TBrowserExternalModule;
class TBridgeJson;

// Runs one function for one request.
using TBridgeHandler = void (*)(TBrowserExternalModule& module, const std::string& uuid,
                                const TBridgeJson& data);

// One row of the function table.
struct TBridgeFunction {
  std::int32_t FunctionID;
  const char* JavaScriptName;  // below kru, e.g. "window.getSize"
  bool Args;                   // passes an arguments object
  bool Archive;                // needs the application archive
  // Null while the function's native side is not part of this build.
  TBridgeHandler Handler;
};

// The rows one group contributes.
struct TBridgeGroup {
  const char* Name;
  std::span<const TBridgeFunction> Functions;
};

// Two groups claim one number or one name.
class EBridgeTableError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The rows of all groups sorted by number (see EBridgeTableError).
std::vector<TBridgeFunction> MergeBridgeGroups(std::span<const TBridgeGroup> groups);

// The groups of this build, in the order the build lists them.
std::span<const TBridgeGroup> BridgeGroups();

// The merged table of this build, sorted by number.
std::span<const TBridgeFunction> BridgeFunctions();
const TBridgeFunction* FindBridgeFunction(std::int32_t functionID);

}  // namespace kru
