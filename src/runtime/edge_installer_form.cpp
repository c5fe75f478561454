#include "runtime/edge_installer_form.h"

#include <iterator>

#include "platform/ui/window_hints.h"

namespace kru {

namespace {

// The usual values of the system colours, as 0x00BBGGRR, by system colour index.
constexpr int kSystemColors[] = {
    0xC8C8C8,  //  0 scroll bar
    0x000000,  //  1 desktop
    0xD1B499,  //  2 active caption
    0xDBCDBF,  //  3 inactive caption
    0xF0F0F0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x646464,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0x000000,  //  9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0xD77800,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3-D dark shadow
    0xE3E3E3,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot light
    0xEAD1B9,  // 27 gradient of the active caption
    0xF2E4D7,  // 28 gradient of the inactive caption
    0xD77800,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};
constexpr int kHotLight = 26;

}  // namespace

int ColorToRGB(int color) {
  const auto bits = static_cast<unsigned>(color);
  if ((bits & 0xFF000000u) == 0xFF000000u) {
    const unsigned index = bits & 0xFFu;
    return index < std::size(kSystemColors) ? kSystemColors[index] : kSystemColors[kHotLight];
  }
  return static_cast<int>(bits & 0xFFFFFFu);
}

TEdgeInstallerForm::TEdgeInstallerForm() {
  SetCaption("EdgeInstallerForm");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetPosition(TPosition::poMainFormCenter);
  SetClientSize(80, 80);
  SetWindowResizable(Handle(), false);
  // Until the main window exists the application has no taskbar button, and the popup's
  // caption is never shown anywhere.
  HideFromTaskbar(Handle());
  SetColor(ColorToRGB(static_cast<int>(0xFF000000u | kHotLight)));
  FActivityIndicator = std::make_unique<TActivityIndicator>(ClientArea(), kIndicatorLeft,
                                                            kIndicatorTop, kIndicatorSize);
}

TEdgeInstallerForm::~TEdgeInstallerForm() = default;

void TEdgeInstallerForm::SetIndicatorColor(int color) {
  FActivityIndicator->SetColor(color == 0 ? TActivityIndicatorColor::aicBlack
                                          : TActivityIndicatorColor::aicWhite);
}

void TEdgeInstallerForm::SetIndicatorType(int type) {
  FActivityIndicator->SetType(type == 1   ? TActivityIndicatorType::aitRotatingSector
                              : type == 2 ? TActivityIndicatorType::aitSectorRing
                                          : TActivityIndicatorType::aitMomentumDots);
}

void TEdgeInstallerForm::CreateWnd() {
  TForm::CreateWnd();
  ShowBusyPointer(Handle());
}

void TEdgeInstallerForm::DoCloseQuery(bool& canClose) {
  canClose = false;
}

}  // namespace kru
