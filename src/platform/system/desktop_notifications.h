#pragma once
// Desktop notifications through the org.freedesktop.Notifications service on the session bus.

#include <functional>
#include <map>
#include <string>

#include "platform/system/window_icon.h"

typedef struct _GDBusConnection GDBusConnection;

namespace kru {

class TDesktopNotifications {
 public:
  // `onClick` runs on the main loop with the name of a notification the user clicked.
  // `appIcon`, when it has pixels, goes with every notification as its image.
  TDesktopNotifications(std::string appName, TIconImage appIcon,
                        std::function<void(const std::string& name)> onClick);
  ~TDesktopNotifications();
  TDesktopNotifications(const TDesktopNotifications&) = delete;
  TDesktopNotifications& operator=(const TDesktopNotifications&) = delete;

  // Shows a notification at once, with a default action so that a click comes back. False
  // when no notification service answers on the session bus.
  bool Present(const std::string& name, const std::string& title, const std::string& body);

 private:
  bool Connect();
  void Clicked(const std::string& sender, unsigned id, const std::string& action);
  void Closed(const std::string& sender, unsigned id);

  std::string FAppName;
  TIconImage FAppIcon;
  std::function<void(const std::string&)> FOnClick;
  GDBusConnection* FBus = nullptr;
  // The unique bus name of the service that showed the notifications.
  std::string FOwner;
  unsigned FActionSubscription = 0;
  unsigned FClosedSubscription = 0;
  // The names of the notifications shown and not closed yet, by the service's id.
  std::map<unsigned, std::string> FNames;
};

}  // namespace kru
