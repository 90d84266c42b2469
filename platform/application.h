// The application object: its one form, its message loop and its error box.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <exception>
#include <memory>
#include <string>

#include "component.h"
#include "form.h"
#include "native.h"

class TApplication : public TComponent, private native::ApplicationEvents {
 public:
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  void SetMainFormOnTaskBar(bool on) { mainFormOnTaskBar_ = on; }

  // Makes the application's one form, its main form, from its layout. reference is set before
  // the layout is read, and reset if reading it fails.
  template <class T>
  void CreateForm(T*& reference) {
    RefuseSecondForm();
    auto form = std::make_unique<T>(this);
    reference = form.get();
    try {
      form->LoadLayout();
      Adopt(std::move(form));
    } catch (...) {
      reference = nullptr;
      throw;
    }
  }

  // Shows the main form and dispatches messages until Terminate; returns at once without one.
  void Run();
  // Dispatches every waiting message and returns; never waits.
  void ProcessMessages();
  // Asks the application to end. The request takes effect when control is back in Run's loop.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows error in the standard error box, titled with the application's title; one that is not
  // a std::exception is an unknown error. Never throws: where the box itself cannot be shown (no
  // memory left to make it, say), the message goes to standard error and the program goes on.
  void HandleException(std::exception_ptr error) noexcept;

 private:
  void RefuseSecondForm() const;
  void Adopt(std::unique_ptr<TForm> form);
  void NativeQuit() override { Terminate(); }

  std::string title_;
  bool mainFormOnTaskBar_ = false;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

// Valid while RunProgram runs.
extern TApplication* Application;

// Runs a program's body with the application object around it, the way a program file's main
// block runs, and returns the exit status: 0, or 1 after an error escaped the body (reported in
// the error box and on standard error).
int RunProgram(void (*body)());

// Pauses the calling thread; messages wait meanwhile.
void Sleep(unsigned milliseconds);
