/*
 * Tests the NTS key-exchange records: the fixed request that BuildNtsKeRequest makes,
 * NtsKeMessageLength, and ParseNtsKeReply, which turns a reply's records into an NtsKeReply of
 * cookies, server name and port, or returns an error code. Replies are assembled record by record
 * with Record, and each case changes one piece of an otherwise good reply. The second test feeds
 * the parser every prefix of a message, and messages with trailing bytes or a repeated port
 * record.
 */
#include "core/ntp/nts_records.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel {
namespace {

using Bytes = std::vector<uint8_t>;

// Type and body length, both big-endian, then the body. Unlike the packet fields, the length
// counts only the body: a two-byte body gives 00 02.
void Record(Bytes& out, uint16_t type, const Bytes& body) {
  out.push_back(static_cast<uint8_t>(type >> 8));
  out.push_back(static_cast<uint8_t>(type));
  out.push_back(static_cast<uint8_t>(body.size() >> 8));
  out.push_back(static_cast<uint8_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

TEST(NtsKeRequest, AsksForNtpV4WithAesSivAndEnds) {
  // Next protocol (critical) NTPv4, AEAD algorithm 15, end of message (critical).
  const Bytes expected = {0x80, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04,
                          0x00, 0x02, 0x00, 0x0F, 0x80, 0x00, 0x00, 0x00};
  EXPECT_EQ(BuildNtsKeRequest(), expected);
  // The request ends with its own end-of-message record, so its length is all sixteen bytes.
  EXPECT_EQ(NtsKeMessageLength(BuildNtsKeRequest()), expected.size());
}

TEST(NtsKeReplies, EachRecordAsTheClientMustTakeIt) {
  using namespace nts_record;
  // The defaults make a good reply: next protocol 0, AEAD 15, eight cookies and an end record. An
  // emptied protocol or AEAD body leaves that record out.
  struct Pieces {
    Bytes protocol = {0, 0};
    Bytes aead = {0, 15};
    int cookies = 8;
    Bytes extra;  // records before the end
    bool end = true;
  };
  struct Case {
    const char* name;
    std::function<void(Pieces&)> change;
    std::error_code code;
  };
  // Appends one record after the cookies and before the end record.
  const auto extra = [](uint16_t type, Bytes body) {
    return [type, body](Pieces& p) { Record(p.extra, type, body); };
  };
  const Case cases[] = {
      {"good", [](Pieces&) {}, {}},
      {"no AEAD record", [](Pieces& p) { p.aead.clear(); }, NtsError::kNoAead},
      {"another AEAD",
       [](Pieces& p) {
         p.aead = {0, 16};
       },
       NtsError::kNoAead},
      {"no next protocol", [](Pieces& p) { p.protocol.clear(); }, NtsError::kNoNextProtocol},
      {"another next protocol",
       [](Pieces& p) {
         p.protocol = {0x80, 0};
       },
       NtsError::kNoNextProtocol},
      {"odd next protocol body",
       [](Pieces& p) {
         p.protocol = {0, 0, 0};
       },
       NtsError::kMalformed},
      {"error record", extra(kCritical | kError, {0, 1}), NtsError::kServerError},
      {"warning record", extra(kCritical | kWarning, {0, 1}), NtsError::kServerWarning},
      {"unknown critical record", extra(kCritical | 0x4321, {1, 2, 3}), NtsError::kUnknownCritical},
      {"unknown record, not critical", extra(0x4321, {1, 2, 3}), {}},
      {"no cookie", [](Pieces& p) { p.cookies = 0; }, NtsError::kNoCookies},
      {"empty cookie", extra(kNewCookie, {}), NtsError::kMalformed},
      {"cookie too long", extra(kNewCookie, Bytes(257, 1)), NtsError::kMalformed},
      {"port record of one byte", extra(kPort, {1}), NtsError::kMalformed},
      {"server name with a NUL", extra(kServer, {'a', 0, 'b'}), NtsError::kMalformed},
      {"no end of message", [](Pieces& p) { p.end = false; }, NtsError::kTruncated},
  };
  for (const Case& c : cases) {
    Pieces pieces;
    c.change(pieces);
    Bytes message;
    if (!pieces.protocol.empty()) Record(message, kCritical | kNextProtocol, pieces.protocol);
    if (!pieces.aead.empty()) Record(message, kAead, pieces.aead);
    // Every byte of cookie i equals i, which lets the check below recognise cookie 7.
    for (int i = 0; i < pieces.cookies; ++i) Record(message, kNewCookie, Bytes(100, uint8_t(i)));
    message.insert(message.end(), pieces.extra.begin(), pieces.extra.end());
    if (pieces.end) Record(message, kCritical | kEndOfMessage, {});
    NtsKeReply reply;
    const std::error_code error = ParseNtsKeReply(message, &reply);
    EXPECT_EQ(error, c.code) << c.name << ": " << error.message();
    // A length is known exactly when an end record was written, whatever error the parse reports.
    EXPECT_EQ(NtsKeMessageLength(message).has_value(), pieces.end) << c.name;
    if (!c.code) {
      ASSERT_EQ(reply.cookies.size(), 8u) << c.name;
      EXPECT_EQ(reply.cookies[7], Bytes(100, 7)) << c.name;
      // A reply with no server or port record leaves the name empty and the port unset.
      EXPECT_TRUE(reply.server.empty()) << c.name;
      EXPECT_FALSE(reply.port) << c.name;
    }
  }
}

TEST(NtsKeReplies, ServerAndPortAreHonouredAndCutMessagesWait) {
  using namespace nts_record;
  Bytes message;
  Record(message, kCritical | kNextProtocol, {0, 0});
  Record(message, kCritical | kAead, {0, 15});
  Record(message, kServer, {'n', 't', 'p', '.', 'e', 'x'});
  Record(message, kPort, {0x12, 0x34});
  for (int i = 0; i < 10; ++i) Record(message, kNewCookie, Bytes(64, uint8_t(i)));
  Record(message, kCritical | kEndOfMessage, {});
  NtsKeReply reply;
  ASSERT_FALSE(ParseNtsKeReply(message, &reply));
  EXPECT_EQ(reply.server, "ntp.ex");
  EXPECT_EQ(reply.port, 0x1234);
  EXPECT_EQ(reply.cookies.size(), kNtsCookiesWanted);  // the two beyond are of no use

  // A message read in pieces: each cut is "read on", never a length, and parses as cut.
  for (size_t cut = 0; cut < message.size(); ++cut) {
    // Every prefix, including the empty one, lacks the end record.
    const std::span<const uint8_t> part(message.data(), cut);
    EXPECT_FALSE(NtsKeMessageLength(part)) << cut;
    EXPECT_EQ(ParseNtsKeReply(part, &reply), NtsError::kTruncated) << cut;
  }
  // Bytes after the end are no part of the message, and not taken as one.
  Bytes longer = message;
  longer.push_back(0);
  // The length stops at the end record, while the whole buffer fails to parse because one byte
  // follows it.
  EXPECT_EQ(NtsKeMessageLength(longer), message.size());
  EXPECT_EQ(ParseNtsKeReply(longer, &reply), NtsError::kMalformed);
  // A second port record.
  Bytes twice = message;
  // Removes the four-byte end record, adds a second port record, then ends the message again.
  twice.resize(twice.size() - 4);
  Record(twice, kPort, {0, 1});
  Record(twice, kCritical | kEndOfMessage, {});
  EXPECT_EQ(ParseNtsKeReply(twice, &reply), NtsError::kMalformed);
}

}  // namespace
}  // namespace vantorel
