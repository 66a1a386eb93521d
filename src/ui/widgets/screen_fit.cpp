/*
 * Keeps windows within the available part of their screen: ownerless windows are centred, and an
 * application-wide filter, installed once, moves each owned window being shown so its frame lies
 * inside its owner's screen area. With no screen it falls back to the primary one, and an empty
 * area leaves the window where it is.
 */
#include "ui/widgets/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace vantorel {

QRect AvailableAreaFor(const QWidget* window) {
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
  const QScreen* screen = owner->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void CenterOnScreen(QWidget* window) {
  const QRect area = AvailableAreaFor(window);
  if (area.isEmpty()) return;
  const QSize size = window->frameGeometry().size();
  // Frame size, so borders count: a 300-wide frame in a 1920-wide area at x 0 lands at x 810.
  const QPoint at(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
  window->move(at);
}

void ScreenFit::Install() {
  // Holding the filter here makes later calls return without adding a second one.
  static ScreenFit* fit = nullptr;
  if (fit != nullptr || qApp == nullptr) return;
  fit = new ScreenFit(qApp);
  qApp->installEventFilter(fit);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(watched);
  if (!window->isWindow() || window->parentWidget() == nullptr) return false;
  const QRect area = AvailableAreaFor(window);
  if (area.isEmpty()) return false;
  const QRect frame = window->frameGeometry();
  const ScreenRect kept = KeptInside(ToScreenRect(frame), ToScreenRect(area));
  // Moved only when KeptInside changed the position.
  if (kept.x != frame.x() || kept.y != frame.y()) window->move(kept.x, kept.y);
  // Never consumed, so the show event still reaches the window.
  return false;
}

}  // namespace vantorel
