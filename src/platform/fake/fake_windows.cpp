// The window manager of the fake desktop: top-level windows in Z order,
// child windows, the foreground and the active window, and the user32 calls
// on them (GetDC and ReleaseDC are in fake_gdi.cpp).
//
// ShowWindow changes a window's state only; it neither activates nor raises
// it (the program does that with SetActiveWindow and SetForegroundWindow).
// The desktop window answers like a visible window with an empty title
// whose rectangle is the display's, and ShowWindow leaves it as it is.
#include <algorithm>
#include <cstring>

#include "fake_state.h"
#include "platform/host/host_text.h"

namespace fake {

using detail::Id;
using detail::S;

namespace {

constexpr LONG kParked = -32000;  // where Windows keeps minimised windows

// A window the test added, or null (the desktop window is not one).
Window* Live(HWND window) {
  auto found = S().windows.find(Id(window));
  return found == S().windows.end() ? nullptr : &found->second;
}

bool IsDesktop(HWND window) { return Id(window) == detail::kDesktopHandle; }

std::vector<HWND>& SiblingsOf(const Window& window) {
  return window.parent == nullptr ? S().zOrder : S().children[Id(window.parent)];
}

void Minimize(Window& window) {
  if (window.minimized) return;
  if (!window.maximized) window.normalRect = window.rect;
  const RECT& r = window.rect;
  window.rect = RECT{kParked, kParked, kParked + (r.right - r.left), kParked + (r.bottom - r.top)};
  window.minimized = true;
  window.maximized = false;
}

bool Before(uint32_t clock, uint32_t due) { return static_cast<int32_t>(clock - due) < 0; }

// A hung window's thread pumps again once the clock reaches hungUntil.
bool IsHung(const Window& window) { return window.hung && Before(S().clock, window.hungUntil); }

void Restore(Window& window);
void Maximize(Window& window);
void Raise(HWND window);
void Show(Window& window, int command);

// A hung window that has woken up carries out what was posted to it.
void Wake(Window& window) {
  if (!window.hung || IsHung(window)) return;
  window.hung = false;
  std::vector<int> shows;
  shows.swap(window.postedShows);
  for (int command : shows) Show(window, command);
  if (window.postedRaise) Raise(window.handle);
  window.postedRaise = false;
}

// A call that needs the window's thread waits for it, on the clock.
void WaitForThread(Window& window) {
  if (IsHung(window) && window.thread != detail::kProgramThread) {
    const uint32_t waited = window.hungUntil - S().clock;
    S().clock = window.hungUntil;
    detail::NoteOutcome(("blocked " + std::to_string(waited) + " ms").c_str());
  }
  Wake(window);
}

// The same thread, or two whose input is attached.
bool Attached(DWORD a, DWORD b) {
  return a == b || S().attached.count({a, b}) != 0 || S().attached.count({b, a}) != 0;
}

// SetForegroundWindow's conditions (see ForegroundLock).
bool MaySetForeground() {
  const detail::State& state = S();
  if (!state.foregroundRules || state.foreground == nullptr) return true;
  auto found = state.windows.find(Id(state.foreground));
  if (found == state.windows.end()) return true;
  const Window& front = found->second;
  if (front.process == detail::kProgramProcess) return true;
  if (state.lock.lockedByForeground) return false;
  return state.clock - state.lastInputAt >= state.lock.timeoutMs || state.lastInputOurs ||
         Attached(detail::kProgramThread, front.thread);
}

// What GetWindowRect reports: while a restore or maximise is still on its
// way, a rectangle moving steadily from the old place to the new one.
RECT ReportedRect(const Window& window) {
  if (!window.moving || !Before(S().clock, window.settledAt)) return window.rect;
  const int64_t left = window.settledAt - S().clock;  // ms still to go
  const int64_t total = window.settleDelayMs;
  auto between = [&](LONG from, LONG to) {
    return static_cast<LONG>(to - (static_cast<int64_t>(to) - from) * left / total);
  };
  const RECT& a = window.settlingFrom;
  const RECT& b = window.rect;
  return RECT{between(a.left, b.left), between(a.top, b.top), between(a.right, b.right),
              between(a.bottom, b.bottom)};
}

void StartSettling(Window& window, const RECT& from) {
  if (window.settleDelayMs == 0) return;
  window.settlingFrom = from;
  window.settledAt = S().clock + window.settleDelayMs;
  window.moving = true;
}

// The window has come up and has something to paint, and so have its child
// windows, each with an update region of its own.
void NeedsPaint(Window& window) {
  window.paintedAt = S().clock + window.paintDelayMs;
  window.paintPending = window.paintDelayMs != 0 || IsHung(window);
  window.picturePending = window.pictureDelayMs != 0;
  window.pictureAt = window.paintedAt + window.pictureDelayMs;
  for (HWND child : S().children[Id(window.handle)]) {
    if (Window* w = Live(child)) NeedsPaint(*w);
  }
}

void Restore(Window& window) {
  StartSettling(window, ReportedRect(window));
  NeedsPaint(window);
  window.rect = window.normalRect;
  window.minimized = false;
  window.maximized = false;
  window.visible = true;
}

void Maximize(Window& window) {
  if (!window.minimized && !window.maximized) window.normalRect = window.rect;
  StartSettling(window, ReportedRect(window));
  NeedsPaint(window);
  // Like Wine: the work area inflated by the frame.
  const RECT& d = detail::DesktopRecord()->rect;
  window.rect = RECT{d.left - 4, d.top - 4, d.right + 4, d.bottom + 4};
  window.minimized = false;
  window.maximized = true;
  window.visible = true;
}

// Commands: 0 hides; 1, 4 and 9 restore; 2, 6 and 7 minimise; 3 maximises;
// 5 and 8 show.
void Show(Window& window, int command) {
  switch (command) {
    case 0: window.visible = false; break;
    case 1:
    case 4:
    case 9: Restore(window); break;
    case 2:
    case 6:
    case 7:
      Minimize(window);
      window.visible = true;
      break;
    case 3: Maximize(window); break;
    case 5:
    case 8: window.visible = true; break;
    default: break;
  }
}

HWND Add(const std::string& title, HWND handle, HWND parent) {
  detail::State& state = S();
  if (handle == nullptr) {
    while (state.windows.count(state.nextWindow) != 0) state.nextWindow += 2;
    handle = detail::Handle<HWND__>(state.nextWindow);
    state.nextWindow += 2;
  } else if (state.windows.count(Id(handle)) != 0) {
    RemoveWindow(handle);
  }
  Window window;
  window.handle = handle;
  window.title = title;
  window.parent = parent;
  window.thread = state.nextThread;
  window.process = state.nextThread + 1;
  state.nextThread += 4;
  state.windows[Id(handle)] = window;
  SiblingsOf(window).push_back(handle);
  return handle;
}

HWND FirstSibling(HWND window) {
  if (IsDesktop(window)) return window;
  const Window* w = Live(window);
  if (w == nullptr) return nullptr;
  const std::vector<HWND>& siblings = SiblingsOf(*w);
  return siblings.empty() ? nullptr : siblings.front();
}

HWND NextSibling(HWND window) {
  const Window* w = Live(window);
  if (w == nullptr) return nullptr;
  const std::vector<HWND>& siblings = SiblingsOf(*w);
  auto at = std::find(siblings.begin(), siblings.end(), window);
  return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
}

HWND FirstChild(HWND window) {
  if (IsDesktop(window)) return S().zOrder.empty() ? nullptr : S().zOrder.front();
  if (Live(window) == nullptr) return nullptr;
  const std::vector<HWND>& children = S().children[Id(window)];
  return children.empty() ? nullptr : children.front();
}

bool IsLiveTopLevel(HWND window) {
  const Window* w = Live(window);
  return w != nullptr && w->parent == nullptr;
}

// Puts the window at the top of the Z order, below the topmost windows
// unless it is one of them.
void Raise(HWND window) {
  std::vector<HWND>& order = S().zOrder;
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
  auto at = order.begin();
  if (!Live(window)->topmost) {
    while (at != order.end() && Live(*at)->topmost) ++at;
  }
  order.insert(at, window);
  NeedsPaint(*Live(window));
}

}  // namespace

namespace detail {

void ResetWindows() {
  Window& desktop = S().desktop;
  desktop.handle = Handle<HWND__>(kDesktopHandle);
  desktop.title.clear();
}

const Window* DesktopRecord() { return &S().desktop; }

void ShowDuePictures() {
  for (auto& entry : S().windows) {
    Window& window = entry.second;
    if (!window.picturePending || Before(S().clock, window.pictureAt)) continue;
    window.picturePending = false;
    PaintRect(window.rect, window.pictureColor);
  }
}

}  // namespace detail

// ---- Set-up ----------------------------------------------------------------

WindowBuilder& WindowBuilder::Rect(LONG left, LONG top, LONG right, LONG bottom) {
  Window* w = Live(handle_);
  if (w == nullptr) return *this;
  w->normalRect = RECT{left, top, right, bottom};
  w->rect = w->normalRect;
  if (w->minimized) {
    w->minimized = false;
    Minimize(*w);
  }
  return *this;
}

WindowBuilder& WindowBuilder::Hidden() {
  if (Window* w = Live(handle_)) w->visible = false;
  return *this;
}

WindowBuilder& WindowBuilder::Minimized() {
  if (Window* w = Live(handle_)) Minimize(*w);
  return *this;
}

WindowBuilder& WindowBuilder::Hung() { return HungFor(detail::kHungForever); }

WindowBuilder& WindowBuilder::HungFor(uint32_t milliseconds) {
  if (Window* w = Live(handle_)) {
    w->hung = true;
    w->hungUntil = S().clock + milliseconds;
  }
  return *this;
}

WindowBuilder& WindowBuilder::VisibleFrame(LONG left, LONG top, LONG right, LONG bottom) {
  if (Window* w = Live(handle_)) w->frameInset = RECT{left, top, right, bottom};
  return *this;
}

WindowBuilder& WindowBuilder::Cloaked() {
  if (Window* w = Live(handle_)) w->cloaked = true;
  return *this;
}

WindowBuilder& WindowBuilder::Layered(uint32_t rgb) {
  if (Window* w = Live(handle_)) {
    w->layered = true;
    w->layeredColor = rgb;
  }
  return *this;
}

WindowBuilder& WindowBuilder::OwnedBy(DWORD process, DWORD thread) {
  if (Window* w = Live(handle_)) {
    w->process = process;
    w->thread = thread;
  }
  return *this;
}

WindowBuilder& WindowBuilder::TitleFails() {
  if (Window* w = Live(handle_)) w->titleFails = true;
  return *this;
}

// Leaves the Z order alone: the test sets it by the order of adding.
WindowBuilder& WindowBuilder::Foreground() {
  SetForeground(handle_);
  return *this;
}

// A topmost window goes to the top of the Z order at once.
WindowBuilder& WindowBuilder::OwnedBy(HWND owner) {
  if (Window* w = Live(handle_)) w->owner = owner;
  return *this;
}

WindowBuilder& WindowBuilder::IsConsole() {
  SetConsoleWindow(handle_);
  return *this;
}

void SetConsoleWindow(HWND window) { S().consoleWindow = window; }

WindowBuilder& WindowBuilder::Topmost() {
  if (Window* w = Live(handle_)) {
    w->topmost = true;
    if (w->parent == nullptr) Raise(handle_);
  }
  return *this;
}

WindowBuilder& WindowBuilder::Activates(Activation activation) {
  if (Window* w = Live(handle_)) w->activation = activation;
  return *this;
}

WindowBuilder& WindowBuilder::PaintsAfter(DWORD milliseconds) {
  if (Window* w = Live(handle_)) w->paintDelayMs = milliseconds;
  return *this;
}

WindowBuilder& WindowBuilder::ShowsLate(uint32_t rgb, DWORD milliseconds) {
  if (Window* w = Live(handle_)) {
    w->pictureColor = rgb;
    w->pictureDelayMs = milliseconds;
  }
  return *this;
}

WindowBuilder& WindowBuilder::SettlesAfter(DWORD milliseconds) {
  if (Window* w = Live(handle_)) w->settleDelayMs = milliseconds;
  return *this;
}

WindowBuilder AddWindow(const std::string& title, HWND handle) {
  return WindowBuilder(Add(title, handle, nullptr));
}

WindowBuilder AddChildWindow(HWND parent, const std::string& title) {
  if (IsDesktop(parent)) return AddWindow(title);
  if (Live(parent) == nullptr) return WindowBuilder(nullptr);
  return WindowBuilder(Add(title, nullptr, parent));
}

void RemoveWindow(HWND window) {
  Window* w = Live(window);
  if (w == nullptr) return;
  detail::State& state = S();
  const std::vector<HWND> children = state.children[Id(window)];
  for (HWND child : children) RemoveWindow(child);
  std::vector<HWND>& siblings = SiblingsOf(*w);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  state.children.erase(Id(window));
  state.windows.erase(Id(window));
  if (state.foreground == window) state.foreground = nullptr;
  if (state.active == window) state.active = nullptr;
}

void SetForeground(HWND window) { S().foreground = window; }

HWND Foreground() { return S().foreground; }

const Window* WindowModel(HWND window) {
  return IsDesktop(window) ? detail::DesktopRecord() : Live(window);
}

std::vector<HWND> ZOrder() { return S().zOrder; }

HWND DesktopWindow() { return detail::Handle<HWND__>(detail::kDesktopHandle); }

int32_t HandleId(HWND window) { return static_cast<int32_t>(static_cast<uint32_t>(Id(window))); }

void EnforceForegroundLock(const ForegroundLock& lock) {
  detail::State& state = S();
  state.foregroundRules = true;
  state.lock = lock;
  state.lastInputAt = state.clock;
  state.lastInputOurs = false;
}

int AttachedInputs() { return static_cast<int>(S().attached.size()); }

void SetDwm(Dwm dwm) { S().dwm = dwm; }

}  // namespace fake

