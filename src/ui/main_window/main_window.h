#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "ui/widgets/readable_text.h"
#include "core/app/clock_controller.h"

namespace vantorel {

class AnalogClock;
class HelpWindow;
class SkinnedButton;
class WindowShadow;
class SkinnedProgressBar;
class SignalArea;

// Where the main window gets its services; tests replace them.
struct MainWindowServices : ControllerServices {
  // The question after a failed run; null: the prompt dialog.
  std::function<bool(Language language)> prompt;
  bool calibrateAtStart = true;
};

// The hourly schedule on the window's own timer, so the runs it starts begin on the window's
// thread as the buttons' do.
class TimerSchedule final : public HourlySchedule {
 public:
  TimerSchedule();
  void Start(std::chrono::milliseconds period, std::function<void()> due) override;
  void Stop() override { m_timer.stop(); }

 private:
  QTimer m_timer;
  std::function<void()> m_due;
};

// The main window: the skinned face, showing what the controller (the clock, the runs, the
// signal and the settings) posts; the help window, the shadow and the dialogs.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(MainWindowServices services = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The buttons' and keys' actions, as the controller takes them.
  void ApplySettings() { m_controller.ApplySettings(); }
  void StartCalibration() { m_controller.StartCalibration(); }
  void OnUpdate() { m_controller.Update(); }
  void OnCalibrate();
  void OnCorrect();
  // The "?" button: creates the help window the first time, then shows and hides it.
  void OnHelp();
  HelpWindow* Help() const { return m_helpWindow.get(); }
  WindowShadow* Shadow() const { return m_shadow.get(); }
  // Shows what the controller posted since the last time; when the window's loop next turns
  // after a post, or at once.
  void ShowEvents();

  // What the window shows, for tests.
  const QString& TimeText() const { return m_timeText; }
  const QString& DateText() const { return m_dateText; }
  QString WeekdayText() const;
  int DateWidth() const { return m_dateWidth; }
  int StateLabelFrame() const { return m_labelFrame; }
  Language ShownLanguage() const { return m_language; }
  int ZoneIndex() const { return m_controller.ZoneIndex(); }
  bool CorrectEnabled() const { return m_correctEnabled; }
  SkinnedButton* UpdateButton() const { return m_update; }
  SkinnedButton* CalibrateButton() const { return m_calibrate; }
  SkinnedProgressBar* Progress() const { return m_progress; }
  SignalArea* Signal() const { return m_signal; }
  AnalogClock* Clock() const { return m_analog; }
  ClockController& Controller() { return m_controller; }
  ClockEngine& Engine() { return m_controller.Engine(); }
  CalibrationRun& Run() { return m_controller.Run(); }
  SignalTransmitter& Transmitter() { return m_controller.Transmitter(); }

 signals:
  // The window has closed (its button, Escape, the window manager) and its workers ended.
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ApplyLanguage(Language language);
  void GiveWords();
  void ShowWords();
  void ShowStateWords();
  void ShowWeekdayWords();
  void ShowFrameCutWords();
  void LoadBackground(int id);
  void DrawStateLabel(bool calibrated, bool authenticated);
  void ComposeDateBitmap();
  void PlaceControls();
  void Shutdown();
  // What each event shows.
  void Show(const LanguageShown& event);
  void Show(const ClockFace& face);
  void Show(const CalibratedShown& event);
  void Show(const ProgressRange& event);
  void Show(const ProgressPosition& event);
  void Show(const ProgressHealth& event);
  void Show(const ActionsShown& event);
  void Show(const TransmissionStarted& event);
  void Show(const TransmissionEnded& event);
  void Show(const ComputerClockAsked& event);
  // A dialog's or a menu's own loop, counted: closing this window waits until it returned.
  template <typename Exec>
  auto NestedLoop(Exec exec) {
    ++m_nestedLoops;
    const auto result = exec();
    --m_nestedLoops;
    return result;
  }
  static constexpr int kNestedLoopRetry = 10;  // ms
  void PlaceHelp();

  MainWindowServices m_services;
  bool m_closing = false;
  int m_nestedLoops = 0;  // UI thread only

  QFont m_timeFont;
  QFont m_weekdayFont;
  QImage m_skin;        // the background as loaded, its corners transparent
  QImage m_background;  // with the state label drawn in
  QImage m_weekdays;    // Chinese weekday frames
  QImage m_digits;      // the date digit strip
  QImage m_date;        // the composed date
  int m_dateWidth = 0;
  bool m_shaped = false;
  bool m_painted = false;                     // this window has been on the screen
  static constexpr int kFirstPaintWait = 20;  // ms
  Language m_language = Language::kEnglish;
  int m_labelFrame = -1;
  bool m_labelCalibrated = false;
  bool m_labelAuthenticated = false;
  bool m_correctEnabled = false;
  int m_weekday = 0;
  bool m_weekdayShown = false;
  bool m_frameCut = false;  // the hint's place tells that the last frame was cut
  QString m_timeText;
  QString m_dateText;

  WindowWords m_words;
  ReadableText* m_timeReadable = nullptr;
  ReadableText* m_dateReadable = nullptr;
  ReadableText* m_weekdayReadable = nullptr;
  ReadableText* m_stateReadable = nullptr;
  ReadableText* m_hintReadable = nullptr;
  ReadableText* m_frameCutReadable = nullptr;
  SkinnedButton* m_close;
  SkinnedButton* m_setting;
  SkinnedButton* m_minimise;
  SkinnedButton* m_help;
  SkinnedButton* m_update;
  SkinnedButton* m_calibrate;
  SkinnedProgressBar* m_progress;
  AnalogClock* m_analog;
  SignalArea* m_signal;

  std::unique_ptr<HelpWindow> m_helpWindow;
  std::unique_ptr<WindowShadow> m_shadow;
  std::deque<ViewEvent> m_unshown;  // taken, not yet shown

  TimerSchedule m_schedule;
  ClockController m_controller;  // last: it goes first, before anything it shows
};

}  // namespace vantorel
