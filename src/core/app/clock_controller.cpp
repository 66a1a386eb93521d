#include "core/app/clock_controller.h"

#include <utility>

#include "core/ntp/parallel_sntp.h"
#include "core/timezone/zone_time.h"

namespace vantorel {
namespace {

std::unique_ptr<SntpExchange> OwnExchange(const std::filesystem::path& settingsFile) {
#if defined(_WIN32)
  // No TLS library in this build yet: plain SNTP, as always.
  (void)settingsFile;
  return std::make_unique<ParallelSntp>();
#else
  // Beside the settings: where the user's own files are kept and the program may write.
  NtsSetup nts;
  if (!settingsFile.empty()) nts.stateFile = NtsStateFileBeside(settingsFile);
  return std::make_unique<ParallelSntp>(platform::SystemClock(), platform::SystemNameResolver(),
                                        nts);
#endif
}

}  // namespace

ClockController::ClockController(HourlySchedule& schedule, ControllerServices services)
    : m_schedule(schedule),
      m_services(std::move(services)),
      m_ownSntp(m_services.sntp != nullptr ? nullptr : OwnExchange(m_services.settingsFile)),
      m_engine(m_offsets, *m_services.clock),
      m_run(*this, m_services.sntp != nullptr ? *m_services.sntp : *m_ownSntp, *m_services.network,
            *m_services.clock, *m_services.hostZone),
      m_transmitter(*m_services.clock) {}

ClockController::~ClockController() {
  Shutdown();
}

void ClockController::Start(bool calibrateNow) {
  {
    std::lock_guard lock(m_mutex);
    m_currentServer = InitialServer(m_settings, m_servers);
  }
  m_engine.SetListener(this);
  m_transmitter.SetListener(this);
  SetCorrection(std::nullopt);
  StopClock();
  SetActions(true);
  if (calibrateNow) Update();
  m_schedule.Start(kCalibrationPeriod, [this] { StartCalibration(); });
}

void ClockController::Shutdown() {
  if (m_shutDown.exchange(true)) return;
  m_events.SetWakeUp(nullptr);
  m_schedule.Stop();
  m_run.Cancel();
  std::shared_ptr<Answer> question;
  {
    std::lock_guard lock(m_mutex);
    question = std::move(m_question);
  }
  if (question) question->Give(false);  // closing the program answers no
  m_run.Wait();
  m_engine.SetListener(nullptr);
  m_engine.Stop();
  m_transmitter.SetListener(nullptr);
  m_transmitter.Stop();
}

void ClockController::Post(ViewEvent&& event) {
  if (!m_shutDown) m_events.Post(std::move(event));
}

std::vector<ViewEvent> ClockController::TakeEvents() {
  std::vector<ViewEvent> events = m_events.TakeAll();
  // Whether the clock runs is read here, as the window shows the face: an Update that stopped
  // the clock after a tick read its time must win over the tick.
  if (!m_engine.Running()) {
    for (ViewEvent& event : events) {
      if (auto* face = std::get_if<ClockFace>(&event)) {
        const bool newDate = face->date.has_value();
        *face = ClockEngine::StoppedFace();
        if (!newDate) face->date.reset();
      }
    }
  }
  return events;
}

void ClockController::ApplySettings() {
  // Read under the lock the run's end saves under: a file read before that save and taken
  // after it would put the run's server position back to what it was.
  std::unique_lock lock(m_mutex);
  SettingsRecord fresh = LoadSettings(m_services.settingsFile);
  Apply(std::move(fresh), lock);
}

void ClockController::ApplySettings(const SettingsRecord& before, const SettingsRecord& after) {
  std::unique_lock lock(m_mutex);
  Apply(WithChanges(m_settings, before, after), lock);
}

void ClockController::Apply(SettingsRecord fresh, std::unique_lock<std::mutex>& lock) {
  std::optional<Language> language;
  std::optional<int32_t> bias;
  if (m_firstApply || fresh.languageIndex != m_settings.languageIndex) {
    language = LanguageOf(fresh.languageIndex);
  }
  if (m_firstApply || fresh.zoneIndex != m_settings.zoneIndex || fresh.dst != m_settings.dst) {
    fresh.zoneIndex = ResolveZoneIndex(fresh.zoneIndex, fresh.zoneUnset, *m_services.hostZone);
    bias = ZoneBiasMinutes(fresh.zoneIndex, fresh.dst);
  }
  m_firstApply = false;

  std::vector<ServerEntry> servers;
  if (!fresh.servers || fresh.defaultServers) {
    servers = BuiltInServers();
    fresh.defaultServers = true;
  } else {
    servers = SplitServerList(*fresh.servers);
    if (fresh.serverIndex >= static_cast<int>(servers.size())) {
      fresh.serverIndex = -1;
    } else if (fresh.serverIndex >= 0) {
      m_currentServer = servers[static_cast<size_t>(fresh.serverIndex)].host;
    }
  }
  m_settings = std::move(fresh);
  m_servers = std::move(servers);
  lock.unlock();
  if (bias) m_offsets.SetZoneBias(*bias);
  if (language) Post(LanguageShown{*language});
}

void ClockController::StartCalibration() {
  // One run at a time: the hourly schedule skips while one is under way.
  if (m_shutDown || m_run.Running()) return;
  ApplySettings();
  StartRun();
}

void ClockController::Update() {
  ApplySettings();
  StartRun();
  StopClock();  // placeholders while the run lasts
}

void ClockController::StartRun() {
  std::lock_guard lock(m_mutex);
  if (m_shutDown || m_run.Running()) return;
  // The run's own copy: nothing applied from now on reaches into the run.
  m_run.Settings() = m_settings;
  m_run.SetServers(m_servers);
  m_run.SetCurrentServer(m_currentServer);
  m_run.StartCalibration();
}

void ClockController::Calibrate() {
  if (m_shutDown || !Actions().calibrate) return;
  const std::optional<ClockOffsets> offsets = m_offsets.Calibrated();
  m_transmitter.StartTransmission(offsets,
                                  offsets ? TimeSource::kCalibrated : TimeSource::kNotCalibrated);
}

void ClockController::Correct() {
  if (m_shutDown || !Actions().correct) return;
  m_transmitter.StartTransmission(std::nullopt, TimeSource::kNotCalibrated);
}

Language ClockController::CurrentLanguage() const {
  std::lock_guard lock(m_mutex);
  return LanguageOf(m_settings.languageIndex);
}

int ClockController::ZoneIndex() const {
  std::lock_guard lock(m_mutex);
  return m_settings.zoneIndex;
}

ActionStates ClockController::Actions() const {
  std::lock_guard lock(m_mutex);
  return m_actions;
}

SettingsRecord ClockController::Settings() const {
  std::lock_guard lock(m_mutex);
  return m_settings;
}

std::vector<ServerEntry> ClockController::Servers() const {
  std::lock_guard lock(m_mutex);
  return m_servers;
}

void ClockController::ClockShows(const ClockFace& face) {
  Post(face);
}

void ClockController::TransmissionStarted() {
  {
    std::lock_guard lock(m_mutex);
    m_transmitting = true;
  }
  Post(vantorel::TransmissionStarted{});
  SetActions(false);
}

void ClockController::TransmissionEnded(FrameEnd end) {
  Post(vantorel::TransmissionEnded{end == FrameEnd::kCut});
  {
    std::lock_guard lock(m_mutex);
    m_transmitting = false;
    // A run that started meanwhile (the hourly one) keeps the actions until it hands them
    // back; one that has handed them back while the signal flashed left them to this end.
    if (m_runHoldsActions) return;
  }
  SetActions(true);
}

// The run's own calls: it holds the actions from its start until it hands them back at its
// end, which is when they count as free again, whatever it still does before its thread ends.
void ClockController::EnableActions(bool enable) {
  {
    std::lock_guard lock(m_mutex);
    m_runHoldsActions = !enable;
  }
  SetActions(enable);
}

void ClockController::SetActions(bool enable) {
  std::lock_guard lock(m_mutex);
  // A run that ends while the signal flashes leaves the actions to the signal's end.
  if (enable && m_transmitting) return;
  m_actions = ActionsAfter(enable, m_engine.Running(), m_actions.calibrate);
  // Posted under the lock: whichever thread changed them last, the window shows them last.
  Post(ActionsShown{m_actions});
}

void ClockController::SetProgressRange(int lower, int upper) {
  Post(ProgressRange{lower, upper});
}
void ClockController::SetProgressPos(int position) {
  Post(ProgressPosition{position});
}
void ClockController::SetProgressMode(RunHealth mode) {
  Post(ProgressHealth{mode});
}

// The question comes in the language shown now, which may have changed since the run began.
bool ClockController::RunPrompt(Language) {
  std::shared_ptr<Answer> question;
  {
    std::lock_guard lock(m_mutex);
    if (m_shutDown) return false;
    question = m_question = std::make_shared<Answer>();
    Post(ComputerClockAsked{LanguageOf(m_settings.languageIndex), question});
  }
  const bool yes = question->Wait();
  std::lock_guard lock(m_mutex);
  m_question.reset();
  return yes;
}

void ClockController::SetCorrection(std::optional<int64_t> correction) {
  m_offsets.SetCorrection(correction);
  m_engine.ResendDate();
  Post(CalibratedShown{correction.has_value(), correction.has_value() && m_authenticated});
}
void ClockController::SetAuthenticated(bool authenticated) {
  m_authenticated = authenticated;
}
void ClockController::StartClock() {
  m_engine.Start();
}
// A stopped clock has no correction to send, but the label keeps its state until a run says.
void ClockController::StopClock() {
  m_engine.Stop();
  m_offsets.SetCorrection(std::nullopt);
}

// The run's end: the settings as they are now, applied meanwhile or not, with the run's
// server position when the run used the servers they name.
void ClockController::SaveSettings(const SettingsRecord& record) {
  std::lock_guard lock(m_mutex);
  if (m_run.Servers() == m_servers) {
    m_settings.serverIndex = record.serverIndex;
    m_currentServer = m_run.CurrentServer();
  }
  // A failed save has logged its reason already; the user is not told (nothing to do).
  vantorel::SaveSettings(m_settings, false, m_services.settingsFile);
}

}  // namespace vantorel
