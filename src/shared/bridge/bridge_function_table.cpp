/*
 * Merges the groups' rows into one table sorted by function number and refuses any number or
 * JavaScript name that two rows share. Each row carries its group's name only so that the error
 * can name both groups. BridgeFunctions builds the table once, on first use, from BridgeGroups.
 * FindBridgeFunction relies on that sort order for its binary search.
 */
#include "shared/bridge/bridge_function_table.h"

#include <algorithm>
#include <string_view>

namespace kru {

namespace {

struct TOwnedRow {
  TBridgeFunction Function;
  const char* Group;
};

template <typename Key, typename Describe>
void RefuseDuplicates(std::vector<TOwnedRow> rows, Key key, Describe describe) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const TOwnedRow& a, const TOwnedRow& b) { return key(a) < key(b); });
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (key(rows[i - 1]) == key(rows[i])) {
      throw EBridgeTableError("The groups " + std::string(rows[i - 1].Group) + " and " +
                              rows[i].Group + " both define the bridge function " +
                              describe(rows[i].Function));
    }
  }
}

}  // namespace

std::vector<TBridgeFunction> MergeBridgeGroups(std::span<const TBridgeGroup> groups) {
  std::vector<TOwnedRow> rows;
  for (const TBridgeGroup& group : groups) {
    for (const TBridgeFunction& function : group.Functions) rows.push_back({function, group.Name});
  }
  RefuseDuplicates(
      rows, [](const TOwnedRow& r) { return r.Function.FunctionID; },
      [](const TBridgeFunction& f) { return "number " + std::to_string(f.FunctionID); });
  RefuseDuplicates(
      rows, [](const TOwnedRow& r) { return std::string_view(r.Function.JavaScriptName); },
      [](const TBridgeFunction& f) { return std::string("kru.") + f.JavaScriptName; });

  std::vector<TBridgeFunction> table;
  table.reserve(rows.size());
  for (const TOwnedRow& row : rows) table.push_back(row.Function);
  std::sort(table.begin(), table.end(), [](const TBridgeFunction& a, const TBridgeFunction& b) {
    return a.FunctionID < b.FunctionID;
  });
  return table;
}

std::span<const TBridgeFunction> BridgeFunctions() {
  // The function-local static is built once, on the first call; if the groups clash, that first
  // call throws EBridgeTableError.
  static const std::vector<TBridgeFunction> table = MergeBridgeGroups(BridgeGroups());
  return table;
}

const TBridgeFunction* FindBridgeFunction(std::int32_t functionID) {
  const auto table = BridgeFunctions();
  const auto it =
      std::lower_bound(table.begin(), table.end(), functionID,
                       [](const TBridgeFunction& f, std::int32_t id) { return f.FunctionID < id; });
  // An unknown number such as 99999 gives null, both when it is past the end and when lower_bound
  // lands on a larger number.
  return it != table.end() && it->FunctionID == functionID ? &*it : nullptr;
}

}  // namespace kru
