#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/signal/signal_sink.h"

class QWidget;

namespace vantorel {

// When the screen showed a window's pictures, as far as the window system tells: a Wayland
// compositor by its presentation feedback, the refresh that first showed each picture; an X
// server, which draws what it is sent as it carries it out, by when it had carried it out; the
// desktop window manager of Windows by the composition that took it. Elsewhere nothing.
class ScreenPresentation {
 public:
  // On the window's thread, the window shown.
  explicit ScreenPresentation(QWidget* window);
  ~ScreenPresentation();
  ScreenPresentation(const ScreenPresentation&) = delete;
  ScreenPresentation& operator=(const ScreenPresentation&) = delete;

  // On the window's thread, before a frame's first picture.
  void NewFrame();
  // On the window's thread, right before the picture that goes out next.
  void Arm();
  // On one other thread, after that picture went, never at the same time as Arm: when the
  // screen showed it, or nothing where the system has not said by the deadline.
  std::optional<ShownLight> Wait(std::chrono::steady_clock::time_point deadline);

 private:
  struct Wayland;
  std::unique_ptr<Wayland> m_wayland;
  struct Server;  // an X server, or the desktop window manager
  std::unique_ptr<Server> m_server;
};

}  // namespace vantorel
