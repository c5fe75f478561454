#pragma once
// UTF-8 (the interface of src/platform) to the UTF-16 of the Windows W calls and back,
// and the errno that a Windows error code stands for.

#include <string>
#include <string_view>

namespace kru::win32 {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The errno value nearest to a GetLastError() code (EIO when there is none).
int ErrnoOf(unsigned long windowsError);
// Sets errno from GetLastError(), so that a failed call tells why as on POSIX.
void SetErrnoFromLastError();

}  // namespace kru::win32
