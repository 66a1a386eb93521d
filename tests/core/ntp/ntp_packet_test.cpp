/*
 * Tests for building NTP requests and for checking and parsing replies, all on a 48-byte-or-longer
 * buffer. ValidReply builds a reply that passes every check for a given request, and each case
 * damages one field to get exactly one error code. The request's transmit bytes, nonce included,
 * must come back unchanged as the reply's originate field.
 */
#include "core/ntp/ntp_packet.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel {
namespace {

using Buffer = std::array<uint8_t, kNtpReplyBufferSize>;

// A reply that passes every check, for the request whose transmit bytes are given.
Buffer ValidReply(const NtpWireTimestamp& sent) {
  // The buffer is zeroed, so the reference id and every field not set below stay zero.
  Buffer b{};
  // Leap indicator in the top two bits, version in bits 3 to 5, mode in the low three; the cases
  // below change these same bits.
  b[0] = (0 << 6) | (4 << 3) | 4;
  // Stratum 2 keeps the reply from being read as a kiss-o'-death.
  b[1] = 2;
  std::copy(sent.begin(), sent.end(), b.begin() + kNtpOriginateOffset);
  // Timestamps hold whole seconds above a 24-bit fraction, so this is a server time with a
  // fraction of 5 units.
  const NtpTimestamp server{(uint64_t{3'900'000'000} << 24) + 5};
  server.ToWire(&b[kNtpReceiveOffset]);
  // Transmit is 100 units after receive; ParseNtpReply's test reads back that gap.
  NtpTimestamp{server.Value() + 100}.ToWire(&b[kNtpTransmitOffset]);
  return b;
}

// Turns a reply into a kiss: the stratum, 0 by default, plus four code characters in the reference
// id.
void Kiss(Buffer& b, const char* code, uint8_t stratum = 0) {
  b[1] = stratum;
  std::copy_n(code, 4, &b[kNtpReferenceIdOffset]);
}

TEST(NtpRequest, IsAllZeroButModeByteTransmitAndNonce) {
  const NtpTimestamp t1{(uint64_t{3'900'000'000} << 24) + 0x123456};
  const auto request = BuildNtpRequest(t1, 0xAB);
  EXPECT_EQ(request[0], 0x1B);
  // Every byte before the transmit timestamp is zero.
  for (size_t i = 1; i < kNtpTransmitOffset; ++i) EXPECT_EQ(request[i], 0) << i;
  // The nonce sits below the timestamp's resolution: the timestamp reads back unchanged.
  EXPECT_EQ(NtpTimestamp::FromWire(&request[kNtpTransmitOffset]), t1);
  // The nonce is the last wire byte, which the 24-bit fraction never uses, so t1 still reads back
  // whole.
  EXPECT_EQ(request[47], 0xAB);
}

TEST(NtpReplyChecks, EachFaultHasItsOwnCode) {
  const NtpWireTimestamp sent =
      RequestTransmitBytes(BuildNtpRequest(NtpTimestamp{uint64_t{3'900'000'000} << 24}, 7));
  struct Case {
    const char* name;
    std::function<void(Buffer&)> spoil;
    // The reply length passed to the check, apart from the buffer's size.
    size_t length;
    std::error_code code;
  };
  const Case cases[] = {
      {"valid", [](Buffer&) {}, 48, {}},
      {"valid with key and digest", [](Buffer&) {}, 68, {}},
      {"version 1 passes", [](Buffer& b) { b[0] = (1 << 3) | 4; }, 48, {}},
      {"version 3 passes", [](Buffer& b) { b[0] = (3 << 3) | 4; }, 48, {}},
      {"short", [](Buffer&) {}, 47, NtpError::kShortReply},
      {"version 0", [](Buffer& b) { b[0] = (0 << 3) | 4; }, 48, NtpError::kBadVersion},
      {"version 5", [](Buffer& b) { b[0] = (5 << 3) | 4; }, 48, NtpError::kBadVersion},
      {"mode 3 (a client)", [](Buffer& b) { b[0] = (4 << 3) | 3; }, 48, NtpError::kBadMode},
      {"mode 5 (broadcast)", [](Buffer& b) { b[0] = (4 << 3) | 5; }, 48, NtpError::kBadMode},
      {"stratum 0: kiss-o'-death", [](Buffer& b) { b[1] = 0; }, 48, NtpError::kKissOfDeath},
      {"kiss code RATE", [](Buffer& b) { Kiss(b, "RATE"); }, 48, NtpError::kKissRate},
      {"kiss code DENY", [](Buffer& b) { Kiss(b, "DENY"); }, 48, NtpError::kKissDeny},
      {"kiss code RSTR", [](Buffer& b) { Kiss(b, "RSTR"); }, 48, NtpError::kKissDeny},
      {"kiss code INIT", [](Buffer& b) { Kiss(b, "INIT"); }, 48, NtpError::kKissOfDeath},
      {"a stratum 2 reference id RATE is no kiss", [](Buffer& b) { Kiss(b, "RATE", 2); }, 48, {}},
      {"stratum 16", [](Buffer& b) { b[1] = 16; }, 48, NtpError::kUnsynchronised},
      {"stratum 15 passes", [](Buffer& b) { b[1] = 15; }, 48, {}},
      {"LI 3", [](Buffer& b) { b[0] |= 0xC0; }, 48, NtpError::kLeapAlarm},
      {"LI 1 passes", [](Buffer& b) { b[0] |= 0x40; }, 48, {}},
      {"zero transmit", [](Buffer& b) { std::fill_n(&b[kNtpTransmitOffset], 8, 0); }, 48,
       NtpError::kZeroTransmit},
      {"transmit before receive",
       [](Buffer& b) {
         std::swap_ranges(&b[kNtpReceiveOffset], &b[kNtpReceiveOffset + 8], &b[kNtpTransmitOffset]);
       },
       48, NtpError::kTransmitBeforeReceive},
      {"originate differs in the nonce", [](Buffer& b) { b[kNtpOriginateOffset + 7] ^= 1; }, 48,
       NtpError::kOriginateMismatch},
      {"originate zero", [](Buffer& b) { std::fill_n(&b[kNtpOriginateOffset], 8, 0); }, 48,
       NtpError::kOriginateMismatch},
  };
  // Each case starts from a fresh valid reply, so only its own damage is checked.
  for (const Case& c : cases) {
    Buffer reply = ValidReply(sent);
    c.spoil(reply);
    EXPECT_EQ(CheckNtpReply(reply, c.length, sent), c.code) << c.name;
  }
}

TEST(NtpReplyParse, ReadsTheFieldsAndIgnoresBytesPast48) {
  const NtpWireTimestamp sent{};
  Buffer reply = ValidReply(sent);
  // Sets the top bit, giving leap indicator 2 while version and mode stay 4.
  reply[0] |= 0x80;
  // Bytes past the 48-byte header are filled with a marker that must not reach any parsed field.
  for (size_t i = 48; i < reply.size(); ++i) reply[i] = 0xEE;
  const NtpReply parsed = ParseNtpReply(reply);
  EXPECT_EQ(parsed.leapIndicator, 2);
  EXPECT_EQ(parsed.version, 4);
  EXPECT_EQ(parsed.mode, 4);
  EXPECT_EQ(parsed.stratum, 2);
  EXPECT_EQ(parsed.transmit.Value() - parsed.receive.Value(), 100u);
}

}  // namespace
}  // namespace vantorel
