/*
 * Provides a TLS 1.3 client over a non-blocking TCP connection using GnuTLS, plus AES-128-SIV
 * sealing and random bytes from the same library. Connect builds the socket, credentials and
 * session in a local State and moves it into m_state only after the handshake, protocol and date
 * checks pass, so a failed Connect leaves the client closed. Write, Read and Export work on that
 * state and return kClosed without it. Every library call that would block goes through
 * State::Retry, which waits on the socket until the deadline set at Connect. Failures put readable
 * text in m_problem beside the returned error code.
 */
#include "core/platform/tls_client.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstring>

#include "core/platform/tls_client_socket.h"

namespace vantorel::platform {

// The destructor body runs before members are destroyed, so the session and its credentials are
// freed before the connection's socket goes away.
struct TlsClient::State {
  tls_detail::TcpConnection connection;
  gnutls_certificate_credentials_t credentials = nullptr;
  gnutls_session_t session = nullptr;
  std::chrono::steady_clock::time_point deadline;

  ~State() {
    if (session != nullptr) gnutls_deinit(session);
    if (credentials != nullptr) gnutls_certificate_free_credentials(credentials);
  }

  // The library's calls on a non-blocking socket: again while it would block, until the
  // deadline.
  template <typename Call>
  int Retry(Call call, std::error_code* waitError) const {
    // Returns the library's own result on success or on any error other than would-block or
    // interrupted; when the wait fails it returns the last would-block code with waitError set, so
    // callers check waitError first.
    for (;;) {
      const int result = call();
      if (result != GNUTLS_E_AGAIN && result != GNUTLS_E_INTERRUPTED) return result;
      // The library records whether it stalled on sending or receiving; a handshake can stall on
      // either.
      const bool forWriting = gnutls_record_get_direction(session) != 0;
      if (const std::error_code error = connection.Wait(forWriting, deadline)) {
        *waitError = error;
        return result;
      }
    }
  }
};

TlsClient::TlsClient() = default;
TlsClient::~TlsClient() = default;

// The closing alert goes out in non-blocking mode and its result is ignored, so Close never waits.
void TlsClient::Close() {
  if (m_state && m_state->session != nullptr) {
    // A courtesy to the server; nothing waits for its answer.
    gnutls_bye(m_state->session, GNUTLS_SHUT_WR);
  }
  m_state.reset();
}

std::error_code TlsClient::Connect(const NetAddress& address, uint16_t port,
                                   const TlsOptions& options,
                                   std::chrono::steady_clock::time_point deadline) {
  // A second Connect drops any earlier session first.
  Close();
  m_problem.clear();
  auto state = std::make_unique<State>();
  state->deadline = deadline;
  if (const std::error_code error = state->connection.Open(address, port, deadline)) return error;

  const auto failed = [this](int code, TlsError error) {
    m_problem = gnutls_strerror(code);
    return make_error_code(error);
  };
  int code = gnutls_certificate_allocate_credentials(&state->credentials);
  if (code < 0) return failed(code, TlsError::kCrypto);
  // An empty trust file means the system's trust store; otherwise certificates are read from a PEM
  // file.
  code = options.trustFile.empty()
             ? gnutls_certificate_set_x509_system_trust(state->credentials)
             : gnutls_certificate_set_x509_trust_file(state->credentials, options.trustFile.c_str(),
                                                      GNUTLS_X509_FMT_PEM);
  // Both calls return the count of certificates loaded, so zero means no trust at all and is given
  // a library code so that m_problem has text.
  if (code <= 0)
    return failed(code == 0 ? GNUTLS_E_NO_CERTIFICATE_FOUND : code, TlsError::kCertificate);
  // The library would check dates against this computer's clock, which may be anything; they
  // are checked below against a time known to be right, when there is one.
  gnutls_certificate_set_verify_flags(
      state->credentials,
      GNUTLS_VERIFY_DISABLE_TIME_CHECKS | GNUTLS_VERIFY_DISABLE_TRUSTED_TIME_CHECKS);
  // A server closing early must not end the program by SIGPIPE on our next write.
  code = gnutls_init(&state->session, GNUTLS_CLIENT | GNUTLS_NONBLOCK | GNUTLS_NO_SIGNAL);
  if (code < 0) return failed(code, TlsError::kCrypto);
  // Starts from the library's normal set, removes every protocol version, then adds back only TLS
  // 1.3.
  code = gnutls_priority_set_direct(state->session, "NORMAL:-VERS-ALL:+VERS-TLS1.3", nullptr);
  if (code < 0) return failed(code, TlsError::kCrypto);
  gnutls_credentials_set(state->session, GNUTLS_CRD_CERTIFICATE, state->credentials);
  // Text that parses as an IPv4 address or contains a colon, as IPv6 text does, counts as an
  // address.
  const bool isAddress = ParseDottedQuad(options.serverName).has_value() ||
                         options.serverName.find(':') != std::string::npos;
  if (!isAddress) {
    gnutls_server_name_set(state->session, GNUTLS_NAME_DNS, options.serverName.data(),
                           options.serverName.size());
  }
  // Chain and name checked in the handshake; an address in text is matched against the
  // certificate's addresses. A server name goes out only for a host name, as TLS has it.
  gnutls_session_set_verify_cert(state->session, options.serverName.c_str(), 0);
  gnutls_datum_t protocol{
      reinterpret_cast<unsigned char*>(const_cast<char*>(options.protocol.data())),
      static_cast<unsigned>(options.protocol.size())};
  // Exactly one protocol is offered, and as mandatory the handshake fails with
  // GNUTLS_E_NO_APPLICATION_PROTOCOL when the server picks none.
  code = gnutls_alpn_set_protocols(state->session, &protocol, 1, GNUTLS_ALPN_MANDATORY);
  if (code < 0) return failed(code, TlsError::kCrypto);
  // The library reads and writes the socket itself through this handle.
  gnutls_transport_set_int(state->session, state->connection.Handle());

  std::error_code waitError;
  code = state->Retry([&] { return gnutls_handshake(state->session); }, &waitError);
  if (waitError) return waitError;
  // The failed checks' status bits are turned into text for m_problem, and the library's buffer is
  // freed with its own allocator.
  if (code == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
    gnutls_datum_t text{};
    const unsigned status = gnutls_session_get_verify_cert_status(state->session);
    if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
      m_problem.assign(reinterpret_cast<const char*>(text.data), text.size);
      gnutls_free(text.data);
    }
    return TlsError::kCertificate;
  }
  if (code == GNUTLS_E_NO_APPLICATION_PROTOCOL) return failed(code, TlsError::kNoProtocol);
  if (code < 0) return failed(code, TlsError::kHandshake);