// ---- user32 ----------------------------------------------------------------

using fake::Window;
using fake::detail::Call;
using fake::detail::S;

namespace {

Window* LiveOrDesktop(HWND window) { return const_cast<Window*>(fake::WindowModel(window)); }

bool Visible(const Window* window) {
  for (; window != nullptr; window = fake::WindowModel(window->parent)) {
    if (!window->visible) return false;
    if (window->parent == nullptr) return true;
  }
  return false;  // a child of a closed window
}

void CopyTitle(const Window& window, WPARAM limit, LPARAM buffer, PDWORD_PTR result) {
  size_t copied = 0;
  if (limit > 0 && buffer != 0) {
    char* text = reinterpret_cast<char*>(buffer);
    copied = std::min<size_t>(window.title.size(), limit - 1);
    memcpy(text, window.title.data(), copied);
    text[copied] = '\0';
  }
  if (result != nullptr) *result = copied;
}

}  // namespace

HWND WINAPI GetForegroundWindow(void) {
  if (Call("GetForegroundWindow")) return nullptr;
  return S().foreground;
}

// Only GA_ROOTOWNER: up the parents, then the owners, to the window that
// has neither.
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  if (Call("GetAncestor", hwnd, gaFlags)) return nullptr;
  const Window* window = fake::WindowModel(hwnd);
  if (window == nullptr || gaFlags != GA_ROOTOWNER) return nullptr;
  for (int depth = 0; depth < 64; ++depth) {
    HWND up = window->parent != nullptr ? window->parent : window->owner;
    const Window* next = fake::WindowModel(up);
    if (next == nullptr) break;
    hwnd = up;
    window = next;
  }
  return hwnd;
}

