#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "core/ntp/sntp_client.h"
#include "support/nts_chronyd_server.h"

// A Windows program cannot start chronyd: the test command starts them (one per faked
// offset) with a certificate of its authority, and names them in the environment:
//   VANTOREL_TEST_NTS_CHRONYD    offset=time port/key-exchange port,...  ("0": the true clock)
//   VANTOREL_TEST_NTS_AUTHORITY  the authority's certificate
namespace vantorel::test {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(5);

}  // namespace

NtsChronydServer::NtsChronydServer(const std::string& fakeOffset) {
  const std::string offset = fakeOffset.empty() ? "0" : fakeOffset;
  const char* servers = std::getenv("VANTOREL_TEST_NTS_CHRONYD");
  const char* authority = std::getenv("VANTOREL_TEST_NTS_AUTHORITY");
  if (servers == nullptr || authority == nullptr) {
    m_problem = "no VANTOREL_TEST_NTS_CHRONYD or VANTOREL_TEST_NTS_AUTHORITY";
    return;
  }
  std::istringstream list(servers);
  std::string entry;
  while (std::getline(list, entry, ',')) {
    const auto equals = entry.find('=');
    const auto slash = entry.find('/');
    if (equals == std::string::npos || slash == std::string::npos || slash < equals) continue;
    if (entry.substr(0, equals) != offset) continue;
    m_ntpPort = static_cast<uint16_t>(std::atoi(entry.c_str() + equals + 1));
    m_kePort = static_cast<uint16_t>(std::atoi(entry.c_str() + slash + 1));
  }
  if (m_ntpPort == 0 || m_kePort == 0) {
    m_problem = "no chronyd for offset '" + offset + "' in VANTOREL_TEST_NTS_CHRONYD";
    return;
  }
  WriteFile(m_dir.File("ca.pem"), ReadFile(authority));
  m_ready = WaitUntilServing({});
}

// The test command has waited for the key-exchange port; the time port answering says the
// server is still there.
bool NtsChronydServer::WaitUntilServing(const std::string&) {
  SntpClient client;
  client.SetTimeout(200);
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    SntpResult result;
    if (!client.Query("127.0.0.1", result, m_ntpPort)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  m_problem = "the chronyd on port " + std::to_string(m_ntpPort) + " does not answer";
  return false;
}

NtsChronydServer::~NtsChronydServer() = default;

}  // namespace vantorel::test
