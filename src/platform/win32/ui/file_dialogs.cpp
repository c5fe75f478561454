/*
 * Shows the shell's file dialog for opening, saving or choosing a folder. Run enters a
 * single-threaded COM apartment for the call, creates the dialog, applies options, file types and
 * the initial folder and name, then blocks in Show until the user is done. A TRun shared between
 * Run and the object lets the destructor close a dialog still showing: Run then reports it as
 * abandoned and touches the object no more. Only one Run per object may be showing at a time; a
 * nested one throws.
 */
#include "platform/ui/file_dialogs.h"

#include <shobjidl.h>

#include <stdexcept>

#include "platform/win32/system/wide_text.h"
#include "platform/win32/ui/win32_handles.h"

// The system's common item dialogs (IFileOpenDialog, IFileSaveDialog; the open dialog picks
// folders too), modal to the owner: Show() runs the dialog's own message loop.
namespace kru {

// Dialog is released by Run, not here; Abandoned is set by the destructor while Show is still
// running.
struct TFileDialog::TRun {
  IFileDialog* Dialog = nullptr;
  bool Abandoned = false;
};

namespace {

// Balances a successful CoInitializeEx; a thread whose apartment is already set keeps it.
class TComApartment {
 public:
  // Both S_OK and S_FALSE count as success and each needs its CoUninitialize; a thread already in
  // another apartment mode fails here, so nothing is undone.
  TComApartment()
      : FEntered(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~TComApartment() {
    if (FEntered) ::CoUninitialize();
  }
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;

 private:
  bool FEntered;
};

IFileDialog* NewDialog(TFileDialogKind kind) {
  IFileDialog* dialog = nullptr;
  // Either class is asked for IFileDialog so the same helpers serve both; failure gives nullptr.
  const HRESULT made = kind == TFileDialogKind::Save
                           ? ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IFileDialog, reinterpret_cast<void**>(&dialog))
                           : ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IFileDialog, reinterpret_cast<void**>(&dialog));
  return SUCCEEDED(made) ? dialog : nullptr;
}

void SetOptions(IFileDialog* dialog, TFileDialogKind kind, bool overwritePrompt) {
  FILEOPENDIALOGOPTIONS flags = 0;
  // Starts from the dialog's own defaults and only adds or removes flags.
  dialog->GetOptions(&flags);
  flags |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
  switch (kind) {
    case TFileDialogKind::Open:
      flags |= FOS_FILEMUSTEXIST;
      break;
    case TFileDialogKind::Save:
      if (overwritePrompt) {
        flags |= FOS_OVERWRITEPROMPT;
      } else {
        // Cleared explicitly in case the dialog's defaults already include it.
        flags &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT);
      }
      break;
    case TFileDialogKind::SelectFolder:
      flags |= FOS_PICKFOLDERS;
      break;
  }
  dialog->SetOptions(flags);
}

void SetFileTypes(IFileDialog* dialog, const std::vector<TFileDialogType>& types) {
  if (types.empty()) return;
  // The wide strings must outlive SetFileTypes, since each COMDLG_FILTERSPEC only points into
  // them; all are built before any c_str is taken, so no reallocation moves them.
  std::vector<std::wstring> texts;
  texts.reserve(types.size() * 2);
  for (const TFileDialogType& type : types) {
    texts.push_back(win32::Widen(type.DisplayName));
    texts.push_back(win32::Widen(type.Mask));
  }
  std::vector<COMDLG_FILTERSPEC> specs;
  for (std::size_t i = 0; i < texts.size(); i += 2) {
    specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  }
  dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  // The type index is 1-based, so the first type listed starts selected.
  dialog->SetFileTypeIndex(1);
}

// A name with a folder opens the dialog in that folder.
void SetFileName(IFileDialog* dialog, const std::string& fileName) {
  if (fileName.empty()) return;
  const std::wstring path = win32::Widen(fileName);
  // Example: "C:\docs\a.txt" gives folder "C:\docs" and name "a.txt"; "C:\a.txt" gives "C:", made
  // "C:\"; "/a.txt" gives an empty folder, made "\".
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    std::wstring folder = path.substr(0, slash);
    if (folder.empty() || folder.back() == L':') folder += L'\\';
    IShellItem* item = nullptr;
    // A folder that cannot be parsed is skipped, and the dialog keeps its own starting folder.
    if (SUCCEEDED(::SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(&item)))) {
      dialog->SetFolder(item);
      item->Release();
    }
  }
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // A path ending in a slash leaves no name, so only the folder is set.
  if (!name.empty()) dialog->SetFileName(name.c_str());
}

std::optional<std::string> ChosenPath(IFileDialog* dialog) {
  IShellItem* item = nullptr;
  // GetResult fails when nothing was chosen.
  if (FAILED(dialog->GetResult(&item))) return std::nullopt;
  std::optional<std::string> chosen;
  wchar_t* path = nullptr;
  if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
    // An empty path gives no result; the string from GetDisplayName is freed with CoTaskMemFree
    // either way.
    if (path[0] != L'\0') chosen = win32::Narrow(path);
    ::CoTaskMemFree(path);
  }
  item->Release();
  return chosen;
}

}  // namespace

TFileDialog::TFileDialog(TNativeWindow owner) : FOwner(owner) {}

TFileDialog::~TFileDialog() {
  // Show is still running in Run's frame: the mark tells Run not to touch this object once Show
  // returns.
  if (FCurrent) {
    FCurrent->Abandoned = true;
    FCurrent->Dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
  }
}

std::optional<std::string> TFileDialog::Run(TFileDialogKind kind, const TFileDialogOptions& options,
                                            bool& abandoned) {
  abandoned = false;
  // FCurrent is set only while Show runs, so this catches a Run started from inside the dialog's
  // own message loop.
  if (FCurrent) throw std::runtime_error("Another file dialog is already open");
  TComApartment apartment;
  IFileDialog* dialog = NewDialog(kind);
  // A dialog that cannot be created returns no path, like a cancel, with `abandoned` false.
  if (dialog == nullptr) return std::nullopt;
  SetOptions(dialog, kind, options.OverwritePrompt);
  if (!options.Title.empty()) dialog->SetTitle(win32::Widen(options.Title).c_str());
  if (kind != TFileDialogKind::SelectFolder) SetFileTypes(dialog, options.FileTypes);
  SetFileName(dialog, options.FileName);

  // Only the owner's life is tied to this object; the run lives on this stack.
  auto run = std::make_shared<TRun>();
  run->Dialog = dialog;
  // The local `run` keeps the TRun alive after this object is gone, so the Abandoned flag can
  // still be read.
  FCurrent = run;
  const HRESULT shown = dialog->Show(HwndOf(FOwner));
  std::optional<std::string> chosen;
  // When abandoned, `this` has been destroyed, so FCurrent is left alone and no path is read.
  abandoned = run->Abandoned;
  if (!abandoned) {
    FCurrent.reset();
    // A cancel makes Show return a failure code, which leaves `chosen` empty.
    if (SUCCEEDED(shown)) chosen = ChosenPath(dialog);
  }
  dialog->Release();
  return chosen;
}

}  // namespace kru
