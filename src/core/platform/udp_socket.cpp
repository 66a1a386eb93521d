/*
 * Parses, converts and prints network addresses, and resolves server names for the socket code. A
 * name that is a dotted quad is taken as it stands; any other name goes to getaddrinfo on a
 * detached worker thread, which shares its result storage with the waiting caller through a shared
 * pointer, so the caller can give up at its time-out or on the abandon flag while the worker runs
 * on. ToSocketAddress and ToText turn a NetAddress into the socket layer's form and into text. The
 * single-socket wait is the many-socket wait applied to one socket.
 */
#include "core/platform/udp_socket.h"

// getaddrinfo is the same call on both systems, declared in different headers.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/platform/detached_thread.h"

namespace vantorel::platform {

// The classic conversion's forms: one to four parts, each decimal, octal (a leading 0) or hex
// (0x); the last part fills the bytes left. Nothing else may follow.
std::optional<uint32_t> ParseDottedQuad(const std::string& text) {
  // Parts are kept in 64 bits: a part is at most 0xFFFFFFFF before its next digit, so times 16
  // plus 15 still fits and the overflow check below sees too large a value before it could wrap.
  std::vector<uint64_t> parts;
  size_t at = 0;
  while (parts.size() < 4) {
    if (at >= text.size()) return std::nullopt;
    int base = 10;
    // A leading 0 means octal, so "010" is 8; a lone "0" still reads as 0. After "0x" the prefix
    // is skipped and the digits are read in hex.
    if (text[at] == '0') {
      base = 8;
      if (at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
      }
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
      const char c = text[at];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      // A character that is no digit of the base ends the part: in "08" the '8' stops octal
      // reading after "0", and since it is no dot the text is refused.
      if (digit < 0 || digit >= base) break;
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;  // "0x" alone, or no digit at all
    parts.push_back(value);
    if (at == text.size()) break;
    if (text[at] != '.') return std::nullopt;
    ++at;
  }
  // Text left after the fourth part is refused: in "1.2.3.4.5" the "5" remains.
  if (at != text.size()) return std::nullopt;
  uint32_t host = 0;
  // Each part but the last is one byte from the top; the last fills every byte left, so "10.1" has
  // parts 10 and 1, the last may reach 0xFFFFFF, and the result is 0x0A000001, that is 10.0.0.1.
  const size_t last = parts.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
    host |= static_cast<uint32_t>(parts[i]) << (24 - 8 * i);
  }
  if (parts[last] > (0xFFFFFFFFu >> (8 * last))) return std::nullopt;
  host |= static_cast<uint32_t>(parts[last]);
  if (host == 0xFFFFFFFFu) return std::nullopt;
  // Network byte order, as the socket layer takes it, whatever this machine's order is.
  const uint8_t bytes[4] = {static_cast<uint8_t>(host >> 24), static_cast<uint8_t>(host >> 16),
                            static_cast<uint8_t>(host >> 8), static_cast<uint8_t>(host)};
  // Copying the bytes in memory order makes the integer hold network order on a machine of either
  // byte order.
  uint32_t network = 0;
  std::memcpy(&network, bytes, sizeof network);
  return network;
}

NetAddress NetAddress::V4(uint32_t networkOrder) {
  NetAddress address;
  // The four bytes are copied as they lie in memory, so a network-order value lands in bytes 0 to
  // 3; the other twelve stay zero.
  std::memcpy(address.bytes.data(), &networkOrder, sizeof networkOrder);
  return address;
}

int ToSocketAddress(const NetAddress& address, uint16_t port, sockaddr_storage* out) {
  *out = sockaddr_storage{};
  if (address.family == NetAddress::Family::kV4) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(out);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    std::memcpy(&v4->sin_addr, address.bytes.data(), 4);
    return sizeof *v4;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(out);
  v6->sin6_family = AF_INET6;
  v6->sin6_port = htons(port);
  std::memcpy(&v6->sin6_addr, address.bytes.data(), 16);
  return sizeof *v6;
}

std::string ToText(const NetAddress& address) {
  const auto& b = address.bytes;
  char text[48];
  if (address.family == NetAddress::Family::kV4) {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
  }
  int groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = b[2 * i] << 8 | b[2 * i + 1];
  int bestAt = -1;
  // Starting at 1 means only runs of two or more zero groups are shortened, and on equal runs the
  // first wins, as a later run must be strictly longer: 2001:db8:0:0:1:0:0:1 gives
  // 2001:db8::1:0:0:1.
  int bestLength = 1;  // a single zero group is written out
  for (int i = 0; i < 8;) {
    int length = 0;
    while (i + length < 8 && groups[i + length] == 0) ++length;
    if (length > bestLength) {
      bestAt = i;
      bestLength = length;
    }
    // Steps past a whole run of zero groups, or past one nonzero group.
    i += length > 0 ? length : 1;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == bestAt) {
      out += "::";
      i += bestLength - 1;
      continue;
    }
    // A colon goes between groups, but none right after the "::" that already ends in one.
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(text, sizeof text, "%x", groups[i]);
    out += text;
  }
  return out;
}

