#pragma once

#include <filesystem>

namespace vantorel::platform {

// The folder of the running executable, or an empty path when it cannot be told.
std::filesystem::path ExecutableDir();

// The base of the user's own configuration by the system's convention: $XDG_CONFIG_HOME here,
// %APPDATA% on Windows (read as UTF-16: a user's name need not fit the code page); empty when
// it is not set.
std::filesystem::path UserConfigHome();
// The user's home folder, $HOME; empty when it is not set.
std::filesystem::path UserHome();

}  // namespace vantorel::platform
