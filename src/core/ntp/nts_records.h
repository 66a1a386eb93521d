#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

// Network Time Security (RFC 8915): the records of its key exchange, and what a reply of
// that exchange gives the client.
namespace vantorel {

// Why an authenticated exchange or its key exchange did not give a time.
enum class NtsError {
  kTruncated = 1,        // a record or field runs past the data
  kMalformed,            // a record or field of the wrong size or in the wrong place
  kServerError,          // the server sent an Error record
  kServerWarning,        // a Warning record: none is defined, so none is understood
  kUnknownCritical,      // a critical record this client does not know
  kNoNextProtocol,       // the server does not speak NTPv4 with us
  kNoAead,               // the server did not agree to AES-SIV-CMAC-256
  kNoCookies,            // the server gave no cookie
  kNotAuthenticated,     // a reply without a valid authenticator: forged or altered
  kUniqueIdMismatch,     // not the answer to this request
  kUniqueIdUnprotected,  // the identifier lies outside the authenticated part
  kNak,                  // NTSN: the server cannot read our cookie; a new key exchange
};
const std::error_category& NtsCategory();
std::error_code make_error_code(NtsError error);

inline constexpr uint16_t kNtsNextProtocolNtpV4 = 0;
inline constexpr uint16_t kNtsAeadAesSivCmac256 = 15;
inline constexpr size_t kNtsKeySize = 32;
inline constexpr uint16_t kNtsKeDefaultPort = 4460;
inline constexpr const char* kNtsKeProtocol = "ntske/1";
inline constexpr const char* kNtsExporterLabel = "EXPORTER-network-time-security";
// A fresh exchange gives eight: one for each request until the next exchange.
inline constexpr size_t kNtsCookiesWanted = 8;
// A request carries a cookie and up to seven placeholders of its size: longer cookies would
// make requests some networks drop.
inline constexpr size_t kNtsMaxCookieSize = 256;

namespace nts_record {
inline constexpr uint16_t kCritical = 0x8000;
inline constexpr uint16_t kEndOfMessage = 0;
inline constexpr uint16_t kNextProtocol = 1;
inline constexpr uint16_t kError = 2;
inline constexpr uint16_t kWarning = 3;
inline constexpr uint16_t kAead = 4;
inline constexpr uint16_t kNewCookie = 5;
inline constexpr uint16_t kServer = 6;
inline constexpr uint16_t kPort = 7;
}  // namespace nts_record

// The client's whole request: NTPv4, AES-SIV-CMAC-256, end.
std::vector<uint8_t> BuildNtsKeRequest();

// The exporter's context for the client-to-server and the server-to-client key: the next
// protocol, the AEAD algorithm, and which of the two.
std::array<uint8_t, 5> NtsExporterContext(bool serverToClient);

struct NtsKeReply {
  std::vector<std::vector<uint8_t>> cookies;
  // The NTP server to ask, when not the key exchange's own host; its port, when not 123.
  std::string server;
  std::optional<uint16_t> port;
  std::optional<uint16_t> errorCode;
};

// How many bytes of `data` make a whole message, up to and with its End of Message; nothing
// while the end has not come yet (read on). Records' bodies are not checked here.
std::optional<size_t> NtsKeMessageLength(std::span<const uint8_t> data);

// A whole reply (as NtsKeMessageLength measured it): nothing with `reply` filled, else the
// first fault.
std::error_code ParseNtsKeReply(std::span<const uint8_t> message, NtsKeReply* reply);

}  // namespace vantorel

template <>
struct std::is_error_code_enum<vantorel::NtsError> : std::true_type {};
