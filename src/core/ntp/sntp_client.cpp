/*
 * SntpClient runs one blocking SNTP query at a time: it resolves and connects a fresh UdpChannel,
 * stamps T1, sends a request with a random byte, then waits in short slices until a datagram
 * answers that request or the deadline passes. TakeSntpReply checks and parses each datagram,
 * fills T2 and T3, and derives delay and offset from the four timestamps. The only state shared
 * between threads is m_abandoned, which Abandon sets and the query polls between waits.
 */
#include "core/ntp/sntp_client.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "core/ntp/ntp_packet.h"
#include "core/ntp/udp_channel.h"

namespace vantorel {

using platform::NetError;

SntpClient::SntpClient(const platform::Clock& clock,
                       std::shared_ptr<platform::NameResolver> resolver)
    : m_clock(clock), m_resolver(std::move(resolver)) {}

// Reading d(a, b) as a minus b, with T1=10, T2=20.5, T3=20.6 and T4=10.3: delay is (10.3-10) minus
// (20.6-20.5), which is 0.2 s. Offset is ((20.5-10) + (20.6-10.3)) / 2, which is 10.4 s.
void SntpClient::ComputeOffsetAndDelay(SntpResult& r) {
  const auto d = NtpTimestamp::DifferenceInSeconds;
  r.roundTripDelay = d(r.destinationTime, r.originateTime) - d(r.transmitTime, r.receiveTime);
  r.clockOffset = (d(r.receiveTime, r.originateTime) + d(r.transmitTime, r.destinationTime)) / 2.0;
}

std::error_code SntpClient::Query(const std::string& server, SntpResult& result, uint16_t port) {
  const std::chrono::milliseconds timeout{timeoutMs};
  // An abandoned client fails at once, before any socket or name lookup is made.
  if (m_abandoned) return NetError::kInterrupted;
  UdpChannel channel(m_resolver);
  if (const std::error_code error = channel.Create()) return error;
  if (const std::error_code error = channel.Connect(server, port, timeout, &m_abandoned)) {
    // When a connect fails after an abandon, the failure is reported as the interruption and not
    // as the resolver's or socket's own error.
    return m_abandoned ? NetError::kInterrupted : error;
  }

  result.originateTime = NtpTimestamp::Now(m_clock);
  // Each thread seeds its own generator once, so concurrent queries on different threads do not
  // share generator state.
  thread_local std::minstd_rand nonces{std::random_device{}()};
  const auto request = BuildNtpRequest(result.originateTime, static_cast<uint8_t>(nonces()));
  const NtpWireTimestamp sentTransmit = RequestTransmitBytes(request);
  if (const std::error_code error = channel.Send(request.data(), request.size())) return error;

  // Datagrams that do not answer this request (stale, duplicated or forged) are dropped and
  // the wait goes on until the deadline; anything else ends the query.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool readable = false;
    // Each wait is capped at kAbandonCheck, so an abandon is seen within that interval even when
    // the deadline is far off.
    const auto until =
        std::min(deadline, std::chrono::steady_clock::now() + platform::kAbandonCheck);
    if (const std::error_code error = channel.WaitReadable(until, &readable)) return error;
    if (m_abandoned) return NetError::kInterrupted;
    if (!readable) {
      // A slice that ends early only because of the cap loops again; kTimedOut is returned only
      // once the real deadline has passed.
      if (std::chrono::steady_clock::now() < deadline) continue;
      return NetError::kTimedOut;
    }
    // T4 is taken as soon as data is readable, before the receive and the parse, so that time is
    // not counted in the round trip.
    result.destinationTime = NtpTimestamp::Now(m_clock);
    std::array<uint8_t, kNtpReplyBufferSize> buffer{};
    size_t received = 0;
    if (const std::error_code error = channel.Receive(buffer.data(), buffer.size(), &received)) {
      return error;
    }
    const std::error_code check = TakeSntpReply(buffer, received, sentTransmit, result);
    // A reply to another request keeps the original deadline, so a stream of stray datagrams
    // cannot stretch the wait.
    if (check == NtpError::kOriginateMismatch) continue;
    return check;
  }
}

std::error_code TakeSntpReply(const std::array<uint8_t, kNtpReplyBufferSize>& buffer, size_t length,
                              const NtpWireTimestamp& sentTransmit, SntpResult& result) {
  if (const std::error_code check = CheckNtpReply(buffer, length, sentTransmit)) return check;
  const NtpReply reply = ParseNtpReply(buffer);
  result.leapIndicator = reply.leapIndicator;
  result.stratum = reply.stratum;
  // The server's times are placed through InEraOf, relative to T1, this query's own send time.
  result.receiveTime = reply.receive.InEraOf(result.originateTime);
  result.transmitTime = reply.transmit.InEraOf(result.originateTime);
  SntpClient::ComputeOffsetAndDelay(result);
  return {};
}

}  // namespace vantorel
