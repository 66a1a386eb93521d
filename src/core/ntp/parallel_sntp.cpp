/*
 * Runs many time requests at once, each under a ticket, over plain SNTP or NTS. Resolve chooses
 * each name's addresses and records in m_nameOf those belonging to an NTS name. Send then sends
 * plainly, sends with a cookie, or starts a key exchange on a detached thread and parks the
 * request without a socket. Wait collects finished exchanges, reads ready sockets through Read,
 * and ends requests past their deadline. Per-name keys, cookies and back-off live in m_names; with
 * a state file they load at construction and DropAll saves them.
 */
#include "core/ntp/parallel_sntp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/platform/detached_thread.h"
#include "core/platform/log.h"
#include "core/platform/tls_client.h"

namespace vantorel {

using platform::NetError;

// Filled by the key exchange's own thread, read by the exchange once `done`.
struct ParallelSntp::KeyExchangeResult {
  std::mutex mutex;
  bool done = false;
  std::error_code error;
  std::string problem;
  NtsAssociation association;
  std::chrono::steady_clock::time_point started;
};

// The saved state is loaded only when a state file is set: the known-good time, the names that had
// NTS, and their associations with cookies. The first requests after a start can then be
// authenticated without a key exchange.
ParallelSntp::ParallelSntp(const platform::Clock& clock,
                           std::shared_ptr<platform::NameResolver> resolver, NtsSetup nts)
    : m_clock(clock),
      m_resolver(std::move(resolver)),
      m_nonces(std::random_device{}()),
      m_nts(std::move(nts)) {
  // Early, before the first request: the system's arrival stamps take a moment to start.
  platform::StartSockets();
  if (m_stateFile.empty()) return;
  NtsState state = LoadNtsState(m_stateFile);
  m_knownGoodTime = state.knownGoodTime;
  for (const std::string& name : state.hadNts) m_names[name].hadNts = true;
  for (auto& [name, association] : state.associations)
    m_names[name].association = std::move(association);
}

ParallelSntp::~ParallelSntp() = default;

// Without a state file, every resolved address is used plainly. Otherwise the first resolved
// address becomes the key exchange's target. A name with an association is asked only at the
// association's NTP address, even when resolution failed or was skipped. A name bound for NTS is
// asked only at its first address. Both cases are recorded in m_nameOf, so Send can find the name.
std::vector<platform::NetAddress> ParallelSntp::Resolve(const std::string& name) {
  std::vector<platform::NetAddress> addresses;
  if (!m_abandoned)
    platform::ResolveServerName(m_resolver, name, m_timeout, &addresses, &m_abandoned);
  if (m_stateFile.empty()) return addresses;
  NameState& state = m_names[name];
  if (!addresses.empty()) state.keyAddress = addresses.front();
  if (state.association) {
    m_nameOf[state.association->ntpAddress] = name;
    return {state.association->ntpAddress};
  }
  if (addresses.empty()) return addresses;
  if (state.hadNts || state.exchange || (state.tryNts && Now() >= state.nextExchange)) {
    m_nameOf[addresses.front()] = name;
    return {addresses.front()};
  }
  for (const auto& address : addresses) m_nameOf.erase(address);
  return addresses;  // plain, until the back-off has passed
}

std::error_code ParallelSntp::SendPlain(Pending& pending) {
  auto socket = std::make_unique<platform::UdpSocket>();
  if (const std::error_code error = socket->Create(pending.address.family)) return error;
  if (const std::error_code error = socket->Connect(pending.address, pending.port)) return error;
  // Stamped just before the request is built. The transmit bytes actually sent are kept so Read
  // can match the reply's originate field against them.
  pending.originate = NtpTimestamp::Now(m_clock);
  const auto request = BuildNtpRequest(pending.originate, static_cast<uint8_t>(m_nonces()));
  pending.sentTransmit = RequestTransmitBytes(request);
  if (const std::error_code error = socket->Send(request.data(), request.size())) return error;
  pending.name.clear();
  pending.deadline = Now() + m_timeout;
  // The socket is kept only after the send succeeds; on any earlier failure it closes here.
  pending.socket = std::move(socket);
  return {};
}

std::error_code ParallelSntp::SendNts(Pending& pending, NameState& state) {
  NtsAssociation& association = *state.association;
  if (association.cookies.empty()) return NtsError::kNoCookies;
  NtsNonce nonce;
  std::array<uint8_t, 1> timeNonce;
  if (const std::error_code error = platform::RandomBytes(pending.uniqueId)) return error;
  if (const std::error_code error = platform::RandomBytes(nonce)) return error;
  if (const std::error_code error = platform::RandomBytes(timeNonce)) return error;
  auto socket = std::make_unique<platform::UdpSocket>();
  if (const std::error_code error = socket->Create(association.ntpAddress.family)) return error;
  if (const std::error_code error = socket->Connect(association.ntpAddress, association.ntpPort))
    return error;
  // Spent whatever the answer: a cookie used twice links the two requests for an observer.
  const std::vector<uint8_t> cookie = std::move(association.cookies.front());
  association.cookies.erase(association.cookies.begin());
  // Marks the state for saving, so the spent cookie is not written back.
  m_stateChanged = true;
  // Asks for enough cookies to get back to kNtsCookiesWanted: the cookie sent returns one, and
  // each placeholder returns one more. With 3 left after spending, 3 + 1 < 8 gives 8 - 1 - 3 = 4
  // placeholders, and 3 + 1 + 4 = 8. With 7 left, none are asked for.
  const size_t placeholders = association.cookies.size() + 1 >= kNtsCookiesWanted
                                  ? 0
                                  : kNtsCookiesWanted - 1 - association.cookies.size();
  pending.originate = NtpTimestamp::Now(m_clock);
  const std::vector<uint8_t> request =
      BuildNtsRequest(pending.originate, timeNonce[0], pending.uniqueId, cookie, placeholders,
                      association.clientToServer, nonce);
  if (request.empty()) return platform::TlsError::kCrypto;
  std::memcpy(pending.sentTransmit.data(), &request[kNtpTransmitOffset],
              pending.sentTransmit.size());
  if (const std::error_code error = socket->Send(request.data(), request.size())) return error;
  // The key the request was sent under stays with it. The reply is then checked with that key even
  // if a new exchange replaces the association in the meantime.
  pending.serverToClient = association.serverToClient;
  pending.deadline = Now() + m_timeout;
  pending.socket = std::move(socket);
  return {};
}

// Runs the exchange on its own thread and parks its result in state.exchange, which Send and
// TakeKeyExchanges treat as an exchange under way. The thread holds copies of the options and
// resolver and a share of the result, so it relies on nothing in this object. It uses the system
// clock, not m_clock.
void ParallelSntp::StartKeyExchange(const std::string& name, NameState& state) {
  ++m_keyExchanges;
  auto result = std::make_shared<KeyExchangeResult>();
  result->started = Now();
  NtsKeyExchangeOptions options;
  options.name = name;
  options.address = state.keyAddress;
  options.port = m_nts.keyExchangePort;
  options.trustFile = m_nts.trustFile;
  options.knownGoodTime = m_knownGoodTime;
  options.timeout = kKeyExchangeTimeout;
  // On a thread nobody waits for: a server that holds the connection open must not hold the
  // program's end, nor the other servers' requests.
  const bool started = platform::StartDetachedThread([result, options, resolver = m_resolver] {
    NtsClient client(platform::SystemClock(), resolver);
    NtsAssociation association;
    std::string problem;
    const std::error_code error = client.KeyExchange(options, &association, &problem);
    std::lock_guard lock(result->mutex);
    result->error = error;
    result->problem = std::move(problem);
    result->association = std::move(association);
    result->done = true;
  });
  // A thread that could not start counts as a finished, failed exchange, and the next
  // TakeKeyExchanges backs off as for any failure.
  if (!started) {
    result->error = std::make_error_code(std::errc::resource_unavailable_try_again);
    result->done = true;
  }
  state.exchange = std::move(result);
}

// An address with no name goes plain. For a named address: send with a cookie when the association
// has one. Start or join a key exchange when one is running, or when the back-off has passed for a
// name that wants or had NTS. Fail with kNoCookies for a name that had NTS but must still wait.
// Otherwise send plainly.
std::error_code ParallelSntp::Send(uint64_t ticket, const platform::NetAddress& address,
                                   uint16_t port) {
  if (m_abandoned) return NetError::kInterrupted;
  Pending pending;
  pending.address = address;
  pending.port = port;
  const auto named = m_nameOf.find(address);
  if (named == m_nameOf.end()) {
    if (const std::error_code error = SendPlain(pending)) return error;
    m_pending[ticket] = std::move(pending);
    return {};
  }
  NameState& state = m_names[named->second];
  pending.name = named->second;
  // An association with no cookies can send nothing, so it is dropped, and a key exchange follows
  // when allowed.
  if (state.association && state.association->cookies.empty()) state.association.reset();
  if (state.association) {
    if (const std::error_code error = SendNts(pending, state)) return error;
  } else if (state.exchange || ((state.tryNts || state.hadNts) && Now() >= state.nextExchange)) {
    if (!state.exchange) StartKeyExchange(pending.name, state);
    // Sent once the keys are in; the run asks the other servers meanwhile.
    pending.deadline = Now() + kKeyExchangeTimeout + m_timeout;
  } else if (state.hadNts) {
    return NtsError::kNoCookies;  // never plain for a name that had NTS
  } else if (const std::error_code error = SendPlain(pending)) {
    return error;
  }
  m_pending[ticket] = std::move(pending);
  return {};
}

// For each name whose exchange has finished, takes the new association or doubles the back-off. It
// then settles the requests parked for that name (those with no socket). They are sent with the
// new keys, failed with the exchange's error if the name had NTS, or sent plainly. Requests that
// fail here go into `ended`.
void ParallelSntp::TakeKeyExchanges(std::vector<SntpOutcome>& ended) {
  for (auto& [name, state] : m_names) {
    if (!state.exchange) continue;
    std::unique_lock lock(state.exchange->mutex);
    if (!state.exchange->done) continue;
    const auto took = std::chrono::duration<double, std::milli>(Now() - state.exchange->started);
    const bool made = !state.exchange->error;
    if (made) {
      state.association = std::move(state.exchange->association);
      state.backOff = std::chrono::seconds(0);
      m_stateChanged = true;
      platform::Log("nts: key exchange with %s in %.1f ms: %zu cookies, time from %s port %u",
                    name.c_str(), took.count(), state.association->cookies.size(),
                    platform::ToText(state.association->ntpAddress).c_str(),
                    static_cast<unsigned>(state.association->ntpPort));
    } else {
      // Starting from zero, the first failure waits kFirstBackOff and each later one twice the
      // last, up to kLongestBackOff. A success resets the back-off to zero.
      state.backOff = std::clamp(state.backOff * 2, std::chrono::seconds(kFirstBackOff),
                                 std::chrono::seconds(kLongestBackOff));
      state.nextExchange = Now() + state.backOff;
      platform::Log(
          "nts: key exchange with %s failed after %.1f ms: %s%s%s; %s", name.c_str(), took.count(),
          state.exchange->error.message().c_str(), state.exchange->problem.empty() ? "" : ", ",
          state.exchange->problem.c_str(),
          state.hadNts ? "it had NTS, so it is not asked without" : "asked without NTS for now");
    }
    const std::error_code failure = state.exchange->error;
    lock.unlock();
    state.exchange.reset();
    for (auto at = m_pending.begin(); at != m_pending.end();) {
      Pending& pending = at->second;
      if (pending.socket || pending.name != name) {
        ++at;
        continue;
      }
      std::error_code error;
      if (made) {
        // Each parked request spends one of the new cookies. If more requests are parked than
        // cookies came, the later ones fail with kNoCookies.
        error = SendNts(pending, state);
      } else if (state.hadNts) {
        error = failure;
      } else {
        error = SendPlain(pending);
      }
      if (error) {
        ended.push_back({at->first, false, error, {}});
        at = m_pending.erase(at);
      } else {
        ++at;
      }
    }
  }
}

// Returns false when the datagram does not end the request, which keeps waiting for its own
// answer. Otherwise returns true with `outcome` filled.
bool ParallelSntp::Read(Pending& pending, SntpOutcome& outcome) {
  outcome.result.originateTime = pending.originate;
  std::vector<uint8_t> buffer(pending.name.empty() ? kNtpReplyBufferSize : kNtsReplyBufferSize);
  std::chrono::nanoseconds waited{};
  size_t received = 0;
  const std::error_code error =
      pending.socket->Receive(buffer.data(), buffer.size(), &received, &waited);
  // T4 is when the answer came, not when this thread got round to it: on a busy machine the
  // two lie milliseconds apart, and all of it would count against the offset.
  outcome.result.destinationTime = NtpTimestamp::FromFileTime(
      m_clock.UtcNow() - static_cast<platform::FileTime>(waited.count() / 100));
  if (error) {
    outcome.error = error;
    return true;
  }
  if (pending.name.empty()) {
    std::array<uint8_t, kNtpReplyBufferSize> reply{};
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received),
              reply.begin());
    const std::error_code check =
        TakeSntpReply(reply, received, pending.sentTransmit, outcome.result);
    // Not the answer to this request (stale, duplicated, forged): it waits on for its own.
    if (check == NtpError::kOriginateMismatch) return false;
    outcome.answered = !check;
    outcome.error = check;
    return true;
  }
  NameState& state = m_names[pending.name];
  std::vector<std::vector<uint8_t>> cookies;
  const std::error_code check =
      TakeNtsReply(std::span(buffer).first(received), pending.sentTransmit, pending.uniqueId,
                   pending.serverToClient, outcome.result, &cookies);
  if (NtsKeepsWaiting(check)) {
    // Forged, altered or someone else's: it counts for nothing, the request waits on.
    if (check != NtpError::kOriginateMismatch)
      platform::Log("nts: %s: a reply refused (%s)", pending.name.c_str(), check.message().c_str());
    return false;
  }
  if (check == NtsError::kNak) {
    platform::Log("nts: %s lost its keys (NTSN): a new key exchange", pending.name.c_str());
    // Dropping the association and setting nextExchange to the earliest time lets the next Send
    // start a key exchange at once, with no back-off.
    state.association.reset();
    state.nextExchange = {};
    m_stateChanged = true;
  }
  if (!check) {
    // New cookies join only the association the request was sent under, identified by its key;
    // cookies for replaced keys would be useless. The list is then cut back to kNtsCookiesWanted.
    if (state.association && state.association->serverToClient == pending.serverToClient) {
      auto& kept = state.association->cookies;
      kept.insert(kept.end(), cookies.begin(), cookies.end());
      if (kept.size() > kNtsCookiesWanted) kept.resize(kNtsCookiesWanted);
    }
    state.hadNts = true;
    // The server's transmit time, converted from NTP to Unix seconds, becomes the time against
    // which later key exchanges check certificates.
    m_knownGoodTime = static_cast<int64_t>(outcome.result.transmitTime.Seconds()) -
                      NtpTimestamp::kUnixEpochSeconds;
    m_stateChanged = true;
    outcome.authenticated = true;
  }
  outcome.answered = !check;
  outcome.error = check;
  return true;
}

