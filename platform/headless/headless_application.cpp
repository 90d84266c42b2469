// The application of the in-memory window system: a virtual clock and one message queue.
// Implemented:
//  - one message queue; Sleep moves a virtual clock; scripted input becomes due on that clock
//  - the error box recorded instead of shown; it too can be made to fail
//  - a stalled script ends the program through input, from the backend's own loop
//  - faults injected into the nth call of an operation, as an error or as running out of memory
// Left out:
//  - no real time: Sleep returns at once, having moved the virtual clock; nothing waits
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
  auto& timed = state.timed;
  while (!timed.empty() && timed.begin()->first <= state.now) {
    state.queue.push_back(std::move(timed.begin()->second));
    timed.erase(timed.begin());
  }
}

void CheckTime() {
  if (state.now > state.timeLimit)
    Stall("virtual time limit of " + std::to_string(state.timeLimit) + " ms passed");
}

// After a stall, each pass of a message loop asks the program to end: a run stops at Esc, and the
// application's loop at the request to end. A program that stays deaf to both would spin for
// ever, so the test process ends instead.
void EndStalledProgram() {
  if (++state.endingPasses > kMaxEndingPasses) {
    std::fprintf(stderr, "headless: the program did not end after the script stalled (%s)\n",
                 state.stalled.c_str());
    std::abort();
  }
  if (state.mainForm) {
    char esc = 27;
    state.mainForm->events_.NativeKeyPress(esc);
  }
  if (state.application) state.application->NativeQuit();
}

}  // namespace

void Stall(const std::string& why) {
  if (!state.stalled.empty()) return;
  state.stalled = why;
  state.queue.clear();
  state.timed.clear();
  state.afterRepaint.clear();
}

void CountCall(Op op) {
  const int n = ++state.calls[op];
  auto& pending = state.faults[op];
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (it->first == n) {
      const std::optional<std::string> message = it->second;
      pending.erase(it);
      if (!message) throw std::bad_alloc();
      throw std::runtime_error(*message);
    }
}

void Reset() { state = State{}; }
void At(std::int64_t ms, Action action) { state.timed.emplace(ms, std::move(action)); }
std::int64_t Now() { return state.now; }
void SetTimeLimit(std::int64_t ms) { state.timeLimit = ms; }
const std::string& Stalled() { return state.stalled; }
const std::vector<ErrorBox>& ErrorBoxes() { return state.errorBoxes; }

void FailOnce(Op op, int nth, const std::string& message) {
  state.faults[op].emplace_back(state.calls[op] + nth, message);
}
void RunOutOfMemoryOnce(Op op, int nth) {
  state.faults[op].emplace_back(state.calls[op] + nth, std::nullopt);
}

}  // namespace headless_backend

namespace native {

using headless_backend::state;

void Initialize(ApplicationEvents& events) { state.application = &events; }
void Finalize() { state.application = nullptr; }

void ProcessMessages() {
  if (!state.stalled.empty()) return headless_backend::EndStalledProgram();
  headless_backend::PostDue();
  while (!state.queue.empty()) {
    headless_backend::Action message = std::move(state.queue.front());
    state.queue.pop_front();
    message();
  }
}

void HandleMessage() {
  headless_backend::PostDue();
  if (state.queue.empty()) {
    if (state.timed.empty()) {
      headless_backend::Stall("the message loop is waiting and the script has nothing left");
    } else {
      state.now = std::max(state.now, state.timed.begin()->first);
      headless_backend::CheckTime();
    }
  }
  ProcessMessages();
}

void WakeUp() {}

void Sleep(unsigned milliseconds) {
  state.now += milliseconds;
  headless_backend::CheckTime();
}

void ShowError(const std::string& title, const std::string& message) {
  headless_backend::CountCall(headless_backend::Op::ShowError);
  state.errorBoxes.push_back({title, message, state.now});
}

}  // namespace native
