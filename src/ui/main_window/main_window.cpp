#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QtMath>

#include "ui/main_window/analog_clock.h"
#include "ui/main_window/signal_area.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_progress_bar.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/skin_image.h"
#include "ui/widgets/window_drag.h"
#include "ui/widgets/window_shadow.h"
#include "ui/dialogs/calibration_prompt.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/help/help_window.h"
#include "ui/res/help_layout.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_catalog.h"
#include "core/skin/skin_words.h"
#include "ui/res/skins.h"

namespace vantorel {
namespace {

constexpr int kProgressUpper = 48;
constexpr int kCorner = 10;
const QRgb kDateKey = qRgb(60, 60, 60);
const QColor kTextColour(240, 240, 240);
const QColor kWarnColour(240, 173, 78);  // the caution's mark
const QRect kHintRect(res::words::kMainHintBox.x, res::words::kMainHintBox.y,
                      res::words::kMainHintBox.width, res::words::kMainHintBox.height);

const QRect kTimeRect(QPoint(330, 150), QPoint(629, 211));
const QRect kDateRect(QPoint(330, 115), QPoint(629, 150));
const QRect kWeekdayRect(QPoint(430, 212), QPoint(529, 233));
const QPoint kLabelAt(326, 46);
constexpr int kTimeCellHeight = 60;
constexpr int kWeekdayCellHeight = 22;
const res::FrameSize kLabel = res::FrameOf(res::kStateLabel);
const res::FrameSize kWeekdayFrame = res::FrameOf(res::kWeekdayZh);
constexpr int kDateBitmapWidth = 300;
constexpr int kDigitWidth = 14;
constexpr int kDashAt = 140;
constexpr int kDashWidth = 20;
constexpr int kDashAdvance = 19;  // the dash overlaps the next glyph by a pixel

// A font whose cell (ascent plus descent) is the given height, as a positive height means to
// the platform the skins come from: the em size in the proportion of the face's own metrics,
// rounded down so the cell never grows past the height.
QFont ClockFont(int cellHeight, int weight) {
  // "Arial" resolves to a metric-compatible face where Arial itself is not installed.
  QFont font(QStringLiteral("Arial"));
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(cellHeight);
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.ascent() + metrics.descent();
  if (cell > 0) font.setPixelSize(qMax(1, qFloor(cellHeight * cellHeight / cell)));
  return font;
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_services(std::move(services)),
      m_close(new SkinnedButton(this)),
      m_setting(new SkinnedButton(this)),
      m_minimise(new SkinnedButton(this)),
      m_help(new SkinnedButton(this)),
      m_update(new SkinnedButton(this)),
      m_calibrate(new SkinnedButton(this)),
      m_progress(new SkinnedProgressBar(this)),
      m_analog(new AnalogClock(this)),
      m_signal(new SignalArea(this)),
      m_controller(m_schedule, m_services) {
  setWindowTitle(QStringLiteral("QUMRA"));
  MakeTranslucent(this);
  // The clock faces are the same in both languages: measured once.
  m_timeFont = ClockFont(kTimeCellHeight, QFont::Normal);
  m_weekdayFont = ClockFont(kWeekdayCellHeight, QFont::Thin);
  setWindowIcon(QIcon(QPixmap::fromImage(LoadSkin(res::kIcon))));
  // The template's size until the first background sizes the window to itself.
  if (const res::SkinSpec* face = res::FindSkin(res::kMainBackgroundEn)) {
    resize(face->width, face->height);
  }
  new WindowDrag(this);
  GiveWords();  // before the first settings show every word in their language

  m_controller.SetWakeUp(
      [this] { QMetaObject::invokeMethod(this, &MainWindow::ShowEvents, Qt::QueuedConnection); });
  ApplySettings();
  ShowEvents();  // the language's face sizes the window before it is placed
  m_signal->LoadLevelBitmaps(res::kSignalBlack, res::kSignalWhite);
  m_controller.Transmitter().SetView(m_signal);
  PlaceControls();
  m_weekdays = KeyedImage(LoadSkin(res::kWeekdayZh), kDateKey);

  m_close->SetBitmap(res::kCloseButton, kRedKey, false, true);
  m_setting->SetBitmap(res::kSettingButton, kRedKey, false, true);
  m_minimise->SetBitmap(res::kMinimiseButton, kRedKey, false, true);
  m_help->SetBitmap(res::kHelpButton, kRedKey, false, true);
  m_progress->SetBitmaps(res::kProgressTrough, res::kProgressBar, res::kProgressBarAlternative,
                         qRgb(255, 255, 255));
  m_progress->SetRange(0, kProgressUpper);
  m_progress->SetPos(0);
  TabInReadingOrder(this);

  CenterOnScreen(this);  // before the shadow makes the native window: see CenterOnScreen
  m_shadow = std::make_unique<WindowShadow>();
  if (m_shadow->Create(this)) m_shadow->SetPosition(8, 8);

  connect(m_close, &SkinnedButton::clicked, this, &QWidget::close);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  connect(m_minimise, &SkinnedButton::clicked, this, &QWidget::showMinimized);
  connect(m_update, &SkinnedButton::clicked, this, &MainWindow::OnUpdate);
  connect(m_calibrate, &SkinnedButton::clicked, this, &MainWindow::OnCalibrate);
  connect(m_help, &SkinnedButton::clicked, this, &MainWindow::OnHelp);
  connect(m_setting, &SkinnedButton::clicked, this, [this] {
    SettingsDialog settings(m_services.settingsFile, this, *m_services.hostZone);
    if (NestedLoop([&] { return settings.exec(); }) == QDialog::Accepted) {
      m_controller.ApplySettings(settings.Opened(), settings.Saved());
    }
  });

  // Return calibrates and Alt+Return corrects whichever control has the focus; each only
  // while its action is enabled.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
            &MainWindow::OnCalibrate);
    connect(new QShortcut(QKeySequence(Qt::AltModifier | key), this), &QShortcut::activated, this,
            &MainWindow::OnCorrect);
  }

