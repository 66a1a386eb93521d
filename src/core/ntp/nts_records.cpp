/*
 * Builds the client's key-exchange request and reads the server's reply. Both are made of records:
 * a 16-bit type whose top bit marks it critical, a 16-bit body length, then the body, all
 * big-endian. NtsKeMessageLength finds where a reply ends while it is still arriving, and
 * ParseNtsKeReply then checks that reply record by record. NtsExporterContext gives the context
 * from which the two keys are derived. Failures are NtsError values in their own category, so an
 * error_code compares with the enum directly.
 */
#include "core/ntp/nts_records.h"

namespace vantorel {
namespace {

class NtsCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "nts"; }
  std::string message(int code) const override {
    switch (static_cast<NtsError>(code)) {
      case NtsError::kTruncated:
        return "record runs past the data";
      case NtsError::kMalformed:
        return "malformed record";
      case NtsError::kServerError:
        return "key exchange refused by the server";
      case NtsError::kServerWarning:
        return "warning from the server";
      case NtsError::kUnknownCritical:
        return "unknown critical record";
      case NtsError::kNoNextProtocol:
        return "server does not offer NTPv4";
      case NtsError::kNoAead:
        return "server does not offer AES-SIV-CMAC-256";
      case NtsError::kNoCookies:
        return "no cookie from the server";
      case NtsError::kNotAuthenticated:
        return "reply not authenticated";
      case NtsError::kUniqueIdMismatch:
        return "not the answer to this request";
      case NtsError::kUniqueIdUnprotected:
        return "identifier outside the authenticated part";
      case NtsError::kNak:
        return "server asks for a new key exchange (NTSN)";
    }
    // A code outside the enum still gets a text: 99 from a cast gives "nts error 99".
    return "nts error " + std::to_string(code);
  }
};

uint16_t Read16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// The body is the 16-bit values in order, so the length is twice their count. One value gives
// length 2 and six bytes in all; none gives the four-byte header alone.
void PutRecord(std::vector<uint8_t>& out, uint16_t type, std::span<const uint16_t> values) {
  Put16(out, type);
  Put16(out, static_cast<uint16_t>(2 * values.size()));
  for (const uint16_t value : values) Put16(out, value);
}

}  // namespace

// One instance for the whole program, because error_category equality compares addresses and a
// second instance would make equal codes unequal.
const std::error_category& NtsCategory() {
  static const NtsCategoryImpl category;
  return category;
}

std::error_code make_error_code(NtsError error) {
  return {static_cast<int>(error), NtsCategory()};
}

// The request is sixteen bytes: 80 01 00 02 00 00 (critical Next Protocol, NTPv4), then 00 04 00
// 02 00 0f (AEAD 15, not critical), then 80 00 00 00 (critical End of Message).
std::vector<uint8_t> BuildNtsKeRequest() {
  using namespace nts_record;
  std::vector<uint8_t> out;
  const uint16_t protocol[] = {kNtsNextProtocolNtpV4};
  const uint16_t aead[] = {kNtsAeadAesSivCmac256};
  PutRecord(out, kCritical | kNextProtocol, protocol);
  PutRecord(out, kAead, aead);
  PutRecord(out, kCritical | kEndOfMessage, {});
  return out;
}

// Each 16-bit identifier is written as a zero high byte followed by the constant as its low byte,
// which holds while both constants stay below 256. The last byte is 0 for the client-to-server key
// and 1 for server-to-client.
std::array<uint8_t, 5> NtsExporterContext(bool serverToClient) {
  return {0x00, kNtsNextProtocolNtpV4, 0x00, kNtsAeadAesSivCmac256,
          static_cast<uint8_t>(serverToClient ? 1 : 0)};
}

