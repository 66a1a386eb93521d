/*
 * Finds the executable through the /proc/self/exe link and reads the user folders from the
 * environment, where an unset variable gives an empty path.
 */
#include "core/platform/executable_dir.h"

#include <cstdlib>
#include <system_error>

namespace vantorel::platform {

std::filesystem::path ExecutableDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without /proc, or with a link target that has no folder, the result is the empty path.
  if (error || !exe.has_parent_path()) return {};
  return exe.parent_path();
}

namespace {

std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path UserConfigHome() {
  return FromEnvironment("XDG_CONFIG_HOME");
}

std::filesystem::path UserHome() {
  return FromEnvironment("HOME");
}

}  // namespace vantorel::platform
