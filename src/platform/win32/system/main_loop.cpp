#include "platform/system/main_loop.h"

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/win32/system/main_loop_thread.h"

// The loop is the interface thread's message queue. A message-only window of that thread
// receives the wake-ups for work handed over from any thread and the timers of RunAfter; its
// procedure also runs inside modal loops (message boxes, dialogs), so work goes on there too.
namespace kru {
namespace {

constexpr UINT kRunWork = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"KestruneMainLoop";

struct TLoop {
  std::mutex Lock;
  DWORD Thread = 0;
  HWND Window = nullptr;
  // Work for RunOnMainLoop; one kRunWork message is on its way while WakePending is set.
  std::deque<std::function<void()>> Work;
  bool WakePending = false;
  std::deque<std::function<void()>> Idle;
  std::map<unsigned, std::function<void()>> Timers;
  unsigned LastTimer = 0;
};

TLoop& Loop() {
  static TLoop loop;
  return loop;
}

// Under the lock.
void WakeLocked(TLoop& loop) {
  if (loop.WakePending || loop.Window == nullptr || loop.Work.empty()) return;
  loop.WakePending = ::PostMessageW(loop.Window, kRunWork, 0, 0) != FALSE;
}

// The work queued when the message was posted; work queued while it runs gets a message of
// its own, so a task that queues itself again does not keep the other messages waiting.
void RunQueuedWork() {
  TLoop& loop = Loop();
  std::size_t count;
  {
    std::lock_guard guard(loop.Lock);
    loop.WakePending = false;
    count = loop.Work.size();
  }
  for (; count > 0; --count) {
    std::function<void()> work;
    {
      std::lock_guard guard(loop.Lock);
      if (loop.Work.empty()) break;
      work = std::move(loop.Work.front());
      loop.Work.pop_front();
    }
    work();
  }
  std::lock_guard guard(loop.Lock);
  WakeLocked(loop);
}

void RunTimer(HWND window, unsigned id) {
  ::KillTimer(window, id);
  std::function<void()> work;
  {
    TLoop& loop = Loop();
    std::lock_guard guard(loop.Lock);
    auto it = loop.Timers.find(id);
    if (it == loop.Timers.end()) return;  // cancelled after it was due
    work = std::move(it->second);
    loop.Timers.erase(it);
  }
  work();
}

LRESULT CALLBACK LoopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunWork) {
    RunQueuedWork();
    return 0;
  }
  if (message == WM_TIMER) {
    RunTimer(window, static_cast<unsigned>(wParam));
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeLoopWindow() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = LoopWindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  ::RegisterClassExW(&windowClass);
  return ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

// On the interface thread: a timer belongs to the thread of its window.
void StartTimer(unsigned id, unsigned milliseconds) {
  {
    TLoop& loop = Loop();
    std::lock_guard guard(loop.Lock);
    if (loop.Timers.count(id) == 0) return;  // cancelled before it started
  }
  ::SetTimer(Loop().Window, id, milliseconds == 0 ? USER_TIMER_MINIMUM : milliseconds, nullptr);
}

}  // namespace

void ClaimInterfaceThread() {
  TLoop& loop = Loop();
  {
    std::lock_guard guard(loop.Lock);
    if (loop.Thread != 0) return;
    loop.Thread = ::GetCurrentThreadId();
  }
  // Made outside the lock: creating a window sends it messages.
  HWND window = MakeLoopWindow();
  std::lock_guard guard(loop.Lock);
  loop.Window = window;
  WakeLocked(loop);
}

bool OnInterfaceThread() {
  TLoop& loop = Loop();
  std::lock_guard guard(loop.Lock);
  return loop.Thread == ::GetCurrentThreadId();
}

void RunWhenIdle(std::function<void()> work) {
  TLoop& loop = Loop();
  std::lock_guard guard(loop.Lock);
  loop.Idle.push_back(std::move(work));
  // A loop waiting for a message looks at the idle work again once one comes.
  if (loop.Window != nullptr && loop.Thread != ::GetCurrentThreadId())
    ::PostMessageW(loop.Window, WM_NULL, 0, 0);
}

void RunOnMainLoop(std::function<void()> work) {
  TLoop& loop = Loop();
  std::lock_guard guard(loop.Lock);
  loop.Work.push_back(std::move(work));
  WakeLocked(loop);
}

unsigned RunAfter(unsigned milliseconds, std::function<void()> work) {
  TLoop& loop = Loop();
  unsigned id;
  {
    std::lock_guard guard(loop.Lock);
    id = ++loop.LastTimer;
    if (id == 0) id = ++loop.LastTimer;
    loop.Timers.emplace(id, std::move(work));
  }
  if (OnInterfaceThread()) {
    StartTimer(id, milliseconds);
  } else {
    RunOnMainLoop([id, milliseconds] { StartTimer(id, milliseconds); });
  }
  return id;
}

void CancelRunAfter(unsigned id) {
  if (id == 0) return;
  TLoop& loop = Loop();
  {
    std::lock_guard guard(loop.Lock);
    loop.Timers.erase(id);
  }
  // A timer still running finds no work and stops (RunTimer).
  if (OnInterfaceThread()) ::KillTimer(loop.Window, id);
}

bool RunWaitingIdleWork() {
  std::deque<std::function<void()>> waiting;
  {
    TLoop& loop = Loop();
    std::lock_guard guard(loop.Lock);
    waiting.swap(loop.Idle);
  }
  for (std::function<void()>& work : waiting) work();
  return !waiting.empty();
}

void RunMainLoopOnce() {
  ClaimInterfaceThread();
  MSG message;
  const bool got = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
  if (!got) {
    std::function<void()> idle;
    {
      TLoop& loop = Loop();
      std::lock_guard guard(loop.Lock);
      if (!loop.Idle.empty()) {
        idle = std::move(loop.Idle.front());
        loop.Idle.pop_front();
      }
    }
    if (idle) {
      idle();
      return;
    }
  }
  if (!got && ::GetMessageW(&message, nullptr, 0, 0) <= 0) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

}  // namespace kru
