#include "core/platform/udp_socket.h"

#include <winsock2.h>
#include <mstcpip.h>
#include <mswsock.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

// Arrival stamps of Windows 10 1809 and later; the headers name them for newer targets only.
#if !defined(SIO_TIMESTAMPING)
#define SIO_TIMESTAMPING _WSAIOW(IOC_VENDOR, 235)
struct TIMESTAMPING_CONFIG {
  ULONG Flags;
  USHORT TxTimestampsBuffered;
};
#define TIMESTAMPING_FLAG_RX 0x1
#define SO_TIMESTAMP 0x300A
#endif

namespace vantorel::platform {
namespace {

SOCKET Handle(intptr_t handle) {
  return static_cast<SOCKET>(handle);
}

// The receive that also hands over control data (the arrival stamp); null where the socket
// layer has none.
LPFN_WSARECVMSG ReceiveMessageFunction(SOCKET socket) {
  static const LPFN_WSARECVMSG function = [socket] {
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG found = nullptr;
    DWORD bytes = 0;
    if (::WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &found, sizeof found,
                   &bytes, nullptr, nullptr) != 0) {
      return LPFN_WSARECVMSG{nullptr};
    }
    return found;
  }();
  return function;
}

// How long a datagram lay in the socket, from its arrival stamp in the performance counter's
// units; zero without a stamp, or with one that cannot be right.
std::chrono::nanoseconds AgeOfStamp(WSAMSG& message) {
  for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr;
       c = WSA_CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_TIMESTAMP) continue;
    UINT64 arrived = 0;
    std::memcpy(&arrived, WSA_CMSG_DATA(c), sizeof arrived);
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    const auto ticks = static_cast<long double>(static_cast<UINT64>(now.QuadPart) - arrived);
    const auto age = std::chrono::nanoseconds(
        static_cast<int64_t>(ticks * 1e9L / static_cast<long double>(frequency.QuadPart)));
    if (age > std::chrono::nanoseconds::zero() && age < std::chrono::seconds(10)) return age;
  }
  return {};
}

// Winsock's code as the program tells it. On a connected UDP socket the peer's "port
// unreachable" comes back as a reset: to the caller that is a refusal.
std::error_code ErrorFromWinsock(int code) {
  switch (code) {
    case WSAETIMEDOUT:
      return NetError::kTimedOut;
    case WSAECONNREFUSED:
    case WSAECONNRESET:
      return NetError::kConnectionRefused;
    case WSAHOST_NOT_FOUND:
      return NetError::kHostNotFound;
    case WSAEINVAL:
      return NetError::kInvalidArgument;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return NetError::kUnreachable;
    default:
      return {code, std::system_category()};
  }
}

std::error_code LastError() {
  return ErrorFromWinsock(::WSAGetLastError());
}

// Winsock for the process's life: started before the first socket, cleaned up at exit.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    const int code = ::WSAStartup(MAKEWORD(2, 2), &data);
    if (code != 0) m_error = ErrorFromWinsock(code);
  }
  ~WinsockSession() {
    if (!m_error) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  std::error_code Error() const { return m_error; }

 private:
  std::error_code m_error;
};

}  // namespace

std::error_code StartSockets() {
  static const WinsockSession session;
  return session.Error();
}

std::error_code UdpSocket::Create(NetAddress::Family family) {
  Close();
  if (const std::error_code error = StartSockets()) return error;
  m_family = family;
  const int domain = family == NetAddress::Family::kV6 ? AF_INET6 : AF_INET;
  const SOCKET handle = ::socket(domain, SOCK_DGRAM, IPPROTO_UDP);
  if (handle == INVALID_SOCKET) return LastError();
  m_handle = static_cast<intptr_t>(handle);
  // Each datagram stamped on arrival, where the system can (Windows 10 1809 and later; not
  // Wine): a thread woken late by a busy machine still knows when the answer came.
  TIMESTAMPING_CONFIG stamps{};
  stamps.Flags = TIMESTAMPING_FLAG_RX;
  DWORD bytes = 0;
  ::WSAIoctl(handle, SIO_TIMESTAMPING, &stamps, sizeof stamps, nullptr, 0, &bytes, nullptr,
             nullptr);
  return {};
}

std::error_code UdpSocket::Connect(const NetAddress& address, uint16_t port) {
  if (address.family != m_family) return ErrorFromWinsock(WSAEAFNOSUPPORT);
  sockaddr_storage peer;
  const int size = ToSocketAddress(address, port, &peer);
  if (::connect(Handle(m_handle), reinterpret_cast<const sockaddr*>(&peer), size) == 0) return {};
  return LastError();
}