  m_analog->Start();
  m_controller.Start(m_services.calibrateAtStart);
  ShowEvents();
}

MainWindow::~MainWindow() {
  Shutdown();
}

void MainWindow::Shutdown() {
  if (m_closing) return;
  m_closing = true;
  // A step waiting for this thread gives up, so the transmission can end from here; then the
  // controller ends every worker and answers an open question no.
  m_signal->StopShowing();
  m_controller.Shutdown();
  m_controller.Transmitter().SetView(nullptr);
  m_analog->Stop();
  m_helpWindow.reset();
  m_shadow.reset();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (m_nestedLoops > 0) {
    // A dialog or menu of this window runs its own loop further down this thread's stack:
    // close that first, then this window once its loop has returned.
    event->ignore();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) modal->close();
    QTimer::singleShot(kNestedLoopRetry, this, [this] { close(); });
    return;
  }
  Shutdown();
  event->accept();
  emit closed();
}

// The frame's start is shown before the key or click returns: the area raises its thread and
// asks the screen for its refreshes ahead of the first step, at least 100 ms away, which the
// loop's next turn on a busy machine might not be.
void MainWindow::OnCalibrate() {
  m_controller.Calibrate();
  ShowEvents();
}

void MainWindow::OnCorrect() {
  m_controller.Correct();
  ShowEvents();
}

void MainWindow::ShowEvents() {
  // In order, one at a time: the prompt's loop shows later events meanwhile, after the ones
  // that came before it.
  for (ViewEvent& event : m_controller.TakeEvents()) m_unshown.push_back(std::move(event));
  while (!m_unshown.empty()) {
    // A dialog goes on the screen after this window: a compositor stacks its windows in the
    // order they first show, and a prompt shown first would open under this window.
    if (std::holds_alternative<ComputerClockAsked>(m_unshown.front()) && isVisible() &&
        !m_painted) {
      QTimer::singleShot(kFirstPaintWait, this, &MainWindow::ShowEvents);
      return;
    }
    const ViewEvent event = std::move(m_unshown.front());
    m_unshown.pop_front();
    std::visit([this](const auto& shown) { Show(shown); }, event);
  }
}

void MainWindow::PlaceControls() {
  m_close->move(613, 5);
  m_setting->move(562, 5);
  m_minimise->move(588, 5);
  m_help->move(537, 5);
  m_update->move(537, 37);
  m_calibrate->move(322, 264);
  m_progress->move(353, 95);
  m_analog->move(360, 350);
  m_signal->move(32, 154);
}