std::optional<size_t> NtsKeMessageLength(std::span<const uint8_t> data) {
  size_t at = 0;
  // Only headers are read. For example, the 16-byte request cut to 10 bytes: the first record ends
  // at 6, the next claims 2 body bytes with none left, so the result is nothing and the caller
  // reads on.
  while (data.size() - at >= 4) {
    const uint16_t type = Read16(&data[at]) & ~nts_record::kCritical;
    const size_t length = Read16(&data[at + 2]);
    if (data.size() - at - 4 < length) return std::nullopt;
    at += 4 + length;
    if (type == nts_record::kEndOfMessage) return at;
  }
  return std::nullopt;
}

std::error_code ParseNtsKeReply(std::span<const uint8_t> message, NtsKeReply* reply) {
  using namespace nts_record;
  *reply = NtsKeReply{};
  bool sawProtocol = false;
  bool sawAead = false;
  bool ended = false;
  size_t at = 0;
  while (!ended) {
    if (message.size() - at < 4) return NtsError::kTruncated;
    const uint16_t critical = Read16(&message[at]) & kCritical;
    const uint16_t type = Read16(&message[at]) & ~kCritical;
    const size_t length = Read16(&message[at + 2]);
    if (message.size() - at - 4 < length) return NtsError::kTruncated;
    const std::span<const uint8_t> body = message.subspan(at + 4, length);
    at += 4 + length;
    switch (type) {
      case kEndOfMessage:
        if (!body.empty()) return NtsError::kMalformed;
        ended = true;
        break;
      case kNextProtocol:
        // The server names the one protocol it agrees to; none at all is a refusal.
        if (sawProtocol || body.size() % 2 != 0) return NtsError::kMalformed;
        if (body.size() != 2 || Read16(body.data()) != kNtsNextProtocolNtpV4)
          return NtsError::kNoNextProtocol;
        sawProtocol = true;
        break;
      // An Error record ends parsing at once, and its code is kept for the log; no record after it
      // is read.
      case kError:
        if (body.size() != 2) return NtsError::kMalformed;
        reply->errorCode = Read16(body.data());
        return NtsError::kServerError;
      case kWarning:
        if (body.size() != 2) return NtsError::kMalformed;
        return NtsError::kServerWarning;
      case kAead:
        if (sawAead || body.size() % 2 != 0) return NtsError::kMalformed;
        if (body.size() != 2 || Read16(body.data()) != kNtsAeadAesSivCmac256)
          return NtsError::kNoAead;
        sawAead = true;
        break;
      case kNewCookie:
        if (body.empty() || body.size() > kNtsMaxCookieSize) return NtsError::kMalformed;
        // More than a run spends are of no use; they are dropped, not refused.
        if (reply->cookies.size() < kNtsCookiesWanted)
          reply->cookies.emplace_back(body.begin(), body.end());
        break;
      case kServer:
        if (body.empty() || !reply->server.empty()) return NtsError::kMalformed;
        reply->server.assign(body.begin(), body.end());
        // A name or an address in text: a NUL or a blank would be neither.
        for (const char c : reply->server) {
          // Only printable ASCII other than space passes. If char is signed, bytes above 127 are
          // negative and fail the first test; if unsigned, they fail the second.
          if (c <= ' ' || c > '~') return NtsError::kMalformed;
        }
        break;
      case kPort:
        if (body.size() != 2 || reply->port) return NtsError::kMalformed;
        reply->port = Read16(body.data());
        break;
      default:
        if (critical != 0) return NtsError::kUnknownCritical;
        break;
    }
  }
  // Bytes after End of Message are refused, so the caller must pass exactly the length
  // NtsKeMessageLength gave.
  if (at != message.size()) return NtsError::kMalformed;
  // These are checked in this order, so a reply lacking both Next Protocol and AEAD records
  // reports kNoNextProtocol.
  if (!sawProtocol) return NtsError::kNoNextProtocol;
  if (!sawAead) return NtsError::kNoAead;
  if (reply->cookies.empty()) return NtsError::kNoCookies;
  return {};
}

}  // namespace vantorel
