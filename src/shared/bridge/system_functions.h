#pragma once
// The services the system functions need beyond the operating system itself.

#include <string>

namespace kru {

// The desktop's notification service. Without this service notifications are not supported.
class IBridgeNotifications {
 public:
  virtual ~IBridgeNotifications() = default;
  // Shows the notification at once; false when no notification service answers. A click on it
  // raises kru.events.onNotificationClick with `name` (see NotificationClickScript).
  virtual bool Present(const std::string& name, const std::string& title,
                       const std::string& body) = 0;
};

// The script that tells the page a notification was clicked: the name goes in as a JavaScript
// string literal, so any text arrives unchanged and never runs as code.
std::string NotificationClickScript(const std::string& name);

}  // namespace kru