// Returns as soon as one request has ended, when `until` is reached, or when the run is abandoned,
// so callers call again until every ticket is back. Each turn wakes at the earliest of `until`,
// the next abandonment check and every deadline.
std::vector<SntpOutcome> ParallelSntp::Wait(TimePoint until) {
  std::vector<SntpOutcome> ended;
  while (!m_abandoned) {
    TakeKeyExchanges(ended);
    TimePoint wake = std::min(until, Now() + platform::kAbandonCheck);
    std::vector<platform::UdpSocket*> sockets;
    std::vector<uint64_t> tickets;
    for (auto& [ticket, pending] : m_pending) {
      wake = std::min(wake, pending.deadline);
      if (!pending.socket) {
        // A key exchange is under way: looked at again soon.
        wake = std::min(wake, Now() + std::chrono::milliseconds(5));
        continue;
      }
      sockets.push_back(pending.socket.get());
      tickets.push_back(ticket);
    }
    if (sockets.empty()) {
      std::this_thread::sleep_until(wake);
    } else {
      std::vector<size_t> ready;
      std::error_code error;
      const auto wait = platform::UdpSocket::WaitAnyReadableUntil(sockets, wake, &ready, &error);
      if (wait == platform::UdpSocket::Wait::kFailed) {
        // The wait itself broke: every request fails rather than the run hanging on it.
        for (const auto& [ticket, pending] : m_pending) ended.push_back({ticket, false, error, {}});
        m_pending.clear();
        return ended;
      }
      for (const size_t at : ready) {
        SntpOutcome outcome;
        outcome.ticket = tickets[at];
        if (Read(m_pending[tickets[at]], outcome)) {
          ended.push_back(outcome);
          m_pending.erase(tickets[at]);
        }
      }
    }
    const TimePoint now = Now();
    // Deadlines are checked after the reads, so an answer that is already waiting is taken before
    // its request expires.
    for (auto at = m_pending.begin(); at != m_pending.end();) {
      if (at->second.deadline <= now) {
        ended.push_back({at->first, false, NetError::kTimedOut, {}});
        at = m_pending.erase(at);
      } else {
        ++at;
      }
    }
    if (!ended.empty() || now >= until) return ended;
  }
  return ended;
}