// The title as the system keeps it, without asking the window: a hung
// window's too, and one whose WM_GETTEXT fails.
int WINAPI InternalGetWindowText(HWND hWnd, LPWSTR pString, int cchMaxCount) {
  if (Call("InternalGetWindowText", hWnd, cchMaxCount)) return 0;
  const Window* window = fake::WindowModel(hWnd);
  if (window == nullptr) return 0;
  return host::CopyTitleWide(window->title, pString, cchMaxCount);
}

HWND WINAPI GetConsoleWindow(void) {
  if (Call("GetConsoleWindow")) return nullptr;
  return fake::WindowModel(S().consoleWindow) != nullptr ? S().consoleWindow : nullptr;
}

HWND WINAPI GetDesktopWindow(void) {
  if (Call("GetDesktopWindow")) return nullptr;
  return fake::DesktopWindow();
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  if (Call("GetWindow", hWnd, uCmd)) return nullptr;
  switch (uCmd) {
    case GW_HWNDFIRST: return fake::FirstSibling(hWnd);
    case GW_HWNDNEXT: return fake::NextSibling(hWnd);
    case GW_CHILD: return fake::FirstChild(hWnd);
    default: return nullptr;
  }
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  if (Call("IsWindowVisible", hWnd)) return FALSE;
  return Visible(fake::WindowModel(hWnd)) ? TRUE : FALSE;
}

