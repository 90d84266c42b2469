// What the in-memory window system's files share: its one world (the clock, the message queue, the
// script, the records and the faults) and the peers a form makes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless_driver.h"
#include "native.h"
#include "types.h"

namespace headless_backend {

class HeadlessControl;
class HeadlessForm;

// Everything the backend keeps between calls: its one world.
struct State {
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

inline State state;

// Records why the script stalled (the first reason only) and drops the rest of it.
void Stall(const std::string& why);
// Counts a call of op and throws the fault injected for this call, if any.
void CountCall(Op op);

class HeadlessControl {
 public:
  explicit HeadlessControl(const std::string& name);
  virtual ~HeadlessControl();
  HeadlessControl(const HeadlessControl&) = delete;
  HeadlessControl& operator=(const HeadlessControl&) = delete;

  const std::string& Name() const { return name_; }
  // What Space or the mouse does to it.
  virtual void Press() {}
  // What the window system shows of it, as the driver reads it.
  ControlState record;

 private:
  std::string name_;
};

template <class Peer>
class ControlOf : public Peer, public HeadlessControl {
 public:
  explicit ControlOf(const std::string& name) : HeadlessControl(name) {}
  void SetBounds(const TBounds& bounds) override { record.bounds = bounds; }
  void SetFont(const TFontSpec& font) override { record.font = font; }
};

// Null, and the script stalls, when no live control has that name.
HeadlessControl* Find(const std::string& name);

std::unique_ptr<native::ButtonPeer> MakeButton(const std::string& name,
                                               native::ControlEvents& events);
std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(const std::string& name,
                                                   native::ControlEvents& events);
std::unique_ptr<native::ImagePeer> MakeImage(const std::string& name);

class HeadlessForm : public native::FormPeer {
 public:
  explicit HeadlessForm(native::FormEvents& events);
  ~HeadlessForm() override;
  void SetCaption(const std::string& caption) override { record.caption = caption; }
  void SetClientSize(int width, int height) override {
    record.clientWidth = width;
    record.clientHeight = height;
  }
  void SetColor(TColor color) override { record.color = color; }
  void SetFont(const TFontSpec& font) override { record.font = font; }
  void SetDoubleBuffered(bool on) override { record.doubleBuffered = on; }
  void SetKeyPreview(bool on) override { record.keyPreview = on; }
  void SetTabOrder(const std::vector<native::ControlPeer*>& controls) override;
  void SetMainForm(bool carriesTaskbarButton) override;
  void Show() override;
  std::unique_ptr<native::ButtonPeer> CreateButton(const std::string& name,
                                                   native::ControlEvents& events) override {
    return MakeButton(name, events);
  }
  std::unique_ptr<native::CheckBoxPeer> CreateCheckBox(const std::string& name,
                                                       native::ControlEvents& events) override {
    return MakeCheckBox(name, events);
  }
  std::unique_ptr<native::ImagePeer> CreateImage(const std::string& name) override {
    return MakeImage(name);
  }

  FormState State() const;

  native::FormEvents& events_;
  // What the window system shows of it, as the driver reads it.
  FormState record;
  std::vector<HeadlessControl*> tabOrder;
};

}  // namespace headless_backend
