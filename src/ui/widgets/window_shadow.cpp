/*
 * A separate translucent, input-transparent tool window that draws a shadow behind one other
 * window. Initialize must run before Create, which attaches to a parent, makes the shadow
 * transient for that window, and follows it through an event filter. Moves re-place the shadow,
 * resizes rebuild its picture, and show or state changes decide whether it shows. A timer rechecks
 * compositing, and the setters keep each parameter within a fixed range and rebuild a visible
 * picture.
 */
#include "ui/widgets/window_shadow.h"

#include <cstring>

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include "ui/widgets/x11_desktop.h"
#include "core/platform/composition.h"

namespace vantorel {
namespace {

bool g_initialized = false;
constexpr int kLimit = 20;

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

}  // namespace

bool WindowShadow::Initialize() {
  // Returns true only on the first call; later calls report that nothing was done.
  if (g_initialized) return false;
  g_initialized = true;
  return true;
}

bool WindowShadow::Initialized() {
  return g_initialized;
}

bool WindowShadow::CompositingActive() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen")) return false;
  if (const auto composites = platform::SystemComposites()) return *composites;
#if defined(VANTOREL_HAVE_XCB)
  if (platform == QLatin1String("xcb")) return !X11OnWayland() && X11CompositorRunning();
#endif
  // Wayland composites, but a client cannot place its own top-level windows: a shadow would
  // land wherever the compositor puts it.
  if (platform.startsWith(QLatin1String("wayland"))) return false;
  // macOS always composites translucent windows.
  return true;
}

WindowShadow::WindowShadow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
  setWindowTitle(QStringLiteral("QUMRA shadow"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

WindowShadow::~WindowShadow() {
  if (m_parent != nullptr) m_parent->removeEventFilter(this);
}

bool WindowShadow::Create(QWidget* parent) {
  // Create attaches only once: a second call, a null parent, or a call before Initialize returns
  // false.
  if (!g_initialized || parent == nullptr || m_parent != nullptr) return false;
  m_parent = parent;
  parent->installEventFilter(this);
  // Owned by the window it follows, so the window manager stacks the two together.
  winId();
  parent->window()->winId();
  if (windowHandle() != nullptr)
    windowHandle()->setTransientParent(parent->window()->windowHandle());
  m_wasComposited = Composited();
  m_compositionWatch.setInterval(kCompositionWatchMs);
  connect(&m_compositionWatch, &QTimer::timeout, this, [this] {
    const bool composited = Composited();
    if (composited == m_wasComposited) return;
    m_wasComposited = composited;
    ShowForParent();
  });
  m_compositionWatch.start();
  connect(parent, &QObject::destroyed, this, [this] {
    m_parent = nullptr;
    hide();
  });
  ShowForParent();
  return true;
}

void WindowShadow::SetPosition(int x, int y) {
  // Values outside -20 to 20 are ignored rather than clamped, and both offsets must be in range
  // for either to change.
  if (!InRange(x, -kLimit, kLimit) || !InRange(y, -kLimit, kLimit)) return;
  m_params.xOffset = static_cast<int8_t>(x);
  m_params.yOffset = static_cast<int8_t>(y);
  if (isVisible()) UpdatePicture();
}

void WindowShadow::SetSize(int size) {
  if (!InRange(size, -kLimit, kLimit)) return;
  m_params.size = static_cast<int8_t>(size);
  if (isVisible()) UpdatePicture();
}

void WindowShadow::SetSharpness(int sharpness) {
  if (!InRange(sharpness, 0, kLimit)) return;
  m_params.sharpness = static_cast<uint8_t>(sharpness);
  if (isVisible()) UpdatePicture();
}

void WindowShadow::SetDarkness(int darkness) {
  if (!InRange(darkness, 0, 255)) return;
  m_params.darkness = static_cast<uint8_t>(darkness);
  if (isVisible()) UpdatePicture();
}

void WindowShadow::SetColor(uint32_t colorref) {
  m_params.color = colorref & 0xFFFFFF;
  if (isVisible()) UpdatePicture();
}

bool WindowShadow::Composited() const {
  // An m_compositingOverride of 0 or more forces the answer, with nonzero meaning composited; a
  // negative value asks the system.
  return m_compositingOverride >= 0 ? m_compositingOverride != 0 : CompositingActive();
}

void WindowShadow::ShowForParent() {
  // The shadow is hidden when the parent is gone, hidden, minimized or maximized, or when nothing
  // composites.
  const bool wanted = m_parent != nullptr && m_parent->isVisible() && Composited() &&
                      !(m_parent->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
  if (!wanted) {
    hide();
    return;
  }
  UpdatePicture();
  show();
  // Behind the window it belongs to.
  m_parent->raise();
}

void WindowShadow::Place() {
  const QRect r = m_parent->frameGeometry();
  // The picture is larger by size on each side, so it moves up-left by size and then by the
  // offsets. A parent at (100,100) with offsets (3,4) and size 5 puts the shadow at (98,99).
  move(r.left() + m_params.xOffset - m_params.size, r.top() + m_params.yOffset - m_params.size);
}

void WindowShadow::UpdatePicture() {
  if (m_parent == nullptr) return;
  const int w = m_parent->width();
  const int h = m_parent->height();
  // A parent without a mask casts the shadow of its full rectangle.
  const QRegion shape = m_parent->mask().isEmpty() ? QRegion(0, 0, w, h) : m_parent->mask();
  const auto rows = ShapeRows(w, h, [&](int x, int y) { return shape.contains(QPoint(x, y)); });
  const std::vector<uint32_t> pixels = MakeShadow(rows, w, h, m_params);
  const int sw = w + 2 * m_params.size;
  const int sh = h + 2 * m_params.size;
  m_picture = QImage(sw, sh, QImage::Format_ARGB32_Premultiplied);
  // MakeShadow returns pixels packed at sw per row, (w+2·size) by (h+2·size), and they are copied
  // into the image row by row.
  for (int y = 0; y < sh; ++y) {
    std::memcpy(m_picture.scanLine(y), pixels.data() + static_cast<size_t>(y) * sw,
                static_cast<size_t>(sw) * sizeof(uint32_t));
  }
  resize(sw, sh);
  Place();
  update();
}

bool WindowShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_parent) return false;
  switch (event->type()) {
    case QEvent::Move:
      if (isVisible()) Place();
      break;
    case QEvent::Resize:
      if (isVisible()) UpdatePicture();
      break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
      ShowForParent();
      break;
    case QEvent::Hide:
      hide();
      break;
    default:
      break;
  }
  return false;
}

void WindowShadow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode replaces the window's pixels, alpha included, with the picture's instead of
  // blending over what was there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), m_picture);
}

}  // namespace vantorel
