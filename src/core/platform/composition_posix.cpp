#include "core/platform/composition.h"

namespace vantorel::platform {

// Here a compositing manager is a client of the X server like any other: only the X server
// knows whether one runs.
std::optional<bool> SystemComposites() {
  return std::nullopt;
}

// A compositor of X11 or Wayland is asked through the window system's own connection.
std::optional<Composition> WaitForComposition() {
  return std::nullopt;
}

}  // namespace vantorel::platform
