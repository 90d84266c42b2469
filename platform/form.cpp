/*
 * Connects a form's layout, its native window and its event handlers. LoadLayout finds the layout
 * text by class name, parses it and has LayoutReader apply it; ApplyProperty sets one named
 * property, looking up handler names in the form's tables. Native key presses and close requests
 * come back through DispatchEvent, so an exception from a handler stops there.
 */
#include "form.h"

#include <algorithm>
#include <cctype>

#include "control.h"
#include "dispatch.h"
#include "layout_reader.h"

TForm::TForm(TComponent* owner, std::string className)
    : TComponent(owner), className_(std::move(className)), peer_(native::CreateForm(*this)) {}

// Controls hang on the native window, so they go before it.
TForm::~TForm() { DestroyComponents(); }

void TForm::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->SetCaption(caption);
}
void TForm::SetClientWidth(int width) {
  // The peer takes both sizes together, so each setter stores its own and sends it with the
  // other's last value.
  clientWidth_ = width;
  peer_->SetClientSize(clientWidth_, clientHeight_);
}
void TForm::SetClientHeight(int height) {
  clientHeight_ = height;
  peer_->SetClientSize(clientWidth_, clientHeight_);
}
void TForm::SetColor(TColor color) { peer_->SetColor(color); }
void TForm::SetFont(const TFontSpec& font) {
  font_ = font;
  peer_->SetFont(font);
  // Reaches only the controls listed at this moment.
  for (TControl* control : controls_) control->SetFont(font);
}
void TForm::SetDoubleBuffered(bool on) { peer_->SetDoubleBuffered(on); }
void TForm::SetKeyPreview(bool on) {
  keyPreview_ = on;
  peer_->SetKeyPreview(on);
}

void TForm::LoadLayout() {
  std::string resource = className_;
  // The resource name is the class name in capitals: TSample would be looked up as TSAMPLE. The
  // lambda takes unsigned char because toupper is undefined for negative values other than EOF.
  std::transform(resource.begin(), resource.end(), resource.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string_view text;
  if (!native::FindResource(resource, text))
    throw ELayoutError("the program has no layout resource " + resource);
  LoadLayout(text);
}

void TForm::LoadLayout(std::string_view text) { LayoutReader::Apply(*this, ParseLayout(text)); }

bool TForm::ApplyProperty(const std::string& name, const LayoutValue& value) {
  // A copy of the whole font, so that each Font property replaces one part and SetFont sends the
  // others unchanged.
  TFontSpec font = font_;
  if (name == "Caption") SetCaption(value.AsString(name));
  else if (name == "ClientWidth") SetClientWidth(value.AsInt(name));
  else if (name == "ClientHeight") SetClientHeight(value.AsInt(name));
  else if (name == "BorderStyle") value.ExpectIdentifier(name, "bsSingle");
  else if (name == "Position") value.ExpectIdentifier(name, "poDefaultPosOnly");
  else if (name == "Color") SetColor(value.AsColor(name));
  else if (name == "KeyPreview") SetKeyPreview(value.AsBool(name));
  else if (name == "OnCreate") OnCreate = FindNotifyHandler(name, value);
  else if (name == "OnKeyPress") OnKeyPress = FindKeyPressHandler(name, value);
  // The window is placed by the window system and the design density is informational: both are
  // read so the layout stays complete, and checked, but change nothing.
  else if (name == "Left" || name == "Top" || name == "PixelsPerInch") value.AsInt(name);
  else if (name.rfind("Font.", 0) == 0) {
    if (name == "Font.Name") font.name = value.AsString(name);
    else if (name == "Font.Height") font.height = value.AsInt(name);
    else if (name == "Font.Charset") font.charset = value.AsCharset(name);
    else if (name == "Font.Color") font.color = value.AsColor(name);
    else if (name == "Font.Style") value.ExpectEmptySet(name);
    else return false;
    // Reached only for a known Font name; an unknown one has returned false with the font
    // untouched.
    SetFont(font);
  } else return false;
  return true;
}

TNotifyEvent TForm::FindNotifyHandler(const std::string& property, const LayoutValue& value) const {
  // Looks the handler up by the name the layout gives and returns a copy of it. The code relies on
  // Fail not returning, since the iterator is at the end there.
  const auto it = notifyHandlers_.find(value.AsHandlerName(property));
  if (it == notifyHandlers_.end())
    value.Fail(property, className_ + " has no notify handler named");
  return it->second;
}

TKeyPressEvent TForm::FindKeyPressHandler(const std::string& property,
                                          const LayoutValue& value) const {
  const auto it = keyHandlers_.find(value.AsHandlerName(property));
  if (it == keyHandlers_.end())
    value.Fail(property, className_ + " has no key-press handler named");
  return it->second;
}

bool TForm::BindField(const std::string& name, TComponent* component) {
  const auto it = fields_.find(name);
  // False both for a name with no field and for a component that the field's own binder refuses;
  // only a success is recorded, so UnboundFields still lists a refused one.
  if (it == fields_.end() || !it->second(component)) return false;
  bound_[name] = true;
  return true;
}

std::vector<std::string> TForm::UnboundFields() const {
  std::vector<std::string> missing;
  for (const auto& [name, bind] : fields_)
    if (!bound_.count(name)) missing.push_back(name);
  return missing;
}

// Hands the peer the focusable controls in Tab order; those that are not a TWinControl are left
// out. Orders 2, -1, 0 become -1, 0, 2, so a control that kept the default -1 comes first. The
// sort is stable, so equal orders stay in the order of controls_.
void TForm::ApplyTabOrder() {
  std::vector<TWinControl*> focusable;
  for (TControl* control : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(control)) focusable.push_back(w);
  std::stable_sort(focusable.begin(), focusable.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  std::vector<native::ControlPeer*> peers;
  for (TWinControl* w : focusable) peers.push_back(&w->Peer());
  peer_->SetTabOrder(peers);
}

bool TForm::NativeKeyPress(char& key) {
  // The handler gets the key by reference and may change it, or set it to 0 to swallow it, which
  // makes the result false. If it throws, DispatchEvent reports the error and the key, as the
  // handler left it, still decides the result.
  if (keyPreview_ && OnKeyPress) DispatchEvent([&] { OnKeyPress(this, key); });
  return key != 0;
}

void TForm::NativeCloseRequest() {
  DispatchEvent([this] { Close(); });
}
