#include "core/platform/thread_priority.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "core/platform/log.h"

namespace vantorel::platform {
namespace {

// One exchange with the broker, every call in it: it answers within milliseconds where it
// runs, and a desktop whose broker hangs must not hold a frame up.
constexpr auto kBrokerBudget = std::chrono::milliseconds(500);
constexpr const char* kBroker = "org.freedesktop.RealtimeKit1";
constexpr const char* kBrokerPath = "/org/freedesktop/RealtimeKit1";

std::atomic<bool> g_reported{false};

pid_t ThreadId() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// What the system granted, said once a process: a refusal is no error for the user.
void ReportOnce(const std::string& what) {
  if (!g_reported.exchange(true)) Log("signal: %s", what.c_str());
}

// What is known of the broker in this process. Its offer does not change while it runs; a
// broker that is not there, or did not answer, is not asked again. A refusal is asked again at
// the next frame: it may come from a limit of the moment (too many requests or threads).
struct BrokerState {
  std::mutex mutex;  // the signal's two threads ask at the same moment
  bool gone = false;
  bool offerRead = false;
  std::optional<BrokerOffer> offer;
};
BrokerState& Broker() {
  static BrokerState state;
  return state;
}

// RealtimeKit on the system bus, for one exchange.
class BrokerExchange {
 public:
  BrokerExchange() : m_deadline(std::chrono::steady_clock::now() + kBrokerBudget) {
    dbus_error_init(&m_error);
    m_bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &m_error);
    if (m_bus != nullptr) dbus_connection_set_exit_on_disconnect(m_bus, FALSE);
  }
  ~BrokerExchange() {
    if (m_bus != nullptr) {
      dbus_connection_close(m_bus);
      dbus_connection_unref(m_bus);
    }
    dbus_error_free(&m_error);
  }
  BrokerExchange(const BrokerExchange&) = delete;
  BrokerExchange& operator=(const BrokerExchange&) = delete;

  // One of the broker's numeric properties; nothing where it has none.
  std::optional<int64_t> Property(const char* name) {
    DBusMessage* call = dbus_message_new_method_call(kBroker, kBrokerPath,
                                                     "org.freedesktop.DBus.Properties", "Get");
    if (call == nullptr) return std::nullopt;
    const char* interface = kBroker;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID);
    DBusMessage* reply = Send(call);
    if (reply == nullptr) return std::nullopt;
    std::optional<int64_t> value;
    DBusMessageIter outer;
    DBusMessageIter variant;
    if (dbus_message_iter_init(reply, &outer) &&
        dbus_message_iter_get_arg_type(&outer) == DBUS_TYPE_VARIANT) {
      dbus_message_iter_recurse(&outer, &variant);
      if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_INT32) {
        dbus_int32_t number = 0;
        dbus_message_iter_get_basic(&variant, &number);
        value = number;
      } else if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_INT64) {
        dbus_int64_t number = 0;
        dbus_message_iter_get_basic(&variant, &number);
        value = number;
      }
    }
    dbus_message_unref(reply);
    return value;
  }

  // MakeThreadRealtime (priority, uint32) or MakeThreadHighPriority (nice level, int32) for
  // the thread; true when granted.
  bool Ask(const char* method, pid_t thread, int level) {
    DBusMessage* call = dbus_message_new_method_call(kBroker, kBrokerPath, kBroker, method);
    if (call == nullptr) return false;
    const dbus_uint64_t id = static_cast<dbus_uint64_t>(thread);
    const dbus_uint32_t priority = static_cast<dbus_uint32_t>(level);
    const dbus_int32_t nice = level;
    const bool realTime = std::strcmp(method, "MakeThreadRealtime") == 0;
    dbus_message_append_args(
        call, DBUS_TYPE_UINT64, &id, realTime ? DBUS_TYPE_UINT32 : DBUS_TYPE_INT32,
        realTime ? static_cast<const void*>(&priority) : &nice, DBUS_TYPE_INVALID);
    DBusMessage* reply = Send(call);
    if (reply == nullptr) return false;
    dbus_message_unref(reply);
    return true;
  }

  // The broker, or the bus, is not there or did not answer in time; a refusal is an answer.
  bool Unanswered() const {
    return m_bus == nullptr || dbus_error_has_name(&m_error, DBUS_ERROR_SERVICE_UNKNOWN) ||
           dbus_error_has_name(&m_error, DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           dbus_error_has_name(&m_error, DBUS_ERROR_NO_REPLY) ||
           dbus_error_has_name(&m_error, DBUS_ERROR_TIMEOUT) ||
           dbus_error_has_name(&m_error, DBUS_ERROR_DISCONNECTED);
  }
  std::string Why() const { return dbus_error_is_set(&m_error) ? m_error.message : "no answer"; }

 private:
  DBusMessage* Send(DBusMessage* call) {
    DBusMessage* reply = nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_deadline - std::chrono::steady_clock::now());
    if (m_bus != nullptr && left.count() > 0) {
      dbus_error_free(&m_error);
      reply = dbus_connection_send_with_reply_and_block(m_bus, call, static_cast<int>(left.count()),
                                                        &m_error);
    } else if (m_bus != nullptr) {
      dbus_error_free(&m_error);
      dbus_set_error_const(&m_error, DBUS_ERROR_TIMEOUT, "no answer in time");
    }
    dbus_message_unref(call);
    return reply;
  }

  std::chrono::steady_clock::time_point m_deadline;
  DBusError m_error;
  DBusConnection* m_bus = nullptr;
};

