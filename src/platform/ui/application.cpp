/*
 * Wraps the toolkit's start and the default GLib main context: Run blocks, iterating it until
 * Terminate sets the flag and wakes it.
 */
#include "platform/ui/application.h"

#include <gtk/gtk.h>

#include "platform/ui/form.h"

namespace kru {

TApplication Application;

bool TApplication::Initialize() {
  // A failed start leaves initialized_ false, so a later call tries gtk_init_check again.
  if (!initialized_) initialized_ = gtk_init_check(nullptr, nullptr);
  return initialized_;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  g_set_application_name(title.c_str());
}

void TApplication::Run() {
  if (!Initialize()) return;
  if (MainForm && !terminated_) MainForm->Show();
  running_ = true;
  while (!terminated_) g_main_context_iteration(nullptr, TRUE);
  running_ = false;
}

void TApplication::Terminate() {
  terminated_ = true;
  g_main_context_wakeup(nullptr);
}

void TApplication::ProcessMessages() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace kru