// What the window shows, for a screen reader: the drawn words where they are drawn, and the
// painted time, date, weekday and state where they are painted.
void MainWindow::GiveWords() {
  namespace words = res::words;
  m_words.Name(this, words::kTitle);
  m_words.Name(m_close, words::kClose);
  m_words.Name(m_setting, words::kSetting);
  m_words.Name(m_minimise, words::kMinimise);
  m_words.Name(m_help, words::kHelpButton);
  m_words.Name(m_update, words::kUpdate);
  m_words.Name(m_calibrate, words::kCalibrate);
  m_words.Name(m_signal, words::kSignalArea);
  m_words.Describe(m_signal, words::kCaution);
  m_hintReadable = m_words.Text(this, words::kMainHint, words::kMainHintBox);
  m_frameCutReadable = m_words.Text(this, words::kFrameCut, words::kMainHintBox);
  m_words.Text(this, words::kCalibration, words::kCalibrationBox)->setBuddy(m_progress);
  m_words.Name(m_progress, words::kCalibration);
  m_words.Text(this, words::kKeysHint, words::kKeysHintBox);
  m_words.Text(this, words::kCaution, words::kCautionBox);
  m_stateReadable = new ReadableText(this, QRect(kLabelAt, QSize(kLabel.width, kLabel.height)));
  m_timeReadable = new ReadableText(this, kTimeRect);
  m_dateReadable = new ReadableText(this, kDateRect);
  m_weekdayReadable = new ReadableText(this, kWeekdayRect);
  m_words.Describe(m_timeReadable, words::kTime);
  m_words.Describe(m_dateReadable, words::kDate);
  m_words.Describe(m_weekdayReadable, words::kWeekday);
}

// Every word in the window's language: at the start and when the language changes.
void MainWindow::ShowWords() {
  m_words.Show(m_language);
  ShowStateWords();
  ShowWeekdayWords();
  ShowFrameCutWords();
}

void MainWindow::ShowStateWords() {
  m_stateReadable->Announce(SpokenText(m_labelAuthenticated ? res::words::kAuthenticated
                                       : m_labelCalibrated  ? res::words::kCalibrated
                                                            : res::words::kNotCalibrated,
                                       m_language));
}

// The line a cut frame leaves takes the hint's place for a screen reader too, told at once.
void MainWindow::ShowFrameCutWords() {
  m_hintReadable->setVisible(!m_frameCut);
  m_frameCutReadable->setVisible(m_frameCut);
  if (m_frameCut) m_frameCutReadable->Announce(m_frameCutReadable->Text());
}

void MainWindow::ShowWeekdayWords() {
  m_weekdayReadable->SetText(m_weekdayShown ? WeekdayText() : QString());
}

void MainWindow::ApplyLanguage(Language language) {
  m_language = language;
  LoadBackground(InLanguage(language, res::kMainBackgroundEn, res::kMainBackgroundZh));
  m_calibrate->SetBitmap(InLanguage(language, res::kCalibrateButtonEn, res::kCalibrateButtonZh),
                         kRedKey, false, true);
  m_update->SetBitmap(InLanguage(language, res::kUpdateButtonEn, res::kUpdateButtonZh), kRedKey,
                      false, true);
  ShowWords();
}

void MainWindow::LoadBackground(int id) {
  QImage picture = LoadSkin(id);
  if (picture.isNull()) return;
  m_skin = RoundedFace(this, picture, kCorner);
  DrawStateLabel(m_labelCalibrated, m_labelAuthenticated);
  if (!m_shaped) {
    CutRoundedShape(this, LogicalSize(m_skin), kCorner);
    m_shaped = true;
  }
  update();
}

void MainWindow::DrawStateLabel(bool calibrated, bool authenticated) {
  m_labelCalibrated = calibrated;
  m_labelAuthenticated = calibrated && authenticated;
  if (m_skin.isNull()) return;
  m_background = m_skin;
  const QImage label = LoadSkin(res::kStateLabel);
  if (label.isNull()) return;
  m_labelFrame = 3 * IndexOf(m_language) + (m_labelAuthenticated ? 2 : calibrated ? 1 : 0);
  QPainter painter(&m_background);
  painter.drawImage(
      kLabelAt, label,
      ToPixels(label, QRect(kLabel.width * m_labelFrame, 0, kLabel.width, kLabel.height)));
}

