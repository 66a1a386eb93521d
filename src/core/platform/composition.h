#pragma once

#include <chrono>
#include <optional>

namespace vantorel::platform {

// Whether the system itself composites translucent windows, where it says so (the desktop
// window manager on Windows); nothing where that is the windowing system's to tell (X11).
std::optional<bool> SystemComposites();

// When the system's compositor showed what the calling program drew last, where the system
// composites and tells: waits for its next composition, then gives the refresh that
// composition went out at and the refresh period. Nothing elsewhere.
struct Composition {
  std::chrono::steady_clock::time_point shown;
  std::chrono::nanoseconds refresh;
};
std::optional<Composition> WaitForComposition();

}  // namespace vantorel::platform
