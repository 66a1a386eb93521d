#include "ui/widgets/window_drag.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/widgets/x11_desktop.h"
#include "core/platform/window_move.h"

namespace vantorel {

WindowDrag::WindowDrag(QWidget* window) : QObject(window), m_window(window) {
  window->installEventFilter(this);
}

// Xwayland's compositor starts a move the program asks for whatever the button does by then,
// and ends it only at the next button event: asked for a tap whose release it has already
// passed on, it moves the window until the next click. There the move is asked for once the
// button has been held a moment or the pointer moves with it held, never for a tap.
bool WindowDrag::MoveWaitsForHold() {
#if defined(VANTOREL_HAVE_XCB)
  return QGuiApplication::platformName() == QLatin1String("xcb") && X11OnWayland();
#else
  return false;
#endif
}

void WindowDrag::StartMove() {
  // Input the window system has given the program but not yet delivered goes first. On Wayland
  // a release read already has become the serial the move request carries, which the
  // compositor takes for a held button: the window would follow the pointer until the next
  // click. Once delivered, that release is here and makes this press a tap.
  if (m_state == State::kPressed && !m_flushing) {
    m_flushing = true;
    QCoreApplication::processEvents();
    m_flushing = false;
  }
  if (m_state != State::kPressed) return;  // a tap: its release was already here
  // Asked after a release, the window system would move the window until the next click: an X
  // server may have the button up before the program has read it, and on Wayland the request
  // would carry the release's serial, which the compositor takes for a held button.
  QWindow* handle = m_window->windowHandle();
  if (FirstButtonAlreadyUp(handle)) return;
  switch (platform::StartSystemMove(handle != nullptr ? handle->winId() : 0)) {
    case platform::SystemMove::kStarted:
      m_state = State::kSystemMove;
      return;
    case platform::SystemMove::kButtonUp:
      m_state = State::kIdle;
      return;
    case platform::SystemMove::kNotHere:
      break;
  }
  // The window system moves the window where it can: on Wayland nothing else can, and under a
  // compositor that places windows itself a move of the program's own is undone.
  const bool system = handle != nullptr && handle->startSystemMove();
  m_state = system ? State::kSystemMove : State::kOwnMove;
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      m_grab = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
      m_state = State::kPressed;
      if (MoveWaitsForHold()) {
        QTimer::singleShot(kHoldBeforeMove, this, &WindowDrag::StartMove);
      } else {
        // After the input already read: a release among it makes this press a tap.
        QMetaObject::invokeMethod(this, &WindowDrag::StartMove, Qt::QueuedConnection);
      }
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) return false;
      if (m_state == State::kPressed) {
        StartMove();  // the pointer moves with the button held: a drag
        return true;
      }
      if (m_state != State::kOwnMove) return false;
      m_window->move(mouse->globalPosition().toPoint() - m_grab);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      // Once the window system moves the window, the release is its own; one that comes here
      // came before it took the pointer (a quick click, a busy machine).
      if (m_state == State::kSystemMove) CancelSystemMove(m_window->windowHandle());
      m_state = State::kIdle;
      return false;
    default:
      return false;
  }
}

}  // namespace vantorel
