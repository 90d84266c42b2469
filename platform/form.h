// A top-level window, made from a layout built into the program.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "component.h"
#include "layout_value.h"
#include "native.h"
#include "types.h"

class TControl;

// Always a single-line frame that cannot be dragged to another size, placed where the window
// system puts a new window: the layout may say so, and may say nothing else.
class TForm : public TComponent, private native::FormEvents {
 public:
  // className names the layout resource the form is made from (see LoadLayout).
  TForm(TComponent* owner, std::string className);
  ~TForm() override;

  const std::string& ClassName() const { return className_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetColor(TColor color);
  const TFontSpec& Font() const { return font_; }
  void SetFont(const TFontSpec& font);
  // The form sees every typed character before the focused control does.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on);
  void SetDoubleBuffered(bool on);

  TNotifyEvent OnCreate;
  TKeyPressEvent OnKeyPress;

  void Show() { peer_->Show(); }
  // Closing the main form asks the application to end.
  void Close() {
    if (onClose_) onClose_();
  }

  // Reads the layout resource named after the class (upper case), makes its components, binds
  // them to the published fields, sets their properties and binds their events. Throws
  // ELayoutError, and then the caller must drop the form: it is only partly made.
  void LoadLayout();
  // The layout text itself; LoadLayout() reads the built-in resource through it.
  void LoadLayout(std::string_view text);

  // The handler an On... property names; a layout error naming the property when there is none.
  TNotifyEvent FindNotifyHandler(const std::string& property, const LayoutValue& value) const;
  TKeyPressEvent FindKeyPressHandler(const std::string& property, const LayoutValue& value) const;

  native::FormPeer& Peer() { return *peer_; }

 protected:
  // The published members of a form class, which the layout refers to by name.
  template <class C>
  void Publish(const std::string& name, C*& field) {
    fields_[name] = [&field](TComponent* component) {
      field = dynamic_cast<C*>(component);
      return field != nullptr;
    };
  }
  template <class F>
  void Publish(const std::string& name, void (F::*handler)(TObject*)) {
    F* self = static_cast<F*>(this);
    notifyHandlers_[name] = [self, handler](TObject* sender) { (self->*handler)(sender); };
  }
  template <class F>
  void Publish(const std::string& name, void (F::*handler)(TObject*, char&)) {
    F* self = static_cast<F*>(this);
    keyHandlers_[name] = [self, handler](TObject* sender, char& key) {
      (self->*handler)(sender, key);
    };
  }

 private:
  friend class LayoutReader;
  friend class TApplication;
  bool ApplyProperty(const std::string& name, const LayoutValue& value);
  // Binds a component made from the layout to the published field of the same name.
  bool BindField(const std::string& name, TComponent* component);
  std::vector<std::string> UnboundFields() const;
  void AddControl(TControl* control) { controls_.push_back(control); }
  void ApplyTabOrder();

  bool NativeKeyPress(char& key) override;
  void NativeCloseRequest() override;

  std::string className_;
  // Set by the application when this becomes its main form.
  std::function<void()> onClose_;
  std::unique_ptr<native::FormPeer> peer_;
  std::vector<TControl*> controls_;
  std::map<std::string, std::function<bool(TComponent*)>> fields_;
  std::map<std::string, bool> bound_;
  std::map<std::string, TNotifyEvent> notifyHandlers_;
  std::map<std::string, TKeyPressEvent> keyHandlers_;

  std::string caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  TFontSpec font_;
  bool keyPreview_ = false;
};