// A hung window's time-out is recorded, not waited for; it and a failing
// title request leave the buffer as it was.
LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, PDWORD_PTR lpdwResult) {
  if (Call("SendMessageTimeoutA", hWnd, Msg, wParam, fuFlags, uTimeout)) return 0;
  const Window* window = fake::WindowModel(hWnd);
  if (window == nullptr) return 0;
  if (fake::IsHung(*window) && (fuFlags & SMTO_ABORTIFHUNG) != 0) {
    fake::detail::NoteOutcome("hung");
    return 0;
  }
  if (fake::IsHung(*window)) {
    S().titleTimeouts.push_back(uTimeout);
    S().clock += uTimeout;
    fake::detail::NoteOutcome("timed out");
    return 0;
  }
  if (Msg != WM_GETTEXT) {
    if (lpdwResult != nullptr) *lpdwResult = 0;
    return 1;
  }
  if (window->titleFails) return 0;
  CopyTitle(*window, wParam, lParam, lpdwResult);
  return 1;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (Call("GetWindowRect", hWnd)) return FALSE;
  if (S().displayLost) return fake::detail::Fail(ERROR_CONNECTION_ABORTED, FALSE);
  const Window* window = fake::WindowModel(hWnd);
  if (window == nullptr || lpRect == nullptr) return FALSE;
  *lpRect = fake::ReportedRect(*window);
  return TRUE;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  if (Call("GetWindowLongA", hWnd, nIndex)) return 0;
  const Window* window = fake::WindowModel(hWnd);
  if (window == nullptr) return 0;
  if (nIndex == GWL_EXSTYLE) return window->topmost ? WS_EX_TOPMOST : 0;
  if (nIndex != GWL_STYLE) return 0;
  LONG style = 0;
  if (window->visible) style |= WS_VISIBLE;
  if (window->minimized) style |= WS_MINIMIZE;
  if (window->maximized) style |= WS_MAXIMIZE;
  if (window->parent != nullptr) style |= WS_CHILD;
  return style;
}

