#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "core/ntp/ntp_packet.h"
#include "core/ntp/nts_records.h"

// NTPv4 packets protected by Network Time Security: the extension fields of the request, and
// the checks a reply passes before its times are used.
namespace vantorel {

namespace nts_field {
inline constexpr uint16_t kUniqueId = 0x0104;
inline constexpr uint16_t kCookie = 0x0204;
inline constexpr uint16_t kCookiePlaceholder = 0x0304;
inline constexpr uint16_t kAuthenticator = 0x0404;
}  // namespace nts_field

inline constexpr size_t kNtsUniqueIdSize = 32;
inline constexpr size_t kNtsNonceSize = 16;
// A reply with seven new cookies of the largest size still fits.
inline constexpr size_t kNtsReplyBufferSize = 2048;
inline constexpr uint8_t kNtpV4ClientRequestByte = 0x23;  // LI 0, version 4, mode 3

using NtsKey = std::array<uint8_t, kNtsKeySize>;
using NtsUniqueId = std::array<uint8_t, kNtsUniqueIdSize>;
using NtsNonce = std::array<uint8_t, kNtsNonceSize>;

// The request: the NTPv4 header with our transmit time, the unique identifier, the cookie to
// spend, `placeholders` cookie placeholders (one more cookie back for each), and the
// authenticator over all of it, sealed with the client-to-server key. Empty when the cookie
// is empty or too long, or sealing failed.
std::vector<uint8_t> BuildNtsRequest(NtpTimestamp transmit, uint8_t timeNonce,
                                     const NtsUniqueId& uniqueId, std::span<const uint8_t> cookie,
                                     size_t placeholders, const NtsKey& clientToServer,
                                     const NtsNonce& nonce);

// Takes the NTS part of a datagram answering the request with that identifier: nothing when
// the identifier is ours and inside the authenticated part and the authenticator verifies
// with the server-to-client key; the new cookies (from the encrypted part) are then appended.
// NtsError::kNak for an NTSN kiss carrying our identifier (no authenticator on it). The
// header's own checks are the caller's.
std::error_code CheckNtsFields(std::span<const uint8_t> datagram, const NtsUniqueId& uniqueId,
                               const NtsKey& serverToClient,
                               std::vector<std::vector<uint8_t>>* cookies);

// Whether a datagram failing with this error could be anyone's (forged, altered, or another
// request's): the wait for the true answer goes on.
bool NtsKeepsWaiting(const std::error_code& error);

}  // namespace vantorel