// The broker's offer, read once a process; nothing where it does not say (an older one).
std::optional<BrokerOffer> OfferOf(BrokerExchange& broker) {
  BrokerState& state = Broker();
  if (state.offerRead) return state.offer;
  std::optional<int64_t> values[3];
  const char* const names[] = {"MaxRealtimePriority", "MinNiceLevel", "RTTimeUSecMax"};
  for (int i = 0; i < 3; ++i) {
    values[i] = broker.Property(names[i]);
    if (!values[i]) break;
  }
  if (broker.Unanswered()) return std::nullopt;
  state.offerRead = true;
  if (values[2] && *values[2] >= 0) {
    state.offer =
        BrokerOffer{static_cast<int>(values[0].value_or(0)),
                    static_cast<int>(values[1].value_or(0)), static_cast<uint64_t>(*values[2])};
  }
  return state.offer;
}

RtTimeLimit CurrentRtTime() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) return {0, 0};
  const auto value = [](rlim_t v) { return v == RLIM_INFINITY ? kNoLimit : uint64_t{v}; };
  return {value(limit.rlim_cur), value(limit.rlim_max)};
}

// The broker's real-time for the thread, within its offer, after the process's RLIMIT_RTTIME
// is set within its bound (it refuses real-time otherwise). The limit is the process's for
// good: an ordinary user cannot raise it again.
bool BrokerRealTime(BrokerExchange& broker, const std::optional<BrokerOffer>& offer, pid_t thread,
                    int* priority, uint64_t* rtTimeUsec, std::string* why) {
  if (!offer) {
    *why = broker.Unanswered() ? broker.Why() : "it does not say what it grants";
    return false;
  }
  const RtTimeLimit now = CurrentRtTime();
  const BrokerRequest request = RequestWithin(*offer, now);
  if (request.realTimePriority == 0) {
    *why = "it grants no real-time the signal may take (priority up to " +
           std::to_string(offer->maxRealtimePriority) + ", RLIMIT_RTTIME up to " +
           std::to_string(offer->rtTimeUsecMax) + " us)";
    return false;
  }
  if (now.soft != request.rtTime.soft || now.hard != request.rtTime.hard) {
    const rlimit limit{static_cast<rlim_t>(request.rtTime.soft),
                       static_cast<rlim_t>(request.rtTime.hard)};
    if (::setrlimit(RLIMIT_RTTIME, &limit) != 0) {
      *why = std::string("RLIMIT_RTTIME: ") + std::strerror(errno);
      return false;
    }
  }
  if (!broker.Ask("MakeThreadRealtime", thread, request.realTimePriority)) {
    *why = broker.Why();
    return false;
  }
  *priority = request.realTimePriority;
  *rtTimeUsec = request.rtTime.hard;
  return true;
}

}  // namespace

