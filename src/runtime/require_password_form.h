#pragma once
// The password prompt: one masked entry, checked on every key release. The right text
// closes it with OK; the title bar's close box gives Cancel.

#include <memory>
#include <string>

#include "forms/win11_forms.h"
#include "platform/ui/password_entry.h"

namespace kru {

class TRequirePasswordForm : public TForm {
 public:
  TRequirePasswordForm();
  ~TRequirePasswordForm() override;

  // The stored password: plain text, or the hashed form (shared/security/app_password.h).
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& password) { FPassword = password; }

 private:
  struct TCheckState;
  void CheckText(const std::string& text);
  void StartHashedCheck(const std::string& text);
  void HashedCheckDone(const std::string& text, bool matches);

  std::string FPassword;
  std::shared_ptr<TCheckState> FCheck;
  std::unique_ptr<TPasswordEntry> FPasswordEdit;
};

}  // namespace kru
