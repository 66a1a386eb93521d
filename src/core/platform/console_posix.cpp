/*
 * Does nothing here: standard output already reaches the starting terminal or its redirection.
 */
#include "core/platform/console.h"

namespace vantorel::platform {

void UseParentConsole() {}

}  // namespace vantorel::platform
