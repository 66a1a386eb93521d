#pragma once

namespace vantorel::platform {

// Sends what this thread has drawn on to the screen now. Windows batches a thread's drawing
// calls and hands them on when the batch fills or the thread next waits, later than a signal
// step may be; X11 and Wayland send a window's picture as it is flushed already.
void FlushDrawing();

}  // namespace vantorel::platform