std::error_code UdpSocket::Send(const void* data, size_t length) {
  const int sent =
      ::send(Handle(m_handle), static_cast<const char*>(data), static_cast<int>(length), 0);
  if (sent == SOCKET_ERROR) return LastError();
  // A datagram leaves whole or not at all: a short count is a datagram that did not leave.
  if (sent != static_cast<int>(length)) return ErrorFromWinsock(WSAEMSGSIZE);
  return {};
}

// An error pending on the socket (the peer's port unreachable) counts as readable: the receive
// then reports it. Windows marks the socket readable for it; Wine tells it only through the
// socket's error, so that is looked at between short waits.
UdpSocket::Wait UdpSocket::WaitAnyReadableUntil(const std::vector<UdpSocket*>& sockets,
                                                std::chrono::steady_clock::time_point deadline,
                                                std::vector<size_t>* ready,
                                                std::error_code* error) {
  constexpr auto kSlice = std::chrono::milliseconds(20);
  ready->clear();
  if (sockets.size() > FD_SETSIZE) {
    if (error != nullptr) *error = NetError::kInvalidArgument;
    return Wait::kFailed;
  }
  for (;;) {
    for (size_t i = 0; i < sockets.size(); ++i) {
      int pending = 0;
      int size = sizeof pending;
      if (::getsockopt(Handle(sockets[i]->m_handle), SOL_SOCKET, SO_ERROR,
                       reinterpret_cast<char*>(&pending), &size) == 0 &&
          pending != 0) {
        sockets[i]->m_pendingError = ErrorFromWinsock(pending);
        ready->push_back(i);
      }
    }
    if (!ready->empty()) return Wait::kReadable;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Wait::kTimedOut;
    const auto left = std::min(std::chrono::ceil<std::chrono::microseconds>(deadline - now),
                               std::chrono::microseconds(kSlice));
    fd_set readable;
    FD_ZERO(&readable);
    for (const UdpSocket* socket : sockets) FD_SET(Handle(socket->m_handle), &readable);
    timeval wait{};
    wait.tv_sec = static_cast<long>(left.count() / 1'000'000);
    wait.tv_usec = static_cast<long>(left.count() % 1'000'000);
    const int count = ::select(0, &readable, nullptr, nullptr, &wait);
    if (count < 0) {
      if (error != nullptr) *error = LastError();
      return Wait::kFailed;
    }
    if (count > 0) {
      for (size_t i = 0; i < sockets.size(); ++i) {
        if (FD_ISSET(Handle(sockets[i]->m_handle), &readable)) ready->push_back(i);
      }
      return Wait::kReadable;
    }
  }
}

std::error_code UdpSocket::Receive(void* buffer, size_t length, size_t* received,
                                   std::chrono::nanoseconds* waited) {
  *received = 0;
  if (waited != nullptr) *waited = {};
  if (m_pendingError) {
    const std::error_code error = m_pendingError;
    m_pendingError.clear();
    return error;
  }
  int bytes = SOCKET_ERROR;
  const LPFN_WSARECVMSG receiveMessage =
      waited != nullptr ? ReceiveMessageFunction(Handle(m_handle)) : nullptr;
  if (receiveMessage != nullptr) {
    WSABUF part{static_cast<ULONG>(length), static_cast<char*>(buffer)};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(UINT64))];
    WSAMSG message{};
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control = WSABUF{sizeof control, control};
    DWORD got = 0;
    if (receiveMessage(Handle(m_handle), &message, &got, nullptr, nullptr) == 0) {
      bytes = static_cast<int>(got);
      *waited = AgeOfStamp(message);
    }
  } else {
    bytes = ::recv(Handle(m_handle), static_cast<char*>(buffer), static_cast<int>(length), 0);
  }
  if (bytes == SOCKET_ERROR) {
    const int code = ::WSAGetLastError();
    // A datagram longer than the buffer fills it and is cut, as on the other systems.
    if (code != WSAEMSGSIZE) return ErrorFromWinsock(code);
    bytes = static_cast<int>(length);
  }
  *received = static_cast<size_t>(bytes);
  return {};
}

void UdpSocket::Close() {
  if (m_handle != kNoSocket) ::closesocket(Handle(m_handle));
  m_handle = kNoSocket;
  m_pendingError.clear();
}

}  // namespace vantorel::platform