namespace {

class GetAddrInfoResolver final : public NameResolver {
 public:
  std::vector<NetAddress> Resolve(const std::string& name) override {
    std::vector<NetAddress> addresses;
    // When sockets cannot be started the name counts as resolving to nothing.
    if (StartSockets()) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps getaddrinfo from listing each address once per type; repeats that
    // still come are dropped below.
    hints.ai_socktype = SOCK_DGRAM;
    // IPv6 addresses only where the machine has one of its own: without it they cannot be
    // reached, and asking them would only cost the run its time-outs.
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
      NetAddress address;
      if (at->ai_family == AF_INET) {
        // s_addr is already in network order, the order V4 expects.
        address =
            NetAddress::V4(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
      } else if (at->ai_family == AF_INET6) {
        address.family = NetAddress::Family::kV6;
        std::memcpy(address.bytes.data(),
                    &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr, 16);
      } else {
        continue;
      }
      // A linear search keeps the resolver's order and the first copy of each address.
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
        addresses.push_back(address);
      }
    }
    ::freeaddrinfo(found);
    return addresses;
  }
};

struct LookupState {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<NetAddress> addresses;
};

}  // namespace

std::shared_ptr<NameResolver> SystemNameResolver() {
  // One resolver for the whole process, made on the first call and shared by every caller.
  static const auto resolver = std::make_shared<GetAddrInfoResolver>();
  return resolver;
}

Lookup LookupWithTimeout(const std::shared_ptr<NameResolver>& resolver, const std::string& name,
                         std::chrono::milliseconds timeout, std::vector<NetAddress>* addresses,
                         const std::atomic<bool>* abandon) {
  // The worker holds its own reference, so the state stays alive after the caller returns on a
  // time-out, and the late result is written there and dropped.
  auto state = std::make_shared<LookupState>();
  // The name and the resolver are captured by value, so the worker does not depend on the caller's
  // arguments once the caller has returned.
  const bool started = StartDetachedThread([state, resolver, name] {
    std::vector<NetAddress> found = resolver->Resolve(name);
    std::lock_guard guard(state->mutex);
    state->addresses = std::move(found);
    state->finished = true;
    state->done.notify_all();
  });
  if (!started) return Lookup::kNoWorker;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(state->mutex);
  for (;;) {
    // Wakes at least every kAbandonCheck to look at the abandon flag: with a 2000 ms time-out that
    // is up to 40 wake-ups.
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + kAbandonCheck);
    // The predicate returns at once when the worker finished before the wait began, and keeps
    // spurious wake-ups from ending the wait.
    if (state->done.wait_until(lock, until, [&] { return state->finished; })) break;
    if (std::chrono::steady_clock::now() >= deadline || (abandon && *abandon))
      return Lookup::kTimedOut;
  }
  // A finished lookup with no address is not found; the caller's list is left untouched.
  if (state->addresses.empty()) return Lookup::kNotFound;
  *addresses = state->addresses;
  return Lookup::kFound;
}

Lookup ResolveServerName(const std::shared_ptr<NameResolver>& resolver, const std::string& name,
                         std::chrono::milliseconds timeout, std::vector<NetAddress>* addresses,
                         const std::atomic<bool>* abandon) {
  addresses->clear();
  // The name goes to getaddrinfo as a C string, which would end at a NUL and so look up a
  // different name.
  if (name.empty() || name.find('\0') != std::string::npos) return Lookup::kNotFound;
  if (const auto quad = ParseDottedQuad(name)) {
    addresses->push_back(NetAddress::V4(*quad));
  } else if (const Lookup result = LookupWithTimeout(resolver, name, timeout, addresses, abandon);
             result != Lookup::kFound) {
    return result;
  }
  std::erase(*addresses, NetAddress::V4(0));
  return addresses->empty() ? Lookup::kNotFound : Lookup::kFound;
}

UdpSocket::Wait UdpSocket::WaitReadableUntil(std::chrono::steady_clock::time_point deadline,
                                             std::error_code* error) {
  std::vector<size_t> ready;
  // The positions of the ready sockets are not needed with a single socket, but the shared wait
  // requires a list to fill.
  return WaitAnyReadableUntil({this}, deadline, &ready, error);
}

}  // namespace vantorel::platform
