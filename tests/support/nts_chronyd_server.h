#pragma once

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

namespace vantorel::test {

// A real chronyd serving authenticated time on 127.0.0.1: a certificate authority made for
// the test signs a server certificate for kName and for 127.0.0.1; chronyd is started with
// it and stopped by its PID. With a fake offset it runs under libfaketime.
class NtsChronydServer {
 public:
  static constexpr const char* kName = "ntp.vantorel.test";

  explicit NtsChronydServer(const std::string& fakeOffset = "");
  ~NtsChronydServer();
  NtsChronydServer(const NtsChronydServer&) = delete;
  NtsChronydServer& operator=(const NtsChronydServer&) = delete;

  // True once both the key exchange and the time port take connections.
  bool Ready() const { return m_ready; }
  const std::string& Problem() const { return m_problem; }
  uint16_t NtpPort() const { return m_ntpPort; }
  uint16_t KeyExchangePort() const { return m_kePort; }
  // The authority's certificate, to trust instead of the system's store.
  std::string AuthorityFile() const { return m_dir.File("ca.pem").string(); }

 private:
  bool MakeCertificates();
  bool WaitUntilServing(const std::string& log);

  TempDir m_dir;
  long m_pid = -1;
  uint16_t m_ntpPort = 0;
  uint16_t m_kePort = 0;
  bool m_ready = false;
  std::string m_problem;
};

}  // namespace vantorel::test
