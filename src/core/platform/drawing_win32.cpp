/*
 * Hands this thread's batched GDI calls on at once through GdiFlush.
 */
#include "core/platform/drawing.h"

#include <windows.h>

namespace vantorel::platform {

void FlushDrawing() {
  ::GdiFlush();
}

}  // namespace vantorel::platform
