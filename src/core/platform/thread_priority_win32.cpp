#include "core/platform/thread_priority.h"

#include <windows.h>
#include <avrt.h>

#include <atomic>

#include "core/platform/log.h"

namespace vantorel::platform {
namespace {

std::atomic<bool> g_reported{false};  // what was granted, said once a process

}  // namespace

RaisedPriority::RaisedPriority() {
  // The multimedia class scheduler raises the thread into the real-time range for as long as
  // the task is registered, as it does for audio programs, without administrator rights.
  DWORD taskIndex = 0;
  if (HANDLE task = ::AvSetMmThreadCharacteristicsW(L"Pro Audio", &taskIndex)) {
    ::AvSetMmThreadPriority(task, AVRT_PRIORITY_HIGH);
    m_task = task;
    m_kind = Kind::kRealTime;
    if (!g_reported.exchange(true)) {
      Log("signal: the signal's threads are the multimedia class scheduler's (thread priority "
          "%d)",
          ::GetThreadPriority(::GetCurrentThread()));
    }
    return;
  }
  const DWORD error = ::GetLastError();
  m_oldPriority = ::GetThreadPriority(::GetCurrentThread());
  if (m_oldPriority != THREAD_PRIORITY_ERROR_RETURN &&
      ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
    m_kind = Kind::kRaised;
  }
  if (!g_reported.exchange(true)) {
    Log("signal: the multimedia class scheduler refused the thread (error %lu)%s",
        static_cast<unsigned long>(error),
        m_kind == Kind::kRaised ? "; its priority is raised instead" : "");
  }
}

RaisedPriority::~RaisedPriority() {
  if (m_kind == Kind::kRealTime) {
    ::AvRevertMmThreadCharacteristics(static_cast<HANDLE>(m_task));
  } else if (m_kind == Kind::kRaised) {
    ::SetThreadPriority(::GetCurrentThread(), m_oldPriority);
  }
}

}  // namespace vantorel::platform