void MainWindow::ComposeDateBitmap() {
  if (m_digits.isNull()) {
    m_digits = KeyedImage(LoadSkin(res::kDateDigits), kDateKey);
    if (m_digits.isNull()) return;
    const qreal ratio = m_digits.devicePixelRatio();
    m_date = QImage(qRound(kDateBitmapWidth * ratio), m_digits.height(),
                    QImage::Format_ARGB32_Premultiplied);
    m_date.setDevicePixelRatio(ratio);
  }
  m_date.fill(Qt::transparent);
  QPainter painter(&m_date);
  const int height = LogicalSize(m_digits).height();
  int x = 0;
  for (const QChar c : m_dateText) {
    if (c == QLatin1Char('-')) {
      painter.drawImage(QPoint(x, 0), m_digits,
                        ToPixels(m_digits, QRect(kDashAt, 0, kDashWidth, height)));
      x += kDashAdvance;
    } else if (c.isDigit() && c.digitValue() >= 0 && c.digitValue() <= 9) {
      painter.drawImage(
          QPoint(x, 0), m_digits,
          ToPixels(m_digits, QRect(kDigitWidth * c.digitValue(), 0, kDigitWidth, height)));
      x += kDigitWidth;
    }
  }
  m_dateWidth = x;
}

void MainWindow::PlaceHelp() {
  if (!m_helpWindow) return;
  const ScreenRect dock = HelpDock(ToScreenRect(frameGeometry()), m_helpWindow->width(),
                                   m_helpWindow->height(), ToScreenRect(AvailableAreaFor(this)));
  m_helpWindow->move(dock.x, dock.y);
}

void MainWindow::OnHelp() {
  if (!m_helpWindow) {
    // Owned by this window: its close button takes clicks while this window is modal.
    m_helpWindow = std::make_unique<HelpWindow>(m_language, this);
    PlaceHelp();
    m_helpWindow->show();
    m_helpWindow->SetShown(true);
    return;
  }
  if (m_helpWindow->ShownLanguage() != m_language) m_helpWindow->SetLanguage(m_language);
  PlaceHelp();
  m_helpWindow->setVisible(!m_helpWindow->Shown());
  m_helpWindow->SetShown(!m_helpWindow->Shown());
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (m_helpWindow && m_helpWindow->Shown() && !isMinimized()) PlaceHelp();
}

// Back from minimised, a help window returns where it was: shown if it was shown.
void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !m_helpWindow) return;
  if (isMinimized()) {
    m_helpWindow->hide();
  } else {
    PlaceHelp();
    m_helpWindow->setVisible(m_helpWindow->Shown());
  }
}

TimerSchedule::TimerSchedule() {
  m_timer.setTimerType(Qt::CoarseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    if (m_due) m_due();
  });
}

void TimerSchedule::Start(std::chrono::milliseconds period, std::function<void()> due) {
  m_due = std::move(due);
  m_timer.start(period);
}

QString MainWindow::WeekdayText() const {
  return QString::fromUtf8(res::words::kWeekdays[m_weekday].In(IndexOf(m_language)));
}

void MainWindow::Show(const LanguageShown& event) {
  ApplyLanguage(event.language);
  if (m_helpWindow && m_helpWindow->isVisible() && m_helpWindow->ShownLanguage() != m_language) {
    m_helpWindow->SetLanguage(m_language);
  }
}

void MainWindow::Show(const ClockFace& face) {
  if (face.date) {
    m_dateText = QString::fromStdString(*face.date);
    ComposeDateBitmap();
    update(kDateRect);
    m_dateReadable->SetText(m_dateText);
    if (face.weekday) m_weekday = *face.weekday;
    m_weekdayShown = face.weekday.has_value();
    update(kWeekdayRect);
    ShowWeekdayWords();
  }
  m_timeText = QString::fromStdString(face.time);
  m_analog->SetTime(face.hands ? &*face.hands : nullptr);
  m_analog->Redraw();
  update(kTimeRect);
  m_timeReadable->SetText(m_timeText);
}

