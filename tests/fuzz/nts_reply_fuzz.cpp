// A reply's extension fields, outside and inside the authenticator. An odd first byte: the rest
// is the datagram as it came, and it must never pass (no one without the key can seal one).
// An even first byte: the rest is sealed with the key as the encrypted part of a reply to our
// request, so that what a server may put there is read too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ntp/nts_client.h"
#include "core/platform/tls_client.h"

namespace {

void Put16(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantorel;
  if (size == 0) return 0;
  NtsKey key{};
  key.fill(0x5A);
  NtsUniqueId id{};
  id.fill(0xA5);
  const NtpTimestamp t1{uint64_t{3'900'000'000} << 24};
  NtpWireTimestamp sent{};
  t1.ToWire(sent.data());
  std::vector<uint8_t> datagram;
  const bool sealed = (data[0] & 1) == 0;
  if (!sealed) {
    datagram.assign(data + 1, data + size);
  } else {
    datagram.assign(48, 0);
    datagram[0] = (4 << 3) | 4;
    datagram[1] = 2;
    std::memcpy(&datagram[kNtpOriginateOffset], sent.data(), sent.size());
    NtpTimestamp{t1.Value() + 5}.ToWire(&datagram[kNtpReceiveOffset]);
    NtpTimestamp{t1.Value() + 9}.ToWire(&datagram[kNtpTransmitOffset]);
    Put16(datagram, nts_field::kUniqueId);
    Put16(datagram, 4 + id.size());
    datagram.insert(datagram.end(), id.begin(), id.end());
    const std::vector<uint8_t> nonce(16, 0x11);
    std::vector<uint8_t> box;
    if (platform::SivSeal(key, nonce, datagram, std::span(data + 1, size - 1), &box))
      __builtin_trap();
    std::vector<uint8_t> body;
    Put16(body, nonce.size());
    Put16(body, box.size());
    body.insert(body.end(), nonce.begin(), nonce.end());
    body.insert(body.end(), box.begin(), box.end());
    body.resize((body.size() + 3) & ~size_t{3}, 0);
    if (4 + body.size() > 0xFFFF) return 0;
    Put16(datagram, nts_field::kAuthenticator);
    Put16(datagram, 4 + body.size());
    datagram.insert(datagram.end(), body.begin(), body.end());
  }
  SntpResult result;
  result.originateTime = t1;
  result.destinationTime = NtpTimestamp{t1.Value() + 20};
  std::vector<std::vector<uint8_t>> cookies;
  const std::error_code error = TakeNtsReply(datagram, sent, id, key, result, &cookies);
  if (!error && !sealed) __builtin_trap();
  if (error && !cookies.empty()) __builtin_trap();
  for (const auto& cookie : cookies) {
    if (cookie.size() > kNtsMaxCookieSize) __builtin_trap();
  }
  return 0;
}
