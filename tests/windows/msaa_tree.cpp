// What a screen reader finds in a window, read through MSAA as readers read it: the top-level
// window of that caption (default "Quorvel") found with FindWindow, its client area's object from
// AccessibleObjectFromWindow (OBJID_CLIENT: the window's own object, OBJID_WINDOW, gives Wine's
// readers no role and no name), and every child from AccessibleChildren, depth first. One JSON list
// a line: [depth, role, role text, name, states, [left, top, width, height]], role and states as
// the numbers MSAA gives (ROLE_SYSTEM_*, STATE_SYSTEM_*). Exit status 1 when there is no such
// window or it gives no object.
//
//   msaa_tree.exe [caption]
//   msaa_tree.exe --events SECONDS [caption]
//
// With --events, what a reader hears instead, for that long: every EVENT_OBJECT_NAMECHANGE the
// window's process raises, through an out-of-context WinEvent hook, one line each, ["namechange",
// object id, child id, the name read from the object then]; "ready" first, once the hook is set.
//
// A program of its own, in another process than the window's, so every call goes through the
// marshalling a real reader's does.
#include <windows.h>
// After windows.h, which they build on.
#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Readers stop somewhere; a tree this deep means a loop in the object's children.
constexpr int kDeepest = 8;

std::string Utf8(const wchar_t* text, int length) {
  if (!text || length <= 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Take(BSTR text) {
  std::string out = Utf8(text, text ? static_cast<int>(SysStringLen(text)) : 0);
  SysFreeString(text);
  return out;
}

VARIANT Child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// One object: the accessible and a child id in it (CHILDID_SELF for the object itself).
void Print(IAccessible* object, LONG id, int depth) {
  const VARIANT child = Child(id);
  VARIANT role, states;
  VariantInit(&role);
  VariantInit(&states);
  BSTR name = nullptr;
  object->get_accName(child, &name);
  object->get_accRole(child, &role);
  object->get_accState(child, &states);
  LONG left = 0, top = 0, width = 0, height = 0;
  object->accLocation(&left, &top, &width, &height, child);
  const LONG roleNumber = role.vt == VT_I4 ? role.lVal : -1;
  wchar_t roleText[128] = L"";
  const UINT roleLength = roleNumber >= 0 ? GetRoleTextW(static_cast<DWORD>(roleNumber), roleText,
                                                         sizeof roleText / sizeof *roleText)
                                          : 0;
  std::printf("[%d, %ld, %s, %s, %ld, [%ld, %ld, %ld, %ld]]\n", depth, roleNumber,
              Json(Utf8(roleText, static_cast<int>(roleLength))).c_str(), Json(Take(name)).c_str(),
              states.vt == VT_I4 ? states.lVal : 0L, left, top, width, height);
  VariantClear(&role);
  VariantClear(&states);
}

// A child window's object as Wine gives it says nothing (no role, no name, no children); what a
// reader on Windows finds inside it, the window's client area, is asked of the window then. Takes
// object; gives back the one to read, which the caller releases.
IAccessible* Readable(IAccessible* object) {
  VARIANT role;
  VariantInit(&role);
  const bool says = SUCCEEDED(object->get_accRole(Child(CHILDID_SELF), &role)) && role.vt == VT_I4;
  VariantClear(&role);
  HWND window = nullptr;
  IAccessible* client = nullptr;
  if (says || FAILED(WindowFromAccessibleObject(object, &window)) || !window ||
      FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&client))))
    return object;
  object->Release();
  return client;
}

void Walk(IAccessible* object, int depth) {
  Print(object, CHILDID_SELF, depth);
  if (depth >= kDeepest) return;
  LONG count = 0;
  if (FAILED(object->get_accChildCount(&count)) || count <= 0) return;
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  LONG obtained = 0;
  if (FAILED(AccessibleChildren(object, 0, count, children.data(), &obtained))) return;
  for (LONG i = 0; i < obtained; ++i) {
    VARIANT& c = children[static_cast<std::size_t>(i)];
    if (c.vt == VT_DISPATCH && c.pdispVal) {
      IAccessible* full = nullptr;
      if (SUCCEEDED(c.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&full)))) {
        IAccessible* read = Readable(full);
        Walk(read, depth + 1);
        read->Release();
      }
    } else if (c.vt == VT_I4) {
      Print(object, c.lVal, depth + 1);
    }
    VariantClear(&c);
  }
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  IAccessible* source = nullptr;
  VARIANT id;
  VariantInit(&id);
  BSTR name = nullptr;
  if (SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                          static_cast<DWORD>(child), &source, &id)) &&
      source) {
    source->get_accName(id, &name);
    source->Release();
  }
  VariantClear(&id);
  std::printf("[\"namechange\", %ld, %ld, %s]\n", object, child, Json(Take(name)).c_str());
  std::fflush(stdout);
}

int Listen(HWND window, DWORD seconds) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE,
                                             nullptr, Heard, process, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) {
    std::fprintf(stderr, "msaa_tree: no WinEvent hook (%lu)\n", GetLastError());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  // Out-of-context events come as messages to this thread.
  const ULONGLONG end = GetTickCount64() + 1000ull * seconds;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  UnhookWinEvent(hook);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  DWORD listen = 0;
  if (argc > 2 && std::string(argv[1]) == "--events") {
    listen = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    first = 3;
  }
  std::wstring caption = L"Quorvel";
  if (argc > first) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, argv[first], -1, nullptr, 0);
    caption.assign(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argv[first], -1, caption.data(), n);
  }
  const HWND window = FindWindowW(nullptr, caption.c_str());
  if (!window) {
    std::fprintf(stderr, "msaa_tree: no window \"%s\"\n", argc > first ? argv[first] : "Quorvel");
    return 1;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (listen) {
    const int status = Listen(window, listen);
    CoUninitialize();
    return status;
  }
  IAccessible* object = nullptr;
  const HRESULT got = AccessibleObjectFromWindow(
      window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&object));
  if (FAILED(got) || !object) {
    std::fprintf(stderr, "msaa_tree: the window gives no accessible object (0x%08lx)\n",
                 static_cast<unsigned long>(got));
    CoUninitialize();
    return 1;
  }
  Walk(object, 0);
  object->Release();
  std::fflush(stdout);
  CoUninitialize();
  return 0;
}
