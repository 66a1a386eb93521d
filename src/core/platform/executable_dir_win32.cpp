/*
 * Asks the loader for the executable's full name, growing the buffer until the name fits, and
 * reads the user folders from the wide environment.
 */
#include "core/platform/executable_dir.h"

#include <cstdlib>
#include <string>

#include "core/platform/win32_text.h"

namespace vantorel::platform {

std::filesystem::path ExecutableDir() {
  constexpr size_t kLongestPath = 32768;
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the name was cut; sizes run 260, 520 and so on to
    // 33280, past the 32768-character limit, after which it gives up.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= kLongestPath) return {};
    buffer.resize(buffer.size() * 2);  // cut to the buffer: ask again with more room
  }
  const std::filesystem::path exe(buffer);
  return exe.has_parent_path() ? exe.parent_path() : std::filesystem::path();
}

namespace {

std::filesystem::path FromEnvironment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path UserConfigHome() {
  return FromEnvironment(L"APPDATA");
}

std::filesystem::path UserHome() {
  return FromEnvironment(L"HOME");
}

}  // namespace vantorel::platform
