#include "runtime/require_password_form.h"

#include <thread>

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

  GtkWidget* fixed = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(ClientArea()), fixed, TRUE, TRUE, 0);
  FPasswordEdit = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(FPasswordEdit), FALSE);
  gtk_entry_set_invisible_char(GTK_ENTRY(FPasswordEdit), '*');
  gtk_entry_set_input_purpose(GTK_ENTRY(FPasswordEdit), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_entry_set_icon_from_icon_name(GTK_ENTRY(FPasswordEdit), GTK_ENTRY_ICON_PRIMARY,
                                    "dialog-password");
  gtk_widget_set_size_request(FPasswordEdit, 257, 21);
  gtk_fixed_put(GTK_FIXED(fixed), FPasswordEdit, 24, 24);
  g_signal_connect(FPasswordEdit, "key-release-event", G_CALLBACK(PasswordEditKeyUp), this);
  gtk_widget_show_all(fixed);
  gtk_widget_grab_focus(FPasswordEdit);
}

TRequirePasswordForm::~TRequirePasswordForm() {
  FCheck->Form = nullptr;
}

gboolean TRequirePasswordForm::PasswordEditKeyUp(GtkWidget* edit, GdkEventKey*, gpointer self) {
  static_cast<TRequirePasswordForm*>(self)->CheckText(gtk_entry_get_text(GTK_ENTRY(edit)));
  return FALSE;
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
  std::thread([state = FCheck, stored = FPassword, text] {
    const bool matches = AppPasswordMatches(stored, text);
    struct TResult {
      std::shared_ptr<TCheckState> State;
      std::string Text;
      bool Matches;
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
          std::unique_ptr<TResult> result(static_cast<TResult*>(data));
          --result->State->Running;
          if (result->State->Form)
            result->State->Form->HashedCheckDone(result->Text, result->Matches);
          return G_SOURCE_REMOVE;
        },
        new TResult{state, text, matches});
    g_main_context_wakeup(nullptr);
  }).detach();
}

void TRequirePasswordForm::HashedCheckDone(const std::string& text, bool matches) {
  const std::string current = gtk_entry_get_text(GTK_ENTRY(FPasswordEdit));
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
