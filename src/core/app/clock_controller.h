#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/view_events.h"
#include "core/calibration/calibration_run.h"
#include "core/clock/clock_correction.h"
#include "core/clock/clock_engine.h"
#include "core/settings/settings.h"
#include "core/signal/signal_transmitter.h"

namespace vantorel {

class SntpExchange;

// Where the controller gets its services; tests replace them.
struct ControllerServices {
  SntpExchange* sntp = nullptr;  // null: the controller's own, over real sockets
  const platform::NetworkState* network = &platform::SystemNetworkState();
  const platform::Clock* clock = &platform::SystemClock();
  const platform::HostZone* hostZone = &platform::SystemHostZone();
  std::filesystem::path settingsFile = SettingsFilePath();
};

// The hourly calibration's timer. Its calls come on the thread that owns the controller's
// actions (the window's); tests fire it by hand.
class HourlySchedule {
 public:
  virtual ~HourlySchedule() = default;
  virtual void Start(std::chrono::milliseconds period, std::function<void()> due) = 0;
  virtual void Stop() = 0;
};

// The main window's rules without the window: owns the clock's offsets and its engine, the
// calibration runs, the light signal's transmitter, the hourly schedule and the settings
// record, and posts what the window is to show as events (TakeEvents). Its actions come from
// the window's thread; the engine, the run and the transmission report from their own threads
// through the listener and host calls below, which never wait for the window (but for the
// run's question, which waits for its answer). A run works on a copy of the settings taken at
// its start, so settings applied meanwhile (the settings dialog's OK) never reach into it:
// they count from the next run, and the run's end keeps them, adding only its own server
// position.
class ClockController final : public CalibrationHost, public ClockListener, public SignalListener {
 public:
  static constexpr std::chrono::milliseconds kCalibrationPeriod{3'600'000};

  explicit ClockController(HourlySchedule& schedule, ControllerServices services = {});
  // Shuts down first.
  ~ClockController() override;
  ClockController(const ClockController&) = delete;
  ClockController& operator=(const ClockController&) = delete;

  // The window is ready: the first server, the stopped clock, the actions, then the hourly
  // schedule; with calibrateNow an Update too.
  void Start(bool calibrateNow);

  // Called when events wait to be taken, from the posting thread (see ViewEventQueue).
  void SetWakeUp(std::function<void()> wakeUp) { m_events.SetWakeUp(std::move(wakeUp)); }
  // The events posted since the last call, on the window's thread. A face the clock showed is
  // taken as it is only while the clock runs: one ticked just before an Update stopped it
  // becomes the placeholders.
  std::vector<ViewEvent> TakeEvents();

  // Reads the settings file and takes what changed: the language at once, the zone and
  // daylight saving into the clock, the servers from the next run.
  void ApplySettings();
  // The same for a change saved elsewhere (the settings dialog's OK), without reading the
  // file back: what differs between the two records, over the settings as they are now.
  void ApplySettings(const SettingsRecord& before, const SettingsRecord& after);
  // A run with the settings as they are now; nothing while one is under way.
  void StartCalibration();
  // The Update button: a run, with the clock's placeholders while it lasts.
  void Update();
  // The Calibrate button: the signal with the correction when there is one, else the plain
  // local clock. Only while the action is enabled.
  void Calibrate();
  // The correct action: the signal of the plain local clock.
  void Correct();
  // Ends the schedule, the run, the transmission and the clock, and answers a question still
  // open with no; nothing is posted after. Idempotent.
  void Shutdown();

  Language CurrentLanguage() const;
  int ZoneIndex() const;
  ActionStates Actions() const;
  // The record and the server list the next run starts from.
  SettingsRecord Settings() const;
  std::vector<ServerEntry> Servers() const;
  const ClockCorrection& Offsets() const { return m_offsets; }
  ClockEngine& Engine() { return m_engine; }
  CalibrationRun& Run() { return m_run; }
  SignalTransmitter& Transmitter() { return m_transmitter; }

  // CalibrationHost: the run's worker, or a test speaking for it.
  void EnableActions(bool enable) override;
  void SetProgressRange(int lower, int upper) override;
  void SetProgressPos(int position) override;
  void SetProgressMode(RunHealth mode) override;
  bool RunPrompt(Language language) override;
  void SetCorrection(std::optional<int64_t> correction) override;
  void SetAuthenticated(bool authenticated) override;
  void StartClock() override;
  void StopClock() override;
  void SaveSettings(const SettingsRecord& record) override;
  // ClockListener: the tick thread.
  void ClockShows(const ClockFace& face) override;
  // SignalListener: the window's thread at the start, the transmission's worker at the end.
  void TransmissionStarted() override;
  void TransmissionEnded(FrameEnd end) override;

 private:
  // Takes a record read or changed under the lock, which it lets go before telling the clock.
  void Apply(SettingsRecord fresh, std::unique_lock<std::mutex>& lock);
  // A run on the settings as last applied; nothing while one is under way.
  void StartRun();
  void SetActions(bool enable);
  void Post(ViewEvent&& event);

  HourlySchedule& m_schedule;
  ControllerServices m_services;
  std::unique_ptr<SntpExchange> m_ownSntp;
  std::atomic<bool> m_shutDown{false};
  std::atomic<bool> m_authenticated{false};  // the run's last word, for the label
  ViewEventQueue m_events;

  mutable std::mutex m_mutex;  // everything below, up to the offsets
  SettingsRecord m_settings;
  std::vector<ServerEntry> m_servers;
  std::string m_currentServer;
  bool m_firstApply = true;
  ActionStates m_actions{true, false, true};
  bool m_transmitting = false;         // between the signal's start and its end
  bool m_runHoldsActions = false;      // between a run's first call and its handing them back
  std::shared_ptr<Answer> m_question;  // the run's, while it waits for the answer

  ClockCorrection m_offsets;
  ClockEngine m_engine;
  CalibrationRun m_run;
  SignalTransmitter m_transmitter;
};

}  // namespace vantorel
