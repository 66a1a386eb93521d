/*
 * On Windows builds, finds the chronyd that the test command already started for an offset, via
 * VANTOREL_TEST_CHRONYD, and only checks that it answers. No process is started or stopped here.
 */
#include "support/chronyd_server.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "core/ntp/sntp_client.h"

namespace vantorel::test {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(5);

// The port the test command gave the server of this offset ("0" for the true clock).
uint16_t PortFor(const std::string& offset) {
  // Entries are "offset=port" separated by commas, and the first match wins. Given
  // "0=12301,+2.5=12302", the offset "+2.5" yields 12302. An unset variable, no match, or a port
  // that is not a number yields 0, which the constructor reports as a problem.
  const char* servers = std::getenv("VANTOREL_TEST_CHRONYD");
  if (servers == nullptr) return 0;
  std::istringstream list(servers);
  std::string entry;
  while (std::getline(list, entry, ',')) {
    const auto equals = entry.find('=');
    if (equals != std::string::npos && entry.substr(0, equals) == offset) {
      return static_cast<uint16_t>(std::atoi(entry.c_str() + equals + 1));
    }
  }
  return 0;
}

}  // namespace

// Always empty here: no chronyd or libfaketime is looked for on this platform.
std::string ChronydServer::ChronydPath() {
  return {};
}

std::string ChronydServer::FakeTimeLibrary() {
  return {};
}

ChronydServer::ChronydServer(const std::string& fakeOffset) {
  // The true clock is listed under "0".
  m_port = PortFor(fakeOffset.empty() ? "0" : fakeOffset);
  if (m_port == 0) {
    m_problem = "no chronyd for offset '" + fakeOffset + "' in VANTOREL_TEST_CHRONYD";
    return;
  }
  m_ready = WaitUntilServing();
  if (!m_ready) m_problem = "the chronyd on port " + std::to_string(m_port) + " does not answer";
}

// Polls the same way as elsewhere, but has no child process to watch for exit.
bool ChronydServer::WaitUntilServing() {
  SntpClient client;
  client.SetTimeout(200);
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    SntpResult result;
    if (!client.Query("127.0.0.1", result, m_port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The test command stops the servers it started.
ChronydServer::~ChronydServer() = default;

}  // namespace vantorel::test