  // The agreed protocol is compared with the requested one again; a missing or different answer is
  // refused.
  gnutls_datum_t selected{};
  if (gnutls_alpn_get_selected_protocol(state->session, &selected) != 0 ||
      std::string_view(reinterpret_cast<const char*>(selected.data), selected.size) !=
          options.protocol) {
    m_problem = "no application protocol agreed";
    return TlsError::kNoProtocol;
  }

  // Each certificate the peer sent must have activation at or before the known time and expiration
  // at or after it; with time 1000, from 500 and until 900, the chain is refused.
  if (options.knownGoodTime) {
    unsigned count = 0;
    const gnutls_datum_t* chain = gnutls_certificate_get_peers(state->session, &count);
    for (unsigned i = 0; i < count; ++i) {
      gnutls_x509_crt_t certificate = nullptr;
      if (gnutls_x509_crt_init(&certificate) < 0) return TlsError::kCrypto;
      const bool read = gnutls_x509_crt_import(certificate, &chain[i], GNUTLS_X509_FMT_DER) >= 0;
      const time_t from = gnutls_x509_crt_get_activation_time(certificate);
      const time_t until = gnutls_x509_crt_get_expiration_time(certificate);
      gnutls_x509_crt_deinit(certificate);
      // The times read from a certificate that failed to import are never compared, because the
      // unread case is tested first.
      if (!read || *options.knownGoodTime < from || *options.knownGoodTime > until) {
        m_problem = read ? "certificate not valid at the known time" : "unreadable certificate";
        return TlsError::kCertificate;
      }
    }
  }
  // Only a fully checked session becomes the client's.
  m_state = std::move(state);
  return {};
}

std::error_code TlsClient::Write(std::span<const uint8_t> data) {
  if (!m_state) return TlsError::kClosed;
  // A send may take fewer bytes than given, so the span advances by what went out; 20000 bytes
  // sent as 16384 then 3616 take two passes.
  while (!data.empty()) {
    std::error_code waitError;
    const auto sent = m_state->Retry(
        [&] {
          return static_cast<int>(gnutls_record_send(m_state->session, data.data(), data.size()));
        },
        &waitError);
    if (waitError) return waitError;
    if (sent < 0) {
      m_problem = gnutls_strerror(sent);
      return TlsError::kClosed;
    }
    data = data.subspan(static_cast<size_t>(sent));
  }
  return {};
}

