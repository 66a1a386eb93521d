/*
 * Runs a function on a QObject's thread and blocks the caller until the function finishes, unless
 * the caller abandons it before it starts. A shared Completion carries the stage between the
 * queued lambda and the waiting caller.
 */
#include "ui/widgets/ui_call.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantorel {
namespace {
constexpr auto kAbandonCheck = std::chrono::milliseconds(50);

enum class Stage { kPending, kRunning, kDone, kAbandoned };

struct Completion {
  std::mutex mutex;
  std::condition_variable changed;
  Stage stage = Stage::kPending;
};
}  // namespace

void CallOnObjectThread(QObject* context, const std::function<void()>& call,
                        const std::atomic<bool>& abandon) {
  if (context->thread() == QThread::currentThread()) {
    call();
    return;
  }
  if (abandon) return;
  auto completion = std::make_shared<Completion>();
  // The call refers to the caller's stack: it runs only while the caller still waits.
  const std::function<void()>* callee = &call;
  QMetaObject::invokeMethod(
      context,
      [completion, callee] {
        {
          std::lock_guard guard(completion->mutex);
          if (completion->stage == Stage::kAbandoned) return;
          completion->stage = Stage::kRunning;
        }
        (*callee)();
        std::lock_guard guard(completion->mutex);
        completion->stage = Stage::kDone;
        completion->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(completion->mutex);
  for (;;) {
    if (completion->stage == Stage::kDone) return;
    // Only a call that is still pending can be abandoned. Once it is running it uses the caller's
    // stack, so the caller waits for it to finish even if abandon turns true.
    if (completion->stage == Stage::kPending && abandon) {
      completion->stage = Stage::kAbandoned;
      return;
    }
    // The 50 ms timeout exists to recheck abandon, which nothing notifies.
    completion->changed.wait_for(lock, kAbandonCheck);
  }
}

}  // namespace vantorel
