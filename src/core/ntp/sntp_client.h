#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "core/ntp/ntp_packet.h"
#include "core/ntp/ntp_timestamp.h"
#include "core/platform/clock.h"
#include "core/platform/udp_socket.h"

namespace vantorel {

struct SntpResult {
  int32_t leapIndicator = 0;
  int32_t stratum = 0;
  NtpTimestamp originateTime;    // T1: our clock when the request left
  NtpTimestamp receiveTime;      // T2: the server's clock when the request arrived
  NtpTimestamp transmitTime;     // T3: the server's clock when the reply left
  NtpTimestamp destinationTime;  // T4: our clock when the reply arrived
  double roundTripDelay = 0.0;   // seconds
  double clockOffset = 0.0;      // seconds; positive when our clock is behind the server
};

// Takes one datagram as the reply to the request whose transmit bytes are given: nothing with
// the result's fields set, NtpError::kOriginateMismatch when it answers some other request
// (keep waiting), else the check it failed. T1 and T4 are the result's already.
std::error_code TakeSntpReply(const std::array<uint8_t, kNtpReplyBufferSize>& buffer, size_t length,
                              const NtpWireTimestamp& sentTransmit, SntpResult& result);

// One SNTP request/reply exchange with a named server over UDP.
class SntpClient final {
 public:
  static constexpr uint32_t kDefaultTimeoutMs = 5000;

  explicit SntpClient(
      const platform::Clock& clock = platform::SystemClock(),
      std::shared_ptr<platform::NameResolver> resolver = platform::SystemNameResolver());

  void SetTimeout(uint32_t ms) { timeoutMs = ms; }
  uint32_t Timeout() const { return timeoutMs; }

  // Nothing, with every field of the result set; else what failed: the socket layer's error,
  // NetError::kTimedOut when no valid reply came in time, or the reply check it failed.
  std::error_code Query(const std::string& server, SntpResult& result, uint16_t port = 123);

  // Delay and offset from the four timestamps of a result.
  static void ComputeOffsetAndDelay(SntpResult& result);

  // Ends a query in progress at once, and fails every later one with NetError::kInterrupted:
  // the owner is going away. Called from another thread than the query's.
  void Abandon() { m_abandoned = true; }

 private:
  const platform::Clock& m_clock;
  std::shared_ptr<platform::NameResolver> m_resolver;
  uint32_t timeoutMs = kDefaultTimeoutMs;
  std::atomic<bool> m_abandoned{false};
};

}  // namespace vantorel