void MainWindow::Show(const CalibratedShown& event) {
  if (event.calibrated == m_labelCalibrated && event.authenticated == m_labelAuthenticated &&
      m_labelFrame >= 0) {
    return;
  }
  DrawStateLabel(event.calibrated, event.authenticated);
  update(QRect(kLabelAt, QSize(kLabel.width, kLabel.height)));
  ShowStateWords();
}

void MainWindow::Show(const ActionsShown& event) {
  m_calibrate->setEnabled(event.states.calibrate);
  m_update->setEnabled(event.states.update);
  m_correctEnabled = event.states.correct;
}

void MainWindow::Show(const TransmissionStarted&) {
  m_signal->SetFlashing(true);
  if (m_frameCut) {
    m_frameCut = false;
    ShowFrameCutWords();
    update(kHintRect);
  }
}

void MainWindow::Show(const TransmissionEnded& event) {
  m_signal->SetFlashing(false);
  if (!event.cut) return;
  m_frameCut = true;
  ShowFrameCutWords();
  update(kHintRect);
}

void MainWindow::Show(const ProgressRange& event) {
  m_progress->SetRange(event.lower, event.upper);
}
void MainWindow::Show(const ProgressPosition& event) {
  m_progress->SetPos(event.position);
}
void MainWindow::Show(const ProgressHealth& event) {
  m_progress->SetRunHealth(event.health);
}

// The run waits for the answer, as a future the prompt's closing fulfils; closing this window
// closes the prompt first, which answers no.
void MainWindow::Show(const ComputerClockAsked& event) {
  const bool yes = NestedLoop([&] {
    if (m_services.prompt) return m_services.prompt(event.language);
    CalibrationPrompt prompt(event.language, this);
    return prompt.exec() == QDialog::Accepted;
  });
  event.answer->Give(yes);
}

void MainWindow::paintEvent(QPaintEvent*) {
  m_painted = true;
  if (m_background.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_background);
  painter.setPen(kTextColour);
  painter.setFont(m_timeFont);
  painter.drawText(kTimeRect, Qt::AlignCenter | Qt::TextSingleLine, m_timeText);
  if (!m_date.isNull() && m_dateWidth > 0) {
    const QPoint at(kDateRect.left() + (kDateRect.width() - m_dateWidth) / 2,
                    kDateRect.top() + (kDateRect.height() - LogicalSize(m_date).height()) / 2);
    painter.drawImage(at, m_date,
                      ToPixels(m_date, QRect(0, 0, m_dateWidth, LogicalSize(m_date).height())));
  }
  if (m_frameCut) {
    // Over the hint, in the caution's colour, on the backdrop as it is beside the hint: its
    // panel's shading runs down, so the column just left of the box, drawn across it, hides
    // the hint and leaves no edge.
    const QRect box = ToPixels(m_background, kHintRect);
    const QImage beside = m_background.copy(box.left() - 1, box.top(), 1, box.height());
    painter.drawImage(kHintRect, beside.scaled(box.size()));
    painter.setPen(kWarnColour);
    painter.setFont(res::SkinFont(IndexOf(m_language), 13, true));
    painter.drawText(kHintRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QString::fromUtf8(res::words::kFrameCut.In(IndexOf(m_language))));
    painter.setPen(kTextColour);
  }
  if (m_weekdayShown) {
    if (m_language == Language::kChinese && !m_weekdays.isNull()) {
      painter.drawImage(kWeekdayRect.topLeft(), m_weekdays,
                        ToPixels(m_weekdays, QRect(kWeekdayFrame.width * m_weekday, 0,
                                                   kWeekdayFrame.width, kWeekdayFrame.height)));
    } else {
      painter.setFont(m_weekdayFont);
      painter.drawText(kWeekdayRect, Qt::AlignCenter | Qt::TextSingleLine, WeekdayText());
    }
  }
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("&About Vantorel..."), this, [this] {
    NestedLoop([this] {
      QMessageBox::about(this, QStringLiteral("About Vantorel"),
                         QStringLiteral("Vantorel Version 1.0"));
      return 0;
    });
  });
  NestedLoop([&] { return menu.exec(event->globalPos()) != nullptr; });
}

}  // namespace vantorel
