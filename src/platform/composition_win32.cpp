#include "platform/composition.h"

#include <windows.h>
#include <dwmapi.h>

namespace vantorel::platform {
namespace {

// Wine answers as the Windows version it plays (composition always on from Windows 8), but
// draws on an X server that composites only where a compositing manager runs, and a Windows
// program cannot ask the X server which: a translucent window there may show its clear pixels
// black. It is known by the one export of its ntdll that Windows' own has not.
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// Always on from Windows 8; the call still says so, and says no where the desktop window
// manager does not run (a remote session of old).
std::optional<bool> SystemComposites() {
  if (UnderWine()) return false;
  BOOL enabled = FALSE;
  if (FAILED(::DwmIsCompositionEnabled(&enabled))) return false;
  return enabled != FALSE;
}

}  // namespace vantorel::platform