// Commands as Show() above. Returns whether the window was visible before.
// Another thread's hung window holds it up until it pumps again.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  if (Call("ShowWindow", hWnd, nCmdShow)) return FALSE;
  Window* window = LiveOrDesktop(hWnd);
  if (window == nullptr) return FALSE;
  if (fake::IsDesktop(hWnd)) return window->visible ? TRUE : FALSE;
  fake::WaitForThread(*window);
  const BOOL wasVisible = window->visible ? TRUE : FALSE;
  fake::Show(*window, nCmdShow);
  return wasVisible;
}

// Posted to a hung window's thread: carried out when it pumps again.
BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow) {
  if (Call("ShowWindowAsync", hWnd, nCmdShow)) return FALSE;
  Window* window = LiveOrDesktop(hWnd);
  if (window == nullptr) return FALSE;
  if (fake::IsHung(*window)) {
    window->postedShows.push_back(nCmdShow);
  } else if (!fake::IsDesktop(hWnd)) {
    fake::Show(*window, nCmdShow);
  }
  return TRUE;
}

BOOL WINAPI IsHungAppWindow(HWND hwnd) {
  if (Call("IsHungAppWindow", hwnd)) return FALSE;
  const Window* window = fake::WindowModel(hwnd);
  return window != nullptr && fake::IsHung(*window) ? TRUE : FALSE;
}

