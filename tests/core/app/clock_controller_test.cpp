#include "core/app/clock_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/platform/file_ops.h"

#include "support/fakes.h"
#include "support/scripted_sntp.h"
#include "support/temp_dir.h"
#include "support/times.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// What the window would show: the controller's events, taken on the test's thread as the
// window takes them on its own. The run's question is answered no.
struct ShownView {
  std::vector<Language> languages;
  ClockFace face;  // the last
  std::optional<bool> calibrated;
  std::optional<ActionStates> actions;
  std::vector<Language> asked;

  void Take(ClockController& controller) {
    for (const ViewEvent& event : controller.TakeEvents()) std::visit(*this, event);
  }
  void operator()(const LanguageShown& e) { languages.push_back(e.language); }
  void operator()(const ClockFace& e) { face = e; }
  void operator()(const CalibratedShown& e) { calibrated = e.calibrated; }
  void operator()(const ActionsShown& e) { actions = e.states; }
  void operator()(const ComputerClockAsked& e) {
    asked.push_back(e.language);
    e.answer->Give(false);
  }
  template <typename Other>
  void operator()(const Other&) {}
};

class ManualSchedule final : public HourlySchedule {
 public:
  void Start(std::chrono::milliseconds every, std::function<void()> call) override {
    period = every;
    due = std::move(call);
  }
  void Stop() override { due = nullptr; }
  std::chrono::milliseconds period{0};
  std::function<void()> due;
};

struct Fixture {
  test::TempDir dir;
  test::FixedClock clock{test::MakeFileTime(2026, 12, 9, 6, 0, 0)};
  test::FixedHostZone zone{-480, "China Standard Time"};
  test::FixedNetwork network{true};
  test::ScriptedSntp sntp;
  ShownView view;
  ManualSchedule schedule;
  std::unique_ptr<ClockController> controller;

  explicit Fixture(const std::string& settings) {
    test::WriteFile(dir.File("Setting.ini"), settings);
    ControllerServices services;
    services.sntp = &sntp;
    services.network = &network;
    services.clock = &clock;
    services.hostZone = &zone;
    services.settingsFile = dir.File("Setting.ini");
    controller = std::make_unique<ClockController>(schedule, services);
    controller->ApplySettings();
    controller->Start(false);
  }
  // Shows the events meanwhile, as the window would.
  bool WaitForRun() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (controller->Run().Running() && std::chrono::steady_clock::now() < end) {
      view.Take(*controller);
      std::this_thread::sleep_for(5ms);
    }
    controller->Run().Wait();
    view.Take(*controller);
    return !controller->Run().Running();
  }
};

std::string ServerNames(int count) {
  std::string names;
  for (int i = 1; i <= count; ++i) names += (i > 1 ? ";s" : "s") + std::to_string(i);
  return names;
}

// The settings dialog's OK while a run asks 29 refusing servers: the run goes on
// with what it started from, the window turns Chinese at once, and the file ends with both.
TEST(ClockController, SettingsAppliedDuringARunStayApartFromIt) {
  Fixture f("[Vantorel]\nbWelcomeScreen=0\nbDefualtServers=0\nstrServers=" + ServerNames(30) +
            "\n");
  for (int i = 0; i < CalibrationRun::kOffsetsPerRun; ++i) f.sntp.scripts["s30"].push_back(0.5);
  // The run waits at its 20th request until the dialog's answers are in, then goes on while
  // they keep being applied.
  std::atomic<size_t> requests{0};
  std::atomic<bool> answered{false};
  f.sntp.onSend = [&](size_t count) {
    requests = count;
    if (count == 20) {
      while (!answered) std::this_thread::sleep_for(100us);
    }
    std::this_thread::sleep_for(100us);
  };
  f.controller->StartCalibration();
  ASSERT_TRUE(f.controller->Run().Running());
  while (requests < 20) std::this_thread::sleep_for(100us);

  // What the dialog does on OK: its answers into the file, then the controller takes them.
  SettingsRecord answers = LoadSettings(f.dir.File("Setting.ini"));
  answers.languageIndex = 1;
  answers.zoneIndex = 30;
  answers.zoneUnset = false;
  answers.dst = true;
  ASSERT_TRUE(SaveSettings(answers, false, f.dir.File("Setting.ini")));
  f.controller->ApplySettings();
  answered = true;
  for (int i = 0; i < 50 && f.controller->Run().Running(); ++i) f.controller->ApplySettings();
  f.view.Take(*f.controller);
  EXPECT_EQ(f.view.languages.back(), Language::kChinese);
  EXPECT_EQ(f.controller->ZoneIndex(), 30);

  ASSERT_TRUE(f.WaitForRun());
  EXPECT_TRUE(f.controller->Run().LastOutcome().calibrated);
  EXPECT_EQ(f.controller->Run().LastOutcome().addresses, 30);
  SettingsRecord saved = LoadSettings(f.dir.File("Setting.ini"));
  EXPECT_EQ(saved.languageIndex, 1);
  EXPECT_EQ(saved.zoneIndex, 30);
  EXPECT_TRUE(saved.dst);
  EXPECT_EQ(saved.serverIndex, 29);
  EXPECT_EQ(f.controller->Settings().serverIndex, 29);
}

