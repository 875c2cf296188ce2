// GoogleTest's Notification on a Win32 event, for a g++ whose thread model
// (MinGW-w64's win32 one) has no std::mutex or std::condition_variable.
// Forced into every file that includes GoogleTest (GTEST_HAS_NOTIFICATION_).
#pragma once

#include <windows.h>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace internal
}  // namespace testing
