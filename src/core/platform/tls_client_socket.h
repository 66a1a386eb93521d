#pragma once

#include <chrono>
#include <cstdint>
#include <system_error>

#include "core/platform/udp_socket.h"

// The per-system part of TlsClient: the TCP connection the shared GnuTLS code runs over.
namespace vantorel::platform::tls_detail {

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // A connected, non-blocking socket with Nagle's delay off, or what failed by the deadline.
  std::error_code Open(const NetAddress& address, uint16_t port,
                       std::chrono::steady_clock::time_point deadline);
  // Until the socket can be read (or written); kTimedOut at the deadline.
  std::error_code Wait(bool forWriting, std::chrono::steady_clock::time_point deadline) const;
  // The socket as the library's own send and receive take it.
  int Handle() const { return static_cast<int>(m_handle); }

 private:
  intptr_t m_handle = -1;
};

}  // namespace vantorel::platform::tls_detail
