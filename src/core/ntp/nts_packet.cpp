#include "core/ntp/nts_packet.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/platform/tls_client.h"

namespace vantorel {
namespace {

// An extension field's header, and the smallest field a receiver must take.
constexpr size_t kFieldHeader = 4;
constexpr size_t kSmallestField = 16;

uint16_t Read16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

size_t Padded(size_t length) {
  return (length + 3) & ~size_t{3};
}

// A field whose body is `body`, zero-padded to a multiple of four and to the smallest size.
void PutField(std::vector<uint8_t>& out, uint16_t type, std::span<const uint8_t> body) {
  const size_t length = std::max(kSmallestField, kFieldHeader + Padded(body.size()));
  Put16(out, type);
  Put16(out, static_cast<uint16_t>(length));
  out.insert(out.end(), body.begin(), body.end());
  out.resize(out.size() + length - kFieldHeader - body.size(), 0);
}

struct Field {
  uint16_t type;
  size_t at;  // of its header
  std::span<const uint8_t> body;
};

// The fields from `at` to the end; nothing when one runs past it or has a length no sender
// may use.
std::optional<std::vector<Field>> Fields(std::span<const uint8_t> data, size_t at) {
  std::vector<Field> fields;
  while (at < data.size()) {
    if (data.size() - at < kFieldHeader) return std::nullopt;
    const size_t length = Read16(&data[at + 2]);
    if (length < kSmallestField || length % 4 != 0 || length > data.size() - at)
      return std::nullopt;
    fields.push_back(
        {Read16(&data[at]), at, data.subspan(at + kFieldHeader, length - kFieldHeader)});
    at += length;
  }
  return fields;
}

}  // namespace

std::vector<uint8_t> BuildNtsRequest(NtpTimestamp transmit, uint8_t timeNonce,
                                     const NtsUniqueId& uniqueId, std::span<const uint8_t> cookie,
                                     size_t placeholders, const NtsKey& clientToServer,
                                     const NtsNonce& nonce) {
  if (cookie.empty() || cookie.size() > kNtsMaxCookieSize) return {};
  const auto header = BuildNtpRequest(transmit, timeNonce);
  std::vector<uint8_t> out(header.begin(), header.end());
  out[0] = kNtpV4ClientRequestByte;  // extension fields are NTPv4's
  PutField(out, nts_field::kUniqueId, uniqueId);
  PutField(out, nts_field::kCookie, cookie);
  const std::vector<uint8_t> blank(cookie.size(), 0);
  for (size_t i = 0; i < placeholders; ++i) PutField(out, nts_field::kCookiePlaceholder, blank);
  // Nothing to hide in a request: the tag alone authenticates everything before it.
  std::vector<uint8_t> sealed;
  if (platform::SivSeal(clientToServer, nonce, out, {}, &sealed)) return {};
  std::vector<uint8_t> body;
  Put16(body, static_cast<uint16_t>(nonce.size()));
  Put16(body, static_cast<uint16_t>(sealed.size()));
  body.insert(body.end(), nonce.begin(), nonce.end());
  body.resize(Padded(body.size()), 0);
  body.insert(body.end(), sealed.begin(), sealed.end());
  PutField(out, nts_field::kAuthenticator, body);
  return out;
}

std::error_code CheckNtsFields(std::span<const uint8_t> datagram, const NtsUniqueId& uniqueId,
                               const NtsKey& serverToClient,
                               std::vector<std::vector<uint8_t>>* cookies) {
  if (datagram.size() < kNtpPacketSize) return NtpError::kShortReply;
  const auto fields = Fields(datagram, kNtpPacketSize);
  if (!fields) return NtsError::kTruncated;
  const Field* id = nullptr;
  const Field* authenticator = nullptr;
  for (const Field& field : *fields) {
    if (authenticator != nullptr) {
      // Whatever follows the authenticator is not covered by it.
      return field.type == nts_field::kUniqueId ? NtsError::kUniqueIdUnprotected
                                                : NtsError::kMalformed;
    }
    if (field.type == nts_field::kUniqueId) {
      if (id != nullptr) return NtsError::kMalformed;
      id = &field;
    } else if (field.type == nts_field::kAuthenticator) {
      authenticator = &field;
    }
  }
  const bool ours = id != nullptr && id->body.size() == uniqueId.size() &&
                    std::memcmp(id->body.data(), uniqueId.data(), uniqueId.size()) == 0;
  // The server could not read our cookie, and says so without a key to prove it: taken only
  // with our identifier, and all it can do is cost a key exchange.
  if (datagram[1] == 0 && std::memcmp(&datagram[kNtpReferenceIdOffset], "NTSN", 4) == 0 &&
      authenticator == nullptr) {
    return ours ? std::error_code(NtsError::kNak) : std::error_code(NtsError::kUniqueIdMismatch);
  }
  if (authenticator == nullptr) return NtsError::kNotAuthenticated;
  if (id == nullptr || !ours) return NtsError::kUniqueIdMismatch;

  const std::span<const uint8_t> body = authenticator->body;
  if (body.size() < 4) return NtsError::kTruncated;
  const size_t nonceLength = Read16(&body[0]);
  const size_t sealedLength = Read16(&body[2]);
  if (nonceLength == 0 || sealedLength < platform::kSivTagSize) return NtsError::kMalformed;
  if (Padded(nonceLength) + Padded(sealedLength) > body.size() - 4) return NtsError::kTruncated;
  const auto nonce = body.subspan(4, nonceLength);
  const auto sealed = body.subspan(4 + Padded(nonceLength), sealedLength);
  std::vector<uint8_t> plain;
  if (platform::SivOpen(serverToClient, nonce, datagram.first(authenticator->at), sealed, &plain))
    return NtsError::kNotAuthenticated;
  const auto inner = Fields(plain, 0);
  if (!inner) return NtsError::kMalformed;
  for (const Field& field : *inner) {
    if (field.type != nts_field::kCookie) continue;
    if (field.body.size() > kNtsMaxCookieSize) return NtsError::kMalformed;
    cookies->emplace_back(field.body.begin(), field.body.end());
  }
  return {};
}

bool NtsKeepsWaiting(const std::error_code& error) {
  return error == NtpError::kOriginateMismatch || error == NtsError::kNotAuthenticated ||
         error == NtsError::kUniqueIdMismatch || error == NtsError::kUniqueIdUnprotected ||
         error == NtsError::kTruncated || error == NtsError::kMalformed ||
         error == NtpError::kShortReply;
}

}  // namespace vantorel
