#include "core/platform/composition.h"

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

// The desktop window manager composes once a refresh: DwmFlush returns after the next
// composition, which takes what the thread drew before the call, and the timing then names the
// vertical blank that composition went out at, on the performance counter.
std::optional<Composition> WaitForComposition() {
  static const bool composites = SystemComposites().value_or(false);
  if (!composites || FAILED(::DwmFlush())) return std::nullopt;
  DWM_TIMING_INFO timing{};
  timing.cbSize = sizeof(timing);
  if (FAILED(::DwmGetCompositionTimingInfo(nullptr, &timing))) return std::nullopt;
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  const auto steadyNow = std::chrono::steady_clock::now();
  if (frequency.QuadPart <= 0 || timing.qpcRefreshPeriod == 0) return std::nullopt;
  const auto ticks = [&](int64_t count) {
    return std::chrono::nanoseconds(count / frequency.QuadPart * 1'000'000'000 +
                                    count % frequency.QuadPart * 1'000'000'000 /
                                        frequency.QuadPart);
  };
  const auto since = ticks(now.QuadPart - static_cast<int64_t>(timing.qpcVBlank));
  return Composition{
      steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(since),
      ticks(static_cast<int64_t>(timing.qpcRefreshPeriod))};
}

}  // namespace vantorel::platform
