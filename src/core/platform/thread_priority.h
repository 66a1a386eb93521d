#pragma once

namespace vantorel::platform {

// While one lives, the thread that made it runs ahead of the machine's ordinary work, where
// the system grants that to a desktop program: a step of the light signal must reach the
// screen on time while other programs keep both cores busy. Linux: real-time round-robin
// scheduling where the process may have it, else a raised nice level where it may, else
// nothing; Windows: the multimedia class scheduler's "Pro Audio" task, else a raised thread
// priority. A refusal is logged once per process and is never an error for the user. Made and
// ended on the same thread; the thread's own scheduling comes back as it was.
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
  int m_oldPolicy = 0;
  int m_oldPriority = 0;
  void* m_task = nullptr;  // Windows: the scheduler's task handle
};

}  // namespace vantorel::platform
