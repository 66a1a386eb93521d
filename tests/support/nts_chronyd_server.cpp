/*
 * Runs a real chronyd serving NTS-authenticated time on loopback. MakeCertificates has openssl
 * create a test authority and a server certificate in the temp folder. The constructor then starts
 * chronyd through ChronydServer::Spawn on a fresh UDP time port and a fresh TCP key-exchange port.
 * WaitUntilServing waits until both ports work, and the destructor stops chronyd as ChronydServer
 * does.
 */
#include "support/nts_chronyd_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/ntp/sntp_client.h"
#include "support/chronyd_server.h"
#include "support/fake_ntp_server.h"

namespace vantorel::test {
namespace {

// Ten seconds, twice the plain server's limit.
constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(2);

// A TCP port nothing listens on just now.
uint16_t FreeTcpPort() {
  // Binds port 0 on loopback and reads back the assigned port; returns 0 if that fails. The socket
  // is closed, so the port is only free at that moment.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A successful connect means the key-exchange port is listening; the connection is closed straight
// away.
bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

}  // namespace

bool NtsChronydServer::MakeCertificates() {
  // Elliptic-curve keys: made in milliseconds, where RSA keys take a busy machine seconds.
  const std::string dir = m_dir.Path().string();
  WriteFile(m_dir.File("server.ext"),
            std::string("subjectAltName=DNS:") + kName +
                ",IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  const std::string script =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
      "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Vantorel test authority' "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign "
      "&& openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
      "-keyout server.key -out server.csr -subj '/CN=" +
      std::string(kName) +
      "' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
      "-out server.pem -days 2 -extfile server.ext";
  // The commands are joined with && so the first failure stops the rest. All output goes to
  // openssl.log, which becomes the problem text.
  const std::string command = "(" + script + ") >openssl.log 2>&1";
  // The shell works inside the temp folder, so the relative file names in the script land there.
  if (std::system(("cd '" + dir + "' && " + command).c_str()) != 0) {
    m_problem = "openssl could not make the certificates: " + ReadFile(m_dir.File("openssl.log"));
    return false;
  }
  return true;
}

NtsChronydServer::NtsChronydServer(const std::string& fakeOffset) {
  const std::string chronyd = ChronydServer::ChronydPath();
  if (chronyd.empty()) {
    m_problem = "chronyd is not installed";
    return;
  }
  // MakeCertificates has already set m_problem.
  if (!MakeCertificates()) return;
  m_ntpPort = ClosedUdpPort();
  m_kePort = FreeTcpPort();
  // The same directives as the plain server, plus the key and certificate made above and the
  // key-exchange port.
  std::vector<std::string> args = {
      chronyd, "-x", "-d", "-L", "0", "port " + std::to_string(m_ntpPort), "bindaddress 127.0.0.1",
      "allow 127.0.0.1", "local stratum 10", "cmdport 0", "bindcmdaddress /",
      "pidfile " + m_dir.File("chronyd.pid").string(),
      "ntsserverkey " + m_dir.File("server.key").string(),
      "ntsservercert " + m_dir.File("server.pem").string(), "ntsport " + std::to_string(m_kePort),
      // Key exchanges in the main process: no helper to stop.
      "ntsprocesses 0"};
  // As root it would drop to its own user, who cannot read the test's private folder.
  if (::geteuid() == 0) {
    // Inserted right after the path so chronyd reads them as options.
    args.insert(args.begin() + 1, {"-u", "root"});
  } else {
    args.insert(args.begin() + 1, "-U");
  }

  const std::string log = m_dir.File("chronyd.log").string();
  const ChronydServer::Spawned spawned = ChronydServer::Spawn(std::move(args), fakeOffset, log);
  if (spawned.pid < 0) {
    m_problem = spawned.problem;
    return;
  }
  // m_pid is set only once the spawn has succeeded, so the destructor never signals -1.
  m_pid = spawned.pid;
  m_ready = WaitUntilServing(log);
}

bool NtsChronydServer::WaitUntilServing(const std::string& log) {
  SntpClient client;
  client.SetTimeout(200);
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    int status = 0;
    if (::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_problem = "chronyd ended; its log: " + ReadFile(log);
      return false;
    }
    SntpResult result;
    // Query is tried only once the key-exchange port accepts, so success means both ports work.
    if (Accepts(m_kePort) && !client.Query("127.0.0.1", result, m_ntpPort)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On a timeout chronyd is still running, and the destructor stops it.
  m_problem = "chronyd did not serve within 10 s; its log: " + ReadFile(log);
  return false;
}

NtsChronydServer::~NtsChronydServer() {
  // Stops chronyd the same way ChronydServer does: SIGTERM, a 10 ms poll, then SIGKILL after 2 s.
  if (m_pid <= 0) return;
  ::kill(static_cast<pid_t>(m_pid), SIGTERM);
  const auto limit = std::chrono::steady_clock::now() + kStopLimit;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > limit) {
      ::kill(static_cast<pid_t>(m_pid), SIGKILL);
      ::waitpid(static_cast<pid_t>(m_pid), &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vantorel::test
