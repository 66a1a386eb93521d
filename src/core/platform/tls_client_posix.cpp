/*
 * Opens the TCP connection the TLS client runs over on POSIX systems, and waits on it with poll.
 * Open makes a non-blocking socket, turns Nagle's delay off, starts the connect and, while it is
 * in progress, waits for the socket to become writable before reading the socket's error to learn
 * the outcome. Wait polls in a loop until the socket is ready or the deadline passes. The
 * destructor closes the descriptor if one was made.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/net_error.h"
#include "core/platform/tls_client_socket.h"

namespace vantorel::platform::tls_detail {

TcpConnection::~TcpConnection() {
  if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

std::error_code TcpConnection::Open(const NetAddress& address, uint16_t port,
                                    std::chrono::steady_clock::time_point deadline) {
  const int domain = address.family == NetAddress::Family::kV6 ? AF_INET6 : AF_INET;
  const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return ErrorFromErrno(errno);
  // Kept before any later step can fail, so the destructor closes the socket on each early return
  // below.
  m_handle = fd;
  // The exchange is a few small writes each waiting for an answer: Nagle's delay would hold
  // each back for 40 ms.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_storage peer;
  const int size = ToSocketAddress(address, port, &peer);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), static_cast<socklen_t>(size)) != 0) {
    // EINPROGRESS is the usual answer of a non-blocking connect: the attempt goes on in the
    // background and ends when the socket turns writable.
    if (errno != EINPROGRESS) return ErrorFromErrno(errno);
    if (const std::error_code error = Wait(true, deadline)) return error;
    int pending = 0;
    socklen_t length = sizeof pending;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
    // Writable only means the attempt ended; SO_ERROR tells whether it failed, for example when
    // the connection was refused.
    if (pending != 0) return ErrorFromErrno(pending);
  }
  return {};
}

std::error_code TcpConnection::Wait(bool forWriting,
                                    std::chrono::steady_clock::time_point deadline) const {
  for (;;) {
    // Rounded up to whole milliseconds: with 0.4 ms left poll waits 1 ms instead of 0, which would
    // return at once without waiting.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return NetError::kTimedOut;
    pollfd entry{static_cast<int>(m_handle), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int count = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (count > 0) return {};
    if (count == 0) return NetError::kTimedOut;
    // On a signal the loop takes the time left again, so an interruption never stretches the wait
    // past the deadline.
    if (errno != EINTR) return ErrorFromErrno(errno);
  }
}

}  // namespace vantorel::platform::tls_detail
