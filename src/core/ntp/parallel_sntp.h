#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "core/ntp/nts_state.h"
#include "core/ntp/sntp_exchange.h"
#include "core/platform/clock.h"

namespace vantorel {

// The exchange over real sockets: one connected socket per request, so that a refusal (the
// peer's port unreachable) reaches the request it belongs to; replies are taken only when
// their originate timestamp is the request's own, bit for bit.
//
// With a state file, every name is asked with NTS: a key exchange once per name, on a thread
// of its own while the other requests go on, its keys and cookies kept in the file between
// runs (with UseNames, only the names it marks). A name stands for one address then, the one its
// cookies are for. A name that never had NTS and whose key exchange failed is asked plainly, with a
// new try after a back-off; a name that once answered with NTS is never asked plainly again.
struct NtsSetup {
  std::filesystem::path stateFile;  // empty: plain SNTP only
  // A PEM file of the only authorities to trust; empty for the system's store.
  std::string trustFile;
  uint16_t keyExchangePort = kNtsKeDefaultPort;
};

class ParallelSntp final : public SntpExchange {
 public:
  explicit ParallelSntp(
      const platform::Clock& clock = platform::SystemClock(),
      std::shared_ptr<platform::NameResolver> resolver = platform::SystemNameResolver(),
      NtsSetup nts = {});
  ~ParallelSntp() override;

  static constexpr std::chrono::milliseconds kKeyExchangeTimeout{4000};
  static constexpr std::chrono::minutes kFirstBackOff{1};
  static constexpr std::chrono::hours kLongestBackOff{6};

  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void SetTimeout(uint32_t ms) override { m_timeout = std::chrono::milliseconds(ms); }
  std::vector<platform::NetAddress> Resolve(const std::string& name) override;
  std::error_code Send(uint64_t ticket, const platform::NetAddress& address,
                       uint16_t port) override;
  std::vector<SntpOutcome> Wait(TimePoint until) override;
  void DropAll() override;
  void Abandon() override { m_abandoned = true; }
  void UseNames(const std::vector<std::pair<std::string, bool>>& names) override;
  // Key exchanges started since this exchange was made.
  int KeyExchanges() const { return m_keyExchanges; }

 private:
  struct KeyExchangeResult;
  struct NameState {
    std::optional<NtsAssociation> association;
    bool hadNts = false;
    bool tryNts = true;
    platform::NetAddress keyAddress;
    std::shared_ptr<KeyExchangeResult> exchange;  // while one runs
    TimePoint nextExchange{};
    std::chrono::seconds backOff{0};
  };
  struct Pending {
    std::unique_ptr<platform::UdpSocket> socket;  // none while the name's key exchange runs
    NtpWireTimestamp sentTransmit;
    NtpTimestamp originate;
    TimePoint deadline;
    platform::NetAddress address;
    uint16_t port = 0;
    std::string name;  // an NTS request's
    NtsUniqueId uniqueId{};
    NtsKey serverToClient{};
  };
  // Reads what came for one request; true when that ended it.
  bool Read(Pending& pending, SntpOutcome& outcome);
  std::error_code SendPlain(Pending& pending);
  std::error_code SendNts(Pending& pending, NameState& state);
  void StartKeyExchange(const std::string& name, NameState& state);
  // Takes the key exchanges that have ended, sending what waited for them.
  void TakeKeyExchanges(std::vector<SntpOutcome>& ended);

  const platform::Clock& m_clock;
  std::shared_ptr<platform::NameResolver> m_resolver;
  std::chrono::milliseconds m_timeout{SntpClient::kDefaultTimeoutMs};
  std::atomic<bool> m_abandoned{false};
  std::map<uint64_t, Pending> m_pending;
  std::minstd_rand m_nonces;

  NtsSetup m_nts;
  const std::filesystem::path& m_stateFile = m_nts.stateFile;
  int m_keyExchanges = 0;
  std::map<std::string, NameState> m_names;
  std::map<platform::NetAddress, std::string> m_nameOf;
  std::optional<int64_t> m_knownGoodTime;
  bool m_stateChanged = false;
};

}  // namespace vantorel
