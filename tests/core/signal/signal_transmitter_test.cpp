#include "core/signal/signal_transmitter.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "core/signal/commit_lead.h"
#include "core/signal/signal_sink.h"
#include "support/fakes.h"
#include "support/times.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// Records, in one sequence with the start and end, every level shown and every repaint asked. It
// is a screen that says when it showed each level: on time, or as late as a step is given
// (the rest as late as step 0 is given); with a refresh, as a compositor that says so; on the
// screen, as an X server that draws there itself.
class Recorder final : public SignalSink, public SignalListener {
 public:
  explicit Recorder(const SignalTransmitter* transmitter = nullptr,
                    std::map<int, std::chrono::microseconds> late = {},
                    std::chrono::nanoseconds refresh = {}, bool onScreen = false)
      : m_transmitter(transmitter),
        m_late(std::move(late)),
        m_refresh(refresh),
        m_onScreen(onScreen || refresh > 0ns) {}
  ShownLight ShowLevel(int level, SteadyClock::time_point at) override {
    WaitUntilDue(at);
    Add("L" + std::to_string(level));
    if (m_transmitter == nullptr || m_transmitter->Step() == 0) return {SteadyClock::now()};
    const int step = m_transmitter->Step();
    auto late = m_late.find(step);
    if (late == m_late.end()) late = m_late.find(0);
    return {m_transmitter->StepDue(step) + (late != m_late.end() ? late->second : 0us), m_refresh,
            m_onScreen};
  }
  void RequestRepaint(int level) override { Add("repaint L" + std::to_string(level)); }
  void TransmissionStarted() override { Add("started"); }
  void TransmissionEnded(FrameEnd end) override {
    Add(end == FrameEnd::kCut ? "finished cut" : "finished");
  }
  std::vector<std::string> Events() {
    std::lock_guard guard(m_mutex);
    return m_events;
  }
  std::vector<int> Steps() {
    std::lock_guard guard(m_mutex);
    return m_steps;
  }

 private:
  void Add(std::string event) {
    std::lock_guard guard(m_mutex);
    m_events.push_back(std::move(event));
    if (m_transmitter != nullptr) m_steps.push_back(m_transmitter->Step());
  }
  const SignalTransmitter* m_transmitter;
  const std::map<int, std::chrono::microseconds> m_late;  // by step
  const std::chrono::nanoseconds m_refresh;
  const bool m_onScreen;
  std::mutex m_mutex;
  std::vector<std::string> m_events;
  std::vector<int> m_steps;
};

