#include "core/platform/tls_client.h"

// The Windows build has no TLS library yet: every call says so, and the callers keep to
// plain time.
namespace vantorel::platform {

struct TlsClient::State {};

TlsClient::TlsClient() = default;
TlsClient::~TlsClient() = default;

void TlsClient::Close() {
  m_state.reset();
}

std::error_code TlsClient::Connect(const NetAddress&, uint16_t, const TlsOptions&,
                                   std::chrono::steady_clock::time_point) {
  return TlsError::kNotAvailable;
}

std::error_code TlsClient::Write(std::span<const uint8_t>) {
  return TlsError::kNotAvailable;
}

std::error_code TlsClient::Read(std::span<uint8_t>, size_t* received) {
  *received = 0;
  return TlsError::kNotAvailable;
}

std::error_code TlsClient::Export(const std::string&, std::span<const uint8_t>,
                                  std::span<uint8_t>) {
  return TlsError::kNotAvailable;
}

std::error_code SivSeal(std::span<const uint8_t>, std::span<const uint8_t>,
                        std::span<const uint8_t>, std::span<const uint8_t>,
                        std::vector<uint8_t>* sealed) {
  sealed->clear();
  return TlsError::kNotAvailable;
}

std::error_code SivOpen(std::span<const uint8_t>, std::span<const uint8_t>,
                        std::span<const uint8_t>, std::span<const uint8_t>,
                        std::vector<uint8_t>* plaintext) {
  plaintext->clear();
  return TlsError::kNotAvailable;
}

std::error_code RandomBytes(std::span<uint8_t>) {
  return TlsError::kNotAvailable;
}

}  // namespace vantorel::platform
