#include "core/platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantorel::platform {

namespace {
std::error_code LastError() {
  return ErrorFromErrno(errno);
}
}  // namespace

std::error_code StartSockets() {
  // The system stamps arriving datagrams only while some socket asks it to, and starts a
  // moment after the first one does, later still on a loaded machine: an answer from a server
  // close by could come first and lose its stamp. One socket asking from the start, kept for
  // the program's life, keeps the stamps on for every query.
  static const int keeper = [] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    return fd;
  }();
  static_cast<void>(keeper);
  return {};
}

std::error_code UdpSocket::Create(NetAddress::Family family) {
  Close();
  StartSockets();
  m_family = family;
  const int domain = family == NetAddress::Family::kV6 ? AF_INET6 : AF_INET;
  m_handle = ::socket(domain, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_handle < 0) {
    const std::error_code error = LastError();
    m_handle = kNoSocket;
    return error;
  }
  // Each datagram stamped on arrival; without the stamp a receive reports no wait.
  const int on = 1;
  ::setsockopt(static_cast<int>(m_handle), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  return {};
}

std::error_code UdpSocket::Connect(const NetAddress& address, uint16_t port) {
  if (address.family != m_family)
    return std::make_error_code(std::errc::address_family_not_supported);
  sockaddr_storage peer;
  const int size = ToSocketAddress(address, port, &peer);
  if (::connect(static_cast<int>(m_handle), reinterpret_cast<const sockaddr*>(&peer),
                static_cast<socklen_t>(size)) == 0) {
    return {};
  }
  return LastError();
}

std::error_code UdpSocket::Send(const void* data, size_t length) {
  ssize_t sent;
  do {
    sent = ::send(static_cast<int>(m_handle), data, length, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return LastError();
  // A datagram leaves whole or not at all: a short count is a datagram that did not leave.
  if (sent != static_cast<ssize_t>(length)) return std::make_error_code(std::errc::message_size);
  return {};
}

UdpSocket::Wait UdpSocket::WaitAnyReadableUntil(const std::vector<UdpSocket*>& sockets,
                                                std::chrono::steady_clock::time_point deadline,
                                                std::vector<size_t>* ready,
                                                std::error_code* error) {
  ready->clear();
  std::vector<pollfd> entries;
  entries.reserve(sockets.size());
  for (const UdpSocket* socket : sockets) {
    entries.push_back(pollfd{static_cast<int>(socket->m_handle), POLLIN, 0});
  }
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int count = ::poll(entries.data(), entries.size(),
                             left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (count > 0) {  // an error pending on a socket reads as readable too
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].revents != 0) ready->push_back(i);
      }
      return Wait::kReadable;
    }
    if (count == 0) return Wait::kTimedOut;
    if (errno != EINTR) {
      if (error != nullptr) *error = LastError();
      return Wait::kFailed;
    }
  }
}

std::error_code UdpSocket::Receive(void* buffer, size_t length, size_t* received,
                                   std::chrono::nanoseconds* waited) {
  *received = 0;
  if (waited != nullptr) *waited = {};
  iovec part{buffer, length};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t bytes;
  do {
    bytes = ::recvmsg(static_cast<int>(m_handle), &message, 0);
  } while (bytes < 0 && errno == EINTR);
  if (bytes < 0) return LastError();
  *received = static_cast<size_t>(bytes);
  if (waited == nullptr) return {};
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec arrived;
    std::memcpy(&arrived, CMSG_DATA(c), sizeof arrived);
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - arrived.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - arrived.tv_nsec);
    // The stamp is wall-clock time: a clock set in between makes it meaningless.
    if (age > std::chrono::nanoseconds::zero() && age < std::chrono::seconds(10)) *waited = age;
  }
  return {};
}

void UdpSocket::Close() {
  if (m_handle != kNoSocket) ::close(static_cast<int>(m_handle));
  m_handle = kNoSocket;
  m_pendingError.clear();  // only Windows' wait finds one
}

}  // namespace vantorel::platform
