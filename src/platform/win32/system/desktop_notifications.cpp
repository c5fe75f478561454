#include "platform/system/desktop_notifications.h"

#include <memory>
#include <utility>

#include "platform/win32/system/notify_icon.h"
#include "platform/win32/system/window_icon_handle.h"

// Notifications as balloons of a notification-area icon of their own (Windows 10 shows them
// as toasts). The icon stays while this object lives, so that a late click still comes back.
// FBus holds that icon; FNames the name of the balloon shown last: a new balloon replaces the
// one before, and a click reports the balloon on show.
namespace kru {

namespace {

win32::TNotifyIcon* IconOf(GDBusConnection* bus) {
  return reinterpret_cast<win32::TNotifyIcon*>(bus);
}

}  // namespace

TDesktopNotifications::TDesktopNotifications(std::string appName, TIconImage appIcon,
                                             std::function<void(const std::string&)> onClick)
    : FAppName(std::move(appName)), FAppIcon(std::move(appIcon)), FOnClick(std::move(onClick)) {}

TDesktopNotifications::~TDesktopNotifications() {
  delete IconOf(FBus);
}

bool TDesktopNotifications::Connect() {
  if (FBus == nullptr) {
    auto icon = std::make_unique<win32::TNotifyIcon>();
    if (icon->Window() == nullptr) return false;
    icon->OnBalloonClick = [this] {
      if (!FNames.empty()) Clicked(FOwner, FNames.rbegin()->first, "default");
    };
    FBus = reinterpret_cast<GDBusConnection*>(icon.release());
  }
  win32::TNotifyIcon& icon = *IconOf(FBus);
  if (!icon.Shown()) {
    HICON image = win32::IconFromPixels(FAppIcon);
    icon.Show(image, FAppName);
    if (image != nullptr) ::DestroyIcon(image);
  }
  return icon.Shown();
}

bool TDesktopNotifications::Present(const std::string& name, const std::string& title,
                                    const std::string& body) {
  if (!Connect() || !IconOf(FBus)->ShowBalloon(title, body)) return false;
  const unsigned id = FNames.empty() ? 1 : FNames.rbegin()->first + 1;
  FNames.clear();
  FNames[id] = name;
  return true;
}

void TDesktopNotifications::Clicked(const std::string& sender, unsigned id,
                                    const std::string& action) {
  if (sender != FOwner || action != "default") return;
  const auto it = FNames.find(id);
  if (it == FNames.end()) return;
  const std::string name = it->second;
  if (FOnClick) FOnClick(name);
}

void TDesktopNotifications::Closed(const std::string&, unsigned id) {
  FNames.erase(id);
}

}  // namespace kru
