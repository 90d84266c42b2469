#include "application.h"

#include <iostream>
#include <stdexcept>

#include "dispatch.h"

TApplication* Application = nullptr;

namespace {

std::string Describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) { native::Initialize(*this); }

TApplication::~TApplication() {
  // Forms hang on the window system, which must still be there while they go.
  DestroyComponents();
  native::Finalize();
}

void TApplication::RefuseSecondForm() const {
  if (mainForm_) throw std::logic_error("The application has its form already");
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  TForm* raw = InsertComponent(std::move(form));
  mainForm_ = raw;
  raw->Peer().SetMainForm(mainFormOnTaskBar_);
  raw->onClose_ = [this] { Terminate(); };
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

void TApplication::HandleException(std::exception_ptr error) {
  native::ShowError(title_, Describe(error));
}

void ShowCurrentException() noexcept {
  if (Application) Application->HandleException(std::current_exception());
  else native::ShowError("", Describe(std::current_exception()));
}

int RunProgram(void (*body)()) {
  int status = 0;
  try {
    TApplication application;
    Application = &application;
    try {
      body();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      std::cerr << (application.Title().empty() ? "error" : application.Title()) << ": "
                << Describe(error) << '\n';
      application.HandleException(error);
      status = 1;
    }
  } catch (...) {
    // The window system itself could not start.
    std::cerr << "error: " << Describe(std::current_exception()) << '\n';
    status = 1;
  }
  Application = nullptr;
  return status;
}

void Sleep(unsigned milliseconds) { native::Sleep(milliseconds); }
