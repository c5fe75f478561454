#pragma once
// The services the general and application functions need beyond the main
// window.

#include <string>
#include <vector>

namespace kru {

// Navigation of the browser.
class IBridgeNavigator {
 public:
  virtual ~IBridgeNavigator() = default;
  virtual void Navigate(const std::string& url) = 0;
};

// The running executable's full path followed by its arguments; without this
// service, the process's own command line.
class IBridgeCommandLine {
 public:
  virtual ~IBridgeCommandLine() = default;
  virtual std::vector<std::string> Arguments() const = 0;
};

// The script that tells the page of a later start of the application (kru.events
// onSecondInstance): its arguments without the executable's path, and its working folder.
std::string SecondInstanceScript(const std::vector<std::string>& arguments,
                                 const std::string& workingDir);

}  // namespace kru