// Under the foreground lock only a window of an attached thread.
HWND WINAPI SetActiveWindow(HWND hWnd) {
  if (Call("SetActiveWindow", hWnd)) return nullptr;
  if (!fake::IsLiveTopLevel(hWnd)) return nullptr;
  if (S().foregroundRules && !fake::Attached(fake::detail::kProgramThread, fake::Live(hWnd)->thread))
    return nullptr;
  HWND previous = S().active;
  S().active = hWnd;
  return previous;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (Call("SetForegroundWindow", hWnd)) return FALSE;
  if (!fake::IsLiveTopLevel(hWnd)) return FALSE;
  Window& window = *fake::Live(hWnd);
  const fake::Activation activation = window.activation;
  if (activation == fake::Activation::kRefused) return FALSE;
  if (!fake::MaySetForeground()) {
    window.flashing = true;
    return FALSE;
  }
  window.flashing = false;
  if (activation == fake::Activation::kObeys) fake::Raise(hWnd);
  S().foreground = hWnd;
  S().active = hWnd;
  return TRUE;
}

// HWND_TOP raises the window; other places in the Z order are not modelled.
// SWP_NOMOVE and SWP_NOSIZE keep the place and the size.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                         UINT uFlags) {
  if (Call("SetWindowPos", hWnd, hWndInsertAfter, x, y, cx, cy, uFlags)) return FALSE;
  if (!fake::IsLiveTopLevel(hWnd)) return FALSE;
  Window& window = *fake::Live(hWnd);
  if ((uFlags & SWP_ASYNCWINDOWPOS) != 0 && fake::IsHung(window)) {
    if (hWndInsertAfter == HWND_TOP) window.postedRaise = true;
    return TRUE;
  }
  fake::WaitForThread(window);
  RECT& r = window.rect;
  if (!(uFlags & SWP_NOMOVE)) r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
  if (!(uFlags & SWP_NOSIZE)) r = RECT{r.left, r.top, r.left + cx, r.top + cy};
  if (hWndInsertAfter == HWND_TOP && fake::MaySetForeground()) fake::Raise(hWnd);
  return TRUE;
}

// Raises the window like SetWindowPos(HWND_TOP), waiting for a hung one.
BOOL WINAPI BringWindowToTop(HWND hWnd) {
  if (Call("BringWindowToTop", hWnd)) return FALSE;
  if (!fake::IsLiveTopLevel(hWnd)) return FALSE;
  fake::WaitForThread(*fake::Live(hWnd));
  if (fake::MaySetForeground()) fake::Raise(hWnd);
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  if (Call("GetWindowThreadProcessId", hWnd)) return 0;
  const Window* window = fake::Live(hWnd);
  if (window == nullptr) return 0;
  if (lpdwProcessId != nullptr) *lpdwProcessId = window->process;
  return window->thread;
}

// Only the program's own thread, to a thread that has a window; a thread
// cannot attach to itself, nor detach what is not attached.
BOOL WINAPI AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach) {
  using fake::detail::Fail;
  if (Call("AttachThreadInput", idAttach, idAttachTo, fAttach)) return FALSE;
  bool known = false;
  for (const auto& entry : S().windows) known = known || entry.second.thread == idAttachTo;
  if (idAttach != fake::detail::kProgramThread || idAttachTo == idAttach || !known) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  if (fAttach) {
    S().attached.insert({idAttach, idAttachTo});
    return TRUE;
  }
  return S().attached.erase({idAttach, idAttachTo}) != 0 ? TRUE : Fail(ERROR_INVALID_PARAMETER, FALSE);
}

