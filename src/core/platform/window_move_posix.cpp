/*
 * Outside Windows nothing is handed over: every call answers kNotHere.
 */
#include "core/platform/window_move.h"

namespace vantorel::platform {

SystemMove StartSystemMove(uintptr_t) {
  return SystemMove::kNotHere;
}

}  // namespace vantorel::platform
