#pragma once
// A masked one-line entry for a password, placed on a form's client area.

#include <functional>
#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

class TPasswordEntry {
 public:
  // Puts the entry at (left, top) of `clientArea`, `width` x `height`, and gives it the
  // focus; `keyUp` gets the text after every key released in it.
  TPasswordEntry(TNativeWidget clientArea, int left, int top, int width, int height,
                 std::function<void(const std::string&)> keyUp);
  TPasswordEntry(const TPasswordEntry&) = delete;
  TPasswordEntry& operator=(const TPasswordEntry&) = delete;
  ~TPasswordEntry();

  std::string Text() const;

 private:
  TNativeWidget FEntry;
  std::function<void(const std::string&)> FKeyUp;
};

}  // namespace kru
