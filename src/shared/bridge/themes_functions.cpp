// Theme functions: themes.getTheme, getThemes and setTheme over the visual styles.

#include <string>
#include <vector>

#include "shared/bridge/bridge_function_group.h"
#include "shared/strings/str_utils.h"
#include "shared/styles/styles_utils.h"

namespace kru {

namespace {

class TThemesFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TThemesFunctions;
    static constexpr TBridgeFunction kRows[] = {
        {80001, "themes.getTheme", false, true, RunFunction<&G::GetTheme>},
        {80002, "themes.getThemes", false, true, RunFunction<&G::GetThemes>},
        {80003, "themes.setTheme", true, true, RunFunction<&G::SetTheme>},
    };
    return {"themes", kRows};
  }

 private:
  void GetTheme(const std::string& uuid, const TBridgeJson&) {
    // Style names hold no quote or backslash, so the name goes between quotes as it is.
    SendSuccessReply(uuid, "\"" + TStylesUtils::GetActiveTheme() + "\"");
  }

  void GetThemes(const std::string& uuid, const TBridgeJson&) {
    std::vector<std::string> names;
    TStylesUtils::GetAvailables(names, true);
    std::string result = "[";
    for (const std::string& name : names) {
      if (result.size() > 1) result += ",";
      result += TStrUtils::StringToJsonString(name);
    }
    result += "]";
    SendSuccessReply(uuid, result);
  }

  void SetTheme(const std::string& uuid, const TBridgeJson& data) {
    const std::string name = GetStringArg(data, "name");
    TStylesUtils::TrySetStyle(name, false);
    // The lookup ignores letter case, the answer does not.
    SendSuccessReply(uuid, TStylesUtils::GetActiveTheme() == name ? "true" : "false");
  }
};

}  // namespace

TBridgeGroup ThemesFunctionGroup() {
  return TThemesFunctions::Group();
}

}  // namespace kru
