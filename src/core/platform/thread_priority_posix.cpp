#include "core/platform/thread_priority.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/platform/log.h"

namespace vantorel::platform {
namespace {

// Low among real-time priorities: above every ordinary program, below the system's own
// real-time threads (interrupt threads run at 50, audio servers ask for 5 to 20).
constexpr int kRealTimePriority = 10;
// Where only nice levels are to be had: RealtimeKit grants down to -15 by default.
constexpr int kNiceLevel = -15;
// The broker answers at once where it runs; a desktop without one must not hold a frame up.
constexpr int kBrokerTimeoutMs = 250;

std::atomic<bool> g_reported{false};
std::atomic<bool> g_brokerRefused{false};

pid_t ThreadId() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// What the system granted, said once a process: a refusal is no error for the user.
void ReportOnce(const std::string& what) {
  if (!g_reported.exchange(true)) Log("signal: %s", what.c_str());
}

// RealtimeKit, the desktop's broker of scheduling for ordinary users' programs (audio programs
// get theirs from it), lowers this thread's nice level. Its real-time grant is not asked for:
// the broker gives it only to a process whose real-time threads are limited to 200 ms of CPU
// without a rest, and past that limit the system ends the process.
bool BrokerRaises(pid_t thread, std::string* why) {
  if (g_brokerRefused) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
  bool raised = false;
  if (bus != nullptr) {
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    DBusMessage* call = dbus_message_new_method_call(
        "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
        "org.freedesktop.RealtimeKit1", "MakeThreadHighPriority");
    dbus_uint64_t id = static_cast<dbus_uint64_t>(thread);
    dbus_int32_t nice = kNiceLevel;
    if (call != nullptr && dbus_message_append_args(call, DBUS_TYPE_UINT64, &id, DBUS_TYPE_INT32,
                                                    &nice, DBUS_TYPE_INVALID)) {
      DBusMessage* reply =
          dbus_connection_send_with_reply_and_block(bus, call, kBrokerTimeoutMs, &error);
      if (reply != nullptr) {
        raised = true;
        dbus_message_unref(reply);
      }
    }
    if (call != nullptr) dbus_message_unref(call);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
  }
  if (!raised) {
    *why = dbus_error_is_set(&error) ? error.message : "no answer";
    g_brokerRefused = true;  // it answers every thread alike
  }
  dbus_error_free(&error);
  return raised;
}

}  // namespace

RaisedPriority::RaisedPriority() {
  sched_param old{};
  if (::pthread_getschedparam(::pthread_self(), &m_oldPolicy, &old) != 0) return;
  m_oldPriority = old.sched_priority;
  // Round-robin rather than FIFO: a thread that loops by mistake still shares its priority
  // level. Reset on fork: no child inherits it.
  sched_param wanted{};
  wanted.sched_priority = kRealTimePriority;
  const int refused =
      ::pthread_setschedparam(::pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &wanted);
  if (refused == 0) {
    m_kind = Kind::kRealTime;
    ReportOnce("the signal's threads run at real-time priority");
    return;
  }
  // A nice level is the thread's own on Linux, set by its thread id; one already as low
  // stays.
  const pid_t thread = ThreadId();
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno != 0 || nice <= kNiceLevel) return;
  std::string why;
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNiceLevel) == 0 ||
      BrokerRaises(thread, &why)) {
    m_oldPriority = nice;
    m_kind = Kind::kRaised;
    ReportOnce("the signal's threads run at a raised priority (nice " + std::to_string(kNiceLevel) +
               ")");
    return;
  }
  ReportOnce(std::string("no raised priority for the signal's threads (") + std::strerror(refused) +
             "; RealtimeKit: " + why + ")");
}

RaisedPriority::~RaisedPriority() {
  // Lowering one's own priority needs no right.
  if (m_kind == Kind::kRealTime) {
    sched_param old{};
    old.sched_priority = m_oldPriority;
    ::pthread_setschedparam(::pthread_self(), m_oldPolicy, &old);
  } else if (m_kind == Kind::kRaised) {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), m_oldPriority);
  }
}

}  // namespace vantorel::platform
