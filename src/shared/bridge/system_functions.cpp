// System functions: system.logoff, system.reboot, system.shutdown, system.macAddresses,
// system.notification.

#include "shared/bridge/system_functions.h"

#include <cstdint>
#include <vector>

#include "shared/bridge/bridge_function_group.h"
#include "shared/strings/str_utils.h"
#include "shared/system/sys_utils.h"

namespace kru {

namespace {

// ExitWindowsEx flags: log off, restart or shut down, each forced.
constexpr std::uint32_t kLogoffForced = 4;
constexpr std::uint32_t kRebootForced = 6;
constexpr std::uint32_t kShutdownForced = 5;

class TSystemFunctions : public TBridgeFunctionGroup {
 public:
  using TBridgeFunctionGroup::TBridgeFunctionGroup;

  static TBridgeGroup Group() {
    using G = TSystemFunctions;
    // The numbers and names match rows 11001 to 11005 in UnavailableFunctionGroup.
    static constexpr TBridgeFunction kRows[] = {
        {11001, "system.logoff", false, true, RunFunction<&G::Logoff>},
        {11002, "system.reboot", false, true, RunFunction<&G::Reboot>},
        {11003, "system.shutdown", false, true, RunFunction<&G::Shutdown>},
        {11004, "system.macAddresses", false, false, RunFunction<&G::MacAddresses>},
        {11005, "system.notification", true, false, RunFunction<&G::Notification>},
    };
    return {"system", kRows};
  }

 private:
  void Logoff(const std::string& uuid, const TBridgeJson&) { ExitWindows(uuid, kLogoffForced); }
  void Reboot(const std::string& uuid, const TBridgeJson&) { ExitWindows(uuid, kRebootForced); }
  void Shutdown(const std::string& uuid, const TBridgeJson&) { ExitWindows(uuid, kShutdownForced); }
  void MacAddresses(const std::string& uuid, const TBridgeJson& data);
  void Notification(const std::string& uuid, const TBridgeJson& data);

  // Shared by logoff, reboot and shutdown. Success answers true; a failure carries the OS's last
  // error text as a JSON string.
  void ExitWindows(const std::string& uuid, std::uint32_t flags) {
    if (TSysUtils::ExitWindows(flags)) {
      SendSuccessReply(uuid, "true");
    } else {
      SendFailureReply(uuid, TStrUtils::StringToJsonString(TSysUtils::LastErrorText()));
    }
  }
};

void TSystemFunctions::MacAddresses(const std::string& uuid, const TBridgeJson&) {
  std::vector<std::string> list;
  TSysUtils::GetMacAddresses(list);
  // The addresses are joined into a JSON array between plain quotes; an empty list gives "[]".
  std::string result = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) result += ',';
    result += '"' + list[i] + '"';
  }
  result += ']';
  SendSuccessReply(uuid, result);
}

void TSystemFunctions::Notification(const std::string& uuid, const TBridgeJson& data) {
  const std::string name = GetStringArg(data, "name");
  const std::string title = GetStringArg(data, "title");
  const std::string body = GetStringArg(data, "body");
  // Service gives null when no notification service was provided.
  IBridgeNotifications* notifications = Module().Service<IBridgeNotifications>();
  // The call always answers success. The result is false both when there is no service and when
  // Present did not show the notification.
  const bool shown = notifications != nullptr && notifications->Present(name, title, body);
  SendSuccessReply(uuid, shown ? "true" : "false");
}

}  // namespace

std::string NotificationClickScript(const std::string& name) {
  // The name goes through StringToJsonString, so "x" gives kru.events.onNotificationClick("x");.
  return "kru.events.onNotificationClick(" + TStrUtils::StringToJsonString(name) + ");";
}

TBridgeGroup SystemFunctionGroup() {
  return TSystemFunctions::Group();
}

}  // namespace kru
