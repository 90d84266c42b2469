// The form to a screen reader, through MSAA: the object its WM_GETOBJECT gives for the client area.
// Implemented:
//  - the standard client object (CreateStdAccessibleObject) for the form itself: its role, its
//    name (the caption), state, place, parent, focus and navigation as the system gives them
//  - the form's children: first its images, simple elements (child ids 1, 2, ...) with the
//    graphic role, the name picture_name.h gives, read-only, animated while they animate, at
//    their bounds on the screen; then the children the standard object has, its child windows
//    as the system gives them, so the controls stay the standard windows they are
//  - a hit test finds an image at its bounds, else asks the standard object
//  - the name's change told to readers (EVENT_OBJECT_NAMECHANGE on the image's child id)
//  - COM made ready on the form's thread at the first request, given back at the end
//  - once the form is gone, a reader still holding the object is told so (RPC_E_DISCONNECTED)
// Left out:
//  - no IEnumVARIANT: readers walk the children by count and index, as AccessibleChildren does
//  - nothing to do on an image (no default action, selection or focus), no description or help;
//    navigation from an image is left to the reader's walk of its parent
//  - no type information for IDispatch: readers call IAccessible directly
#include <algorithm>
#include <string>
#include <vector>

#include "win32_backend.h"
// After windows.h, which they build on.
#include <ole2.h>
#include <oleacc.h>

namespace win32_backend {

class FormAccessible::Client final : public IAccessible {
 public:
  Client(HWND form, const std::vector<const ImageArea*>& images, IAccessible* standard)
      : form_(form), images_(&images), standard_(standard) {}

