// The application's icon on Windows: each image is decoded by the Windows Imaging Component
// (PNG, ICO, BMP...) to 32-bit BGRA with alpha and made an icon; the window gets the
// image nearest to the large and to the small icon size, and so does every form made after.
#include "platform/ui/window_icon.h"

#include <windows.h>
// After windows.h, which they need.
#include <wincodec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/ui/application_icon.h"
#include "platform/win32/ui/win32_handles.h"

namespace kru {

namespace {

// The large and small icons of the last successful SetApplicationIcon, null until then;
// ApplyApplicationIcon hands them to each window.
HICON Big = nullptr;
HICON Small = nullptr;

// Holds one COM reference and releases it when it goes out of scope; operator& hands out the slot
// so that creation calls fill it directly.
template <class T>
struct TComRef {
  T* P = nullptr;
  ~TComRef() {
    if (P) P->Release();
  }
  T** operator&() { return &P; }
  T* operator->() const { return P; }
};

struct TDecodedIcon {
  HICON Icon = nullptr;
  // The larger of width and height, compared against the system icon sizes.
  int Size = 0;
};

HICON IconFromPixels(int width, int height, const std::vector<BYTE>& bgra) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = width;
  // A negative height makes rows run top-down, the order in which WIC copies them, so the buffer
  // goes in unflipped.
  header.bV5Height = -height;  // top-down
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // These masks match BGRA bytes read as a little-endian 32-bit pixel: blue in the low byte, alpha
  // in the high byte.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP color = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  // The buffer is exactly width*height*4 bytes, the DIB's size, since 32-bit rows need no padding.
  std::memcpy(bits, bgra.data(), bgra.size());
  HBITMAP mask = ::CreateBitmap(width, height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  // CreateIconIndirect copies both bitmaps, so they are deleted right after it.
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(color);
  ::DeleteObject(mask);
  return icon;
}

// Every frame of the image (an ICO holds several).
void Decode(IWICImagingFactory* factory, const std::vector<std::uint8_t>& image,
            std::vector<TDecodedIcon>& icons) {
  TComRef<IWICStream> stream;
  TComRef<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(image.data()),
                                          static_cast<DWORD>(image.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.P, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)))
    return;
  UINT frames = 0;
  decoder->GetFrameCount(&frames);
  for (UINT i = 0; i < frames; ++i) {
    TComRef<IWICBitmapFrameDecode> frame;
    TComRef<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    // A frame that fails, is empty or exceeds 1024 on a side is skipped, and the other frames
    // still decode.
    if (FAILED(decoder->GetFrame(i, &frame)) || FAILED(frame->GetSize(&width, &height)) ||
        width == 0 || height == 0 || width > 1024 || height > 1024 ||
        FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.P, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0, WICBitmapPaletteTypeCustom)))
      continue;
    // At most 1024*1024*4 = 4,194,304 bytes, which fits the UINT passed to CopyPixels.
    std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()),
                                     pixels.data())))
      continue;
    if (HICON icon = IconFromPixels(static_cast<int>(width), static_cast<int>(height), pixels))
      icons.push_back({icon, static_cast<int>(std::max(width, height))});
  }
}

// The icon whose size is nearest to `size`, the larger one of two as near.
HICON Nearest(const std::vector<TDecodedIcon>& icons, int size) {
  const TDecodedIcon* best = nullptr;
  for (const TDecodedIcon& icon : icons) {
    // With sizes 16, 32 and 48 and a target of 40, the distances are 24, 8 and 8; the tie goes to
    // 48.
    if (!best || std::abs(icon.Size - size) < std::abs(best->Size - size) ||
        (std::abs(icon.Size - size) == std::abs(best->Size - size) && icon.Size > best->Size))
      best = &icon;
  }
  return best ? best->Icon : nullptr;
}

}  // namespace

void ApplyApplicationIcon(HWND window) {
  if (Big) ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Big));
  if (Small) ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Small));
}

bool SetApplicationIcon(TNativeWindow window,
                        const std::vector<std::vector<std::uint8_t>>& images) {
  // S_FALSE (COM already initialised) also counts as success and is balanced by CoUninitialize; a
  // failure such as another apartment mode leaves COM untouched.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::vector<TDecodedIcon> icons;
  {
    // The factory is released at the end of this block, before CoUninitialize.
    TComRef<IWICImagingFactory> factory;
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory.P)))) {
      for (const auto& image : images)
        if (!image.empty()) Decode(factory.P, image, icons);
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  // When no image decodes, the earlier icons stay in force.
  if (icons.empty()) return false;
  HICON big = Nearest(icons, ::GetSystemMetrics(SM_CXICON));
  HICON small = Nearest(icons, ::GetSystemMetrics(SM_CXSMICON));
  // Icons that were not chosen are destroyed; big and small may be one icon.
  for (const TDecodedIcon& icon : icons)
    if (icon.Icon != big && icon.Icon != small) ::DestroyIcon(icon.Icon);
  // The old icons stay: windows made before may still show them.
  Big = big;
  Small = small;
  // A null window only records the icons for forms made later.
  if (window) ApplyApplicationIcon(HwndOf(window));
  return true;
}

}  // namespace kru
