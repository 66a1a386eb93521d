/*
 * Tests SntpClient against local fakes: FakeNtpServer answers each request with the datagrams a
 * callback returns, optionally after a delay; SilentUdpPort never answers; ClosedUdpPort refuses;
 * and CountingResolver counts lookups and can be slowed or give no address. QueryOnce makes a
 * fresh client for every query, with the given time-out and resolver, and times the call. The
 * cases cover a good reply, one error code for each faulty reply, a stale datagram skipped,
 * time-outs, Abandon from another thread, and which names are looked up at all.
 */
#include "core/ntp/sntp_client.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstdio>
#include <functional>

#include "core/ntp/ntp_packet.h"
#include "support/fake_ntp_server.h"
#include "support/fakes.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::Datagram;
using test::FakeNtpServer;
using test::GoodReply;
using test::Request;
using Clock = std::chrono::steady_clock;

// A resolver that finds no address, so any lookup that does happen fails, and its count shows
// whether one was tried.
std::shared_ptr<test::CountingResolver> NoLookups() {
  return std::make_shared<test::CountingResolver>(std::nullopt);
}

struct Outcome {
  bool ok;
  std::error_code error;
  SntpResult result;
  // Time spent in Query, name lookup included.
  Clock::duration took;
};

// A good reply comes at once, so the default time-out costs nothing; it is long only so that a
// loaded machine never turns an answer into a time-out.
Outcome QueryOnce(const std::string& server, uint16_t port, uint32_t timeoutMs = 5000,
                  std::shared_ptr<platform::NameResolver> resolver = NoLookups()) {
  SntpClient client(platform::SystemClock(), std::move(resolver));
  client.SetTimeout(timeoutMs);
  Outcome o{};
  const auto start = Clock::now();
  o.error = client.Query(server, o.result, port);
  o.took = Clock::now() - start;
  o.ok = !o.error;
  return o;
}

TEST(SntpClient, DefaultTimeoutIsFiveSeconds) {
  EXPECT_EQ(SntpClient().Timeout(), 5000u);
}

TEST(SntpClient, GoodReplyGivesOffsetAndTimestamps) {
  FakeNtpServer server([](const Request& r) { return std::vector<Datagram>{GoodReply(r, 2.5)}; });
  const Outcome o = QueryOnce("127.0.0.1", server.Port());
  ASSERT_TRUE(o.ok) << o.error;
  // Off by half the round trip at most, however the trip's time fell on a busy machine.
  EXPECT_NEAR(o.result.clockOffset, 2.5, 0.001 + o.result.roundTripDelay / 2);
  EXPECT_GE(o.result.roundTripDelay, -0.002);
  EXPECT_LT(o.result.roundTripDelay, 0.1);
  EXPECT_EQ(o.result.stratum, 2);
  EXPECT_EQ(o.result.leapIndicator, 0);
  EXPECT_LE(o.result.originateTime.Value(), o.result.destinationTime.Value());
}

// Every faulty reply is a failed query with its own code, never a result.
TEST(SntpClient, FaultyRepliesFail) {
  struct Case {
    const char* name;
    std::function<void(Datagram&)> spoil;
    std::error_code code;
  };
  // GoodReply bytes: 0 holds leap, version and mode ((4 << 3) | 3 is mode 3, client), 1 is the
  // stratum, 0xC0 sets leap 3, 24 to 31 hold the originate stamp, and 40 onward the transmit
  // stamp. Forty bytes is shorter than a header.
  const Case cases[] = {
      {"short", [](Datagram& d) { d.resize(40); }, NtpError::kShortReply},
      {"mode 3", [](Datagram& d) { d[0] = (4 << 3) | 3; }, NtpError::kBadMode},
      {"stratum 0", [](Datagram& d) { d[1] = 0; }, NtpError::kKissOfDeath},
      {"LI 3", [](Datagram& d) { d[0] |= 0xC0; }, NtpError::kLeapAlarm},
      {"zero transmit", [](Datagram& d) { std::fill(d.begin() + 40, d.end(), 0); },
       NtpError::kZeroTransmit},
      // A forged originate is not an answer: the client waits on and times out.
      {"wrong originate", [](Datagram& d) { d[31] ^= 0x5A; }, platform::NetError::kTimedOut},
  };
  for (const Case& c : cases) {
    FakeNtpServer server([&](const Request& r) {
      Datagram d = GoodReply(r);
      c.spoil(d);
      return std::vector<Datagram>{d};
    });
    // A one-second time-out bounds the case that can only end by timing out.
    const Outcome o = QueryOnce("127.0.0.1", server.Port(), 1000);
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_EQ(o.error, c.code) << c.name;
  }
}

TEST(SntpClient, StaleDatagramIsSkippedForTheGoodReply) {
  FakeNtpServer server([](const Request& r) {
    Datagram stale = GoodReply(r, 100.0);
    // Byte 27 lies inside the originate stamp, so this datagram does not match the request. The
    // client must skip it and take the second datagram, giving an offset of 1.0 rather than 100.
    stale[27] ^= 0xFF;  // answers some earlier request
    return std::vector<Datagram>{stale, GoodReply(r, 1.0)};
  });
  const Outcome o = QueryOnce("127.0.0.1", server.Port());
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_NEAR(o.result.clockOffset, 1.0, 0.001 + o.result.roundTripDelay / 2);
}

