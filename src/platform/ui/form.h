#pragma once
// A top-level window with the vocabulary of a classic desktop form: a native window inside,
// geometry read back from what the window manager reports, a close query and a modal loop.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/native_handle.h"

namespace kru {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poDefaultPosOnly, poDesktopCenter, poMainFormCenter };

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TCustomForm {
 public:
  TCustomForm();
  virtual ~TCustomForm();
  TCustomForm(const TCustomForm&) = delete;
  TCustomForm& operator=(const TCustomForm&) = delete;

  // The native window; exists for the whole life of the form.
  TNativeWindow Handle() const { return window_; }
  // True while the native (X11) window exists.
  bool HandleAllocated() const;
  // The container children are placed in (a vertical box filling the window).
  TNativeWidget ClientArea() const { return client_; }

  std::string Caption() const;
  // A caption longer than the display takes is shortened (FitWindowTitle).
  void SetCaption(const std::string& caption);

  // Left/Top/Width/Height: the outer frame, in root coordinates: the window manager's
  // frame included, or the title bar the window draws itself while a style is active (its
  // invisible shadow margins excluded). SetBounds sets the same frame, so the bounds read
  // back are the bounds given. Until the window was first shown its frame is not known and
  // the size given is the window's own. ClientWidth/ClientHeight: the size of ClientArea().
  // SetBounds keeps within what the display takes (FitWindowBounds).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  int ClientWidth() const;
  int ClientHeight() const;
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  // Sets the size of the client area (the window grows by anything above it).
  void SetClientSize(int width, int height);
  // 0 = no constraint.
  void SetConstraints(int maxWidth, int maxHeight, int minWidth, int minHeight);

  TPosition Position() const { return position_; }
  void SetPosition(TPosition position);

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  // Counts the window manager's state changes; StateShownAt tells the count at which the
  // window last showed a state (0 when never), so a caller can tell a state came and went.
  std::uint64_t StateChanges() const { return state_changes_; }
  std::uint64_t StateShownAt(TWindowState state) const {
    return state_shown_at_[static_cast<int>(state)];
  }
  TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle style);

  // Background colour as 0x00BBGGRR; a negative value keeps the theme's.
  void SetColor(int bgr);

  bool Visible() const;
  void Show();
  void Hide();
  // Raises the window above the others and asks the window manager for the focus.
  void BringToFront();
  // Asks OnCloseQuery; when allowed, runs OnClose and hides the form. Closing the
  // application's main form ends the application; closing a modal form ends its loop.
  void Close();
  // Shows the form modally and returns its modal result (mrCancel when closed).
  int ShowModal();
  int ModalResult() const { return modal_result_; }
  // A non-zero result closes a modal form.
  void SetModalResult(int result);
  bool IsModal() const { return modal_; }

  std::function<void(TCustomForm&, bool& canClose)> OnCloseQuery;
  std::function<void(TCustomForm&)> OnClose;

 protected:
  // Runs whenever the native window is created, and again whenever a change of border
  // style between normal, dialog and tool windows takes it off screen to show it anew.
  virtual void CreateWnd() {}
  virtual void DoCloseQuery(bool& canClose);
  virtual void DoClose();

 private:
  // The toolkit's signal handlers.
  friend struct TFormSignals;
  // How much the outer frame adds to the size the toolkit gives the window; measured while
  // the window is on screen, the last measure otherwise.
  void MeasureFrame() const;
  bool FixedSize() const;
  void RestoreFixedSize();
  void ApplyBorderStyle();
  void ApplyConstraints();
  void ApplyPlacement();
  void RecreateWindow();
  // Keeps the place and size on screen for the time the window is off screen.
  void RememberBounds();
  bool CloseQueryPasses();

  TNativeWindow window_ = nullptr;
  TNativeWidget client_ = nullptr;
  void* css_ = nullptr;  // the style provider of SetColor, made on first use
  TFormBorderStyle border_style_ = TFormBorderStyle::bsSizeable;
  TFormStyle form_style_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
  TWindowState wanted_state_ = TWindowState::wsNormal;
  // The size the toolkit gives the window (frame not included) and the frame's share.
  int left_ = 0, top_ = 0, width_ = 320, height_ = 240;
  mutable int frame_w_ = 0, frame_h_ = 0;
  // A window of fixed size may still be maximized: its size limits are lifted meanwhile.
  bool size_lifted_ = false;
  bool lifted_maximized_ = false;
  int max_w_ = 0, max_h_ = 0, min_w_ = 0, min_h_ = 0;
  bool shown_once_ = false;
  std::uint64_t state_changes_ = 0;
  std::uint64_t state_shown_at_[3] = {};
  int modal_result_ = mrNone;
  bool modal_ = false;
};

}  // namespace kru
