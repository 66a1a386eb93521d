#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantorel::platform {

// While one lives, the thread that made it runs ahead of the machine's ordinary work, where
// the system grants that to a desktop program: a step of the light signal must reach the
// screen on time while other programs keep both cores busy. Linux: real-time round-robin
// scheduling where the process may take it, else real-time from RealtimeKit (the desktop's
// broker, as sound programs get theirs), else a raised nice level the process may take, else
// one from RealtimeKit, else nothing; Windows: the multimedia class scheduler's "Pro Audio"
// task, else a raised thread priority. What was granted is logged once per process and a
// refusal is never an error for the user. Made and ended on the same thread; the thread's own
// scheduling comes back as it was.
class RaisedPriority {
 public:
  RaisedPriority();
  ~RaisedPriority();
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;

  enum class Kind { kNone, kRealTime, kRaised };
  Kind Granted() const { return m_kind; }

 private:
  Kind m_kind = Kind::kNone;
  int m_oldPolicy = -1;   // POSIX: the thread's policy before (-1: unknown), its priority
  int m_oldPriority = 0;  // and nice level; Windows: its priority before
  int m_oldNice = 0;
  void* m_task = nullptr;  // Windows: the scheduler's task handle
};

// Low among real-time priorities: above every ordinary program, below the system's own
// real-time threads (interrupt threads run at 50, audio servers ask for 5 to 20).
inline constexpr int kRealTimePriority = 10;
// Where only nice levels are to be had: RealtimeKit's default floor.
inline constexpr int kNiceLevel = -15;
// RealtimeKit grants real-time only to a process whose real-time threads are limited in the
// CPU time they may take without a rest (RLIMIT_RTTIME); past it the system ends the process.
// A signal thread rests at every step, but a limit shorter than a step could end the program
// for one busy moment: below it, no real-time is asked for.
inline constexpr uint64_t kShortestRtTimeUsec = 50'000;
inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// What RealtimeKit says it grants (its properties), and the process's RLIMIT_RTTIME.
struct BrokerOffer {
  int maxRealtimePriority;  // MaxRealtimePriority
  int minNiceLevel;         // MinNiceLevel
  uint64_t rtTimeUsecMax;   // RTTimeUSecMax
};
struct RtTimeLimit {
  uint64_t soft;  // microseconds; kNoLimit for none
  uint64_t hard;
};
struct BrokerRequest {
  int realTimePriority;  // 0: real-time is not to be asked for
  RtTimeLimit rtTime;    // the process's limit to set before real-time is asked for
  int niceLevel;         // 0: no raised priority to ask for
};

// The most the program asks for within the broker's offer: a priority above its own bound is
// refused outright, as is real-time while the process's hard limit is above RTTimeUSecMax.
constexpr BrokerRequest RequestWithin(const BrokerOffer& offer, RtTimeLimit now) {
  BrokerRequest request{0, now, 0};
  request.rtTime.hard = std::min(now.hard, offer.rtTimeUsecMax);
  request.rtTime.soft = std::min(now.soft, request.rtTime.hard);
  if (offer.maxRealtimePriority >= 1 && request.rtTime.hard >= kShortestRtTimeUsec) {
    request.realTimePriority = std::min(kRealTimePriority, offer.maxRealtimePriority);
  }
  if (offer.minNiceLevel < 0) request.niceLevel = std::max(kNiceLevel, offer.minNiceLevel);
  return request;
}

}  // namespace vantorel::platform
