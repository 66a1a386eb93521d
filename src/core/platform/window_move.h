#pragma once

#include <cstdint>

namespace vantorel::platform {

// Hands a drag of a top-level window's surface to the system, as a drag of its caption would
// be: on Windows its own move loop moves the window (with snapping, and across monitors of
// other scales), which the toolkit offers only to windows with a system menu. Nothing where
// the toolkit's own request is the system's way (X11, Wayland).
enum class SystemMove {
  kStarted,
  kButtonUp,  // the button is up already: a tap, and nothing to move
  kNotHere,
};
SystemMove StartSystemMove(uintptr_t nativeWindow);

}  // namespace vantorel::platform
