#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/ntp/nts_packet.h"
#include "core/ntp/sntp_client.h"
#include "core/platform/clock.h"
#include "core/platform/udp_socket.h"

namespace vantorel {

// What a key exchange with one server gives: the two keys, the cookies still to spend, and
// where to send the time requests.
struct NtsAssociation {
  NtsKey clientToServer{};
  NtsKey serverToClient{};
  std::vector<std::vector<uint8_t>> cookies;
  platform::NetAddress ntpAddress;
  uint16_t ntpPort = 123;
};

struct NtsKeyExchangeOptions {
  // The name the certificate must carry, and the address the exchange goes to.
  std::string name;
  platform::NetAddress address;
  uint16_t port = kNtsKeDefaultPort;
  // A PEM file of the only authorities to trust; empty for the system's store.
  std::string trustFile;
  // A time (seconds since 1970) once authenticated: certificates must be valid then.
  std::optional<int64_t> knownGoodTime;
  std::chrono::milliseconds timeout{5000};
};

// What an authenticated exchange showed beyond its result, for the log and the benchmarks.
struct NtsExchangeFacts {
  size_t requestBytes = 0;
  size_t replyBytes = 0;
  size_t rejected = 0;  // datagrams that failed authentication or were not ours
};

class NtsClient {
 public:
  explicit NtsClient(
      const platform::Clock& clock = platform::SystemClock(),
      std::shared_ptr<platform::NameResolver> resolver = platform::SystemNameResolver());

  // TLS 1.3 with the key-exchange protocol; nothing with `association` set, else what failed.
  // `problem` gets the TLS library's words for a failed session.
  std::error_code KeyExchange(const NtsKeyExchangeOptions& options, NtsAssociation* association,
                              std::string* problem = nullptr);

  // One authenticated time exchange, spending a cookie and taking the new ones. Nothing with
  // every field of the result set, the reply having passed the checks of a plain reply and
  // the authentication; NtsError::kNak when a new key exchange is needed; NetError::kTimedOut
  // when no authentic answer came in time (forged ones are counted in the facts).
  std::error_code Query(NtsAssociation& association, std::chrono::milliseconds timeout,
                        SntpResult* result, NtsExchangeFacts* facts = nullptr);

 private:
  const platform::Clock& m_clock;
  std::shared_ptr<platform::NameResolver> m_resolver;
};

// Takes one datagram as the answer to an NTS request: the checks of CheckNtsFields, then
// those of a plain reply, then the offset and delay. T1 and T4 are the result's already.
std::error_code TakeNtsReply(std::span<const uint8_t> datagram,
                             const NtpWireTimestamp& sentTransmit, const NtsUniqueId& uniqueId,
                             const NtsKey& serverToClient, SntpResult& result,
                             std::vector<std::vector<uint8_t>>* cookies);

}  // namespace vantorel
