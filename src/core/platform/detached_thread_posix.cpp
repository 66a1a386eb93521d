/*
 * Starts the work on a detached std::thread, whose failure to start throws std::system_error.
 */
#include "core/platform/detached_thread.h"

#include <system_error>
#include <thread>

namespace vantorel::platform {

bool StartDetachedThread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vantorel::platform
