/*
 * Decodes image file bytes with the Windows Imaging Component, fits them centred into a square
 * whose side MenuImagePixels scales by dpi, and returns them as top-down 32-bit DIB sections.
 * TMenuImages::Bitmap drives the path: a cache lookup, DecodeFitted, Disable for the disabled
 * look, then BitmapOf. The cache holds one side at a time, and Clear or the destructor deletes
 * every bitmap it made.
 */
#include "platform/win32/ui/menu_images.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kru::win32 {

namespace {

// The side in pixels at the default 96 dpi.
constexpr int kLogicalSide = 16;
// An image is decoded whole before it is scaled: one of more pixels is refused, however small
// its file.
constexpr std::uint64_t kMaxImagePixels = 4096 * 4096;

// Releases a COM interface at the end of the scope.
template <class T>
class TReleased {
 public:
  TReleased() = default;
  ~TReleased() {
    if (FPointer != nullptr) FPointer->Release();
  }
  TReleased(const TReleased&) = delete;
  TReleased& operator=(const TReleased&) = delete;
  // Hands the empty slot to a COM out parameter; each wrapper here is filled once, and its
  // destructor releases it.
  T** Out() { return &FPointer; }
  void** OutVoid() { return reinterpret_cast<void**>(&FPointer); }
  T* operator->() const { return FPointer; }
  T* Get() const { return FPointer; }

 private:
  T* FPointer = nullptr;
};

// The image fitted into a square, centred, as premultiplied BGRA rows; empty when the bytes
// do not decode.
std::vector<std::uint32_t> DecodeFitted(const std::string& bytes, int side) {
  TReleased<IWICImagingFactory> factory;
  TReleased<IWICStream> stream;
  TReleased<IWICBitmapDecoder> decoder;
  TReleased<IWICBitmapFrameDecode> frame;
  TReleased<IWICBitmapScaler> scaler;
  TReleased<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  // A failed step, an empty frame or one over the pixel limit gives an empty vector;
  // short-circuiting skips the rest, and the wrappers release whatever was obtained.
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, factory.OutVoid())) ||
      FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Out())) ||
      FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetSize(&width, &height)) ||
      width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > kMaxImagePixels) {
    return {};
  }
  // The largest scale that keeps the whole image inside the square: a 32 by 16 image with side 16
  // gives 0.5, so 16 by 8, and the floor of 1 keeps a thin image visible.
  const double factor =
      std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
  const UINT fittedWidth = std::max(1u, static_cast<UINT>(width * factor + 0.5));
  const UINT fittedHeight = std::max(1u, static_cast<UINT>(height * factor + 0.5));
  std::vector<std::uint32_t> fitted(static_cast<std::size_t>(fittedWidth) * fittedHeight);
  if (FAILED(factory->CreateBitmapScaler(scaler.Out())) ||
      FAILED(scaler->Initialize(frame.Get(), fittedWidth, fittedHeight,
                                WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->CopyPixels(nullptr, fittedWidth * 4, static_cast<UINT>(fitted.size() * 4),
                                   reinterpret_cast<BYTE*>(fitted.data())))) {
    return {};
  }
  // Pixels outside the fitted image stay 0, fully transparent; in the 16 by 8 example left is 0
  // and top is 4.
  std::vector<std::uint32_t> square(static_cast<std::size_t>(side) * side, 0);
  const UINT left = (static_cast<UINT>(side) - fittedWidth) / 2;
  const UINT top = (static_cast<UINT>(side) - fittedHeight) / 2;
  for (UINT y = 0; y < fittedHeight; ++y) {
    std::copy_n(fitted.begin() + static_cast<std::ptrdiff_t>(y * fittedWidth), fittedWidth,
                square.begin() + static_cast<std::ptrdiff_t>((top + y) * side + left));
  }
  return square;
}

// Grey by luminance at half the opacity, as a disabled item's image looks; premultiplied
// pixels stay premultiplied.
void Disable(std::vector<std::uint32_t>& pixels) {
  for (std::uint32_t& pixel : pixels) {
    // The grey is weighted from premultiplied channels, so it never exceeds alpha, and halving
    // both keeps the pixel premultiplied: opaque white becomes 127 at alpha 127.
    const std::uint32_t alpha = pixel >> 24;
    const std::uint32_t grey =
        (((pixel >> 16) & 0xFF) * 299 + ((pixel >> 8) & 0xFF) * 587 + (pixel & 0xFF) * 114) / 1000;
    const std::uint32_t half = grey / 2;
    pixel = ((alpha / 2) << 24) | (half << 16) | (half << 8) | half;
  }
}

HBITMAP BitmapOf(const std::vector<std::uint32_t>& pixels, int side) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = side;
  // A negative height makes the DIB top-down, matching the row order DecodeFitted produces.
  info.bmiHeader.biHeight = -side;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(bits));
  return bitmap;
}

}  // namespace

int MenuImagePixels(HWND window) {
  // Without a window, or with dpi 0, the default 96 dpi gives 16 pixels; at 144 dpi the side is
  // 24.
  const UINT dpi = window != nullptr ? ::GetDpiForWindow(window) : 0;
  return ::MulDiv(kLogicalSide, dpi != 0 ? static_cast<int>(dpi) : USER_DEFAULT_SCREEN_DPI,
                  USER_DEFAULT_SCREEN_DPI);
}

TMenuImages::~TMenuImages() {
  Clear();
}

void TMenuImages::Clear() {
  for (auto& [bytes, bitmap] : FBitmaps) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
  }
  FBitmaps.clear();
}

HBITMAP TMenuImages::Bitmap(const std::shared_ptr<const std::string>& bytes, int side,
                            bool disabled) {
  if (!bytes || bytes->empty() || side <= 0) return nullptr;
  // Bitmaps of another side are of no use, so a dpi change drops the whole cache.
  if (side != FSide) {
    Clear();
    FSide = side;
  }
  // The whole content plus '1' or '0' is the key, so items sharing bytes share one bitmap per
  // look.
  std::string key = *bytes + (disabled ? '1' : '0');
  if (const auto it = FBitmaps.find(key); it != FBitmaps.end()) return it->second;
  // The interface thread may not have entered an apartment yet.
  const bool entered = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  std::vector<std::uint32_t> pixels = DecodeFitted(*bytes, side);
  if (entered) ::CoUninitialize();
  if (disabled) Disable(pixels);
  HBITMAP bitmap = pixels.empty() ? nullptr : BitmapOf(pixels, side);
  // A failed decode is cached as null as well, so the same bytes are not decoded again.
  FBitmaps.emplace(std::move(key), bitmap);
  return bitmap;
}

}  // namespace kru::win32