RaisedPriority::RaisedPriority() {
  // The kernel's account of the thread: the thread library answers with the policy it last
  // set itself, and knows nothing of the broker's.
  const pid_t thread = ThreadId();
  sched_param old{};
  const int policy = ::sched_getscheduler(thread);
  if (policy < 0 || ::sched_getparam(thread, &old) != 0) return;
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  const bool niceKnown = errno == 0;
  m_oldPolicy = policy & ~SCHED_RESET_ON_FORK;
  m_oldPriority = old.sched_priority;
  m_oldNice = nice;
  // Round-robin rather than FIFO: a thread that loops by mistake still shares its priority
  // level. Reset on fork: no child inherits it.
  sched_param wanted{};
  wanted.sched_priority = kRealTimePriority;
  const int refused =
      ::pthread_setschedparam(::pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &wanted);
  if (refused == 0) {
    m_kind = Kind::kRealTime;
    ReportOnce("the signal's threads run at real-time priority " +
               std::to_string(kRealTimePriority));
    return;
  }

  BrokerState& state = Broker();
  const std::lock_guard lock(state.mutex);
  std::optional<BrokerExchange> broker;
  std::optional<BrokerOffer> offer;
  std::string why = "it did not answer before";
  if (!state.gone) {
    broker.emplace();
    offer = OfferOf(*broker);
    int priority = 0;
    uint64_t rtTime = 0;
    if (BrokerRealTime(*broker, offer, thread, &priority, &rtTime, &why)) {
      m_kind = Kind::kRealTime;
      ReportOnce("the signal's threads run at real-time priority " + std::to_string(priority) +
                 " from RealtimeKit (RLIMIT_RTTIME " + std::to_string(rtTime / 1000) + " ms)");
      return;
    }
    state.gone = broker->Unanswered();
  }

  // A nice level is the thread's own on Linux, set by its thread id; one already as low
  // stays.
  if (!niceKnown || nice <= kNiceLevel) return;
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kNiceLevel) == 0) {
    m_kind = Kind::kRaised;
    ReportOnce("the signal's threads run at a raised priority (nice " + std::to_string(kNiceLevel) +
               "; RealtimeKit: " + why + ")");
    return;
  }
  const int level = offer ? RequestWithin(*offer, CurrentRtTime()).niceLevel : kNiceLevel;
  if (!state.gone && level < nice) {
    if (broker->Ask("MakeThreadHighPriority", thread, level)) {
      m_kind = Kind::kRaised;
      ReportOnce("the signal's threads run at a raised priority (nice " + std::to_string(level) +
                 " from RealtimeKit; real-time: " + why + ")");
      return;
    }
    why += "; raised priority: " + broker->Why();
    state.gone = broker->Unanswered();
  }
  ReportOnce(std::string("no raised priority for the signal's threads (") + std::strerror(refused) +
             "; RealtimeKit: " + why + ")");
}

RaisedPriority::~RaisedPriority() {
  if (m_oldPolicy < 0) return;
  // Whatever differs from before is put back, a grant the broker made after its answer was
  // given up on included. Lowering one's own priority needs no right, but an ordinary user's
  // thread may not drop the reset-on-fork flag RealtimeKit sets: it stays.
  const pid_t thread = ThreadId();
  const int policy = ::sched_getscheduler(thread);
  sched_param now{};
  if (policy >= 0 && ::sched_getparam(thread, &now) == 0 &&
      ((policy & ~SCHED_RESET_ON_FORK) != m_oldPolicy || now.sched_priority != m_oldPriority)) {
    sched_param old{};
    old.sched_priority = m_oldPriority;
    if (::pthread_setschedparam(::pthread_self(), m_oldPolicy, &old) != 0) {
      ::pthread_setschedparam(::pthread_self(), m_oldPolicy | SCHED_RESET_ON_FORK, &old);
    }
  }
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno == 0 && nice != m_oldNice) {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), m_oldNice);
  }
}

}  // namespace vantorel::platform
