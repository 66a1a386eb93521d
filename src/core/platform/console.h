#pragma once

namespace vantorel::platform {

// Before a windowed program prints its help or version: on Windows it has no console of its
// own, so what it prints goes to the console of the command prompt it was started from, unless
// that output is already led into a file or a pipe. Elsewhere output always has its place.
void UseParentConsole();

}  // namespace vantorel::platform
