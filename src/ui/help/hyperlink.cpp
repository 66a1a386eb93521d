/*
 * Implements a clickable label that colours and underlines itself by state and opens its address
 * through a replaceable opener. Hover begins on enter or on a mouse move. It ends only when a
 * polling timer finds the cursor outside the label. Every state change runs ApplyLook, which works
 * out the underline and the text colour from m_hovering, m_visited and m_underline. A click marks
 * the link visited if the open succeeds, beeps if it fails, and can emit linkClicked.
 */
#include "ui/help/hyperlink.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMouseEvent>

namespace vantorel {

Hyperlink::Hyperlink(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
  // Plain text, so an address shows as written and is not parsed as markup.
  setTextFormat(Qt::PlainText);
  m_watch.setInterval(kHoverWatchMs);
  m_watch.setTimerType(Qt::CoarseTimer);
  connect(&m_watch, &QTimer::timeout, this, &Hyperlink::WatchHover);
  // The default opener hands the address to the desktop; the result decides between visited and
  // beep.
  m_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  ApplyLook();
}

void Hyperlink::SetLinkUrl(const QString& url) {
  m_url = url;
  setToolTip(url);
  // Only an empty label takes the address as its text.
  if (text().isEmpty()) setText(url);
}

void Hyperlink::SetLinkColors(QColor link, QColor visited, QColor hover) {
  m_link = link;
  m_visitedColour = visited;
  // An invalid hover colour falls back to the palette's highlight.
  m_hover = hover.isValid() ? hover : palette().color(QPalette::Highlight);
  ApplyLook();
}

void Hyperlink::SetBackColor(QColor colour) {
  QPalette look = palette();
  look.setColor(QPalette::Window, colour);
  setPalette(look);
  setAutoFillBackground(true);
}

void Hyperlink::MarkVisited(bool visited) {
  m_visited = visited;
  ApplyLook();
}

void Hyperlink::SetUnderlineMode(int mode) {
  if (mode == m_underline) return;
  m_underline = mode;
  ApplyLook();
}

void Hyperlink::SetLinkText(const QString& text) {
  setText(text);
  adjustSize();
}

QColor Hyperlink::TextColour() const {
  // Hover takes precedence over visited, and visited over the plain link colour.
  return m_hovering ? m_hover : m_visited ? m_visitedColour : m_link;
}

void Hyperlink::ApplyLook() {
  QFont look = font();
  // Mode 1 always underlines, and mode -1 underlines only while hovering; any other mode never
  // does. For example, mode -1 with the cursor away gives no underline.
  look.setUnderline(m_underline == 1 || (m_underline == -1 && m_hovering));
  setFont(look);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, TextColour());
  setPalette(colours);
  update();
}

void Hyperlink::StartHover() {
  // Repeated move events neither restart the timer nor repaint.
  if (m_hovering) return;
  m_hovering = true;
  ApplyLook();
  m_watch.start();
}

// The mouse may leave without a leave event reaching the label (a fast move, another
// window over it); the watch notices it all the same.
void Hyperlink::WatchHover() {
  if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
  m_hovering = false;
  m_watch.stop();
  ApplyLook();
}

void Hyperlink::enterEvent(QEnterEvent*) {
  StartHover();
}
void Hyperlink::mouseMoveEvent(QMouseEvent*) {
  StartHover();
}

void Hyperlink::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only when the left button is released inside the label, so dragging off before
  // release cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

void Hyperlink::Click() {
  // Hover is dropped so that the look after the click shows visited or plain.
  m_hovering = false;
  // An empty address counts as a visit, as the platform's own open does.
  const bool opened = !m_openOnClick || m_url.isEmpty() || m_opener(QUrl(m_url));
  // With opening switched off, a click also counts as a visit, and the opener is never called.
  if (opened) {
    m_visited = true;
  } else {
    QApplication::beep();
  }
  ApplyLook();
  // linkClicked is emitted only when m_notifyParent is set and the label has a parent.
  if (m_notifyParent && parentWidget() != nullptr) emit linkClicked();
}

}  // namespace vantorel
