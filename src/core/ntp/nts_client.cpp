/*
 * Runs an NTS client in two stages: a key exchange over TLS that yields two keys, cookies and an
 * NTP address, then authenticated time queries that each spend one cookie. KeyExchange reads the
 * key-exchange reply until its full length is known, parses it, exports both keys from the TLS
 * session and, when the reply names another server, resolves that name within the same deadline.
 * Query builds a request from the association, waits until a datagram passes TakeNtsReply, and
 * refills the association's cookies from the answer. TakeNtsReply checks the echoed transmit time
 * and the authenticated fields before the header's kiss codes and times are used.
 */
#include "core/ntp/nts_client.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/platform/tls_client.h"

namespace vantorel {

using platform::NetError;

NtsClient::NtsClient(const platform::Clock& clock, std::shared_ptr<platform::NameResolver> resolver)
    : m_clock(clock), m_resolver(std::move(resolver)) {
  // Socket support is started in the constructor, before any key exchange or query opens a socket.
  platform::StartSockets();
}

std::error_code NtsClient::KeyExchange(const NtsKeyExchangeOptions& options,
                                       NtsAssociation* association, std::string* problem) {
  // One deadline covers connecting, writing, reading and the later name lookup.
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  platform::TlsOptions tls;
  tls.serverName = options.name;
  tls.protocol = kNtsKeProtocol;
  tls.trustFile = options.trustFile;
  tls.knownGoodTime = options.knownGoodTime;
  platform::TlsClient session;
  // fail copies the TLS session's description of the problem, and is used only for errors the
  // session reported; the truncation, size and parse errors return without it.
  const auto fail = [&](std::error_code error) {
    if (problem != nullptr) *problem = session.Problem();
    return error;
  };
  if (const std::error_code error = session.Connect(options.address, options.port, tls, deadline))
    return fail(error);
  if (const std::error_code error = session.Write(BuildNtsKeRequest())) return fail(error);

  std::vector<uint8_t> message;
  std::array<uint8_t, 1024> chunk;
  std::optional<size_t> length;
  // A reply of eight cookies is about a kilobyte; more than this is no key exchange.
  constexpr size_t kLongestReply = 16 * 1024;
  // Reads chunks until NtsKeMessageLength can tell where the message ends; the resize below cuts
  // off any bytes received past that length.
  while (!(length = NtsKeMessageLength(message))) {
    size_t received = 0;
    if (const std::error_code error = session.Read(chunk, &received)) return fail(error);
    if (received == 0) return NtsError::kTruncated;  // closed before the end of the message
    message.insert(message.end(), chunk.begin(), chunk.begin() + received);
    // The cap keeps a reply that never ends from growing the buffer without bound.
    if (message.size() > kLongestReply) return NtsError::kMalformed;
  }
  message.resize(*length);
  NtsKeReply reply;
  if (const std::error_code error = ParseNtsKeReply(message, &reply)) return error;

  NtsAssociation made;
  const auto c2s = NtsExporterContext(false);
  // The two contexts differ only in their direction flag; both keys use the same exporter label.
  const auto s2c = NtsExporterContext(true);
  if (const std::error_code error = session.Export(kNtsExporterLabel, c2s, made.clientToServer))
    return fail(error);
  if (const std::error_code error = session.Export(kNtsExporterLabel, s2c, made.serverToClient))
    return fail(error);
  // Closed only after both keys are exported.
  session.Close();

  made.cookies = std::move(reply.cookies);
  made.ntpAddress = options.address;
  // Without a port or a server in the reply, the association keeps its default port and the
  // key-exchange address.
  if (reply.port) made.ntpPort = *reply.port;
  if (!reply.server.empty()) {
    std::vector<platform::NetAddress> addresses;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The lookup gets whatever time remains, at least 1 ms, so a spent deadline still gives a
    // short attempt rather than a zero or negative wait.
    if (platform::ResolveServerName(m_resolver, reply.server,
                                    std::max(left, std::chrono::milliseconds(1)),
                                    &addresses) != platform::Lookup::kFound) {
      return NetError::kHostNotFound;
    }
    // Only the first resolved address is used.
    made.ntpAddress = addresses.front();
  }
  *association = std::move(made);
  return {};
}

std::error_code TakeNtsReply(std::span<const uint8_t> datagram,
                             const NtpWireTimestamp& sentTransmit, const NtsUniqueId& uniqueId,
                             const NtsKey& serverToClient, SntpResult& result,
                             std::vector<std::vector<uint8_t>>* cookies) {
  if (datagram.size() < kNtpPacketSize) return NtpError::kShortReply;
  if (std::memcmp(&datagram[kNtpOriginateOffset], sentTransmit.data(), sentTransmit.size()) != 0)
    return NtpError::kOriginateMismatch;
  std::vector<std::vector<uint8_t>> fresh;
  // The authenticated fields are checked, and the fresh cookies gathered, before anything in the
  // header is looked at.
  if (const std::error_code error = CheckNtsFields(datagram, uniqueId, serverToClient, &fresh))
    return error;
  // Only now, authenticated, may the header's kiss codes and times count.
  std::array<uint8_t, kNtpReplyBufferSize> header{};
  // The header is copied into a zeroed buffer of reply size because TakeSntpReply takes that
  // array; the length passed is 48, so only header bytes count.
  std::memcpy(header.data(), datagram.data(), kNtpPacketSize);
  if (const std::error_code error = TakeSntpReply(header, kNtpPacketSize, sentTransmit, result))
    return error;
  // Cookies are added only once the whole reply is taken; a failed check leaves the store as it
  // was.
  cookies->insert(cookies->end(), fresh.begin(), fresh.end());
  return {};
}

std::error_code NtsClient::Query(NtsAssociation& association, std::chrono::milliseconds timeout,
                                 SntpResult* result, NtsExchangeFacts* facts) {
  NtsExchangeFacts seen;
  // A local stands in when the caller wants no facts, so the counters below need no null checks.
  if (facts == nullptr) facts = &seen;
  *facts = {};
  if (association.cookies.empty()) return NtsError::kNoCookies;
  NtsUniqueId uniqueId;
  NtsNonce nonce;
  std::array<uint8_t, 1> timeNonce;
  if (const std::error_code error = platform::RandomBytes(uniqueId)) return error;
  if (const std::error_code error = platform::RandomBytes(nonce)) return error;
  // Three random values: the unique identifier the reply must echo, the nonce for BuildNtsRequest,
  // and one byte placed in the request's time.
  if (const std::error_code error = platform::RandomBytes(timeNonce)) return error;

  platform::UdpSocket socket;
  if (const std::error_code error = socket.Create(association.ntpAddress.family)) return error;
  if (const std::error_code error = socket.Connect(association.ntpAddress, association.ntpPort))
    return error;
  // A cookie is spent once, whatever the answer: a second use would let an observer link the
  // two requests.
  const std::vector<uint8_t> cookie = std::move(association.cookies.front());
  // The erase comes before the placeholders are counted: with W wanted and n left, W - 1 - n
  // placeholders ask for the rest, and at n + 1 >= W none are asked, which also keeps the unsigned
  // subtraction from wrapping.
  association.cookies.erase(association.cookies.begin());
  // One cookie comes back for the one spent, one more for each placeholder: the store is
  // full again after one good answer.
  const size_t placeholders = association.cookies.size() + 1 >= kNtsCookiesWanted
                                  ? 0
                                  : kNtsCookiesWanted - 1 - association.cookies.size();
  // T1 is stamped just before the request is built and is the time the request carries.
  result->originateTime = NtpTimestamp::Now(m_clock);
  const std::vector<uint8_t> request =
      BuildNtsRequest(result->originateTime, timeNonce[0], uniqueId, cookie, placeholders,
                      association.clientToServer, nonce);
  // An empty request means it could not be built; this is reported as a crypto error.
  if (request.empty()) return platform::TlsError::kCrypto;
  NtpWireTimestamp sentTransmit;
  // Copied from the built request rather than encoded again, so the reply is compared with the
  // exact bytes sent.
  std::memcpy(sentTransmit.data(), &request[kNtpTransmitOffset], sentTransmit.size());
  facts->requestBytes = request.size();
  if (const std::error_code error = socket.Send(request.data(), request.size())) return error;

  // The deadline counts from after the send, and one deadline covers every wait in the loop, so
  // rejected datagrams do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<uint8_t> buffer(kNtsReplyBufferSize);
  for (;;) {
    std::error_code waitError;
    const auto wait = socket.WaitReadableUntil(deadline, &waitError);
    if (wait == platform::UdpSocket::Wait::kFailed) return waitError;
    if (wait == platform::UdpSocket::Wait::kTimedOut) return NetError::kTimedOut;
    size_t received = 0;
    std::chrono::nanoseconds waited{};
    if (const std::error_code error =
            socket.Receive(buffer.data(), buffer.size(), &received, &waited)) {
      return error;
    }
    // T4 is when the answer came, as the system stamped it, not when this thread woke.
    result->destinationTime = NtpTimestamp::FromFileTime(
        m_clock.UtcNow() - static_cast<platform::FileTime>(waited.count() / 100));
    const std::error_code check =
        TakeNtsReply(std::span(buffer).first(received), sentTransmit, uniqueId,
                     association.serverToClient, *result, &association.cookies);
    // NtsKeepsWaiting picks the failures that mean a datagram is not the answer; these are counted
    // and the wait goes on.
    if (NtsKeepsWaiting(check)) {
      ++facts->rejected;
      continue;
    }
    if (!check) {
      facts->replyBytes = received;
      // Trimmed to the wanted count when the server returned more cookies than were asked for.
      if (association.cookies.size() > kNtsCookiesWanted)
        association.cookies.resize(kNtsCookiesWanted);
    }
    // Any other failure ends the query, and the cookie spent for it stays spent.
    return check;
  }
}

}  // namespace vantorel
