#pragma once

#include <chrono>

namespace vantorel {

// When a level of the light signal reached the screen.
struct ShownLight {
  std::chrono::steady_clock::time_point at;
  // Where the window system said when the screen showed it, its refresh period: `at` is then
  // the refresh that first showed the light. Zero otherwise.
  std::chrono::nanoseconds refresh{0};
  // Whether `at` is when the screen showed the light (a compositor said so, or a server that
  // draws on the screen itself had drawn it), not when the picture left the program.
  bool onScreen = false;
};

// Where the light signal is shown. ShowLevel comes on the transmitting thread a little before
// the instant to show the level (SignalTransmitter::kShowLead), so that a view which must first
// reach another thread is there in time; the view hands the level to the screen at that
// instant, not before, and returns once it is on its way to the screen, with when it was shown
// as far as the system says. RequestRepaint asks for an ordinary repaint of the given level
// later.
class SignalSink {
 public:
  using SteadyClock = std::chrono::steady_clock;
  virtual ~SignalSink() = default;
  virtual ShownLight ShowLevel(int level, SteadyClock::time_point at) = 0;
  virtual void RequestRepaint(int level) = 0;
};

}  // namespace vantorel
