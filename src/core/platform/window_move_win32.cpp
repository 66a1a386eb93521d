#include "core/platform/window_move.h"

#include <windows.h>

namespace vantorel::platform {

SystemMove StartSystemMove(uintptr_t nativeWindow) {
  const auto window = reinterpret_cast<HWND>(nativeWindow);
  if (window == nullptr) return SystemMove::kNotHere;
  // Asked after the release, the move loop would carry the window until the next click.
  const int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if ((::GetAsyncKeyState(button) & 0x8000) == 0) return SystemMove::kButtonUp;
  ::ReleaseCapture();
  // SC_MOVE with HTCAPTION in its low bits: a move by the caption, the pointer's own.
  return ::PostMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0) ? SystemMove::kStarted
                                                                       : SystemMove::kNotHere;
}

}  // namespace vantorel::platform
