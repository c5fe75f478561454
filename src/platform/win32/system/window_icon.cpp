/*
 * Turns a window's icon into 8-bit RGBA pixels and builds icons from such pixels. WindowIconHandle
 * searches a fixed order of sources. IconPixels copies the colour bitmap from GetIconInfo out
 * through GetDIBits and takes transparency from the alpha bytes, or else from the mask.
 * IconFromPixels packs rows into a 32-bit DIB section for CreateIconIndirect.
 */
#include "platform/system/window_icon.h"

#include <cstdint>
#include <vector>

#include "platform/win32/system/window_icon_handle.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace win32 {

namespace {

// Stores the first name through `first`, which is the address of an LPCWSTR, and returns FALSE to
// stop the enumeration there.
BOOL CALLBACK TakeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
  *reinterpret_cast<LPCWSTR*>(first) = name;
  return FALSE;
}

HICON ProgramIcon() {
  HMODULE program = ::GetModuleHandleW(nullptr);
  LPCWSTR name = nullptr;
  ::EnumResourceNamesW(program, RT_GROUP_ICON, &TakeFirstName, reinterpret_cast<LONG_PTR>(&name));
  if (name == nullptr) return nullptr;
  // Shared: the system keeps one copy per size and frees it with the program.
  return static_cast<HICON>(
      ::LoadImageW(program, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

// A negative height makes the rows top-down, the order that TIconImage keeps; at 32 bits with
// BI_RGB each pixel reads as one 0xAARRGGBB word.
BITMAPINFO TopDownRgba(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

HICON WindowIconHandle(HWND window) {
  if (window != nullptr) {
    for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
      if (auto icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, size, 0))) {
        return icon;
      }
    }
    for (const int index : {GCLP_HICON, GCLP_HICONSM}) {
      if (auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window, index))) return icon;
    }
  }
  return ProgramIcon();
}

bool IconPixels(HICON icon, TIconImage& image) {
  ICONINFO parts{};
  // GetIconInfo hands out copies of both bitmaps, which the caller must delete; every path past
  // this check reaches the deletes at the end.
  if (icon == nullptr || !::GetIconInfo(icon, &parts)) return false;
  bool read = false;
  BITMAP bitmap{};
  if (parts.hbmColor != nullptr && ::GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap) != 0 &&
      bitmap.bmWidth > 0 && bitmap.bmHeight > 0) {
    const int width = bitmap.bmWidth;
    const int height = bitmap.bmHeight;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> color(count), mask(count);
    BITMAPINFO info = TopDownRgba(width, height);
    HDC screen = ::GetDC(nullptr);
    read = ::GetDIBits(screen, parts.hbmColor, 0, static_cast<UINT>(height), color.data(), &info,
                       DIB_RGB_COLORS) == height;
    bool hasAlpha = false;
    // An icon whose colour pixels all have alpha 0 is treated as one without alpha.
    for (const std::uint32_t pixel : color) hasAlpha = hasAlpha || (pixel >> 24) != 0;
    // An icon without alpha is opaque where its mask is black.
    if (read && !hasAlpha) {
      // GetDIBits may fill in fields of the header, so the header is rebuilt before the mask is
      // read with the same layout.
      info = TopDownRgba(width, height);
      read = ::GetDIBits(screen, parts.hbmMask, 0, static_cast<UINT>(height), mask.data(), &info,
                         DIB_RGB_COLORS) == height;
    }
    ::ReleaseDC(nullptr, screen);
    if (read) {
      image.Width = width;
      image.Height = height;
      image.RowStride = width * 4;
      image.HasAlpha = true;
      image.BitsPerSample = 8;
      image.Channels = 4;
      image.Pixels.resize(count * 4);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pixel = color[i];
        // For example, the word 0x80FF2010 becomes the bytes FF 20 10 80: red, green, blue, alpha.
        image.Pixels[i * 4] = static_cast<char>((pixel >> 16) & 0xFF);
        image.Pixels[i * 4 + 1] = static_cast<char>((pixel >> 8) & 0xFF);
        image.Pixels[i * 4 + 2] = static_cast<char>(pixel & 0xFF);
        // Without alpha, a black pixel of the AND mask means opaque (255) and any other value
        // means 0.
        const std::uint32_t alpha = hasAlpha ? pixel >> 24 : ((mask[i] & 0xFFFFFF) == 0 ? 255 : 0);
        image.Pixels[i * 4 + 3] = static_cast<char>(alpha);
      }
    }
  }
  if (parts.hbmColor != nullptr) ::DeleteObject(parts.hbmColor);
  if (parts.hbmMask != nullptr) ::DeleteObject(parts.hbmMask);
  return read;
}

HICON IconFromPixels(const TIconImage& image) {
  const int channels = image.Channels;
  // The last row need not be padded to the stride: for width 16, height 16, 4 channels and stride
  // 64, 64 × 15 + 64 = 1024 bytes are enough.
  if (image.Width <= 0 || image.Height <= 0 || image.BitsPerSample != 8 ||
      (channels != 3 && channels != 4) || image.RowStride < image.Width * channels ||
      image.Pixels.size() <
          static_cast<std::size_t>(image.RowStride) * static_cast<std::size_t>(image.Height - 1) +
              static_cast<std::size_t>(image.Width * channels)) {
    return nullptr;
  }
  BITMAPINFO info = TopDownRgba(image.Width, image.Height);
  void* bits = nullptr;
  HBITMAP color = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (color == nullptr) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < image.Height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.Pixels.data()) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(image.RowStride);
    for (int x = 0; x < image.Width; ++x) {
      const unsigned char* p = row + x * channels;
      // Red goes to bits 16–23 and blue to bits 0–7, which lays the bytes out as BGRA in memory,
      // as the DIB expects.
      const std::uint32_t alpha = channels == 4 ? p[3] : 255;
      *out++ = (alpha << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  // The alpha of the colour image decides; the mask only has to be there.
  HBITMAP mask = ::CreateBitmap(image.Width, image.Height, 1, 1, nullptr);
  ICONINFO parts{TRUE, 0, 0, mask, color};
  // CreateIconIndirect copies both bitmaps, so they are deleted whatever it returns.
  HICON icon = ::CreateIconIndirect(&parts);
  ::DeleteObject(mask);
  ::DeleteObject(color);
  return icon;
}

}  // namespace win32

bool ReadWindowIcon(TNativeWindow window, TIconImage& image) {
  return win32::IconPixels(win32::WindowIconHandle(HwndOf(window)), image);
}

}  // namespace kru