bool WaitIdle(const SignalTransmitter& transmitter, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (transmitter.Busy() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(5ms);
  return !transmitter.Busy();
}

// The fake clock reads x.950, so the first step is 1,050 ms away and the test runs ~3.1 s.
TEST(SignalTransmission, SendsTheWholeFrameOnceBetweenStartedAndFinished) {
  test::FixedClock clock(test::MakeFileTime(2012, 1, 1, 12, 0, 0, 950));
  SignalTransmitter transmitter(clock);
  Recorder recorder(&transmitter);
  transmitter.SetView(&recorder);
  transmitter.SetListener(&recorder);
  ASSERT_TRUE(transmitter.StartTransmission(ClockOffsets{}, TimeSource::kCalibrated));
  // One at a time.
  EXPECT_FALSE(transmitter.StartTransmission(ClockOffsets{}, TimeSource::kCalibrated));
  ASSERT_TRUE(WaitIdle(transmitter, 6s));

  // The idle level shown once ahead of the frame (a screen that tells no refreshes has no more
  // to teach), the level changes of the frame for 12:00:04 (block 0x43042C004), then the
  // repaint to dark.
  const SignalLevels levels = transmitter.Levels();
  std::vector<std::string> expected = {"started", "L0"};
  std::vector<int> expectedSteps = {0, 0};
  for (int step = 1; step <= kFrameSteps; ++step) {
    if (levels[static_cast<size_t>(step)] != levels[static_cast<size_t>(step - 1)]) {
      expected.push_back("L" + std::to_string(levels[static_cast<size_t>(step)]));
      expectedSteps.push_back(step);
    }
  }
  expected.insert(expected.end(), {"repaint L0", "finished"});
  expectedSteps.insert(expectedSteps.end(), {0, 0});
  EXPECT_EQ(recorder.Events(), expected);
  EXPECT_EQ(recorder.Steps(), expectedSteps);
  EXPECT_EQ(TimeBlock(transmitter.FrameTime(), false), 0x43042C004u);
  EXPECT_EQ(transmitter.Step(), 0);
  EXPECT_EQ(transmitter.CurrentLevel(), 0);
  // Exactly 41 steps, each handled once, in order, never before it was due.
  for (int step = 1; step <= kFrameSteps; ++step) {
    EXPECT_GE(transmitter.StepTime(step), transmitter.StepDue(step)) << step;
    if (step > 1) {
      EXPECT_GT(transmitter.StepTime(step), transmitter.StepTime(step - 1)) << step;
    }
  }
  EXPECT_FALSE(transmitter.Cut());
  ASSERT_EQ(transmitter.ProbeMs().size(), 1u);
  // 1,050 ms to step 1, 41 steps, the end one period later.
  EXPECT_GE(transmitter.ProbeMs()[0], 1050.0 + 41 * 50.0);
}

// A step whose light the screen showed later than the limit cuts the frame there: the area
// goes dark at once, nothing after it is shown, and the frame is reported cut, not sent. A
// screen that says when it showed each step (a compositor, every 60 Hz refresh) is held to
// the frame's own first light instead.
TEST(SignalTransmission, ALateStepCutsTheFrameAndLeavesTheAreaDark) {
  // The frame for 12:00:04: steps 1-3 are 1, 1, 0, and step 6 is the time block's first rise.
  struct Case {
    const char* what;
    std::map<int, std::chrono::microseconds> late;  // by step; 0 for the others
    std::chrono::nanoseconds refresh;
    int cutAt;              // 0: sent whole
    bool onScreen = false;  // the screen said when, without refreshes (an X server's own)
  };
  const auto limit =
      std::chrono::duration_cast<std::chrono::microseconds>(SignalTransmitter::kLateLimit);
  constexpr std::chrono::nanoseconds k60Hz{16'666'667};
  const Case cases[] = {
      {"the first rise past the limit", {{1, limit + 1us}}, {}, 1},
      {"the time block's first rise 30 ms late", {{6, 30ms}}, {}, 6},
      {"the first rise just at the limit goes on; the last fall past it",
       {{1, limit}, {41, limit + 100us}},
       {},
       41},
      {"a compositor showing every step 14 ms late, one 12 ms more",
       {{0, 14ms}, {6, 26ms}},
       k60Hz,
       0},
      {"a compositor showing one a refresh late", {{0, 2ms}, {6, 18667us}}, k60Hz, 6},
      {"a compositor showing one a refresh early", {{0, 18ms}, {20, 1333us}}, k60Hz, 20},
      {"a compositor later than two refreshes", {{0, 42ms}}, k60Hz, 1},
      {"a server drawing on the screen, a rise 12 ms late, the next past a quarter step",
       {{1, 12ms}, {6, 12501us}},
       {},
       6,
       true},
  };
  for (const Case& c : cases) {
    test::FixedClock clock(test::MakeFileTime(2012, 1, 1, 12, 0, 0, 950));
    SignalTransmitter transmitter(clock);
    Recorder recorder(&transmitter, c.late, c.refresh, c.onScreen);
    transmitter.SetView(&recorder);
    transmitter.SetListener(&recorder);
    ASSERT_TRUE(transmitter.StartTransmission(ClockOffsets{}, TimeSource::kCalibrated)) << c.what;
    ASSERT_TRUE(WaitIdle(transmitter, 6s)) << c.what;

    const SignalLevels levels = transmitter.Levels();
    std::vector<std::string> expected = {"started", "L0"};
    for (int step = 1; step <= (c.cutAt != 0 ? c.cutAt : kFrameSteps); ++step) {
      if (levels[static_cast<size_t>(step)] != levels[static_cast<size_t>(step - 1)]) {
        expected.push_back("L" + std::to_string(levels[static_cast<size_t>(step)]));
      }
    }
    const bool cut = c.cutAt != 0;
    expected.insert(expected.end(), {cut ? "L0" : "repaint L0", cut ? "finished cut" : "finished"});
    EXPECT_EQ(recorder.Events(), expected) << c.what;
    EXPECT_EQ(transmitter.Cut(), cut) << c.what;
    EXPECT_EQ(transmitter.CurrentLevel(), 0) << c.what;
    EXPECT_EQ(transmitter.ProbeMs().size(), cut ? 0u : 1u) << c.what;  // a cut is never sent
  }
}

// A light goes to a screen whose refreshes are known the lead before the first refresh at or
// after its due time, never after its due time; the lead grows from the screen's account of
// lights shown a refresh late, and stays short of a whole refresh.
TEST(SignalTransmission, ALightIsHandedOverTheLearnedLeadBeforeTheRefreshItIsMeantFor) {
  using Clock = SignalSink::SteadyClock;
  const Clock::time_point due{10s};
  constexpr auto kStart = CommitLead::kInitial;
  constexpr std::chrono::nanoseconds k60Hz{16'666'667};
  constexpr std::chrono::nanoseconds k120Hz{8'333'333};
  struct Aim {
    const char* what;
    ShownLight last;
    Clock::time_point expected;
  };
  const Aim aims[] = {
      {"no refreshes known", {due - 50ms, {}}, due},
      {"a refresh just after the due time", {due + 1ms - 3 * k60Hz, k60Hz}, due + 1ms - kStart},
      {"a refresh on the due time", {due - 3 * k60Hz, k60Hz}, due - kStart},
      {"the due time just after a refresh: at once", {due - 1ms - 3 * k60Hz, k60Hz}, due},
      {"a refresh too fast to aim at", {due - 50ms, 5ms}, due},
      {"a last light said later than the due time", {due + 1ms, k60Hz}, due},
  };
  for (const Aim& a : aims) {
    EXPECT_EQ(CommitLead().CommitAt(due, a.last), a.expected) << a.what;
  }

  // Lessons: each light is aimed at the refresh on `due` and shown `off` from it.
  struct Lesson {
    const char* what;
    std::chrono::nanoseconds refresh;
    std::vector<std::chrono::nanoseconds> off;
    std::vector<bool> inRefresh;
    std::chrono::nanoseconds ahead;  // the lead after them
  };
  const Lesson lessons[] = {
      {"every light in its refresh, give or take the screen's jitter",
       k60Hz,
       {0ms, 2ms, -2ms},
       {true, true, true},
       kStart},
      {"one a refresh late: twice the lead", k60Hz, {k60Hz}, {false}, 2 * kStart},
      {"late again and again: short of a whole refresh",
       k60Hz,
       {k60Hz, k60Hz + 1ms, k60Hz, 2 * k60Hz},
       {false, false, false, false},
       k60Hz - CommitLead::kMargin},
      {"late once, then in its refresh", k60Hz, {k60Hz, 0ms}, {false, true}, 2 * kStart},
      {"a refresh early: the screen's clock moved, a shorter lead",
       k60Hz,
       {k60Hz, k60Hz, -k60Hz},
       {false, false, false},
       2 * kStart},
      {"never shorter than at the start", k60Hz, {-k60Hz}, {false}, kStart},
      {"a faster screen's refresh bounds it",
       k120Hz,
       {k120Hz, k120Hz},
       {false, false},
       k120Hz - CommitLead::kMargin},
      {"a screen that tells no refreshes teaches nothing", {}, {k60Hz}, {false}, kStart},
  };
  for (const Lesson& l : lessons) {
    CommitLead lead;
    std::vector<bool> inRefresh;
    for (const auto off : l.off) inRefresh.push_back(lead.Learn(due, {due + off, l.refresh, true}));
    EXPECT_EQ(inRefresh, l.inRefresh) << l.what;
    EXPECT_EQ(lead.Ahead(), l.ahead) << l.what;
    // And the next light on such a screen goes that much ahead of its refresh.
    if (l.refresh > 0ns) {
      EXPECT_EQ(lead.CommitAt(due, {due - 3 * l.refresh, l.refresh, true}), due - l.ahead)
          << l.what;
    }
  }
}

TEST(SignalTransmission, OffsetsMoveTheFrameAndNoOffsetsSendTheLocalClock) {
  struct Case {
    const char* what;
    std::optional<ClockOffsets> offsets;
    int notCalibrated;
    platform::FileTime encodes;
  };
  const Case cases[] = {
      {"offset and UTC+8", ClockOffsets{25'000'000, 288'000'000'000}, 0,
       test::MakeFileTime(2012, 1, 1, 20, 0, 7, 450)},
      {"no offsets: local clock", std::nullopt, 1, test::MakeFileTime(2012, 1, 1, 13, 0, 4, 950)},
  };
  for (const Case& c : cases) {
    test::FixedClock clock(test::MakeFileTime(2012, 1, 1, 12, 0, 0, 950),
                           -60);  // local clock one hour ahead
    SignalTransmitter transmitter(clock);
    Recorder recorder;
    transmitter.SetListener(&recorder);
    ASSERT_TRUE(transmitter.StartTransmission(
        c.offsets, c.notCalibrated != 0 ? TimeSource::kNotCalibrated : TimeSource::kCalibrated));
    ASSERT_TRUE(WaitIdle(transmitter, 6s)) << c.what;
    EXPECT_EQ(transmitter.FrameTime(), platform::FileTimeToSystemTime(c.encodes)) << c.what;
    // What went out is the whole frame of the expected time and flag, step for step.
    SignalLevels expected{};
    BuildFrame(TimeBlock(platform::FileTimeToSystemTime(c.encodes), c.notCalibrated != 0),
               &expected);
    EXPECT_EQ(transmitter.Levels(), expected) << c.what;
    EXPECT_EQ(transmitter.Levels()[kTimeBlockFirstIndex + 33], c.notCalibrated) << c.what;
  }
}

TEST(SignalTransmission, DestroyingTheOwnerMidFrameEndsItCleanly) {
  for (const auto wait : {0ms, 30ms, 1200ms}) {
    Recorder recorder;
    const auto start = std::chrono::steady_clock::now();
    {
      SignalTransmitter transmitter;
      transmitter.SetView(&recorder);
      transmitter.SetListener(&recorder);
      ASSERT_TRUE(transmitter.StartTransmission(std::nullopt, TimeSource::kNotCalibrated));
      std::this_thread::sleep_for(wait);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, wait + 500ms);
    const auto events = recorder.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "started");
    EXPECT_NE(events.back(), "finished");  // no notification to an owner that is going away
  }
}

}  // namespace
}  // namespace vantorel
