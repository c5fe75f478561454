#pragma once
// What the X display takes from a window. Beyond these limits a title ends the connection
// to the X server (a property larger than its largest request), and a window larger than
// the screen makes the engine draw surfaces of gigabytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace kru {

// Window positions travel as 16-bit coordinates.
constexpr int kMinDisplayCoordinate = -32768;
constexpr int kMaxDisplayCoordinate = 32767;

// Far more than a caption bar shows, far less than the X server takes in one request.
constexpr std::size_t kMaxWindowTitleBytes = 4096;

// The title cut to at most kMaxWindowTitleBytes, at a character boundary (UTF-8).
std::string FitWindowTitle(std::string_view title);

struct TDisplaySize {
  int Width = 0;
  int Height = 0;
};

// The size of the whole screen, all monitors together; the largest a window may be.
TDisplaySize ScreenSize();

// Bounds a window can have on this display: sizes from 1 up to the screen's, positions
// within the display's coordinates.
void FitWindowBounds(int& left, int& top, int& width, int& height);

}  // namespace kru
