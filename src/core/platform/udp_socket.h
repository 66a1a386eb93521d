#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform/net_error.h"

struct sockaddr_storage;

namespace vantorel::platform {

// Readies the socket layer once per process, before the first socket; an error when sockets
// cannot be used.
std::error_code StartSockets();

// An IPv4 or IPv6 address, its bytes in network order (IPv4 in the first four).
struct NetAddress {
  enum class Family : uint8_t { kV4, kV6 };
  Family family = Family::kV4;
  std::array<uint8_t, 16> bytes{};

  static NetAddress V4(uint32_t networkOrder);
  auto operator<=>(const NetAddress&) const = default;
};

// The socket layer's form of an address and port; its length in bytes.
int ToSocketAddress(const NetAddress& address, uint16_t port, ::sockaddr_storage* out);

// "192.0.2.1" or "2001:db8::1" (the longest run of zero groups shortened).
std::string ToText(const NetAddress& address);

// Resolves a host name to every address it stands for, in the resolver's order, each once;
// blocking. Empty when the name resolves to nothing.
class NameResolver {
 public:
  virtual ~NameResolver() = default;
  virtual std::vector<NetAddress> Resolve(const std::string& name) = 0;
};

// getaddrinfo: IPv4, and IPv6 where the machine has an IPv6 address of its own.
std::shared_ptr<NameResolver> SystemNameResolver();

// The address of a dotted quad in network byte order, or nothing for any other text.
// "255.255.255.255" is not taken as an address, as the classic conversion cannot tell it
// from its error value.
std::optional<uint32_t> ParseDottedQuad(const std::string& text);

// Resolves on a short-lived worker and waits at most the time-out. An abandoned lookup runs
// on and its result is dropped: the worker owns its share of the result storage, so it never
// writes into memory the caller has released. A set abandon flag ends the wait as well, within
// kAbandonCheck.
enum class Lookup { kFound, kNotFound, kTimedOut, kNoWorker };
inline constexpr std::chrono::milliseconds kAbandonCheck{50};
Lookup LookupWithTimeout(const std::shared_ptr<NameResolver>& resolver, const std::string& name,
                         std::chrono::milliseconds timeout, std::vector<NetAddress>* addresses,
                         const std::atomic<bool>* abandon = nullptr);

// The addresses a server name stands for: a dotted quad stands for itself without a lookup,
// anything else is looked up as above; 0.0.0.0 (this machine) is no server. An empty name or
// one with a NUL in it is not found.
Lookup ResolveServerName(const std::shared_ptr<NameResolver>& resolver, const std::string& name,
                         std::chrono::milliseconds timeout, std::vector<NetAddress>* addresses,
                         const std::atomic<bool>* abandon = nullptr);

// A connected UDP socket over IPv4 or IPv6.
class UdpSocket {
 public:
  enum class Wait { kReadable, kTimedOut, kFailed };

  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Each returns what failed; an empty code when nothing did.
  std::error_code Create(NetAddress::Family family = NetAddress::Family::kV4);
  bool IsValid() const { return m_handle != kNoSocket; }
  NetAddress::Family Family() const { return m_family; }
  // Fixes the peer, of the socket's family; the port a plain number.
  std::error_code Connect(const NetAddress& address, uint16_t port);
  std::error_code Send(const void* data, size_t length);
  Wait WaitReadableUntil(std::chrono::steady_clock::time_point deadline,
                         std::error_code* error = nullptr);
  // Waits until any of the sockets is readable (a pending error counts) or the deadline;
  // `ready` gets the positions of the readable ones, `error` why a failed wait failed.
  static Wait WaitAnyReadableUntil(const std::vector<UdpSocket*>& sockets,
                                   std::chrono::steady_clock::time_point deadline,
                                   std::vector<size_t>* ready, std::error_code* error = nullptr);
  // One datagram: `received` gets its bytes (cut to the buffer). `waited`, when given, gets
  // how long the datagram lay in the socket before this call took it, as the system's own
  // arrival stamp tells; zero where the system keeps none. A thread woken late by a busy
  // machine then still knows when the answer came.
  std::error_code Receive(void* buffer, size_t length, size_t* received,
                          std::chrono::nanoseconds* waited = nullptr);
  void Close();

 private:
  // A descriptor or a Windows socket handle; both fit, and -1 is "none" for both.
  static constexpr intptr_t kNoSocket = -1;
  intptr_t m_handle = kNoSocket;
  NetAddress::Family m_family = NetAddress::Family::kV4;
  // An error the wait found pending on the socket, for the next receive to report: some
  // socket layers (Wine's) tell a refused datagram only when asked for the socket's error.
  std::error_code m_pendingError;
};

}  // namespace vantorel::platform
