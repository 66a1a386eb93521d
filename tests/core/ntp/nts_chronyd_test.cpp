#include <gtest/gtest.h>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/ntp/nts_client.h"
#include "core/platform/tls_client.h"
#include "support/nts_chronyd_server.h"

namespace vantorel {
namespace {

using std::chrono::steady_clock;

#ifdef _WIN32
using Socket = SOCKET;
constexpr int kStream = SOCK_STREAM;
void CloseSocket(Socket socket) {
  ::closesocket(socket);
}
void SendSome(Socket socket, const char* data, int size) {
  ::send(socket, data, size, 0);
}
#else
using Socket = int;
constexpr int kStream = SOCK_STREAM | SOCK_CLOEXEC;
void CloseSocket(Socket socket) {
  ::close(socket);
}
void SendSome(Socket socket, const char* data, int size) {
  static_cast<void>(::write(socket, data, static_cast<size_t>(size)));
}
#endif

NtsKeyExchangeOptions Options(const test::NtsChronydServer& server, const std::string& name) {
  NtsKeyExchangeOptions options;
  options.name = name;
  options.address = platform::NetAddress::V4(*platform::ParseDottedQuad("127.0.0.1"));
  options.port = server.KeyExchangePort();
  options.trustFile = server.AuthorityFile();
  options.timeout = std::chrono::milliseconds(5000);
  return options;
}

double Milliseconds(steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Key exchange, then authenticated exchanges whose offsets must match the server's clock; the
// median, as one exchange held up by a busy machine says nothing of the client.
void ExchangeAndMeasure(const test::NtsChronydServer& server, double expectedOffset) {
  NtsClient client;
  NtsAssociation association;
  std::string problem;
  const auto started = steady_clock::now();
  const std::error_code error =
      client.KeyExchange(Options(server, test::NtsChronydServer::kName), &association, &problem);
  const auto took = steady_clock::now() - started;
  ASSERT_FALSE(error) << error.message() << " " << problem;
  ASSERT_EQ(association.cookies.size(), kNtsCookiesWanted);
  // The time port is not 123, so the server must have named it.
  EXPECT_EQ(association.ntpPort, server.NtpPort());
  std::printf("nts key exchange: %.1f ms, %zu cookies of %zu bytes\n", Milliseconds(took),
              association.cookies.size(), association.cookies.front().size());

  std::vector<double> offsets;
  std::vector<double> delays;
  for (int i = 0; i < 5; ++i) {
    SntpResult result;
    NtsExchangeFacts facts;
    const std::error_code query =
        client.Query(association, std::chrono::milliseconds(1500), &result, &facts);
    ASSERT_FALSE(query) << query.message();
    EXPECT_EQ(facts.rejected, 0u);
    // Each answer replaces the cookie its request spent.
    EXPECT_EQ(association.cookies.size(), kNtsCookiesWanted);
    if (i == 0) {
      std::printf("nts request %zu bytes, reply %zu bytes\n", facts.requestBytes, facts.replyBytes);
    }
    offsets.push_back(result.clockOffset);
    delays.push_back(result.roundTripDelay);
  }
  std::sort(offsets.begin(), offsets.end());
  std::sort(delays.begin(), delays.end());
  std::printf("nts offset %.3f ms (server off by %+.1f s), delay %.3f ms\n", offsets[2] * 1e3,
              expectedOffset, delays[2] * 1e3);
  EXPECT_NEAR(offsets[2], expectedOffset, 0.005);
  EXPECT_LT(delays[2], 0.005);

  // An answer that does not verify, as a forger's would not, is never taken: the query waits
  // on for an authentic one until its time-out. Its cookie is spent all the same.
  association.serverToClient[0] ^= 1;
  SntpResult result;
  NtsExchangeFacts facts;
  EXPECT_EQ(client.Query(association, std::chrono::milliseconds(500), &result, &facts),
            platform::NetError::kTimedOut);
  EXPECT_EQ(facts.rejected, 1u);  // the true answer, which no longer verifies
  EXPECT_EQ(association.cookies.size(), kNtsCookiesWanted - 1);
}

TEST(NtsAgainstChronyd, AuthenticatedOffsetsAndCertificateChecks) {
  test::NtsChronydServer server;
  ASSERT_TRUE(server.Ready()) << server.Problem();
  ExchangeAndMeasure(server, 0.0);

  NtsClient client;
  NtsAssociation association;
  std::string problem;
  // The certificate names the address as well.
  EXPECT_FALSE(client.KeyExchange(Options(server, "127.0.0.1"), &association, &problem)) << problem;
  // A certificate for another name is refused, as is one the system's store does not vouch
  // for.
  EXPECT_EQ(client.KeyExchange(Options(server, "other.vantorel.test"), &association, &problem),
            platform::TlsError::kCertificate);
  std::printf("another name: %s\n", problem.c_str());
  auto systemStore = Options(server, test::NtsChronydServer::kName);
  systemStore.trustFile.clear();
  EXPECT_EQ(client.KeyExchange(systemStore, &association, &problem),
            platform::TlsError::kCertificate);
  // Dates count only against a time known to be right: the certificate is two days old at
  // most.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  auto dated = Options(server, test::NtsChronydServer::kName);
  dated.knownGoodTime = now;
  EXPECT_FALSE(client.KeyExchange(dated, &association, &problem)) << problem;
  dated.knownGoodTime = now + 30 * 86400;
  EXPECT_EQ(client.KeyExchange(dated, &association, &problem), platform::TlsError::kCertificate);
  // Nothing listens: refused at once, not after the time-out.
  auto closed = Options(server, test::NtsChronydServer::kName);
  closed.port = server.NtpPort();
  const auto started = steady_clock::now();
  EXPECT_EQ(client.KeyExchange(closed, &association, &problem),
            platform::NetError::kConnectionRefused);
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(2));
}

// A server that takes the connection and closes it, before the handshake or in its middle
// (a few bytes of nonsense first): a failed key exchange, soon, and no keys.
TEST(NtsKeyExchange, ServerClosingEarlyGivesNoKeys) {
  for (const bool talk : {false, true}) {
    platform::StartSockets();
    const Socket listener = ::socket(AF_INET, kStream, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread server([listener, talk] {
      const Socket peer = ::accept(listener, nullptr, nullptr);
      if (talk) {
        const char nonsense[] = "\x16\x03\x03\x00\x02\x02";
        SendSome(peer, nonsense, sizeof nonsense);
      }
      CloseSocket(peer);
    });
    NtsKeyExchangeOptions options;
    options.name = test::NtsChronydServer::kName;
    options.address = platform::NetAddress::V4(address.sin_addr.s_addr);
    options.port = ntohs(address.sin_port);
    NtsClient client;
    NtsAssociation association;
    const auto started = steady_clock::now();
    EXPECT_EQ(client.KeyExchange(options, &association), platform::TlsError::kHandshake) << talk;
    EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(2)) << talk;
    EXPECT_TRUE(association.cookies.empty()) << talk;
    server.join();
    CloseSocket(listener);
  }
}

TEST(NtsAgainstChronyd, KernelStampKeepsAFakedClocksOffset) {
  test::NtsChronydServer server("+2.5");
  ASSERT_TRUE(server.Ready()) << server.Problem();
  ExchangeAndMeasure(server, 2.5);
}

}  // namespace
}  // namespace vantorel
