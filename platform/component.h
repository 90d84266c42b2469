// The roots of the class hierarchy: every component has one owner that releases it.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Made with the owner that is to hold it, which takes it over with InsertComponent.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* /*owner*/) {}
  // Owned components go first, newest first, the way they were stacked up.
  ~TComponent() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Takes ownership; the component lives until this one is released.
  template <class T>
  T* InsertComponent(std::unique_ptr<T> component) {
    T* raw = component.get();
    components_.push_back(std::move(component));
    return raw;
  }

 protected:
  // For owners whose components hang on a native window that must outlive them.
  void DestroyComponents();

 private:
  std::string name_;
  std::vector<std::unique_ptr<TComponent>> components_;
};
