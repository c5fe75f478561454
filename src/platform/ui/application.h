#pragma once
// The application object: owns the toolkit's start, the main loop and the main form.

#include <string>

namespace kru {

class TCustomForm;

class TApplication {
 public:
  // Starts the toolkit (idempotent). Returns false when no display can be opened.
  bool Initialize();
  bool Initialized() const { return initialized_; }

  std::string Title() const { return title_; }
  void SetTitle(const std::string& title);

  // The main form: closing it ends Run(). Not owned.
  TCustomForm* MainForm = nullptr;

  // Shows the main form (if any) and runs the main loop until Terminate().
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every pending event, without waiting.
  void ProcessMessages();

 private:
  std::string title_;
  bool initialized_ = false;
  bool terminated_ = false;
  bool running_ = false;
};

extern TApplication Application;

}  // namespace kru
