#include "ui/main_window/signal_area.h"

#include <QAccessibleWidget>
#include <QPainter>

#include "ui/main_window/screen_presentation.h"
#include "core/signal/signal_transmitter.h"
#include "ui/widgets/skin_image.h"
#include "ui/widgets/ui_call.h"
#include "core/platform/drawing.h"
#include "core/platform/thread_priority.h"
#include "ui/res/skins.h"

namespace vantorel {

SignalArea::SignalArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the level covers the whole area: nothing to erase
}

SignalArea::~SignalArea() = default;

bool SignalArea::LoadLevelBitmaps(int level0Id, int level1Id) {
  // In the window's own pixel format a step's copy is a plain copy, with no conversion.
  m_levels[0] = LoadSkin(level0Id).convertToFormat(QImage::Format_RGB32);
  m_levels[1] = LoadSkin(level1Id).convertToFormat(QImage::Format_RGB32);
  if (m_levels[0].isNull() || m_levels[1].isNull()) return false;
  resize(LogicalSize(m_levels[1]));
  return true;
}

ShownLight SignalArea::ShowLevel(int level, SteadyClock::time_point at) {
  // The one call in the program that waits for the window's thread: a step's light is judged
  // by when it reached the screen, so the transmitter must hear that from the paint itself,
  // not from an event shown later (its lateness is bench/signal_bench's figure).
  // repaint(), not update(): each step reaches the screen on its own, never merged with the
  // next one. The wait for its instant is on this window's thread, so the hop to it is made
  // while there is time to spare, and the step itself is one paint of a prepared picture.
  ShownLight shown{SteadyClock::now()};
  ScreenPresentation* presentation = nullptr;
  CallOnObjectThread(
      this,
      [this, level, at, &shown, &presentation] {
        presentation = &Presentation();
        WaitUntilDue(at);
        m_shown = level;
        presentation->Arm();
        repaint();
        platform::FlushDrawing();
        shown.at = SteadyClock::now();
      },
      m_closing);
  // Here, not on the window's thread: the window's thread is free while the screen takes the
  // picture, and a step is judged by when the light showed where the system says.
  if (presentation != nullptr) {
    if (const auto said = presentation->Wait(shown.at + kPresentationWait)) shown = *said;
  }
  return shown;
}

ScreenPresentation& SignalArea::Presentation() {
  if (!m_presentation) m_presentation = std::make_unique<ScreenPresentation>(this);
  return *m_presentation;
}

void SignalArea::RequestRepaint(int level) {
  if (m_closing) return;
  QMetaObject::invokeMethod(
      this,
      [this, level] {
        m_shown = level;
        update();
      },
      Qt::QueuedConnection);
}

void SignalArea::paintEvent(QPaintEvent*) {
  if (m_levels[0].isNull() || m_levels[1].isNull()) return;
  const int level = m_shown != 0 ? 1 : 0;
  QPainter painter(this);
  painter.drawImage(rect(), m_levels[level], ToPixels(m_levels[level], rect()));
  m_painted = level;
}

void SignalArea::SetFlashing(bool flashing) {
  if (flashing == m_flashing) return;
  m_flashing = flashing;
  if (flashing) {
    m_raised = std::make_unique<platform::RaisedPriority>();
    // Its round trips to the window system here, not in a step's lead.
    Presentation().NewFrame();
  } else {
    m_raised.reset();
  }
  QAccessible::State busy;
  busy.busy = true;
  QAccessibleStateChangeEvent changed(this, busy);
  QAccessible::updateAccessibility(&changed);
}

namespace {

class AccessibleSignalArea : public QAccessibleWidget {
 public:
  explicit AccessibleSignalArea(SignalArea* area)
      : QAccessibleWidget(area, QAccessible::Animation) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = static_cast<SignalArea*>(widget())->Flashing();
    return state;
  }
};

}  // namespace

QAccessibleInterface* MakeAccessible(SignalArea* area) {
  return new AccessibleSignalArea(area);
}

}  // namespace vantorel