  void Disconnect() {
    images_ = nullptr;
    if (standard_) standard_->Release();
    standard_ = nullptr;
    // Drops what readers in other processes hold, so the object does not wait for them.
    CoDisconnectObject(static_cast<IAccessible*>(this), 0);
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: readers call IAccessible's methods themselves.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!standard_) return RPC_E_DISCONNECTED;
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    if (!images_ || !standard_) return RPC_E_DISCONNECTED;
    LONG windows = 0;
    const HRESULT got = standard_->get_accChildCount(&windows);
    if (FAILED(got)) return got;
    *count = static_cast<LONG>(images_->size()) + windows;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    if (!images_ || !standard_) return RPC_E_DISCONNECTED;
    if (id.vt != VT_I4 || id.lVal < 1) return E_INVALIDARG;
    const auto index = static_cast<std::size_t>(id.lVal - 1);
    if (index < images_->size()) return S_FALSE;  // a simple element: its parent answers for it
    // The child windows as the standard object walks them, each the system's object of it.
    VARIANT found;
    VariantInit(&found);
    LONG obtained = 0;
    const HRESULT got = AccessibleChildren(standard_, static_cast<LONG>(index - images_->size()), 1,
                                           &found, &obtained);
    if (FAILED(got)) return got;
    if (obtained != 1) return E_INVALIDARG;
    if (found.vt == VT_DISPATCH && found.pdispVal) {
      *child = found.pdispVal;
      return S_OK;
    }
    VariantClear(&found);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    if (const ImageArea* image = Image(id)) {
      const std::wstring text = Widen(image->Name().Text());
      *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      return *name ? S_OK : E_OUTOFMEMORY;
    }
    return Self(id, [&](IAccessible* s) { return s->get_accName(id, name); });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
    return Nothing(id, value, [&](IAccessible* s) { return s->get_accValue(id, value); });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override {
    return Nothing(id, text, [&](IAccessible* s) { return s->get_accDescription(id, text); });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
    if (!role) return E_POINTER;
    if (Image(id)) {
      VariantInit(role);
      role->vt = VT_I4;
      role->lVal = ROLE_SYSTEM_GRAPHIC;
      return S_OK;
    }
    return Self(id, [&](IAccessible* s) { return s->get_accRole(id, role); });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* states) override {
    if (!states) return E_POINTER;
    if (const ImageArea* image = Image(id)) {
      VariantInit(states);
      states->vt = VT_I4;
      states->lVal =
          STATE_SYSTEM_READONLY | (image->Name().Animating() ? STATE_SYSTEM_ANIMATED : 0);
      if (!IsWindowVisible(form_)) states->lVal |= STATE_SYSTEM_INVISIBLE;
      return S_OK;
    }
    return Self(id, [&](IAccessible* s) { return s->get_accState(id, states); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override {
    return Nothing(id, help, [&](IAccessible* s) { return s->get_accHelp(id, help); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override {
    if (file) *file = nullptr;
    if (Image(id)) return S_FALSE;
    return Self(id, [&](IAccessible* s) { return s->get_accHelpTopic(file, id, topic); });
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* keys) override {
    return Nothing(id, keys, [&](IAccessible* s) { return s->get_accKeyboardShortcut(id, keys); });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!standard_) return RPC_E_DISCONNECTED;
    return standard_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!standard_) return RPC_E_DISCONNECTED;
    return standard_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
    return Nothing(id, action, [&](IAccessible* s) { return s->get_accDefaultAction(id, action); });
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override {
    if (Image(id)) return DISP_E_MEMBERNOTFOUND;
    return Self(id, [&](IAccessible* s) { return s->accSelect(flags, id); });
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT id) override {
    if (!left || !top || !width || !height) return E_POINTER;
    if (const ImageArea* image = Image(id)) {
      const RECT r = image->Place();
      POINT corner{r.left, r.top};
      ClientToScreen(form_, &corner);
      *left = corner.x;
      *top = corner.y;
      *width = r.right - r.left;
      *height = r.bottom - r.top;
      return S_OK;
    }
    return Self(id, [&](IAccessible* s) { return s->accLocation(left, top, width, height, id); });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    if (Image(start)) {
      VariantInit(end);
      return S_FALSE;
    }
    return Self(start, [&](IAccessible* s) { return s->accNavigate(direction, start, end); });
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override {
    if (!found) return E_POINTER;
    if (!images_ || !standard_) return RPC_E_DISCONNECTED;
    POINT at{x, y};
    ScreenToClient(form_, &at);
    for (std::size_t i = 0; i < images_->size(); ++i) {
      const RECT r = (*images_)[i]->Place();
      if (PtInRect(&r, at)) {
        VariantInit(found);
        found->vt = VT_I4;
        found->lVal = static_cast<LONG>(i + 1);
        return S_OK;
      }
    }
    // The standard object gives a child window as its object, or the form itself.
    return standard_->accHitTest(x, y, found);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
    if (Image(id)) return DISP_E_MEMBERNOTFOUND;
    return Self(id, [&](IAccessible* s) { return s->accDoDefaultAction(id); });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~Client() = default;

  // The image a child id names, or null.
  const ImageArea* Image(const VARIANT& id) const {
    if (!images_ || id.vt != VT_I4 || id.lVal < 1) return nullptr;
    const auto index = static_cast<std::size_t>(id.lVal - 1);
    return index < images_->size() ? (*images_)[index] : nullptr;
  }

  // What only the form itself answers: the standard object, for CHILDID_SELF alone. A child
  // window answers for itself, through its own object.
  template <typename Ask>
  HRESULT Self(const VARIANT& id, Ask ask) const {
    if (!standard_) return RPC_E_DISCONNECTED;
    if (id.vt != VT_I4 || id.lVal != CHILDID_SELF) return E_INVALIDARG;
    return ask(standard_);
  }
  // A string an image has none of.
  template <typename Ask>
  HRESULT Nothing(const VARIANT& id, BSTR* text, Ask ask) const {
    if (!text) return E_POINTER;
    *text = nullptr;
    return Image(id) ? S_FALSE : Self(id, ask);
  }

  long references_ = 1;
  HWND form_;
  const std::vector<const ImageArea*>* images_;
  IAccessible* standard_;
};

FormAccessible::~FormAccessible() {
  if (!client_) return;
  client_->Disconnect();
  client_->Release();
}

bool FormAccessible::Answer(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return false;
  if (!client_) {
    // The object lives in this thread's apartment; a reader in another process reaches it
    // through COM's messages to this thread, which the message loop dispatches.
    if (!state.com) state.com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(form_, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&standard))))
      return false;
    client_ = new Client(form_, images_, standard);
  }
  result = LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(client_));
  return true;
}

void FormAccessible::NameChanged(const ImageArea* image) const {
  const auto found = std::find(images_.begin(), images_.end(), image);
  if (found == images_.end()) return;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, form_, OBJID_CLIENT,
                 static_cast<LONG>(found - images_.begin() + 1));
}

void ReleaseCom() {
  if (state.com) CoUninitialize();
  state.com = false;
}

}  // namespace win32_backend
