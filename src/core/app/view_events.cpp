/*
 * Carries events from any thread to the window, waking it only when the queue turns from empty to
 * non-empty, and passes the window's yes-or-no back to a waiting worker.
 */
#include "core/app/view_events.h"

namespace vantorel {

void Answer::Give(bool yes) {
  std::lock_guard lock(m_mutex);
  // Later answers are dropped, so the promise is set exactly once.
  if (m_given) return;
  m_given = true;
  m_promise.set_value(yes);
}

bool Answer::Wait() {
  return m_future.get();
}

void ViewEventQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(m_mutex);
  m_wakeUp = std::move(wakeUp);
  // Events posted before a wake-up was set still get one.
  if (m_wakeUp && !m_events.empty()) m_wakeUp();
}

void ViewEventQueue::Post(ViewEvent&& event) {
  std::lock_guard lock(m_mutex);
  const bool wasEmpty = m_events.empty();
  m_events.push_back(std::move(event));
  if (wasEmpty && m_wakeUp) m_wakeUp();
}

std::vector<ViewEvent> ViewEventQueue::TakeAll() {
  std::lock_guard lock(m_mutex);
  // Leaves the queue empty, so the next Post wakes the window again.
  return std::exchange(m_events, {});
}

}  // namespace vantorel