// Forgets names no longer used, except those whose exchange is still running, and marks the state
// for saving so they leave the file too. Each used name then gets its try-NTS flag.
void ParallelSntp::UseNames(const std::vector<std::pair<std::string, bool>>& names) {
  if (m_stateFile.empty()) return;
  std::map<std::string, bool> used(names.begin(), names.end());
  for (auto at = m_names.begin(); at != m_names.end();) {
    if (!used.contains(at->first) && !at->second.exchange) {
      at = m_names.erase(at);
      m_stateChanged = true;
    } else {
      ++at;
    }
  }
  for (const auto& [name, tryNts] : used) m_names[name].tryNts = tryNts;
}

// Ends every request; their sockets close with them. The state is written only if something
// changed, and associations are copied, so they stay usable in memory. The changed flag stays set
// after a failed save, so the next DropAll tries again.
void ParallelSntp::DropAll() {
  m_pending.clear();
  if (m_stateFile.empty() || !m_stateChanged) return;
  NtsState state;
  state.knownGoodTime = m_knownGoodTime;
  for (const auto& [name, kept] : m_names) {
    if (kept.hadNts) state.hadNts.insert(name);
    if (kept.association) state.associations[name] = *kept.association;
  }
  if (SaveNtsState(m_stateFile, state)) m_stateChanged = false;
}

}  // namespace vantorel
