// The in-memory window system.
//  [x] bitmaps in plain memory (memory_bitmap.h), counted, with injectable faults
//  [x] one message queue; Sleep moves a virtual clock; scripted input becomes due on that clock
//  [x] button and check-box peers that report clicks; Space presses the focused one
//  [x] Tab order and focus; keys reach the form first, then the focused control
//  [x] image repaints recorded from message processing, never inside SetPicture
//  [x] the error box recorded instead of shown; it too can be made to fail
//  [x] a stalled script ends the program through input, from the backend's own loop
//  [ ] no pixels of the window itself: only what image areas were handed is recorded
//  [ ] no fonts, text measuring or colours resolved: values are recorded as the layer gives them
//  [ ] no mouse beyond clicks on named controls; no window manager, moving or resizing
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

#include "driver.h"
#include "memory_bitmap.h"
#include "native.h"

namespace headless {
namespace {

class HeadlessControl;
class HeadlessForm;

// Passes of the message loop that may go by, once the script has stalled, before the program is
// taken to be deaf to Esc and the test process is stopped.
constexpr int kMaxEndingPasses = 1000;

struct World {
  std::int64_t now = 0;
  std::int64_t timeLimit = 10 * 60 * 1000;
  std::deque<Action> queue;
  std::multimap<std::int64_t, Action> timed;
  std::multimap<int, Action> afterRepaint;
  std::vector<Repaint> repaints;
  std::size_t keepRepaints = 4096;
  int repaintCount = 0;
  std::function<void(const Repaint&)> repaintHook;
  std::vector<ErrorBox> errorBoxes;
  int liveBitmaps = 0, bitmapsCreated = 0;
  std::map<Op, int> calls;
  // Call number, and the message of a std::runtime_error; none: std::bad_alloc.
  std::map<Op, std::vector<std::pair<int, std::optional<std::string>>>> faults;
  native::ApplicationEvents* application = nullptr;
  std::vector<HeadlessForm*> forms;        // alive, oldest first
  std::vector<HeadlessControl*> controls;  // alive, oldest first
  HeadlessForm* mainForm = nullptr;
  HeadlessControl* focused = nullptr;
  std::string stalled;
  int endingPasses = 0;
};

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

class HeadlessBitmap : public native::MemoryBitmap {
 public:
  HeadlessBitmap() {
    CountCall(Op::CreateBitmap);
    ++W().liveBitmaps;
    ++W().bitmapsCreated;
  }
  ~HeadlessBitmap() override { --W().liveBitmaps; }
  void SetSize(int width, int height) override {
    CountCall(Op::SetBitmapSize);
    MemoryBitmap::SetSize(width, height);
  }
  void CopyFrom(const native::Bitmap& source) override {
    CountCall(Op::CopyBitmap);
    MemoryBitmap::CopyFrom(source);
  }
};

class HeadlessControl {
 public:
  explicit HeadlessControl(const std::string& name) : name_(name) { W().controls.push_back(this); }
  virtual ~HeadlessControl() {
    if (W().focused == this) W().focused = nullptr;
    auto& all = W().controls;
    all.erase(std::find(all.begin(), all.end(), this));
  }
  HeadlessControl(const HeadlessControl&) = delete;
  HeadlessControl& operator=(const HeadlessControl&) = delete;

  const std::string& Name() const { return name_; }
  // What Space or the mouse does to it.
  virtual void Press() {}
  ControlState state;

 private:
  std::string name_;
};

template <class Peer>
class Control : public Peer, public HeadlessControl {
 public:
  explicit Control(const std::string& name) : HeadlessControl(name) {}
  void SetBounds(const TBounds& bounds) override { state.bounds = bounds; }
  void SetFont(const TFontSpec& font) override { state.font = font; }
};

template <class Peer>
class Pressable : public Control<Peer> {
 public:
  Pressable(const std::string& name, native::ControlEvents& events)
      : Control<Peer>(name), events_(events) {}
  void SetCaption(const std::string& caption) override { this->state.caption = caption; }
  void Press() override { events_.NativeClick(); }

