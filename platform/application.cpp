#include "application.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "dispatch.h"

TApplication* Application = nullptr;

namespace {

// What an error says, without allocating: the exception object lives as long as error does.
const char* Describe(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

// "title: message" on standard error, for when not even an error box can be had: stderr is
// unbuffered and takes the parts as they are, so nothing here needs memory of its own.
void WriteError(const char* title, const char* message) noexcept {
  for (const char* part : {title, ": ", message, "\n"}) std::fputs(part, stderr);
}

const char* TitleOrError(const std::string& title) {
  return title.empty() ? "error" : title.c_str();
}

// Memory held back for the error box. Once memory has run out the box still needs some to be
// made (its window, fonts, the layout of its text), and not every library under it survives an
// allocation that fails; so this is given back just before the box is shown and taken again
// after. Never written to, it costs address space, not memory.
constexpr std::size_t kErrorBoxReserve = std::size_t{8} << 20;
std::unique_ptr<char[]> errorBoxReserve;

void TakeErrorBoxReserve() noexcept {
  if (!errorBoxReserve) errorBoxReserve.reset(new (std::nothrow) char[kErrorBoxReserve]);
}

// The error box; false when it could not be shown.
bool ShowErrorBox(const std::string& title, const char* message) noexcept {
  errorBoxReserve.reset();
  bool shown = true;
  try {
    native::ShowError(title, message);
  } catch (...) {
    shown = false;
  }
  TakeErrorBoxReserve();
  return shown;
}

// The error box titled title, or, where it cannot be shown, the same on standard error.
void Report(const std::string& title, const char* message) noexcept {
  if (!ShowErrorBox(title, message)) WriteError(TitleOrError(title), message);
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
  native::Initialize(*this);
  TakeErrorBoxReserve();
}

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

void TApplication::HandleException(std::exception_ptr error) noexcept {
  Report(title_, Describe(error));
}

void ShowCurrentException() noexcept {
  if (Application) return Application->HandleException(std::current_exception());
  Report("", Describe(std::current_exception()));
}

int RunProgram(void (*body)()) {
  int status = 0;
  try {
    TApplication application;
    Application = &application;
    try {
      body();
    } catch (...) {
      const char* message = Describe(std::current_exception());
      WriteError(TitleOrError(application.Title()), message);
      ShowErrorBox(application.Title(), message);
      status = 1;
    }
  } catch (...) {
    // The window system itself could not start.
    WriteError("error", Describe(std::current_exception()));
    status = 1;
  }
  Application = nullptr;
  return status;
}

void Sleep(unsigned milliseconds) { native::Sleep(milliseconds); }
