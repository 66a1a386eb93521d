// The reference the program's light signal is measured against: the plainest flasher there is.
// One thread, an absolute sleep to each step's due time, one filled rectangle and a flush per
// change of level, no toolkit. Its window looks to the virtual watch like the program's (the
// title and the signal area's place), and it sends the program's frame of the UTC clock.
//   plain_flasher           one frame for each line read on standard input; ends at its end
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/signal/signal_frame.h"
#include "core/signal/signal_transmitter.h"
#include "core/platform/clock.h"

namespace {

constexpr int kWidth = 640, kHeight = 600;
constexpr int kAreaX = 32, kAreaY = 154, kAreaWidth = 248, kAreaHeight = 360;

timespec At(std::chrono::steady_clock::time_point when) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "plain_flasher: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const unsigned long black = BlackPixel(display, screen);
  const unsigned long white = WhitePixel(display, screen);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 80, kWidth,
                                            kHeight, 0, black, 0x303030);
  XStoreName(display, window, "QUMRA");
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  auto fill = [&](int level) {
    XSetForeground(display, gc, level != 0 ? white : black);
    XFillRectangle(display, window, gc, kAreaX, kAreaY, kAreaWidth, kAreaHeight);
    XFlush(display);
  };
  // Dark once the window is on the screen.
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose) break;
  }
  fill(0);

  const vantorel::platform::Clock& clock = vantorel::platform::SystemClock();
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const vantorel::FramePlan plan = vantorel::PlanFrame(clock.UtcNow());
    vantorel::SignalLevels levels{};
    vantorel::BuildFrame(
        vantorel::TimeBlock(vantorel::platform::FileTimeToSystemTime(plan.frameTime), true),
        &levels);
    const auto first =
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(plan.firstDelay);
    for (int step = 1; step <= vantorel::kFrameSteps; ++step) {
      const timespec due = At(first + vantorel::SignalTransmitter::kStepPeriod * (step - 1));
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
      }
      if (levels[static_cast<size_t>(step)] != levels[static_cast<size_t>(step - 1)]) {
        fill(levels[static_cast<size_t>(step)]);
      }
    }
    while (XPending(display)) {  // Expose and the like: the area stays as the frame left it
      XEvent event;
      XNextEvent(display, &event);
    }
  }
  XCloseDisplay(display);
  return 0;
}
