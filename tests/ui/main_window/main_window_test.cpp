#include "ui/main_window/main_window.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "ui/main_window/signal_area.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_progress_bar.h"
#include "ui/widgets/screen_fit.h"
#include "core/skin/skin_geometry.h"
#include "ui/help/help_window.h"
#include "ui/help/hyperlink.h"
#include "support/fakes.h"
#include "support/scripted_sntp.h"
#include "support/temp_dir.h"
#include "support/times.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// A window on fakes: a fixed clock, a host at UTC+8, a settings file of its own.
struct Window {
  test::TempDir dir;
  test::FixedClock clock{test::MakeFileTime(2026, 12, 9, 6, 0, 0)};
  test::FixedHostZone zone{-480, "China Standard Time"};
  test::FixedNetwork network;
  test::ScriptedSntp sntp;
  int prompts = 0;
  bool promptAnswer = false;
  std::function<bool()> promptDialog;  // set: the question is this, a dialog of its own
  std::unique_ptr<MainWindow> dlg;

  explicit Window(const std::string& settings = "[Vantorel]\nbWelcomeScreen=0\n",
                  bool connected = true)
      : network(connected) {
    test::WriteFile(dir.File("Setting.ini"), settings);
    MainWindowServices services;
    services.sntp = &sntp;
    services.network = &network;
    services.clock = &clock;
    services.hostZone = &zone;
    services.settingsFile = dir.File("Setting.ini");
    services.prompt = [this](Language) {
      ++prompts;
      return promptDialog ? promptDialog() : promptAnswer;
    };
    services.calibrateAtStart = false;
    dlg = std::make_unique<MainWindow>(services);
  }

  // One tick of the clock, the date with it, as the window shows it.
  void Tick() {
    dlg->Engine().ResendDate();
    dlg->Engine().Tick();
    dlg->ShowEvents();
  }

  bool WaitForRun(std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (dlg->Run().Running() && std::chrono::steady_clock::now() < end) QTest::qWait(10);
    QTest::qWait(20);
    return !dlg->Run().Running();
  }
};

TEST(MainWindowFaces, PlaceholdersWhileTheEngineIsStopped) {
  Window w;
  w.Tick();
  EXPECT_EQ(w.dlg->TimeText(), "--:--:--");
  EXPECT_EQ(w.dlg->DateText(), "----------");
  EXPECT_EQ(w.dlg->DateWidth(), 190);  // ten dashes of 19
  EXPECT_EQ(w.dlg->windowTitle(), "QUMRA");
  EXPECT_EQ(w.dlg->size(), QSize(640, 600));  // tall enough for the whole dial and signal area
}

TEST(MainWindowFaces, TextsWhileTheEngineRuns) {
  Window w;
  ASSERT_TRUE(w.dlg->Engine().Start());
  w.Tick();
  EXPECT_EQ(w.dlg->TimeText(), "14:00:00");  // UTC+8, the host's zone
  EXPECT_EQ(w.dlg->DateText(), "2026-12-09");
  EXPECT_EQ(w.dlg->DateWidth(), 8 * 14 + 2 * 19);
  struct Case {
    int day;
    const char* name;
  };
  for (const Case& c : {Case{6, "Sunday"}, Case{9, "Wednesday"}, Case{12, "Saturday"}}) {
    w.clock.Set(test::MakeFileTime(2026, 12, c.day, 6, 0, 0));
    w.Tick();
    EXPECT_EQ(w.dlg->WeekdayText(), c.name) << c.day;
  }
  w.dlg->Engine().Stop();
}

TEST(MainWindowFaces, StateLabelFollowsLanguageAndCorrection) {
  for (const int language : {0, 1, 2}) {
    Window w("[Vantorel]\nnSelLanguageIndex=" + std::to_string(language) + "\n");
    const int base = language == 1 ? 3 : 0;
    EXPECT_EQ(w.dlg->StateLabelFrame(), base) << language;
    const int64_t correction = 1234;
    w.dlg->Controller().SetCorrection(correction);
    w.dlg->ShowEvents();
    EXPECT_EQ(w.dlg->StateLabelFrame(), base + 1) << language;
    w.dlg->Controller().SetAuthenticated(true);
    w.dlg->Controller().SetCorrection(correction);
    w.dlg->ShowEvents();
    EXPECT_EQ(w.dlg->StateLabelFrame(), base + 2) << language;
    w.dlg->Controller().SetCorrection(std::nullopt);
    w.dlg->ShowEvents();
    EXPECT_EQ(w.dlg->StateLabelFrame(), base) << language;
  }
}

