/*
 * Runs a real chronyd as a child process for one test and stops it when the object is destroyed.
 * Spawn copies this process's environment, adds libfaketime when an offset is given, and sends the
 * child's output to a log file. The constructor picks a UDP port, passes chronyd its settings as
 * command-line directives, and then WaitUntilServing polls it with an SntpClient until it answers.
 * m_pid, m_ready and m_problem record the outcome; Problem() carries the reason (with the log when
 * there is one) whenever Ready() is false.
 */
#include "support/chronyd_server.h"

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/ntp/sntp_client.h"
#include "support/fake_ntp_server.h"

// The parent's environment, copied into the child's so that PATH and the rest still hold under
// libfaketime.
extern char** environ;

namespace vantorel::test {
namespace {

// How long chronyd has to start answering, and how long it has to exit after SIGTERM before it
// gets SIGKILL.
constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr auto kStopLimit = std::chrono::seconds(2);

bool Executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Returns the first executable of three fixed paths, or an empty string, which the constructor
// reports as "not installed".
std::string ChronydServer::ChronydPath() {
  for (const char* path : {"/usr/sbin/chronyd", "/usr/bin/chronyd", "/sbin/chronyd"}) {
    if (Executable(path)) return path;
  }
  return {};
}

// found starts zeroed, so globfree is harmless even when glob fails; only the first match is used.
std::string ChronydServer::FakeTimeLibrary() {
  glob_t found{};
  std::string path;
  if (::glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 &&
      found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  }
  ::globfree(&found);
  return path;
}

// args is taken by value so that data() gives the non-const char* that argv needs. The pointers
// stay valid because args and env outlive the posix_spawn call.
ChronydServer::Spawned ChronydServer::Spawn(std::vector<std::string> args,
                                            const std::string& fakeOffset, const std::string& log) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  if (!fakeOffset.empty()) {
    const std::string library = FakeTimeLibrary();
    // Without the library the offset cannot be faked, so nothing is started.
    if (library.empty()) return {-1, "libfaketime is not installed"};
    env.push_back("LD_PRELOAD=" + library);
    env.push_back("FAKETIME=" + fakeOffset);
  }
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child runs these actions in order: the log opens as stdout, stderr is then made a copy of
  // it, and stdin reads /dev/null. If the dup2 came first, stderr would not reach the log.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be the full path from ChronydPath. It
  // returns an error number rather than -1.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {-1, "cannot start chronyd"};
  return {pid, {}};
}

ChronydServer::ChronydServer(const std::string& fakeOffset) {
  const std::string chronyd = ChronydPath();
  if (chronyd.empty()) {
    m_problem = "chronyd is not installed";
    return;
  }
  // A port that was free a moment ago.
  m_port = ClosedUdpPort();
  // -x keeps chronyd off the system clock and -d keeps it in the foreground, so the PID we wait on
  // is chronyd itself. The quoted strings are config directives: "local stratum 10" serves the
  // local clock as synchronised, "cmdport 0" and "bindcmdaddress /" turn off its command sockets,
  // and the pidfile stays in the test's folder.
  std::vector<std::string> args = {chronyd,
                                   "-x",
                                   "-d",
                                   "-L",
                                   "1",
                                   "port " + std::to_string(m_port),
                                   "bindaddress 127.0.0.1",
                                   "allow 127.0.0.1",
                                   "local stratum 10",
                                   "cmdport 0",
                                   "bindcmdaddress /",
                                   "pidfile " + m_dir.File("chronyd.pid").string()};
  // Goes right after the path so chronyd reads it as an option.
  if (::geteuid() != 0) args.insert(args.begin() + 1, "-U");

  const std::string log = m_dir.File("chronyd.log").string();
  const Spawned spawned = Spawn(std::move(args), fakeOffset, log);
  m_pid = spawned.pid;
  if (m_pid < 0) {
    m_problem = spawned.problem;
    return;
  }
  m_ready = WaitUntilServing();
  if (!m_ready) m_problem = "chronyd did not serve within 5 s; its log: " + ReadFile(log);
}

// Checks each round whether chronyd has exited, so one that rejects its settings fails at once
// rather than after 5 s. Setting m_pid to -1 then stops the destructor from signalling a reaped
// PID.
bool ChronydServer::WaitUntilServing() {
  SntpClient client;
  client.SetTimeout(200);
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < limit) {
    int status = 0;
    if (::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG) == m_pid) {
      m_pid = -1;
      return false;
    }
    SntpResult result;
    // Query accepts only a synchronised mode-4 reply (LI not 3).
    if (!client.Query("127.0.0.1", result, m_port)) return true;
    // With a 200 ms query timeout and a 20 ms pause, each round takes about 20 to 220 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

ChronydServer::~ChronydServer() {
  // -1 when chronyd never started or has already been reaped.
  if (m_pid <= 0) return;
  ::kill(static_cast<pid_t>(m_pid), SIGTERM);
  const auto limit = std::chrono::steady_clock::now() + kStopLimit;
  int status = 0;
  // Polls every 10 ms until the child is reaped. After 2 s, SIGKILL and a blocking waitpid make
  // sure it is gone.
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
