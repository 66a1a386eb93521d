// Tick lateness of the clock engine: how far past each second boundary of the corrected clock
// (correction +0.5 s) the tick's face reaches its listener.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "core/clock/clock_engine.h"
#include "stats.h"

namespace {

using namespace std::chrono_literals;

class LatenessListener final : public vantorel::ClockListener {
 public:
  explicit LatenessListener(const vantorel::ClockEngine& engine) : m_engine(engine) {}
  void ClockShows(const vantorel::ClockFace& face) override {
    if (!face.hands) return;
    const uint64_t into = m_engine.CorrectedNow() % vantorel::platform::kFileTimeUnitsPerSecond;
    std::lock_guard guard(m_mutex);
    m_lateness.push_back(static_cast<double>(into) / vantorel::platform::kFileTimeUnitsPerMs);
  }
  std::vector<double> Take() {
    std::lock_guard guard(m_mutex);
    return m_lateness;
  }

 private:
  const vantorel::ClockEngine& m_engine;
  std::mutex m_mutex;
  std::vector<double> m_lateness;
};

// Returns the lateness samples, in ms.
std::vector<double> Run(const char* name, int seconds, bool loaded) {
  std::optional<vantorel::bench::BusyCore> busy;
  if (loaded) busy.emplace();
  vantorel::ClockCorrection offsets;
  const int64_t halfSecond = 5'000'000;
  offsets.SetCorrection(halfSecond);
  vantorel::ClockEngine engine(offsets);
  LatenessListener target(engine);
  const double cpuBefore = vantorel::bench::ProcessCpuSeconds();
  engine.Start();
  std::this_thread::sleep_for(1500ms);  // alignment: the first ticks are not on a boundary
  engine.SetListener(&target);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  engine.SetListener(nullptr);
  engine.Stop();
  const double cpu = vantorel::bench::ProcessCpuSeconds() - cpuBefore;
  std::vector<double> samples = target.Take();
  vantorel::bench::PrintRow(name, samples, "ms", loaded ? -1.0 : 100.0 * cpu / (seconds + 1.5));
  return samples;
}

}  // namespace

// clock_bench [SECONDS [SAMPLES_FILE]]: the idle run's samples, one per line, go to the file.
int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 61;
  vantorel::bench::PrintHeader();
  const std::vector<double> idle = Run("clock tick lateness, idle", seconds, false);
  if (argc > 2) {
    FILE* file = std::fopen(argv[2], "w");
    if (!file) return 1;
    for (double ms : idle) std::fprintf(file, "%.4f\n", ms);
    std::fclose(file);
    return 0;
  }
  Run("clock tick lateness, other core busy", seconds, true);
  return 0;
}
