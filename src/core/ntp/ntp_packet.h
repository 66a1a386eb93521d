#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "core/ntp/ntp_timestamp.h"

namespace vantorel {

inline constexpr size_t kNtpPacketSize = 48;
// Header plus room for the optional key identifier and message digest.
inline constexpr size_t kNtpReplyBufferSize = 68;
inline constexpr uint8_t kNtpClientRequestByte = 0x1B;  // LI 0, version 3, mode 3
inline constexpr size_t kNtpOriginateOffset = 24;
inline constexpr size_t kNtpReceiveOffset = 32;
inline constexpr size_t kNtpTransmitOffset = 40;

// Why a reply is not taken: the first check it fails.
enum class NtpError {
  kShortReply = 1,
  kBadVersion,
  kBadMode,
  kKissOfDeath,     // stratum 0, a code other than those below
  kUnsynchronised,  // stratum 16 or more
  kLeapAlarm,       // LI 3: the server's clock is not synchronised
  kZeroTransmit,
  kTransmitBeforeReceive,
  kOriginateMismatch,  // not the answer to our request: keep waiting
  kKissRate,           // kiss code RATE: asked too often
  kKissDeny,           // kiss code DENY or RSTR: not to be asked at all
};
const std::error_category& NtpCategory();
std::error_code make_error_code(NtpError error);

inline constexpr size_t kNtpReferenceIdOffset = 12;

using NtpWireTimestamp = std::array<uint8_t, 8>;

// The request carries the transmit timestamp; the nonce fills the wire fraction's lowest
// byte, below the timestamp's resolution, so two requests of the same millisecond still
// differ and a reply to an earlier one is not taken for the answer to this one.
std::array<uint8_t, kNtpPacketSize> BuildNtpRequest(NtpTimestamp transmit, uint8_t nonce);
NtpWireTimestamp RequestTransmitBytes(const std::array<uint8_t, kNtpPacketSize>& request);

struct NtpReply {
  int32_t leapIndicator = 0;
  int32_t version = 0;
  int32_t mode = 0;
  int32_t stratum = 0;
  NtpTimestamp originate;
  NtpTimestamp receive;
  NtpTimestamp transmit;
};

// The fields of a reply buffer; bytes the server did not send read as zero.
NtpReply ParseNtpReply(const std::array<uint8_t, kNtpReplyBufferSize>& buffer);

// Nothing when a reply of that length answers the request whose transmit bytes are given and
// comes from a synchronised server; else the first check it fails.
std::error_code CheckNtpReply(const std::array<uint8_t, kNtpReplyBufferSize>& buffer, size_t length,
                              const NtpWireTimestamp& requestTransmit);

}  // namespace vantorel

template <>
struct std::is_error_code_enum<vantorel::NtpError> : std::true_type {};
