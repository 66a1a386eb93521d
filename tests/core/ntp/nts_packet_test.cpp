/*
 * Tests the NTS time packets: the requests BuildNtsRequest makes and the replies TakeNtsReply
 * accepts. The fixture fixes a key, a unique identifier and an originate time, and builds one
 * request so that it knows the transmit stamp the client sent. Good() assembles the pieces of a
 * reply that answers that request, and Seal turns the pieces into a datagram, sealing them with
 * SivSeal under the same key. Each reply case spoils the pieces before sealing or the bytes after,
 * then checks the error code and the cookie count. The request test checks sizes and layout, and
 * opens the request's tag with SivOpen.
 */
#include "core/ntp/nts_packet.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/ntp/nts_client.h"
#include "core/platform/tls_client.h"

namespace vantorel {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low sixteen bits big-endian and drops anything higher: 0x1234 gives 0x12 then 0x34.
void Put16(Bytes& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// The length counts the four header bytes as well: a 32-byte identifier gives 36, a 100-byte
// cookie 104. No padding is added, so callers pass bodies whose size is already a multiple of
// four.
void PutField(Bytes& out, uint16_t type, const Bytes& body) {
  Put16(out, type);
  Put16(out, 4 + body.size());
  out.insert(out.end(), body.begin(), body.end());
}

Bytes Filled(size_t size, uint8_t value) {
  return Bytes(size, value);
}

// A server's reply, as a test server seals it: header, unique identifier, then the
// authenticator whose encrypted part holds the new cookies. Each step can be spoiled before
// sealing or after.
struct ReplyPieces {
  // The 48-byte NTP header, which starts the associated data that the authenticator covers.
  Bytes header;
  NtsUniqueId uniqueId{};
  Bytes cookieField;  // the encrypted part's plaintext
  NtsKey key{};
  // Sixteen bytes, so the authenticator's nonce runs from offset 92 to 107 and its tag starts at
  // 108.
  Bytes nonce = Filled(16, 0x77);
  // When set, the identifier field is written after the authenticator, outside the bytes that were
  // sealed.
  bool uniqueIdAfterAuthenticator = false;
  // When false, the datagram ends after the identifier field.
  bool authenticator = true;
};

// SivSeal is given everything written so far (the header and, normally, the identifier field), so
// changing any of those bytes afterwards breaks the tag. The sealed output is the tag followed by
// the ciphertext. With two 104-byte cookie fields it is 16 + 208 = 224 bytes, and the good
// datagram is 48 + 36 + 8 + 16 + 224 = 332 bytes.
Bytes Seal(const ReplyPieces& pieces) {
  Bytes out = pieces.header;
  Bytes id(pieces.uniqueId.begin(), pieces.uniqueId.end());
  if (!pieces.uniqueIdAfterAuthenticator) PutField(out, nts_field::kUniqueId, id);
  if (pieces.authenticator) {
    Bytes sealed;
    EXPECT_FALSE(platform::SivSeal(pieces.key, pieces.nonce, out, pieces.cookieField, &sealed));
    Bytes body;
    Put16(body, pieces.nonce.size());
    Put16(body, sealed.size());
    body.insert(body.end(), pieces.nonce.begin(), pieces.nonce.end());
    body.insert(body.end(), sealed.begin(), sealed.end());
    PutField(out, nts_field::kAuthenticator, body);
  }
  if (pieces.uniqueIdAfterAuthenticator) PutField(out, nts_field::kUniqueId, id);
  return out;
}

class NtsReply : public testing::Test {
 protected:
  // The key and the identifier are filled with distinct, non-repeating bytes. The request carries
  // one 100-byte cookie and no placeholders: 48 + 36 + 104 + 40 = 228 bytes. Its eight-byte
  // transmit stamp is kept in `sent`, which a genuine reply must echo as its originate.
  void SetUp() override {
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < uniqueId.size(); ++i) uniqueId[i] = static_cast<uint8_t>(0xA0 + i);
    const Bytes request = BuildNtsRequest(t1, 9, uniqueId, Filled(100, 0xC0), 0, key, NtsNonce{});
    ASSERT_EQ(request.size(), 228u);
    std::copy_n(&request[kNtpTransmitOffset], 8, sent.begin());
  }

  // Byte 0 is leap 0, version 4, mode 4 (server), and byte 1 is stratum 2. The receive stamp is t1
  // plus 3 << 24 and the transmit stamp is 100 units later. Two cookie fields, of 0xD1 and 0xD2
  // bytes, form the plaintext to be sealed.
  ReplyPieces Good() const {
    ReplyPieces pieces;
    pieces.header.assign(48, 0);
    pieces.header[0] = (4 << 3) | 4;
    pieces.header[1] = 2;
    std::copy(sent.begin(), sent.end(), pieces.header.begin() + kNtpOriginateOffset);
    NtpTimestamp{t1.Value() + (uint64_t{3} << 24)}.ToWire(&pieces.header[kNtpReceiveOffset]);
    NtpTimestamp{t1.Value() + (uint64_t{3} << 24) + 100}.ToWire(&pieces.header[kNtpTransmitOffset]);
    pieces.uniqueId = uniqueId;
    pieces.key = key;
    PutField(pieces.cookieField, nts_field::kCookie, Filled(100, 0xD1));
    PutField(pieces.cookieField, nts_field::kCookie, Filled(100, 0xD2));
    return pieces;
  }

  // Checks the reply against the same stamp, identifier and key the request used, so only a change
  // made to the reply can cause a failure. The destination time is t1 plus 1 << 22.
  std::error_code Take(const Bytes& datagram, std::vector<Bytes>* cookies) const {
    SntpResult result;
    result.originateTime = t1;
    result.destinationTime = NtpTimestamp{t1.Value() + (uint64_t{1} << 22)};
    return TakeNtsReply(datagram, sent, uniqueId, key, result, cookies);
  }

  const NtpTimestamp t1{uint64_t{3'900'000'000} << 24};
  NtpWireTimestamp sent{};
  NtsKey key{};
  NtsUniqueId uniqueId{};
};

TEST_F(NtsReply, OnlyAnAuthenticReplyToThisRequestGivesATime) {
  // Toggles the low bit of one datagram byte after sealing, so the datagram stays the same length.
  const auto flip = [](size_t at) { return [at](Bytes& b) { b[at] ^= 0x01; }; };
  // Stratum 0 and a four-letter reference identifier make a kiss code. It is applied before
  // sealing, so it is authenticated unless the case also drops the authenticator.
  const auto kiss = [](const char* code) {
    return [code](ReplyPieces& p) {
      p.header[1] = 0;
      std::copy_n(code, 4, &p.header[kNtpReferenceIdOffset]);
    };
  };
  const auto none = [](ReplyPieces&) {};
  const auto untouched = [](Bytes&) {};
  // Offsets in the good reply: header 0..47, identifier field 48..83, authenticator field
  // 84.. (its nonce from 92, the tag from 108, the sealed cookies from 124).
  struct Case {
    const char* name;
    std::function<void(ReplyPieces&)> before;
    std::function<void(Bytes&)> after;
    std::error_code code;
    size_t cookies;
  };
  // Length bytes: 87 is the low byte of the authenticator field's length, 51 that of the
  // identifier field's (36 + 2 = 38 is not a multiple of four), 88 the high byte of the nonce
  // length (0x4010), and 90 the high byte of the sealed length (0x10E0).
  const Case cases[] = {
      {"good", none, untouched, {}, 2},
      {"header byte flipped (receive time)", none, flip(kNtpReceiveOffset + 3),
       NtsError::kNotAuthenticated, 0},
      {"header byte flipped (stratum)", none, flip(1), NtsError::kNotAuthenticated, 0},
      {"origin not ours", none, flip(kNtpOriginateOffset + 7), NtpError::kOriginateMismatch, 0},
      {"identifier byte flipped", none, flip(48 + 4 + 5), NtsError::kUniqueIdMismatch, 0},
      {"authenticator nonce flipped", none, flip(92 + 2), NtsError::kNotAuthenticated, 0},
      {"tag flipped", none, flip(108 + 15), NtsError::kNotAuthenticated, 0},
      {"sealed cookie flipped", none, flip(124 + 60), NtsError::kNotAuthenticated, 0},
      {"another request's identifier", [](ReplyPieces& p) { p.uniqueId[0] ^= 0xFF; }, untouched,
       NtsError::kUniqueIdMismatch, 0},
      {"sealed with another key", [](ReplyPieces& p) { p.key[31] ^= 0x80; }, untouched,
       NtsError::kNotAuthenticated, 0},
      {"identifier outside the authenticated part",
       [](ReplyPieces& p) { p.uniqueIdAfterAuthenticator = true; }, untouched,
       NtsError::kUniqueIdUnprotected, 0},
      {"no authenticator", [](ReplyPieces& p) { p.authenticator = false; }, untouched,
       NtsError::kNotAuthenticated, 0},
      {"RATE without authentication",
       [&](ReplyPieces& p) {
         // Without authentication the RATE is not obeyed; the reply is merely one that does not
         // verify.
         kiss("RATE")(p);
         p.authenticator = false;
       },
       untouched, NtsError::kNotAuthenticated, 0},
      {"DENY without authentication",
       [&](ReplyPieces& p) {
         kiss("DENY")(p);
         p.authenticator = false;
       },
       untouched, NtsError::kNotAuthenticated, 0},
      {"RATE authenticated is obeyed", kiss("RATE"), untouched, NtpError::kKissRate, 0},
      {"NTSN with our identifier",
       [&](ReplyPieces& p) {
         // An unauthenticated NTSN still counts as a refusal, but only when it carries this
         // request's identifier.
         kiss("NTSN")(p);
         p.authenticator = false;
       },
       untouched, NtsError::kNak, 0},
      {"NTSN with another identifier",
       [&](ReplyPieces& p) {
         kiss("NTSN")(p);
         p.authenticator = false;
         // The same NTSN with one identifier byte changed is treated as an answer to some other
         // request.
         p.uniqueId[3] ^= 1;
       },
       untouched, NtsError::kUniqueIdMismatch, 0},
      {"authenticated but unsynchronised", [](ReplyPieces& p) { p.header[0] |= 0xC0; }, untouched,
       NtpError::kLeapAlarm, 0},
      {"datagram cut short", none, [](Bytes& b) { b.resize(b.size() - 8); }, NtsError::kTruncated,
       0},
      {"field length past the datagram", none,
       [](Bytes& b) { b[84 + 3] = static_cast<uint8_t>(b[84 + 3] + 8); }, NtsError::kTruncated, 0},
      {"field length not a multiple of four", none,
       [](Bytes& b) { b[48 + 3] = static_cast<uint8_t>(b[48 + 3] + 2); }, NtsError::kTruncated, 0},
      {"nonce length past the field", none, [](Bytes& b) { b[88] = 0x40; }, NtsError::kTruncated,
       0},
      {"sealed length past the field", none, [](Bytes& b) { b[90] = 0x10; }, NtsError::kTruncated,
       0},
      {"header only", none, [](Bytes& b) { b.resize(48); }, NtsError::kNotAuthenticated, 0},
      {"shorter than a header", none, [](Bytes& b) { b.resize(47); }, NtpError::kShortReply, 0},
  };
  // Each case starts from a fresh good reply, so exactly one spoilage is in effect.
  for (const Case& c : cases) {
    ReplyPieces pieces = Good();
    c.before(pieces);
    Bytes datagram = Seal(pieces);
    c.after(datagram);
    std::vector<Bytes> cookies;
    const std::error_code error = Take(datagram, &cookies);
    EXPECT_EQ(error, c.code) << c.name << ": " << error.message();
    EXPECT_EQ(cookies.size(), c.cookies) << c.name;
    // Whatever a forger can send without the key only makes the client wait on.
    if (c.code == NtsError::kNotAuthenticated || c.code == NtsError::kUniqueIdMismatch ||
        c.code == NtsError::kUniqueIdUnprotected || c.code == NtsError::kTruncated) {
      EXPECT_TRUE(NtsKeepsWaiting(error)) << c.name;
    }
  }
  // The cookies come back in the order they were sealed: the second one holds the 0xD2 bytes.
  std::vector<Bytes> cookies;
  ASSERT_FALSE(Take(Seal(Good()), &cookies));
  EXPECT_EQ(cookies[1], Filled(100, 0xD2));
}

TEST_F(NtsReply, RequestIsAuthenticatedAndAsksForTheMissingCookies) {
  const Bytes cookie = Filled(100, 0xC0);
  // For 0, 3 and 7 placeholders the sizes are 332, 644 and 1060 bytes.
  for (const size_t placeholders : {size_t{0}, size_t{3}, size_t{7}}) {
    const NtsNonce nonce{1, 2, 3};
    const Bytes request = BuildNtsRequest(t1, 9, uniqueId, cookie, placeholders, key, nonce);
    // Header, identifier (36), cookie (104), placeholders as long as the cookie, and the
    // authenticator (40): a nonce and the tag over an empty plaintext.
    ASSERT_EQ(request.size(), 48 + 36 + 104 * (1 + placeholders) + 40) << placeholders;
    // 0x23 is leap 0, version 4, mode 3 (client).
    EXPECT_EQ(request[0], 0x23);
    // Bytes 48 to 51 are the identifier field's type and length; its body follows.
    EXPECT_EQ(Bytes(request.begin() + 52, request.begin() + 84),
              Bytes(uniqueId.begin(), uniqueId.end()));
    // The authenticator is the last field: a four-byte field header, two lengths, a 16-byte nonce
    // and a 16-byte tag.
    const size_t authenticator = request.size() - 40;
    EXPECT_EQ(request[authenticator + 1], 0x04);
    Bytes plain;
    // Skips the field header and lengths (8 bytes) and the nonce (16 bytes) to reach the tag.
    const auto tag = std::span(request).subspan(authenticator + 8 + 16, 16);
    // Everything before the authenticator is the associated data, and the plaintext is empty, so
    // the tag alone must verify.
    EXPECT_FALSE(
        platform::SivOpen(key, nonce, std::span(request).first(authenticator), tag, &plain));
    Bytes altered = request;
    // Changing one byte of the transmit stamp must make the same tag fail to verify.
    altered[kNtpTransmitOffset] ^= 1;
    EXPECT_EQ(platform::SivOpen(key, nonce, std::span(altered).first(authenticator), tag, &plain),
              platform::TlsError::kForged);
  }
  // With an empty cookie, or a 257-byte one, no request is built at all.
  EXPECT_TRUE(BuildNtsRequest(t1, 9, uniqueId, {}, 0, key, NtsNonce{}).empty());
  EXPECT_TRUE(BuildNtsRequest(t1, 9, uniqueId, Filled(257, 1), 0, key, NtsNonce{}).empty());
}

}  // namespace
}  // namespace vantorel
