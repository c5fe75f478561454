#pragma once
// The system's text for a Windows error code, as the failures of src/platform report it.

#include <string>

namespace kru::win32 {

// UTF-8, without the trailing line break and period; "error N" when the system has none.
std::string SystemMessage(unsigned long error);

}  // namespace kru::win32
