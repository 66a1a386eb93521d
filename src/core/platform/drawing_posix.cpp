/*
 * Does nothing: these systems need no flush of a thread's drawing.
 */
#include "core/platform/drawing.h"

namespace vantorel::platform {

void FlushDrawing() {}

}  // namespace vantorel::platform
