/*
 * Loads a dial and three hand strips, then builds the clock face as an image that painting only
 * copies to the screen. SetTime does nothing until Prepare has succeeded. It cuts a new picture
 * only for the hands whose position changed, and then redraws all three hands over a fresh copy of
 * the dial. Stop sets the hands to 0:00:00; only Start clears the stopped state.
 */
#include "ui/main_window/analog_clock.h"

#include <QPainter>
#include <QTransform>

#include "core/clock/hand_cells.h"
#include "ui/widgets/skin_image.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_catalog.h"
#include "ui/res/skins.h"

namespace vantorel {
namespace {
// Each strip is a 5×3 grid of 15 cells, read row by row: cell 7 is column 7 % 5 = 2, row 7 / 5 =
// 1.
constexpr int kColumns = 5;
constexpr int kRows = 3;
// The hand pictures' outermost pixels carry the strips' frame line: left out.
constexpr int kEdge = 2;
const QRgb kHandKey = static_cast<QRgb>(res::kKeyHandStrip);
}  // namespace

AnalogClock::AnalogClock(QWidget* parent) : QWidget(parent) {}

bool AnalogClock::Prepare() {
  const int strips[3] = {res::kHourHand, res::kMinuteHand, res::kSecondHand};
  for (int hand = 0; hand < 3; ++hand) {
    m_strips[hand] = LoadKeyedSkin(strips[hand], kHandKey);
    // A missing strip leaves the clock unprepared; strips loaded before it stay loaded.
    if (m_strips[hand].isNull()) return false;
  }
  m_dial = LoadSkin(res::kClockDial);
  if (m_dial.isNull()) return false;
  resize(LogicalSize(m_dial));
  show();
  m_frame = m_dial.convertToFormat(QImage::Format_RGB32);
  // -1 matches no position, so the first SetTime renders every hand.
  for (int& last : m_last) last = -1;
  m_prepared = true;
  SetTime(nullptr);
  return true;
}

void AnalogClock::Start() {
  // Prepare's result is ignored: if it fails, SetTime and painting stay no-ops.
  if (!m_prepared) Prepare();
  m_stopped = false;
}

void AnalogClock::Stop() {
  m_stopped = true;
  SetTime(nullptr);
  Redraw();
}

void AnalogClock::SetTime(const platform::SystemTime* time) {
  if (!m_prepared) return;
  const bool zero = time == nullptr || m_stopped;
  const HandPositions p =
      zero ? PositionsOf(0, 0, 0) : PositionsOf(time->wHour, time->wMinute, time->wSecond);
  const int positions[3] = {p.hour, p.minute, p.second};
  for (int hand = 0; hand < 3; ++hand) {
    if (positions[hand] != m_last[hand]) {
      RenderHand(hand, positions[hand]);
      m_last[hand] = positions[hand];
    }
  }
  Compose();
}

void AnalogClock::RenderHand(int hand, int position) {
  const QImage& strip = m_strips[hand];
  const int w = strip.width() / kColumns;
  const int h = strip.height() / kRows;
  const HandCell cell = HandCellFor(position);
  const QImage source = strip.copy((cell.cell % kColumns) * w, (cell.cell / kColumns) * h, w, h);
  // Whole quarter turns are exact pixel moves: no resampling, no trigonometry.
  m_hands[hand] = source.transformed(QTransform().rotate(90.0 * cell.quarterTurns));
  m_hands[hand].setDevicePixelRatio(strip.devicePixelRatio());
  ++m_renders[hand];
}

void AnalogClock::Compose() {
  // Each frame starts again from the dial, so no pixels from an earlier hand remain.
  m_frame = m_dial.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&m_frame);
  const QSize size = LogicalSize(m_frame);
  const QRect inner(kEdge, kEdge, size.width() - 2 * kEdge, size.height() - 2 * kEdge);
  // The hands are drawn hour, minute, second, so the second hand lies on top.
  for (const QImage& hand : m_hands) painter.drawImage(inner, hand, ToPixels(hand, inner));
}

void AnalogClock::paintEvent(QPaintEvent*) {
  if (!m_prepared && !Prepare()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_frame);
}

}  // namespace vantorel
