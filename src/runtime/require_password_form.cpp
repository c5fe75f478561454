#include "runtime/require_password_form.h"

#include "platform/system/background_work.h"
#include "shared/security/app_password.h"

namespace kru {

namespace {
constexpr int kMaxChecks = 2;
}  // namespace

// A hashed password costs a noticeable moment to check, so it is checked on a worker
// thread: at most two checks at a time, the newest text queued behind them, an answer
// acted upon only when the entry still holds the text that was checked.
struct TRequirePasswordForm::TCheckState {
  TRequirePasswordForm* Form = nullptr;  // null once the form is gone
  int Running = 0;
  bool HasPending = false;
  std::string Pending;
};

TRequirePasswordForm::TRequirePasswordForm() : FCheck(std::make_shared<TCheckState>()) {
  FCheck->Form = this;
  SetCaption("[App Name]");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poMainFormCenter);
  SetClientSize(308, 71);

  FPasswordEdit = std::make_unique<TPasswordEntry>(
      ClientArea(), 24, 24, 257, 21, [this](const std::string& text) { CheckText(text); });
}

TRequirePasswordForm::~TRequirePasswordForm() {
  FCheck->Form = nullptr;
}

void TRequirePasswordForm::CheckText(const std::string& text) {
  if (!IsHashedAppPassword(FPassword)) {
    if (AppPasswordMatches(FPassword, text)) SetModalResult(mrOk);
    return;
  }
  if (FCheck->Running >= kMaxChecks) {
    FCheck->HasPending = true;
    FCheck->Pending = text;
    return;
  }
  StartHashedCheck(text);
}

void TRequirePasswordForm::StartHashedCheck(const std::string& text) {
  ++FCheck->Running;
  auto matches = std::make_shared<bool>(false);
  RunOffInterfaceThread(
      [stored = FPassword, text, matches] { *matches = AppPasswordMatches(stored, text); },
      [state = FCheck, text, matches] {
        --state->Running;
        if (state->Form) state->Form->HashedCheckDone(text, *matches);
      });
}

void TRequirePasswordForm::HashedCheckDone(const std::string& text, bool matches) {
  const std::string current = FPasswordEdit->Text();
  if (matches && current == text) {
    SetModalResult(mrOk);
    return;
  }
  if (FCheck->HasPending && FCheck->Running < kMaxChecks) {
    FCheck->HasPending = false;
    StartHashedCheck(FCheck->Pending);
  }
}

}  // namespace kru