TEST(MainWindowSettings, DaylightSavingAloneMovesTheShownTimeAnHour) {
  Window w("[Vantorel]\nnSelTimeZoneIndex=56\nbDST=0\n");
  EXPECT_EQ(w.dlg->ZoneIndex(), 56);
  const platform::FileTime before = w.dlg->Engine().CorrectedNow();
  test::WriteFile(w.dir.File("Setting.ini"), "[Vantorel]\nnSelTimeZoneIndex=56\nbDST=1\n");
  w.dlg->ApplySettings();
  EXPECT_EQ(w.dlg->Engine().CorrectedNow() - before,
            static_cast<uint64_t>(platform::kFileTimeUnitsPerMinute * 60));
  EXPECT_EQ(w.dlg->ShownLanguage(), Language::kEnglish);
}

TEST(MainWindowSettings, UserServerPositionPastTheEndIsReset) {
  Window w("[Vantorel]\nbDefualtServers=0\nstrServers=a;b;c\nnSelNTPServerIndex=5\n");
  EXPECT_EQ(w.dlg->Controller().Settings().serverIndex, -1);
  EXPECT_EQ(w.dlg->Controller().Servers().size(), 3u);
  Window unset("[Vantorel]\n");
  EXPECT_EQ(unset.dlg->ZoneIndex(), 56);  // matched to the host's zone
  EXPECT_EQ(unset.dlg->Controller().Servers().size(), kDefaultServerCount);
}

TEST(MainWindowRun, CalibratesSavesAndLetsReturnSendTheSignal) {
  Window w("[Vantorel]\nbDefualtServers=0\nstrServers=127.0.0.1\nnSelTimeZoneIndex=-1\n");
  for (int i = 0; i < 12; ++i) w.sntp.scripts["127.0.0.1"].push_back(0.25);
  w.sntp.onSend = [](size_t) { std::this_thread::sleep_for(10ms); };
  w.dlg->show();
  w.dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.dlg.get()));
  w.dlg->OnUpdate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.dlg->UpdateButton()->isEnabled(); }, 1000));
  ASSERT_TRUE(w.WaitForRun());
  EXPECT_TRUE(w.dlg->Run().LastOutcome().calibrated);
  EXPECT_EQ(w.dlg->Controller().Offsets().Calibrated().value_or(ClockOffsets{}).correction,
            2'500'000);
  EXPECT_EQ(w.dlg->StateLabelFrame(), 1);
  EXPECT_EQ(w.dlg->Progress()->Pos(), 12);
  EXPECT_TRUE(w.dlg->CalibrateButton()->isEnabled());
  EXPECT_TRUE(w.dlg->UpdateButton()->isEnabled());
  SettingsRecord saved = LoadSettings(w.dir.File("Setting.ini"));
  EXPECT_EQ(saved.serverIndex, 0);
  EXPECT_EQ(saved.zoneIndex, 56);

  QTest::keyClick(w.dlg.get(), Qt::Key_Return);
  EXPECT_TRUE(w.dlg->Transmitter().Busy());
  EXPECT_FALSE(w.dlg->CalibrateButton()->isEnabled());
  EXPECT_FALSE(w.dlg->CorrectEnabled());
  w.dlg->OnCalibrate();  // disabled: nothing
  w.dlg->OnCorrect();
  const auto end = std::chrono::steady_clock::now() + 6s;
  while (w.dlg->Transmitter().Busy() && std::chrono::steady_clock::now() < end) QTest::qWait(20);
  EXPECT_FALSE(w.dlg->Transmitter().Busy());
  w.dlg->ShowEvents();  // the end was posted before the transmitter fell idle
  EXPECT_TRUE(w.dlg->CalibrateButton()->isEnabled());
  // Calibrated: the frame that went out has the flag clear.
  EXPECT_EQ(w.dlg->Transmitter().Levels()[kTimeBlockFirstIndex + 33], 0);
}

TEST(MainWindowRun, FailedRunAsksAndFollowsTheAnswer) {
  for (const bool useLocalClock : {false, true}) {
    Window w("[Vantorel]\n", false);
    w.promptAnswer = useLocalClock;
    w.dlg->StartCalibration();
    ASSERT_TRUE(w.WaitForRun());
    EXPECT_EQ(w.prompts, 1);
    EXPECT_EQ(w.dlg->Engine().Running(), useLocalClock);
    EXPECT_EQ(w.dlg->StateLabelFrame(), 0);
    EXPECT_TRUE(w.sntp.asked.empty());
    w.dlg->OnCorrect();  // the local clock without a correction
    EXPECT_TRUE(w.dlg->Transmitter().Busy());
  }
}

