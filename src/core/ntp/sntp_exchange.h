#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ntp/sntp_client.h"
#include "core/platform/udp_socket.h"

namespace vantorel {

// How one request ended.
struct SntpOutcome {
  uint64_t ticket = 0;
  bool answered = false;
  // When not answered: NetError::kTimedOut for silence, kConnectionRefused for a refusal, a
  // reply check's or kiss code's NtpError, or another socket error.
  std::error_code error;
  SntpResult result;
  // The reply carried NTS and its authenticator verified: no one on the path made it.
  bool authenticated = false;
};

// Many SNTP requests in flight at once, each to one address, as a calibration run asks them.
// The run's sense of time comes from here too, so that a fake can play a whole run, spacing
// and time-outs included, without waiting.
class SntpExchange {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~SntpExchange() = default;
  virtual TimePoint Now() const = 0;
  // How long a request may wait for its answer, and a name for its addresses.
  virtual void SetTimeout(uint32_t ms) = 0;
  // Every address a server name stands for; a dotted quad stands for itself. Empty when the
  // name resolves to nothing in time.
  virtual std::vector<platform::NetAddress> Resolve(const std::string& name) = 0;
  // Sends one request; what failed when it could not leave at all.
  virtual std::error_code Send(uint64_t ticket, const platform::NetAddress& address,
                               uint16_t port) = 0;
  // Waits until at least one request has ended (answered, failed, timed out) or `until`
  // has come; what ended, in no particular order.
  virtual std::vector<SntpOutcome> Wait(TimePoint until) = 0;
  // Forgets every request in flight: their answers are never read.
  virtual void DropAll() = 0;
  // The names of the run's list, each with whether it is to be tried with NTS: what is kept
  // for a name no longer in it is forgotten, so a name removed and added again starts afresh.
  virtual void UseNames(const std::vector<std::pair<std::string, bool>>& /*names*/) {}
  // From another thread: a wait ends at once, and every later call fails or returns at once.
  virtual void Abandon() = 0;
};

}  // namespace vantorel
