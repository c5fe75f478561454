#pragma once
// What a modal dialog's run shares with the dialog's signals and with the object that owns it:
// the run waits in the main loop until the person answers, something closes the dialog, or the
// owner goes away while it waits (abandoned: the run then touches nothing of the owner).

#include <glib.h>

namespace kru {

struct TModalRun {
  bool Done = false;
  bool Abandoned = false;
  int Response = 0;

  void Answer(int response) {
    Response = response;
    Finish();
  }
  void Abandon() {
    Abandoned = true;
    Finish();
  }
  void Finish() {
    Done = true;
    g_main_context_wakeup(nullptr);
  }
  void Wait() const {
    while (!Done) g_main_context_iteration(nullptr, TRUE);
  }

  // A "response" handler for any dialog type whose user data is the run.
  template <class TDialog>
  static void OnResponse(TDialog*, int response, gpointer run) {
    static_cast<TModalRun*>(run)->Answer(response);
  }
};

}  // namespace kru