 private:
  native::ControlEvents& events_;
};

class HeadlessButton : public Pressable<native::ButtonPeer> {
 public:
  using Pressable::Pressable;
};

class HeadlessCheckBox : public Pressable<native::CheckBoxPeer> {
 public:
  using Pressable::Pressable;
  void SetChecked(bool checked) override { state.checked = checked; }
};

class HeadlessImage : public Control<native::ImagePeer> {
 public:
  using Control::Control;
  ~HeadlessImage() override { *alive_ = false; }
  void SetPicture(const native::Bitmap* picture, bool stretch) override {
    picture_ = picture;
    stretch_ = stretch;
    if (paintPending_) return;
    paintPending_ = true;
    W().queue.push_back([this, alive = alive_] {
      if (*alive) Paint();
    });
  }

 private:
  void Paint() {
    paintPending_ = false;
    if (!picture_) return;
    Repaint r;
    r.ms = W().now;
    r.width = picture_->Width();
    r.height = picture_->Height();
    r.stretch = stretch_;
    r.bounds = state.bounds;
    for (int y = 0; y < r.height; ++y) {
      const std::uint8_t* row = picture_->Bits() + std::ptrdiff_t{y} * picture_->Stride();
      r.bgr.insert(r.bgr.end(), row, row + std::ptrdiff_t{r.width} * 3);
    }
    const int n = ++W().repaintCount;
    if (W().repaintHook) W().repaintHook(r);
    if (W().repaints.size() < W().keepRepaints) W().repaints.push_back(std::move(r));
    auto [first, last] = W().afterRepaint.equal_range(n);
    for (auto it = first; it != last; ++it) W().queue.push_back(it->second);
    W().afterRepaint.erase(first, last);
  }

  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  bool paintPending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class HeadlessForm : public native::FormPeer {
 public:
  explicit HeadlessForm(native::FormEvents& events) : events_(events) { W().forms.push_back(this); }
  ~HeadlessForm() override {
    if (W().mainForm == this) W().mainForm = nullptr;
    auto& all = W().forms;
    all.erase(std::find(all.begin(), all.end(), this));
  }
  void SetCaption(const std::string& caption) override { state.caption = caption; }
  void SetClientSize(int width, int height) override {
    state.clientWidth = width;
    state.clientHeight = height;
  }
  void SetColor(TColor color) override { state.color = color; }
  void SetFont(const TFontSpec& font) override { state.font = font; }
  void SetDoubleBuffered(bool on) override { state.doubleBuffered = on; }
  void SetTabOrder(const std::vector<native::ControlPeer*>& controls) override {
    tabOrder.clear();
    for (native::ControlPeer* c : controls) tabOrder.push_back(dynamic_cast<HeadlessControl*>(c));
  }
  void SetMainForm(bool carriesTaskbarButton) override {
    state.mainForm = true;
    state.taskbarButton = carriesTaskbarButton;
    W().mainForm = this;
  }
  void Show() override {
    state.shown = true;
    if (!tabOrder.empty() && !W().focused) W().focused = tabOrder.front();
  }
  std::unique_ptr<native::ButtonPeer> CreateButton(const std::string& name,
                                                   native::ControlEvents& events) override {
    return std::make_unique<HeadlessButton>(name, events);
  }
  std::unique_ptr<native::CheckBoxPeer> CreateCheckBox(const std::string& name,
                                                       native::ControlEvents& events) override {
    return std::make_unique<HeadlessCheckBox>(name, events);
  }
  std::unique_ptr<native::ImagePeer> CreateImage(const std::string& name) override {
    return std::make_unique<HeadlessImage>(name);
  }

  FormState State() const {
    FormState s = state;
    for (const HeadlessControl* c : tabOrder) s.tabOrder.push_back(c->Name());
    return s;
  }

  native::FormEvents& events_;
  FormState state;
  std::vector<HeadlessControl*> tabOrder;
};

// Null, and the script stalls, when no live control has that name.
HeadlessControl* Find(const std::string& name) {
  for (HeadlessControl* c : W().controls)
    if (c->Name() == name) return c;
  Stall("the script names a control that does not exist: " + name);
  return nullptr;
}

FormState StateOf(const HeadlessForm* form, const char* which) {
  if (form) return form->State();
  Stall(std::string("the script asks for ") + which + ", and there is none");
  return {};
}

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

void Reset() { W() = World{}; }
void At(std::int64_t ms, Action action) { W().timed.emplace(ms, std::move(action)); }
void AfterRepaint(int n, Action action) { W().afterRepaint.emplace(n, std::move(action)); }

Action Click(const std::string& control) {
  return [control] {
    HeadlessControl* c = Find(control);
    if (!c) return;
    W().focused = c;
    c->Press();
  };
}

Action Type(char key) {
  return [key] {
    if (!W().mainForm) return;
    char k = key;
    if (!W().mainForm->events_.NativeKeyPress(k) || !W().focused) return;
    W().focused->state.typed += k;
    if (k == ' ') W().focused->Press();
  };
}

Action Tab(bool backwards) {
  return [backwards] {
    if (!W().mainForm || W().mainForm->tabOrder.empty()) return;
    auto& order = W().mainForm->tabOrder;
    const auto n = static_cast<long>(order.size());
    long i = std::find(order.begin(), order.end(), W().focused) - order.begin();
    if (i == n) i = backwards ? 0 : -1;
    W().focused = order[static_cast<std::size_t>(((i + (backwards ? -1 : 1)) % n + n) % n)];
  };
}

Action Focus(const std::string& control) {
  return [control] {
    if (HeadlessControl* c = Find(control)) W().focused = c;
  };
}

Action RequestClose() {
  return [] {
    if (W().mainForm) W().mainForm->events_.NativeCloseRequest();
  };
}

std::int64_t Now() { return W().now; }
void SetTimeLimit(std::int64_t ms) { W().timeLimit = ms; }
const std::string& Stalled() { return W().stalled; }
void KeepRepaints(std::size_t limit) { W().keepRepaints = limit; }
const std::vector<Repaint>& Repaints() { return W().repaints; }
int RepaintCount() { return W().repaintCount; }
void OnRepaint(std::function<void(const Repaint&)> hook) { W().repaintHook = std::move(hook); }
const std::vector<ErrorBox>& ErrorBoxes() { return W().errorBoxes; }
int LiveBitmaps() { return W().liveBitmaps; }
int BitmapsCreated() { return W().bitmapsCreated; }

ControlState Control(const std::string& name) {
  const HeadlessControl* c = Find(name);
  if (!c) return {};
  ControlState s = c->state;
  s.focused = W().focused == c;
  return s;
}

FormState MainForm() { return StateOf(W().mainForm, "the main form"); }
FormState NewestForm() { return StateOf(W().forms.empty() ? nullptr : W().forms.back(), "a form"); }

void FailOnce(Op op, int nth, const std::string& message) {
  W().faults[op].emplace_back(W().calls[op] + nth, message);
}
void RunOutOfMemoryOnce(Op op, int nth) {
  W().faults[op].emplace_back(W().calls[op] + nth, std::nullopt);
}

}  // namespace headless

namespace native {

using headless::W;

std::unique_ptr<Bitmap> CreateBitmap() { return std::make_unique<headless::HeadlessBitmap>(); }
std::unique_ptr<FormPeer> CreateForm(FormEvents& events) {
  return std::make_unique<headless::HeadlessForm>(events);
}

void Initialize(ApplicationEvents& events) { W().application = &events; }
void Finalize() { W().application = nullptr; }

void ProcessMessages() {
  if (!W().stalled.empty()) return headless::EndStalledProgram();
  headless::PostDue();
  while (!W().queue.empty()) {
    headless::Action message = std::move(W().queue.front());
    W().queue.pop_front();
    message();
  }
}

void HandleMessage() {
  headless::PostDue();
  if (W().queue.empty()) {
    if (W().timed.empty()) {
      headless::Stall("the message loop is waiting and the script has nothing left");
    } else {
      W().now = std::max(W().now, W().timed.begin()->first);
      headless::CheckTime();
    }
  }
  ProcessMessages();
}

void WakeUp() {}

void Sleep(unsigned milliseconds) {
  W().now += milliseconds;
  headless::CheckTime();
}

void ShowError(const std::string& title, const std::string& message) {
  headless::CountCall(headless::Op::ShowError);
  W().errorBoxes.push_back({title, message, W().now});
}

}  // namespace native