// The program's input is the last input event; the ALT key lifts the lock.
UINT WINAPI SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
  using fake::detail::Fail;
  if (Call("SendInput", cInputs, cbSize)) return 0;
  if (pInputs == nullptr || cbSize != static_cast<int>(sizeof(INPUT))) {
    return Fail(ERROR_INVALID_PARAMETER, UINT{0});
  }
  for (UINT i = 0; i < cInputs; ++i) {
    if (pInputs[i].type == INPUT_KEYBOARD && pInputs[i].ki.wVk == VK_MENU) {
      S().lock.lockedByForeground = false;
    }
  }
  S().lastInputAt = S().clock;
  S().lastInputOurs = cInputs > 0;
  return cInputs;
}

// Non-zero while the window has a part left to paint; the rectangle is not
// filled in.
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  if (Call("GetUpdateRect", hWnd, lpRect != nullptr ? 1 : 0, bErase)) return FALSE;
  Window* window = fake::Live(hWnd);
  if (window == nullptr || !window->paintPending) return FALSE;
  if (fake::IsHung(*window) || fake::Before(S().clock, window->paintedAt)) return TRUE;
  window->paintPending = false;
  return FALSE;
}

int WINAPI GetSystemMetrics(int nIndex) {
  if (Call("GetSystemMetrics", nIndex)) return 0;
  const fake::detail::State& state = S();
  switch (nIndex) {
    case SM_XVIRTUALSCREEN: return state.originX;
    case SM_YVIRTUALSCREEN: return state.originY;
    case SM_CXVIRTUALSCREEN: return state.width;
    case SM_CYVIRTUALSCREEN: return state.height;
    default: return 0;
  }
}

// ---- dwmapi ----------------------------------------------------------------

namespace {

HRESULT FrameBounds(const Window& window, PVOID pvAttribute, DWORD cbAttribute) {
  if (cbAttribute != sizeof(RECT)) return E_INVALIDARG;
  RECT frame = fake::ReportedRect(window);
  frame.left += window.frameInset.left;
  frame.top += window.frameInset.top;
  frame.right -= window.frameInset.right;
  frame.bottom -= window.frameInset.bottom;
  memcpy(pvAttribute, &frame, sizeof frame);
  return S_OK;
}

HRESULT Cloak(const Window& window, PVOID pvAttribute, DWORD cbAttribute) {
  if (cbAttribute != sizeof(DWORD)) return E_INVALIDARG;
  const DWORD cloaked = window.cloaked ? DWM_CLOAKED_SHELL : 0;
  memcpy(pvAttribute, &cloaked, sizeof cloaked);
  return S_OK;
}

}  // namespace

// Only the two attributes pixnab asks for; the program reaches it through
// GetProcAddress, so Dwm::kMissing never gets here. Wine 8 answers
// E_NOTIMPL to every request.
HRESULT WINAPI DwmGetWindowAttribute(HWND hwnd, DWORD dwAttribute, PVOID pvAttribute,
                                     DWORD cbAttribute) {
  if (Call("DwmGetWindowAttribute", hwnd, dwAttribute, cbAttribute)) return E_FAIL;
  if (S().dwm == fake::Dwm::kWine) return E_NOTIMPL;
  const Window* window = fake::WindowModel(hwnd);
  if (window == nullptr || pvAttribute == nullptr) return E_INVALIDARG;
  if (dwAttribute == DWMWA_EXTENDED_FRAME_BOUNDS) return FrameBounds(*window, pvAttribute, cbAttribute);
  if (dwAttribute == DWMWA_CLOAKED) return Cloak(*window, pvAttribute, cbAttribute);
  return E_INVALIDARG;
}