TEST(SntpClient, SilentServerTimesOutOnTime) {
  test::SilentUdpPort silent;
  const Outcome o = QueryOnce("127.0.0.1", silent.Port(), 1500);
  std::printf("silent server: query failed after %.1f ms\n",
              std::chrono::duration<double, std::milli>(o.took).count());
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, platform::NetError::kTimedOut);
  EXPECT_GE(o.took, 1500ms);
  EXPECT_LE(o.took, 2500ms);  // not the 5 s default; the margin is for a loaded machine
}

// Abandon is called after 200 ms, once while waiting on a silent port and once during a
// three-second lookup.
TEST(SntpClient, AbandonEndsTheWaitAndEveryLaterQuery) {
  // Waiting for a silent server, and waiting for a name that takes long to look up.
  test::SilentUdpPort silent;
  struct Case {
    const char* server;
    std::shared_ptr<platform::NameResolver> resolver;
  };
  const Case cases[] = {
      {"127.0.0.1", NoLookups()},
      {"slow.example",
       std::make_shared<test::CountingResolver>(*platform::ParseDottedQuad("127.0.0.1"), 3000ms)},
  };
  for (const Case& c : cases) {
    SntpClient client(platform::SystemClock(), c.resolver);
    client.SetTimeout(5000);
    std::thread closer([&] {
      std::this_thread::sleep_for(200ms);
      client.Abandon();
    });
    SntpResult result;
    const auto start = Clock::now();
    const std::error_code error = client.Query(c.server, result, silent.Port());
    const auto took = Clock::now() - start;
    EXPECT_EQ(error, platform::NetError::kInterrupted) << c.server;
    EXPECT_LT(took, 1000ms) << c.server;  // not the 5 s time-out
    closer.join();
    const auto again = Clock::now();
    // Abandoning is lasting: the next query on the same client fails at once as well.
    EXPECT_NE(client.Query(c.server, result, silent.Port()), std::error_code());
    EXPECT_LT(Clock::now() - again, 1000ms);
  }
}

TEST(SntpClient, LateReplyPastTheTimeOutFails) {
  // The server holds its reply back for 400 ms, twice the 200 ms time-out.
  FakeNtpServer server([](const Request& r) { return std::vector<Datagram>{GoodReply(r)}; }, 400ms);
  const Outcome o = QueryOnce("127.0.0.1", server.Port(), 200);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, platform::NetError::kTimedOut);
}

TEST(SntpClient, ClosedPortFailsAtOnce) {
  // The refusal arrives before the time-out would, so the query ends early with its own code.
  const Outcome o = QueryOnce("127.0.0.1", test::ClosedUdpPort(), 1500);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, platform::NetError::kConnectionRefused);
  EXPECT_LT(o.took, 1000ms);  // not the 1.5 s time-out
}

TEST(SntpClient, DottedQuadStartsNoLookup) {
  FakeNtpServer server([](const Request& r) { return std::vector<Datagram>{GoodReply(r)}; });
  auto resolver = std::make_shared<test::CountingResolver>(std::nullopt);
  EXPECT_TRUE(QueryOnce("127.0.0.1", server.Port(), 5000, resolver).ok);
  EXPECT_EQ(resolver->calls.load(), 0);
}

TEST(SntpClient, NamesAreLookedUpAndUnresolvableOnesSendNothing) {
  FakeNtpServer server([](const Request& r) { return std::vector<Datagram>{GoodReply(r)}; });
  auto loopback = std::make_shared<test::CountingResolver>(*platform::ParseDottedQuad("127.0.0.1"));
  EXPECT_TRUE(QueryOnce("ntp.example", server.Port(), 5000, loopback).ok);
  EXPECT_EQ(loopback->calls.load(), 1);
  EXPECT_EQ(server.Requests(), 1);

  // An address that cannot be found sends nothing: the server's request count stays at one.
  auto nowhere = std::make_shared<test::CountingResolver>(std::nullopt);
  const Outcome o = QueryOnce("no.such.name.invalid", server.Port(), 5000, nowhere);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, platform::NetError::kHostNotFound);
  EXPECT_EQ(server.Requests(), 1);

  // The time-out covers the lookup as well: a three-second lookup under a 100 ms time-out fails
  // well before the lookup would finish.
  auto slow =
      std::make_shared<test::CountingResolver>(*platform::ParseDottedQuad("127.0.0.1"), 3000ms);
  const Outcome late = QueryOnce("slow.example", server.Port(), 100, slow);
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.error, platform::NetError::kTimedOut);
  EXPECT_LT(late.took, 1500ms);
  EXPECT_EQ(server.Requests(), 1);

  // An empty name, and a name with a NUL inside it, fail without reaching the server.
  for (const std::string& odd : {std::string(), std::string("a\0b", 3)}) {
    EXPECT_FALSE(QueryOnce(odd, server.Port(), 100, nowhere).ok);
  }
  EXPECT_EQ(server.Requests(), 1);
}

}  // namespace
}  // namespace vantorel
