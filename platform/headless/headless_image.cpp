// The image area of the in-memory window system: what it is handed is recorded as a repaint.
// Implemented:
//  - SetPicture only records the bitmap and queues one repaint; the repaint happens when the
//    message loop gets to it, never inside SetPicture
//  - each repaint is recorded (up to a limit), counted and shown to the hook, and releases the
//    script's actions that wait for it
// Left out:
//  - no pixels of the window itself: only what image areas were handed is recorded
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "headless_backend.h"

namespace headless_backend {
namespace {

class HeadlessImage : public ControlOf<native::ImagePeer> {
 public:
  using ControlOf::ControlOf;
  ~HeadlessImage() override { *alive_ = false; }
  void SetPicture(const native::Bitmap* picture, bool stretch) override {
    picture_ = picture;
    stretch_ = stretch;
    if (paintPending_) return;
    paintPending_ = true;
    state.queue.push_back([this, alive = alive_] {
      if (*alive) Paint();
    });
  }

 private:
  void Paint() {
    paintPending_ = false;
    if (!picture_) return;
    Repaint r;
    r.ms = state.now;
    r.width = picture_->Width();
    r.height = picture_->Height();
    r.stretch = stretch_;
    r.bounds = record.bounds;
    for (int y = 0; y < r.height; ++y) {
      const std::uint8_t* row = picture_->Bits() + std::ptrdiff_t{y} * picture_->Stride();
      r.bgr.insert(r.bgr.end(), row, row + std::ptrdiff_t{r.width} * 3);
    }
    const int n = ++state.repaintCount;
    if (state.repaintHook) state.repaintHook(r);
    if (state.repaints.size() < state.keepRepaints) state.repaints.push_back(std::move(r));
    auto [first, last] = state.afterRepaint.equal_range(n);
    for (auto it = first; it != last; ++it) state.queue.push_back(it->second);
    state.afterRepaint.erase(first, last);
  }

  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  bool paintPending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<native::ImagePeer> MakeImage(const std::string& name) {
  return std::make_unique<HeadlessImage>(name);
}

void AfterRepaint(int n, Action action) { state.afterRepaint.emplace(n, std::move(action)); }
void KeepRepaints(std::size_t limit) { state.keepRepaints = limit; }
const std::vector<Repaint>& Repaints() { return state.repaints; }
int RepaintCount() { return state.repaintCount; }
void OnRepaint(std::function<void(const Repaint&)> hook) { state.repaintHook = std::move(hook); }

}  // namespace headless_backend