std::error_code TlsClient::Read(std::span<uint8_t> buffer, size_t* received) {
  *received = 0;
  if (!m_state) return TlsError::kClosed;
  std::error_code waitError;
  const auto got = m_state->Retry(
      [&] {
        return static_cast<int>(gnutls_record_recv(m_state->session, buffer.data(), buffer.size()));
      },
      &waitError);
  if (waitError) return waitError;
  // A peer that drops the connection without a closing alert has still ended the session.
  if (got == 0 || got == GNUTLS_E_PREMATURE_TERMINATION) return {};
  if (got < 0) {
    m_problem = gnutls_strerror(got);
    return TlsError::kClosed;
  }
  *received = static_cast<size_t>(got);
  return {};
}

std::error_code TlsClient::Export(const std::string& label, std::span<const uint8_t> context,
                                  std::span<uint8_t> out) {
  if (!m_state) return TlsError::kClosed;
  // Derives out.size() bytes of keying material from the established session, the label and the
  // context.
  const int code = gnutls_prf_rfc5705(m_state->session, label.size(), label.data(), context.size(),
                                      reinterpret_cast<const char*>(context.data()), out.size(),
                                      reinterpret_cast<char*>(out.data()));
  if (code < 0) {
    m_problem = gnutls_strerror(code);
    return TlsError::kCrypto;
  }
  return {};
}

namespace {

// Owns one AES-128-SIV cipher handle; when the key is refused m_ok stays false and nothing is
// freed.
class Siv {
 public:
  explicit Siv(std::span<const uint8_t> key) {
    gnutls_datum_t datum{const_cast<unsigned char*>(key.data()), static_cast<unsigned>(key.size())};
    m_ok = gnutls_aead_cipher_init(&m_handle, GNUTLS_CIPHER_AES_128_SIV, &datum) == 0;
  }
  ~Siv() {
    if (m_ok) gnutls_aead_cipher_deinit(m_handle);
  }
  Siv(const Siv&) = delete;
  Siv& operator=(const Siv&) = delete;
  bool Ok() const { return m_ok; }
  gnutls_aead_cipher_hd_t Handle() const { return m_handle; }

 private:
  gnutls_aead_cipher_hd_t m_handle{};
  bool m_ok = false;
};

}  // namespace

std::error_code SivSeal(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                        std::span<const uint8_t> associated, std::span<const uint8_t> plaintext,
                        std::vector<uint8_t>* sealed) {
  Siv siv(key);
  if (!siv.Ok()) return TlsError::kCrypto;
  // The result holds the tag and the ciphertext, one tag longer than the plaintext; an empty
  // plaintext gives just the tag.
  sealed->assign(plaintext.size() + kSivTagSize, 0);
  size_t length = sealed->size();
  if (gnutls_aead_cipher_encrypt(siv.Handle(), nonce.data(), nonce.size(), associated.data(),
                                 associated.size(), kSivTagSize, plaintext.data(), plaintext.size(),
                                 sealed->data(), &length) != 0) {
    return TlsError::kCrypto;
  }
  sealed->resize(length);
  return {};
}

std::error_code SivOpen(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                        std::span<const uint8_t> associated, std::span<const uint8_t> sealed,
                        std::vector<uint8_t>* plaintext) {
  plaintext->clear();
  // Anything shorter than a tag cannot be genuine, so it is refused before the key is set up.
  if (sealed.size() < kSivTagSize) return TlsError::kForged;
  Siv siv(key);
  if (!siv.Ok()) return TlsError::kCrypto;
  // The library writes a tag's worth past the plaintext before it checks.
  plaintext->assign(sealed.size(), 0);
  size_t length = plaintext->size();
  if (gnutls_aead_cipher_decrypt(siv.Handle(), nonce.data(), nonce.size(), associated.data(),
                                 associated.size(), kSivTagSize, sealed.data(), sealed.size(),
                                 plaintext->data(), &length) != 0) {
    // On a failed check the buffer is emptied, so no unverified bytes reach the caller.
    plaintext->clear();
    return TlsError::kForged;
  }
  // The library reports the plaintext length, the sealed size less one tag.
  plaintext->resize(length);
  return {};
}

std::error_code RandomBytes(std::span<uint8_t> out) {
  // Any failure of the library's random generator becomes kCrypto, with out left unspecified.
  if (gnutls_rnd(GNUTLS_RND_RANDOM, out.data(), out.size()) != 0) return TlsError::kCrypto;
  return {};
}

}  // namespace vantorel::platform
