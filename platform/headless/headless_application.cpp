// The application of the in-memory window system: a virtual clock and one message queue.
//  [x] one message queue; Sleep moves a virtual clock; scripted input becomes due on that clock
//  [x] the error box recorded instead of shown; it too can be made to fail
//  [x] a stalled script ends the program through input, from the backend's own loop
//  [x] faults injected into the nth call of an operation, as an error or as running out of memory
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "headless_backend.h"

namespace headless_backend {
namespace {

// Passes of the message loop that may go by, once the script has stalled, before the program is
// taken to be deaf to Esc and the test process is stopped.
constexpr int kMaxEndingPasses = 1000;

// Scripted events whose time has come join the queue, oldest first.
void PostDue() {
  auto& timed = W().timed;
  while (!timed.empty() && timed.begin()->first <= W().now) {
    W().queue.push_back(std::move(timed.begin()->second));
    timed.erase(timed.begin());
  }
}

void CheckTime() {
  if (W().now > W().timeLimit)
    Stall("virtual time limit of " + std::to_string(W().timeLimit) + " ms passed");
}

// After a stall, each pass of a message loop asks the program to end: a run stops at Esc, and the
// application's loop at the request to end. A program that stays deaf to both would spin for
// ever, so the test process ends instead.
void EndStalledProgram() {
  if (++W().endingPasses > kMaxEndingPasses) {
    std::fprintf(stderr, "headless: the program did not end after the script stalled (%s)\n",
                 W().stalled.c_str());
    std::abort();
  }
  if (W().mainForm) {
    char esc = 27;
    W().mainForm->events_.NativeKeyPress(esc);
  }
  if (W().application) W().application->NativeQuit();
}

}  // namespace

World& W() {
  static World world;
  return world;
}

void Stall(const std::string& why) {
  if (!W().stalled.empty()) return;
  W().stalled = why;
  W().queue.clear();
  W().timed.clear();
  W().afterRepaint.clear();
}

void CountCall(Op op) {
  const int n = ++W().calls[op];
  auto& pending = W().faults[op];
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (it->first == n) {
      const std::optional<std::string> message = it->second;
      pending.erase(it);
      if (!message) throw std::bad_alloc();
      throw std::runtime_error(*message);
    }
}

void Reset() { W() = World{}; }
void At(std::int64_t ms, Action action) { W().timed.emplace(ms, std::move(action)); }
std::int64_t Now() { return W().now; }
void SetTimeLimit(std::int64_t ms) { W().timeLimit = ms; }
const std::string& Stalled() { return W().stalled; }
const std::vector<ErrorBox>& ErrorBoxes() { return W().errorBoxes; }

void FailOnce(Op op, int nth, const std::string& message) {
  W().faults[op].emplace_back(W().calls[op] + nth, message);
}
void RunOutOfMemoryOnce(Op op, int nth) {
  W().faults[op].emplace_back(W().calls[op] + nth, std::nullopt);
}

}  // namespace headless_backend

namespace native {

using headless_backend::W;

void Initialize(ApplicationEvents& events) { W().application = &events; }
void Finalize() { W().application = nullptr; }

void ProcessMessages() {
  if (!W().stalled.empty()) return headless_backend::EndStalledProgram();
  headless_backend::PostDue();
  while (!W().queue.empty()) {
    headless_backend::Action message = std::move(W().queue.front());
    W().queue.pop_front();
    message();
  }
}

void HandleMessage() {
  headless_backend::PostDue();
  if (W().queue.empty()) {
    if (W().timed.empty()) {
      headless_backend::Stall("the message loop is waiting and the script has nothing left");
    } else {
      W().now = std::max(W().now, W().timed.begin()->first);
      headless_backend::CheckTime();
    }
  }
  ProcessMessages();
}

void WakeUp() {}

void Sleep(unsigned milliseconds) {
  W().now += milliseconds;
  headless_backend::CheckTime();
}

void ShowError(const std::string& title, const std::string& message) {
  headless_backend::CountCall(headless_backend::Op::ShowError);
  W().errorBoxes.push_back({title, message, W().now});
}

}  // namespace native
