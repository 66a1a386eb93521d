/*
 * UdpChannel pairs one platform::UdpSocket with a name resolver for a single query. Connect
 * resolves the server, takes its first address, re-creates the socket when the address family
 * differs, then connects. Send, Receive and Create pass straight through to the socket, and
 * WaitReadable folds the socket's three-way wait result into an error code plus a flag.
 */
#include "core/ntp/udp_channel.h"

namespace vantorel {

using platform::NetError;

UdpChannel::UdpChannel(std::shared_ptr<platform::NameResolver> resolver)
    : m_resolver(std::move(resolver)) {}

std::error_code UdpChannel::Create() {
  return m_socket.Create();
}

std::error_code UdpChannel::Connect(const std::string& server, uint16_t port,
                                    std::chrono::milliseconds timeout,
                                    const std::atomic<bool>* abandon) {
  std::vector<platform::NetAddress> addresses;
  // A lookup that ran out of time becomes kTimedOut, while a name not found and a lookup with no
  // worker both become kHostNotFound.
  switch (platform::ResolveServerName(m_resolver, server, timeout, &addresses, abandon)) {
    case platform::Lookup::kFound:
      break;
    case platform::Lookup::kTimedOut:
      return NetError::kTimedOut;
    case platform::Lookup::kNotFound:
    case platform::Lookup::kNoWorker:
      return NetError::kHostNotFound;
  }
  // One exchange asks one address: the name's first, as the resolver ranks them.
  const platform::NetAddress& address = addresses.front();
  // The socket made by Create may be of another family than the chosen address, for example an
  // IPv4 socket for an IPv6 address, so it is remade to match before connecting.
  if (address.family != m_socket.Family()) {
    if (const std::error_code error = m_socket.Create(address.family)) return error;
  }
  return m_socket.Connect(address, port);
}

std::error_code UdpChannel::Send(const void* data, size_t length) {
  return m_socket.Send(data, length);
}

std::error_code UdpChannel::WaitReadable(std::chrono::steady_clock::time_point deadline,
                                         bool* readable) {
  std::error_code error;
  const platform::UdpSocket::Wait result = m_socket.WaitReadableUntil(deadline, &error);
  *readable = result == platform::UdpSocket::Wait::kReadable;
  // Only a failed wait yields an error; a plain timeout returns an empty code with *readable
  // false, and the caller decides whether to keep waiting.
  return result == platform::UdpSocket::Wait::kFailed ? error : std::error_code();
}

std::error_code UdpChannel::Receive(void* buffer, size_t length, size_t* received) {
  return m_socket.Receive(buffer, length, received);
}

}  // namespace vantorel
