#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "core/calibration/calibration_run.h"
#include "core/clock/clock_engine.h"
#include "core/settings/language.h"
#include "core/skin/skin_geometry.h"

namespace vantorel {

// What the window is told to show. Each event owns its data: it is made on whichever thread
// changed something and shown later on the window's.
struct LanguageShown {
  Language language;
};
struct CalibratedShown {
  bool calibrated;
  bool authenticated = false;  // every offset of the correction came with NTS
};
struct ProgressRange {
  int lower;
  int upper;
};
struct ProgressPosition {
  int position;
};
struct ProgressHealth {
  RunHealth health;
};
struct ActionsShown {
  ActionStates states;
};
// A transmission starts: the area flashes, and a line left by a cut frame goes.
struct TransmissionStarted {};
// It ended; cut: the watch was not set, and the user is told to try again.
struct TransmissionEnded {
  bool cut;
};

// A yes or no a worker waits for. The first answer counts; one never given (the question
// dropped, the program closing) is no.
class Answer {
 public:
  Answer() : m_future(m_promise.get_future()) {}
  void Give(bool yes);
  // Blocks until given.
  bool Wait();

 private:
  std::mutex m_mutex;
  bool m_given = false;
  std::promise<bool> m_promise;
  std::future<bool> m_future;
};

// After a failed run: go on with the computer's own clock? Asked in the language shown.
struct ComputerClockAsked {
  Language language;
  std::shared_ptr<Answer> answer;
};

using ViewEvent = std::variant<LanguageShown, ClockFace, CalibratedShown, ProgressRange,
                               ProgressPosition, ProgressHealth, ActionsShown, TransmissionStarted,
                               TransmissionEnded, ComputerClockAsked>;

// The events for the window, in the order they were posted, from any thread. The window
// takes them all at once on its own thread; the wake-up tells it there are some.
class ViewEventQueue {
 public:
  // Called on the posting thread when the queue turns from empty to not, while the queue is
  // held: it only schedules the taking, and a wake-up cleared (null) is never called after.
  void SetWakeUp(std::function<void()> wakeUp);
  void Post(ViewEvent&& event);
  std::vector<ViewEvent> TakeAll();

 private:
  std::mutex m_mutex;
  std::vector<ViewEvent> m_events;
  std::function<void()> m_wakeUp;
};

}  // namespace vantorel
