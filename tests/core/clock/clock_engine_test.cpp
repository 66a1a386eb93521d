#include "core/clock/clock_engine.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "support/fakes.h"
#include "support/times.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using platform::kFileTimeUnitsPerMs;
using platform::kFileTimeUnitsPerSecond;

// Every face the clock shows, from any thread, a line each: "[date wN] time[.ms]", the date
// and weekday only when the face carried them, the milliseconds only while the hands move (how
// far past the second the tick came).
class Faces final : public ClockListener {
 public:
  void ClockShows(const ClockFace& f) override {
    std::string line;
    if (f.date) line = *f.date + (f.weekday ? " w" + std::to_string(*f.weekday) : " w-") + " ";
    line += f.time;
    if (f.hands) line += "." + std::to_string(1000 + f.hands->wMilliseconds).substr(1);
    std::lock_guard guard(m_mutex);
    m_lines.push_back(line);
  }
  Lines Take() {
    std::lock_guard guard(m_mutex);
    return std::exchange(m_lines, {});
  }

 private:
  std::mutex m_mutex;
  Lines m_lines;
};

TEST(ClockEngineTick, DateAndWeekdayBeforeTimeOnlyWhenTheDateChanges) {
  test::FixedClock clock(test::MakeFileTime(2026, 12, 9, 23, 59, 58, 7));
  Faces listener;
  ClockCorrection offsets;
  ClockEngine engine(offsets, clock);
  engine.SetListener(&listener);

  engine.Tick();
  clock.Set(test::MakeFileTime(2026, 12, 9, 23, 59, 59, 7));
  engine.Tick();
  clock.Set(test::MakeFileTime(2026, 12, 10, 0, 0, 0, 7));  // midnight
  engine.Tick();
  EXPECT_EQ(listener.Take(),
            (Lines{"2026-12-09 w3 23:59:58.007", "23:59:59.007", "2026-12-10 w4 00:00:00.007"}));

  const int64_t halfSecond = 5'000'000;
  offsets.SetCorrection(halfSecond);
  engine.ResendDate();  // the date goes out again on the next tick
  engine.Tick();
  engine.Tick();
  EXPECT_EQ(listener.Take(), (Lines{"2026-12-10 w4 00:00:00.507", "00:00:00.507"}));

  offsets.SetCorrection(std::nullopt);
  engine.Tick();
  EXPECT_EQ(listener.Take(), (Lines{"00:00:00.007"}));
}

// Without a listener nothing is heard, and what went unheard still counts: the date asked
// again comes once a listener is there; a stop shows the placeholders, date and all.
TEST(ClockEngineTick, WithoutAListenerNothingIsHeardAndStopShowsThePlaceholders) {
  test::FixedClock clock(test::MakeFileTime(2026, 12, 9, 12, 0, 0));
  Faces listener;
  ClockCorrection offsets;
  ClockEngine engine(offsets, clock);
  engine.Tick();
  engine.ResendDate();
  engine.Stop();
  engine.SetListener(&listener);
  engine.Tick();
  engine.Stop();
  EXPECT_EQ(listener.Take(), (Lines{"2026-12-09 w3 12:00:00.000", "---------- w- --:--:--"}));
  EXPECT_FALSE(engine.Running());
}

TEST(ClockEngineTime, CorrectionAndZoneShiftMoveTheTimeFromUtc) {
  struct Case {
    const char* what;
    std::optional<int64_t> correction;
    int32_t zoneBias;
    platform::FileTime expected;
  };
  const platform::FileTime now = test::MakeFileTime(2026, 12, 9, 12, 0, 0, 0);
  const Case cases[] = {
      {"UTC+8", std::nullopt, -480, test::MakeFileTime(2026, 12, 9, 20, 0, 0)},
      {"UTC+8 with DST", 0, -540, test::MakeFileTime(2026, 12, 9, 21, 0, 0)},
      {"UTC+5:45 and +0.5 s", 5'000'000, -345, test::MakeFileTime(2026, 12, 9, 17, 45, 0, 500)},
      {"UTC-3:30 and -1.25 s", -12'500'000, 210, test::MakeFileTime(2026, 12, 9, 8, 29, 58, 750)},
  };
  for (const Case& c : cases) {
    for (const int32_t hostBias : {0, -480, 300}) {  // the host's own zone never enters
      test::FixedClock clock(now, hostBias);
      ClockCorrection offsets;
      ClockEngine engine(offsets, clock);
      offsets.SetCorrection(c.correction);
      offsets.SetZoneBias(c.zoneBias);
      EXPECT_EQ(engine.CorrectedNow(), c.expected) << c.what;
      EXPECT_EQ(engine.CorrectedTime(), platform::FileTimeToSystemTime(c.expected)) << c.what;
      EXPECT_EQ(offsets.Calibrated().has_value(), c.correction.has_value()) << c.what;
    }
  }
  ClockCorrection offsets;
  offsets.SetCorrection(0);
  offsets.SetZoneBias(-480);
  EXPECT_EQ(offsets.Calibrated()->zoneShift, 288'000'000'000);
}

// Real timers from here on: bounds are generous, the benchmark measures the real figures.
TEST(ClockEngineRunning, TicksJustAfterTheCorrectedSecondBoundaries) {
  Faces listener;
  ClockCorrection offsets;
  ClockEngine engine(offsets);
  const int64_t halfSecond = 5'000'000;
  offsets.SetCorrection(halfSecond);
  engine.SetListener(&listener);
  ASSERT_TRUE(engine.Start());
  std::this_thread::sleep_for(3500ms);
  engine.SetListener(nullptr);
  engine.Stop();

  std::vector<uint16_t> lateness;
  for (const std::string& line : listener.Take()) {
    if (line.size() > 4 && line[line.size() - 4] == '.')
      lateness.push_back(std::stoi(line.substr(line.size() - 3)));
  }
  ASSERT_GE(lateness.size(), 4u);
  // The first ticks align; from the third on each lands just after a boundary.
  for (size_t i = 2; i < lateness.size(); ++i) EXPECT_LT(lateness[i], 200) << i;
}

TEST(ClockEngineRunning, StopAndStartKeepOneTickThreadAndSendNoNewDate) {
  test::FixedClock clock(
      test::MakeFileTime(2026, 12, 9, 12, 0, 0));  // on a boundary: ticks every second
  Faces listener;
  ClockCorrection offsets;
  ClockEngine engine(offsets, clock);
  engine.SetListener(&listener);
  ASSERT_TRUE(engine.Start());
  std::this_thread::sleep_for(300ms);  // the first tick sends the date
  const auto loopStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {  // restarts at once, while the old thread may still be ending
    engine.Stop();
    ASSERT_TRUE(engine.Start());
    EXPECT_TRUE(engine.Running());
  }
  // Stop wakes the tick thread, so none of the restarts waits for a time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - loopStart, 2s);
  std::this_thread::sleep_for(50ms);
  listener.Take();
  std::this_thread::sleep_for(1300ms);
  int times = 0;
  int dates = 0;
  for (const std::string& line : listener.Take()) {
    times += line.find('.') != std::string::npos ? 1 : 0;
    dates += line.find(" w") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(times, 1);
  EXPECT_EQ(dates, 0);  // the date went out once at the first tick and has not changed
  engine.SetListener(nullptr);
  engine.Stop();
}

}  // namespace
}  // namespace vantorel
