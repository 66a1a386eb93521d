#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "core/platform/udp_socket.h"

namespace vantorel {

// One socket for one query: created, connected to the server, used, closed. Each call returns
// what failed; an empty code when nothing did.
class UdpChannel {
 public:
  explicit UdpChannel(std::shared_ptr<platform::NameResolver> resolver);

  std::error_code Create();
  // A dotted quad is used as it stands; any other name is looked up on a worker for at most
  // the time-out.
  std::error_code Connect(const std::string& server, uint16_t port,
                          std::chrono::milliseconds timeout,
                          const std::atomic<bool>* abandon = nullptr);
  std::error_code Send(const void* data, size_t length);
  // An error when the wait itself fails; else *readable tells whether data came in time.
  std::error_code WaitReadable(std::chrono::steady_clock::time_point deadline, bool* readable);
  // One datagram, cut to the buffer; `received` gets its bytes.
  std::error_code Receive(void* buffer, size_t length, size_t* received);
  void Close() { m_socket.Close(); }

 private:
  std::shared_ptr<platform::NameResolver> m_resolver;
  platform::UdpSocket m_socket;
};

}  // namespace vantorel
