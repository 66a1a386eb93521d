/*
 * Builds SNTP client requests and judges server replies, and gives NtpError its text through an
 * error category so its values convert to std::error_code. A request is 48 zero bytes apart from
 * the first byte, the transmit timestamp and a trailing nonce byte. Its transmit bytes, kept with
 * RequestTransmitBytes, are later handed to CheckNtpReply, which compares them with the reply's
 * originate field before it parses the rest with ParseNtpReply.
 */
#include "core/ntp/ntp_packet.h"

#include <cstring>
#include <string>

namespace vantorel {
namespace {
constexpr int kServerMode = 4;
constexpr int kLeapAlarm = 3;
constexpr int kMaxStratum = 15;

class NtpCategoryImpl final : public std::error_category {
 public:
  const char* name() const noexcept override { return "ntp"; }
  std::string message(int code) const override {
    switch (static_cast<NtpError>(code)) {
      case NtpError::kShortReply:
        return "reply too short";
      case NtpError::kBadVersion:
        return "unknown version";
      case NtpError::kBadMode:
        return "not a server's reply";
      case NtpError::kKissOfDeath:
        return "kiss-o'-death";
      case NtpError::kUnsynchronised:
        return "server not synchronised";
      case NtpError::kLeapAlarm:
        return "server clock alarm";
      case NtpError::kZeroTransmit:
        return "no transmit time";
      case NtpError::kTransmitBeforeReceive:
        return "transmit before receive";
      case NtpError::kOriginateMismatch:
        return "not the answer to this request";
      case NtpError::kKissRate:
        return "asked too often (RATE)";
      case NtpError::kKissDeny:
        return "access denied (DENY, RSTR)";
    }
    // Reached only for a value outside the enumeration, such as an int cast to NtpError.
    return "ntp error " + std::to_string(code);
  }
};
}  // namespace

const std::error_category& NtpCategory() {
  // A function-local static gives one category object for the program; error codes compare their
  // categories by identity.
  static const NtpCategoryImpl category;
  return category;
}

std::error_code make_error_code(NtpError error) {
  return {static_cast<int>(error), NtpCategory()};
}

std::array<uint8_t, kNtpPacketSize> BuildNtpRequest(NtpTimestamp transmit, uint8_t nonce) {
  std::array<uint8_t, kNtpPacketSize> packet{};
  packet[0] = kNtpClientRequestByte;
  transmit.ToWire(&packet[kNtpTransmitOffset]);
  // Written after ToWire, into the last byte of the transmit field, which ToWire leaves zero
  // because it shifts the 24-bit fraction up by 8.
  packet[kNtpPacketSize - 1] = nonce;
  return packet;
}

NtpWireTimestamp RequestTransmitBytes(const std::array<uint8_t, kNtpPacketSize>& request) {
  NtpWireTimestamp bytes;
  std::memcpy(bytes.data(), &request[kNtpTransmitOffset], bytes.size());
  return bytes;
}

NtpReply ParseNtpReply(const std::array<uint8_t, kNtpReplyBufferSize>& buffer) {
  NtpReply reply;
  // Byte 0 packs LI in the top two bits, the version in the next three and the mode in the lowest
  // three; for example, 0x1C gives LI 0, version 3, mode 4.
  reply.leapIndicator = (buffer[0] & 0xC0) >> 6;
  reply.version = (buffer[0] >> 3) & 0x07;
  reply.mode = buffer[0] & 0x07;
  reply.stratum = buffer[1];
  reply.originate = NtpTimestamp::FromWire(&buffer[kNtpOriginateOffset]);
  reply.receive = NtpTimestamp::FromWire(&buffer[kNtpReceiveOffset]);
  reply.transmit = NtpTimestamp::FromWire(&buffer[kNtpTransmitOffset]);
  return reply;
}

std::error_code CheckNtpReply(const std::array<uint8_t, kNtpReplyBufferSize>& buffer, size_t length,
                              const NtpWireTimestamp& requestTransmit) {
  // Shorter replies lack the fixed fields; longer ones, up to the buffer's 68 bytes, pass, and
  // bytes past 48 are not read.
  if (length < kNtpPacketSize) return NtpError::kShortReply;
  // A server echoes our transmit timestamp bit for bit.
  if (std::memcmp(&buffer[kNtpOriginateOffset], requestTransmit.data(), requestTransmit.size()) !=
      0) {
    // Checked before anything else, so a datagram answering some other request is reported as a
    // mismatch rather than as a fault of the server.
    return NtpError::kOriginateMismatch;
  }
  // The time sent, decoded from the request's own bytes, is the era reference for the comparison
  // below.
  const NtpTimestamp sent = NtpTimestamp::FromWire(requestTransmit.data());
  const NtpReply reply = ParseNtpReply(buffer);
  if (reply.version < 1 || reply.version > 4) return NtpError::kBadVersion;
  if (reply.mode != kServerMode) return NtpError::kBadMode;
  // Stratum 0 is a kiss-o'-death; its four-character code sits in the reference id and is compared
  // as raw bytes.
  if (reply.stratum == 0) {
    const auto code = [&](const char* text) {
      return std::memcmp(&buffer[kNtpReferenceIdOffset], text, 4) == 0;
    };
    if (code("RATE")) return NtpError::kKissRate;
    if (code("DENY") || code("RSTR")) return NtpError::kKissDeny;
    return NtpError::kKissOfDeath;
  }
  if (reply.stratum > kMaxStratum) return NtpError::kUnsynchronised;
  if (reply.leapIndicator == kLeapAlarm) return NtpError::kLeapAlarm;
  if (reply.transmit.Value() == 0) return NtpError::kZeroTransmit;
  // Both times are moved into the era nearest the request before they are compared, so a pair that
  // straddles an era change is not misjudged.
  if (reply.transmit.InEraOf(sent).Value() < reply.receive.InEraOf(sent).Value()) {
    return NtpError::kTransmitBeforeReceive;
  }
  // A default error_code converts to false: the reply is taken.
  return {};
}

}  // namespace vantorel
