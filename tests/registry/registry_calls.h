#pragma once
// The registry functions called through a module over a store, as the page calls them; their
// replies come later, from the interface thread's main loop, which runs while they are
// waited for.

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bridge_fakes.h"
#include "platform/registry/registry_store.h"
#include "platform/system/main_loop.h"
#include "shared/bridge/browser_external_module.h"

namespace kru::test {

constexpr int kWrite = 13001, kRead = 13002, kValueExist = 13003, kDeleteValue = 13004,
              kKeyExist = 13005, kDeleteKey = 13006;

class TRegistryCalls {
 public:
  explicit TRegistryCalls(std::unique_ptr<IRegistryStore> store) {
    module.SetBrowserForm(&browser);
    module.Provide<IRegistryStore>(std::move(store));
  }
  void Send(int id, const nlohmann::json& data, const std::string& uuid = "u") {
    module.WebMessageReceived("file:///index.html", "",
                              nlohmann::json{{"id", id}, {"uuid", uuid}, {"data", data}}.dump());
  }
  // The replies posted so far, waiting up to a minute until there are `count`.
  std::vector<nlohmann::json> Replies(std::size_t count) {
    bool late = false;
    const unsigned deadline = RunAfter(60'000, [&late] { late = true; });
    while (browser.posted.size() < count && !late) RunMainLoopOnce();
    if (!late) CancelRunAfter(deadline);
    std::vector<nlohmann::json> replies;
    for (const auto& text : browser.posted) replies.push_back(nlohmann::json::parse(text));
    return replies;
  }
  // The whole reply, or null when there was none.
  nlohmann::json Reply(int id, const nlohmann::json& data) {
    browser.posted.clear();
    Send(id, data);
    const std::vector<nlohmann::json> replies = Replies(1);
    return replies.empty() ? nlohmann::json() : replies[0];
  }
  // The reply's [success, result], or null when there was none.
  nlohmann::json Call(int id, const nlohmann::json& data) {
    const nlohmann::json reply = Reply(id, data);
    if (reply.is_null()) return nullptr;
    return {reply["success"], reply["result"]};
  }

  TFakeBrowser browser;
  TBrowserExternalModule module;
};

}  // namespace kru::test