// The hourly run is the schedule's; while one runs the next is skipped, and a failed run asks
// in the language shown now.
TEST(ClockController, HourlyRunsOneAtATimeAndAskInTheShownLanguage) {
  Fixture f("[Vantorel]\nbDefualtServers=0\nstrServers=slow\n");
  EXPECT_EQ(f.schedule.period, 1h);
  f.sntp.silent.insert("slow");
  f.sntp.silence = 100ms;
  ASSERT_TRUE(f.schedule.due);
  f.schedule.due();
  ASSERT_TRUE(f.controller->Run().Running());
  f.schedule.due();  // skipped: the first still waits on its server
  test::WriteFile(f.dir.File("Setting.ini"),
                  "[Vantorel]\nnSelLanguageIndex=1\nbDefualtServers=0\nstrServers=slow\n");
  f.controller->ApplySettings();
  ASSERT_TRUE(f.WaitForRun());
  // Five failures leave the only server, and the run with it.
  EXPECT_EQ(f.sntp.asked.size(), static_cast<size_t>(CalibrationRun::kFailuresPerServer));
  EXPECT_EQ(f.view.asked, std::vector<Language>{Language::kChinese});
  EXPECT_EQ(f.view.actions->update, true);
}

// What the clock's faces show: the texts only while the clock runs. A tick that read the time
// before Update stopped the clock is shown after the stop, when the clock no longer runs: the
// placeholders stay. The state label follows the correction.
TEST(ClockController, FacesShowWhileTheClockRunsAndTheLabelFollowsTheCorrection) {
  Fixture f("[Vantorel]\n");  // the host's zone, UTC+8
  struct Case {
    bool running;
    const char* time;
    const char* date;
    std::optional<int> weekday;
  };
  for (const Case& c : {Case{false, "--:--:--", "----------", std::nullopt},
                        Case{true, "14:00:00", "2026-12-09", 3}}) {
    ASSERT_TRUE(f.controller->Engine().Start());
    if (!c.running) f.controller->Engine().Stop();  // what Update does, on the window's thread
    f.controller->Engine().ResendDate();
    f.controller->Engine().Tick();  // the tick thread's, under way meanwhile
    f.view.Take(*f.controller);
    EXPECT_EQ(f.view.face.time, c.time) << c.running;
    EXPECT_EQ(f.view.face.hands.has_value(), c.running);
    EXPECT_EQ(f.view.face.date, c.date);
    EXPECT_EQ(f.view.face.weekday, c.weekday);
    f.controller->Engine().Stop();
  }
  const int64_t correction = 1234;
  f.controller->SetCorrection(correction);
  f.view.Take(*f.controller);
  EXPECT_EQ(f.view.calibrated, true);
  EXPECT_EQ(f.controller->Offsets().Calibrated().value_or(ClockOffsets{}).correction, correction);
  f.controller->SetCorrection(std::nullopt);
  f.view.Take(*f.controller);
  EXPECT_EQ(f.view.calibrated, false);
}

// A transmission that ends while a run saves its settings, after the run handed the actions
// back (kept, as the signal still flashed) and before its thread has ended: the actions come
// back with the signal's end.
TEST(ClockController, ASignalEndingWhileARunSavesGivesTheActionsBack) {
  Fixture f("[Vantorel]\nbDefualtServers=0\nstrServers=s\n");
  for (int i = 0; i < CalibrationRun::kOffsetsPerRun; ++i) f.sntp.scripts["s"].push_back(0.5);
  std::atomic<bool> release{false};
  f.sntp.onSend = [&](size_t) {
    while (!release) std::this_thread::sleep_for(1ms);
  };
  f.controller->StartCalibration();
  f.controller->TransmissionStarted();
  std::optional<platform::file_ops::FolderLock> held;
  held.emplace(f.dir.File("Setting.ini"), true);  // the run's save waits for the folder
  release = true;
  std::this_thread::sleep_for(200ms);  // the run has handed the actions back and waits to save
  EXPECT_TRUE(f.controller->Run().Running());
  std::thread signalEnd([&] { f.controller->TransmissionEnded(FrameEnd::kSent); });
  std::this_thread::sleep_for(50ms);
  held.reset();
  signalEnd.join();
  ASSERT_TRUE(f.WaitForRun());
  const ActionStates actions = f.controller->Actions();
  EXPECT_TRUE(actions.update);
  EXPECT_TRUE(actions.correct);
  EXPECT_TRUE(actions.calibrate);
}

}  // namespace
}  // namespace vantorel
