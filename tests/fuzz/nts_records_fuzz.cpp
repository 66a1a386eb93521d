// The key-exchange reply's records, read as they arrive: no crash, a message length never
// past the data, and a reply taken only with cookies a request can carry.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ntp/nts_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantorel;
  const std::span<const uint8_t> bytes(data, size);
  const auto length = NtsKeMessageLength(bytes);
  if (length && *length > size) __builtin_trap();
  NtsKeReply reply;
  const std::error_code error = ParseNtsKeReply(length ? bytes.first(*length) : bytes, &reply);
  if (!error) {
    if (!length || reply.cookies.empty() || reply.cookies.size() > kNtsCookiesWanted)
      __builtin_trap();
    for (const auto& cookie : reply.cookies) {
      if (cookie.empty() || cookie.size() > kNtsMaxCookieSize) __builtin_trap();
    }
  }
  return 0;
}
