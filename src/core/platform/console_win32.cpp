/*
 * Attaches the parent's console and reopens onto it only the standard streams that lead nowhere.
 */
#include "core/platform/console.h"

#include <windows.h>

#include <cstdio>

namespace vantorel::platform {

void UseParentConsole() {
  // A missing or invalid handle, or one of unknown type, counts as unset; a file or pipe counts as
  // set and is left alone.
  const auto unset = [](DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ||
           ::GetFileType(handle) == FILE_TYPE_UNKNOWN;
  };
  const bool out = unset(STD_OUTPUT_HANDLE);
  const bool err = unset(STD_ERROR_HANDLE);
  // Started without a parent console, attaching fails and nothing changes.
  if ((!out && !err) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  FILE* reopened = nullptr;
  if (out) ::freopen_s(&reopened, "CONOUT$", "w", stdout);
  if (err) ::freopen_s(&reopened, "CONOUT$", "w", stderr);
}

}  // namespace vantorel::platform
