#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ntp/parallel_sntp.h"
#include "support/fakes.h"
#include "support/nts_chronyd_server.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using std::chrono::steady_clock;

// The calibration's exchange with NTS, one state file across starts: a start spends the kept
// cookies, a damaged file costs a key exchange, a name the certificate does not carry stays on
// plain time, as does a name not to be tried with it, and a name that once had NTS is never asked
// without it.
TEST(NtsExchange, KeysKeptAcrossStartsAndNoPlainTimeAfterNts) {
  const test::NtsChronydServer server;
  if (!server.Ready()) GTEST_SKIP() << server.Problem();
  const test::TempDir dir;
  const auto state = dir.File("nts-state.txt");
  const auto damage = [&] {
    std::string text = test::ReadFile(state);
    const size_t at = text.find('\n', text.find("assoc ")) - 1;
    text[at] = text[at] == '0' ? '1' : '0';
    test::WriteFile(state, text);
  };
  const auto hadNts = [&] { test::WriteFile(state, test::ReadFile(state) + "had other.test\n"); };
  struct Step {
    const char* what;
    const char* name;
    bool tryNts;
    std::function<void()> before;
    bool answered;
    bool authenticated;
    int keyExchanges;
  };
  const std::string name = test::NtsChronydServer::kName;
  const Step steps[] = {
      {"first start", name.c_str(), true, {}, true, true, 1},
      {"second start, kept cookies", name.c_str(), true, {}, true, true, 0},
      {"a damaged state file", name.c_str(), true, damage, true, true, 1},
      {"a name the certificate lacks", "other.test", true, {}, true, false, 1},
      {"a name not to be tried with NTS", "other.test", false, {}, true, false, 0},
      {"that name once had NTS", "other.test", false, hadNts, false, false, 1},
  };
  auto resolver = std::make_shared<test::CountingResolver>(*platform::ParseDottedQuad("127.0.0.1"));
  for (const Step& step : steps) {
    if (step.before) step.before();
    ParallelSntp sntp(platform::SystemClock(), resolver,
                      NtsSetup{state, server.AuthorityFile(), server.KeyExchangePort()});
    sntp.SetTimeout(1500);
    sntp.UseNames({{step.name, step.tryNts}});
    const auto addresses = sntp.Resolve(step.name);
    ASSERT_EQ(addresses.size(), 1u) << step.what;
    std::optional<SntpOutcome> outcome;
    const std::error_code sent = sntp.Send(1, addresses[0], server.NtpPort());
    const auto until = steady_clock::now() + std::chrono::seconds(10);
    while (!sent && !outcome && steady_clock::now() < until) {
      for (const SntpOutcome& ended : sntp.Wait(until)) outcome = ended;
    }
    sntp.DropAll();
    EXPECT_EQ(!sent && outcome && outcome->answered, step.answered)
        << step.what << ": "
        << (sent      ? sent
            : outcome ? outcome->error
                      : std::error_code())
               .message();
    EXPECT_EQ(outcome && outcome->authenticated, step.authenticated) << step.what;
    EXPECT_EQ(sntp.KeyExchanges(), step.keyExchanges) << step.what;
    if (outcome && outcome->answered) {
      EXPECT_LT(std::abs(outcome->result.clockOffset), 0.05) << step.what;
    }
  }
}

}  // namespace
}  // namespace vantorel
