#include "application.h"

#include <iostream>

TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr) { native::Initialize(); }

TApplication::~TApplication() {
  // Forms hang on the window system, which must still be there while they go.
  DestroyComponents();
  native::Finalize();
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  TForm* raw = InsertComponent(std::move(form));
  if (!mainForm_) {
    mainForm_ = raw;
    raw->Peer().SetMainForm(mainFormOnTaskBar_);
  }
  if (raw->OnCreate) DispatchEvent([raw] { raw->OnCreate(raw); });
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  while (!terminated_) native::HandleMessage();
}

void TApplication::ProcessMessages() { native::ProcessMessages(); }

void TApplication::Terminate() {
  terminated_ = true;
  native::WakeUp();
}

void TApplication::HandleException(const std::exception& error) {
  native::ShowError(title_, error.what());
}

int RunProgram(void (*body)()) {
  int status = 0;
  try {
    TApplication application;
    Application = &application;
    try {
      body();
    } catch (const std::exception& error) {
      std::cerr << (application.Title().empty() ? "error" : application.Title()) << ": "
                << error.what() << '\n';
      application.HandleException(error);
      status = 1;
    }
  } catch (const std::exception& error) {
    // The window system itself could not start.
    std::cerr << "error: " << error.what() << '\n';
    status = 1;
  }
  Application = nullptr;
  return status;
}

void Sleep(unsigned milliseconds) { native::Sleep(milliseconds); }
