/*
 * Gives the portable NetError codes a std::error_category with fixed texts, and maps errno values
 * onto those codes, leaving any other errno in the generic category.
 */
#include "core/platform/net_error.h"

#include <cerrno>
#include <string>

namespace vantorel::platform {
namespace {

class NetCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "network"; }
  std::string message(int code) const override {
    switch (static_cast<NetError>(code)) {
      case NetError::kTimedOut:
        return "timed out";
      case NetError::kConnectionRefused:
        return "connection refused";
      case NetError::kHostNotFound:
        return "host not found";
      case NetError::kInvalidArgument:
        return "invalid argument";
      case NetError::kInterrupted:
        return "interrupted";
      case NetError::kUnreachable:
        return "unreachable";
    }
    // A code outside the enum, which no case matches, still gets a text that carries its number,
    // e.g. 99 gives "network error 99".
    return "network error " + std::to_string(code);
  }
};

}  // namespace

const std::error_category& NetCategory() {
  // A function-local static yields one category object, and error_category equality compares
  // objects by address, so every code made here compares equal to NetError values.
  static const NetCategoryImpl category;
  return category;
}

std::error_code make_error_code(NetError error) {
  return {static_cast<int>(error), NetCategory()};
}

std::error_code ErrorFromErrno(int error) {
  switch (error) {
    case ETIMEDOUT:
      return NetError::kTimedOut;
    case ECONNREFUSED:
      return NetError::kConnectionRefused;
    case EINVAL:
      return NetError::kInvalidArgument;
    case ENETUNREACH:
    case EHOSTUNREACH:
      return NetError::kUnreachable;
    default:
      return {error, std::generic_category()};
  }
}

}  // namespace vantorel::platform
