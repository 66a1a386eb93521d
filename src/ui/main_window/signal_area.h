#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <memory>

#include "core/signal/signal_sink.h"

class QAccessibleInterface;

namespace vantorel::platform {
class RaisedPriority;
}

namespace vantorel {

class ScreenPresentation;

// The 248 x 360 area that flashes the signal: black or white, a level at a time, and black
// between transmissions. A transmitter shows its steps here (SignalSink).
class SignalArea : public QWidget, public SignalSink {
 public:
  explicit SignalArea(QWidget* parent = nullptr);
  ~SignalArea() override;

  // Sizes the area to the pictures; without both nothing is painted.
  bool LoadLevelBitmaps(int level0Id, int level1Id);
  // From now on a step that waits for this window's thread gives up, so a transmitter can be
  // ended from this thread: before the window goes.
  void StopShowing() { m_closing = true; }
  // The level last painted.
  int PaintedLevel() const { return m_painted; }
  // Whether a transmission flashes the area now, as a screen reader is told it: the area is
  // busy from the transmission's start to its end. This thread, which shows each step, runs
  // ahead of other programs as long.
  void SetFlashing(bool flashing);
  bool Flashing() const { return m_flashing; }

  // From the transmitting thread: each level is painted at its instant on the window's
  // thread, and the call returns when the screen showed it, as far as the system says.
  ShownLight ShowLevel(int level, SteadyClock::time_point at) override;
  void RequestRepaint(int level) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::atomic<bool> m_closing{false};
  std::atomic<int> m_painted{0};
  bool m_flashing = false;
  std::unique_ptr<platform::RaisedPriority> m_raised;
  int m_shown = 0;  // the level paints show; this window's thread only, so never one too early
  // Used by the transmitting thread between steps. Up to two refreshes and a margin: a compositor
  // that has not said by then shows nothing of this window (hidden), and the step is judged by when
  // it was drawn.
  static constexpr std::chrono::milliseconds kPresentationWait{35};
  std::unique_ptr<ScreenPresentation> m_presentation;
  // Made on this window's thread when a flash starts, or at a step that comes without one.
  ScreenPresentation& Presentation();
  QImage m_levels[2];
};

// The area as a screen reader knows it: named, its caution as its description, busy while it
// flashes.
QAccessibleInterface* MakeAccessible(SignalArea* area);

}  // namespace vantorel
