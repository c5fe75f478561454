#pragma once
// The password prompt: one masked entry, checked on every key release. The right text
// closes it with OK; the title bar's close box gives Cancel.

#include <memory>
#include <string>

#include "forms/win11_forms.h"

namespace kru {

class TRequirePasswordForm : public TForm {
 public:
  TRequirePasswordForm();
  ~TRequirePasswordForm() override;

  // The stored password: plain text, or the hashed form (shared/security/app_password.h).
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& password) { FPassword = password; }
  GtkWidget* PasswordEdit() const { return FPasswordEdit; }

 private:
  struct TCheckState;
  static gboolean PasswordEditKeyUp(GtkWidget*, GdkEventKey*, gpointer self);
  void CheckText(const std::string& text);
  void StartHashedCheck(const std::string& text);
  void HashedCheckDone(const std::string& text, bool matches);

  std::string FPassword;
  GtkWidget* FPasswordEdit = nullptr;
  std::shared_ptr<TCheckState> FCheck;
};

}  // namespace kru
