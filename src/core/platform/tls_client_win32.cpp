/*
 * Opens the TCP connection the TLS client runs over on Windows, and waits on it with select. Open
 * first starts Winsock, makes the socket, switches it to non-blocking, turns Nagle's delay off and
 * connects; a connect still in progress is waited for and its outcome read from the socket's
 * error. Winsock codes are turned into the shared NetError values where one matches. The
 * destructor closes the socket if one was made.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "core/platform/net_error.h"
#include "core/platform/tls_client_socket.h"

namespace vantorel::platform::tls_detail {
namespace {

SOCKET AsSocket(intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// Codes with a NetError match become that value, so callers can compare them the same way on each
// system; any other code keeps its number under the system category.
std::error_code ErrorFromWinsock(int code) {
  switch (code) {
    case WSAETIMEDOUT:
      return NetError::kTimedOut;
    case WSAECONNREFUSED:
    case WSAECONNRESET:
      return NetError::kConnectionRefused;
    case WSAEINVAL:
      return NetError::kInvalidArgument;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return NetError::kUnreachable;
    default:
      return {code, std::system_category()};
  }
}

}  // namespace

TcpConnection::~TcpConnection() {
  if (m_handle != -1) ::closesocket(AsSocket(m_handle));
}

std::error_code TcpConnection::Open(const NetAddress& address, uint16_t port,
                                    std::chrono::steady_clock::time_point deadline) {
  // Winsock must be started before the first socket call can succeed.
  if (const std::error_code error = StartSockets()) return error;
  const int domain = address.family == NetAddress::Family::kV6 ? AF_INET6 : AF_INET;
  const SOCKET socket = ::socket(domain, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return ErrorFromWinsock(::WSAGetLastError());
  // Kept before the non-blocking switch can fail, so the destructor closes the socket on each
  // early return below.
  m_handle = static_cast<intptr_t>(socket);
  u_long nonBlocking = 1;
  // Without this the connect below, and the library's sends and receives, would block past the
  // deadline.
  if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
    return ErrorFromWinsock(::WSAGetLastError());
  }
  // The exchange is a few small writes each waiting for an answer: Nagle's delay would hold
  // each back for 40 ms.
  const BOOL on = TRUE;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_storage peer;
  const int size = ToSocketAddress(address, port, &peer);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), size) != 0) {
    const int code = ::WSAGetLastError();
    // WSAEWOULDBLOCK is Winsock's answer for a non-blocking connect still in progress.
    if (code != WSAEWOULDBLOCK) return ErrorFromWinsock(code);
    if (const std::error_code error = Wait(true, deadline)) return error;
    int pending = 0;
    int length = sizeof pending;
    ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length);
    // The wait returns on both writable and failed, so only the socket's pending error tells them
    // apart, for example a refused connection.
    if (pending != 0) return ErrorFromWinsock(pending);
  }
  return {};
}

// A connection that fails is told in the exception set, not as writable: both are waited for,
// and the caller reads the socket's error.
std::error_code TcpConnection::Wait(bool forWriting,
                                    std::chrono::steady_clock::time_point deadline) const {
  const SOCKET socket = AsSocket(m_handle);
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return NetError::kTimedOut;
    // The sets are built anew on each pass because select removes from them the sockets that were
    // not ready.
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval wait{};
    wait.tv_sec = static_cast<long>(left.count() / 1'000'000);
    wait.tv_usec = static_cast<long>(left.count() % 1'000'000);
    // Winsock ignores select's first argument, so 0 is passed.
    const int count = forWriting ? ::select(0, nullptr, &ready, &failed, &wait)
                                 : ::select(0, &ready, nullptr, &failed, &wait);
    if (count > 0) return {};
    if (count == 0) return NetError::kTimedOut;
    const int code = ::WSAGetLastError();
    // An interrupted wait is tried again with the time then left.
    if (code != WSAEINTR) return ErrorFromWinsock(code);
  }
}

}  // namespace vantorel::platform::tls_detail
