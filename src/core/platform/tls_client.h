#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform/udp_socket.h"

namespace vantorel::platform {

// How a secure session or a sealed message failed, beside the socket layer's own errors.
enum class TlsError {
  kNotAvailable = 1,  // this build has no TLS library
  kHandshake,         // the TLS handshake failed (no TLS 1.3, a protocol alert, ...)
  kCertificate,       // chain, name or dates not accepted
  kNoProtocol,        // the server did not agree to the required application protocol
  kClosed,            // the peer ended the session
  kCrypto,            // a key, export or cipher call failed
  kForged,            // a sealed message did not open: altered, or sealed with another key
};
const std::error_category& TlsCategory();
std::error_code make_error_code(TlsError error);

struct TlsOptions {
  // The name the certificate must carry (a host name, or an address in text); sent as the
  // server name unless it is an address.
  std::string serverName;
  // The application protocol the server must agree to (ALPN); nothing else is accepted.
  std::string protocol;
  // A PEM file of the only authorities to trust; empty for the system's trust store.
  std::string trustFile;
  // Seconds since 1970 the caller knows to be right: every certificate the server sends must
  // be valid then. Without it the dates are not checked at all: this computer's clock may be
  // anything, and chain and name are checked regardless.
  std::optional<int64_t> knownGoodTime;
};

// A TLS 1.3 client session over TCP. Each call returns what failed; an empty code when nothing
// did. Every call waits at most until the deadline given to Connect.
class TlsClient {
 public:
  TlsClient();
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  std::error_code Connect(const NetAddress& address, uint16_t port, const TlsOptions& options,
                          std::chrono::steady_clock::time_point deadline);
  std::error_code Write(std::span<const uint8_t> data);
  // Some bytes, as they come; `received` 0 when the peer has ended the session.
  std::error_code Read(std::span<uint8_t> buffer, size_t* received);
  // Keying material of the session (RFC 5705).
  std::error_code Export(const std::string& label, std::span<const uint8_t> context,
                         std::span<uint8_t> out);
  // The library's words for the last failure, for the log.
  const std::string& Problem() const { return m_problem; }
  void Close();

 private:
  struct State;
  std::unique_ptr<State> m_state;
  std::string m_problem;
};

// AEAD_AES_SIV_CMAC_256 (RFC 5297): the 16-byte tag first, then the ciphertext; an empty
// plaintext seals to the tag alone.
std::error_code SivSeal(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                        std::span<const uint8_t> associated, std::span<const uint8_t> plaintext,
                        std::vector<uint8_t>* sealed);
// kForged when the tag does not verify.
std::error_code SivOpen(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                        std::span<const uint8_t> associated, std::span<const uint8_t> sealed,
                        std::vector<uint8_t>* plaintext);
inline constexpr size_t kSivTagSize = 16;

// Bytes no one can guess (nonces, identifiers).
std::error_code RandomBytes(std::span<uint8_t> out);

}  // namespace vantorel::platform

template <>
struct std::is_error_code_enum<vantorel::platform::TlsError> : std::true_type {};
