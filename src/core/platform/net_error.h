#pragma once

#include <system_error>

namespace vantorel::platform {

// How a network operation failed, told the same way on every system. A failure this program
// does not tell apart keeps the system's own code (std::system_category, or the generic one
// for an errno value).
enum class NetError {
  kTimedOut = 1,       // no answer in time
  kConnectionRefused,  // nothing listens there (a UDP port unreachable)
  kHostNotFound,       // the name stands for no address
  kInvalidArgument,
  kInterrupted,  // the caller gave the operation up
  kUnreachable,  // no route to the host or its network
};

const std::error_category& NetCategory();
std::error_code make_error_code(NetError error);

// The error for an errno value: one of the above where it is one of those, else generic.
std::error_code ErrorFromErrno(int error);

}  // namespace vantorel::platform

template <>
struct std::is_error_code_enum<vantorel::platform::NetError> : std::true_type {};