// The hourly run may start while the signal flashes; the signal's end must not hand the
// actions back while the run still works (Update would then stop the clock for nothing).
TEST(MainWindowRun, ASignalEndingDuringARunLeavesTheActionsDisabled) {
  Window w("[Vantorel]\nbDefualtServers=0\nstrServers=silent\n");
  std::atomic<bool> release{false};
  w.sntp.onSend = [&](size_t) {
    while (!release) std::this_thread::sleep_for(5ms);
  };
  w.dlg->OnCorrect();  // the signal starts first
  ASSERT_TRUE(w.dlg->Transmitter().Busy());
  w.dlg->StartCalibration();  // as the hourly timer does
  ASSERT_TRUE(w.dlg->Run().Running());
  const auto end = std::chrono::steady_clock::now() + 6s;
  while (w.dlg->Transmitter().Busy() && std::chrono::steady_clock::now() < end) QTest::qWait(20);
  ASSERT_FALSE(w.dlg->Transmitter().Busy());
  QTest::qWait(50);
  EXPECT_TRUE(w.dlg->Run().Running());
  EXPECT_FALSE(w.dlg->UpdateButton()->isEnabled());
  EXPECT_FALSE(w.dlg->CalibrateButton()->isEnabled());
  EXPECT_FALSE(w.dlg->CorrectEnabled());
  w.dlg->Run().Cancel();
  release = true;
  ASSERT_TRUE(w.WaitForRun());
}

TEST(MainWindowHelp, QuestionMarkTogglesTheHelpBesideTheWindow) {
  Window w;
  w.dlg->show();
  // Docked by the rule for the screen the window is on, wherever the window goes.
  auto docked = [&] {
    const QRect main = w.dlg->frameGeometry();
    const QRect area = AvailableAreaFor(w.dlg.get());
    const ScreenRect place = HelpDock({main.x(), main.y(), main.width(), main.height()}, 593, 630,
                                      {area.x(), area.y(), area.width(), area.height()});
    return QPoint(place.x, place.y);
  };
  w.dlg->OnHelp();
  HelpWindow* help = w.dlg->Help();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->parentWidget(), w.dlg.get());  // owned: it takes clicks while the window is modal
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->pos(), docked());
  w.dlg->OnHelp();
  EXPECT_FALSE(help->isVisible());
  w.dlg->move(w.dlg->pos() + QPoint(30, 20));
  w.dlg->OnHelp();
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->pos(), docked());
  w.dlg->move(w.dlg->pos() + QPoint(-10, 5));  // a shown help window moves along
  EXPECT_EQ(help->pos(), docked());

  QTest::mouseClick(help->CloseButton(), Qt::LeftButton);  // X hides it
  EXPECT_FALSE(help->isVisible());
  EXPECT_FALSE(help->Shown());
  w.dlg->OnHelp();
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->Link()->isVisible());

  test::WriteFile(w.dir.File("Setting.ini"), "[Vantorel]\nnSelLanguageIndex=1\n");
  w.dlg->ApplySettings();
  w.dlg->ShowEvents();
  EXPECT_EQ(help->ShownLanguage(), Language::kChinese);
  EXPECT_EQ(help->ShapeCuts(), 1);

  w.dlg->OnHelp();  // hidden now; it stays hidden across minimise and restore
  w.dlg->showMinimized();
  w.dlg->showNormal();
  QApplication::processEvents();
  EXPECT_FALSE(help->isVisible());
}

TEST(MainWindowRun, ClosingDuringARunEndsPromptly) {
  Window w("[Vantorel]\nbDefualtServers=0\nstrServers=slow\n");
  w.sntp.silent.insert("slow");  // the run waits on a server that never answers
  w.dlg->StartCalibration();
  QTest::qWait(150);
  ASSERT_TRUE(w.dlg->Run().Running());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(w.dlg->close());
  w.dlg.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(MainWindowRun, ClosingWhileThePromptIsOpenClosesThePromptFirst) {
  Window w("[Vantorel]\n", false);  // no network: the run fails at once and asks
  bool open = false;
  std::chrono::steady_clock::time_point closed;
  w.promptDialog = [&] {
    QDialog prompt(w.dlg.get());
    // The close comes while the prompt's own loop runs, as a termination signal's would.
    QTimer::singleShot(50, w.dlg.get(), [&] {
      closed = std::chrono::steady_clock::now();
      w.dlg->close();
    });
    open = true;
    const bool answer = prompt.exec() == QDialog::Accepted;
    open = false;
    return answer;
  };
  w.dlg->show();
  w.dlg->StartCalibration();
  for (int i = 0; i < 300 && (w.prompts == 0 || w.dlg->isVisible()); ++i) QTest::qWait(10);
  EXPECT_EQ(w.prompts, 1);
  EXPECT_FALSE(open);
  EXPECT_FALSE(w.dlg->isVisible());
  EXPECT_LT(std::chrono::steady_clock::now() - closed, 1s);
  EXPECT_TRUE(w.WaitForRun(1s));
  w.dlg.reset();
}

}  // namespace
}  // namespace vantorel
