/*
 * A skinned progress bar. SetBitmaps loads a trough and a colour-keyed bar picture, plus an
 * optional alternative bar, and sizes the widget to the trough. SetRange, SetPos and SetRunHealth
 * only store state and repaint. paintEvent draws the trough, a fixed left cap of the bar, and a
 * length from ProgressBarLength taken from the bar's right end. SetPos also sends the new value to
 * accessibility clients, which AccessibleProgress reads back through Pos, Lower and Upper.
 */
#include "ui/widgets/skinned_progress_bar.h"

#include <QAccessibleWidget>
#include <QPainter>

#include "core/skin/skin_geometry.h"
#include "ui/widgets/skin_image.h"
#include "ui/res/skins.h"

namespace vantorel {
namespace {
constexpr int kCapWidth = 5;
}

SkinnedProgressBar::SkinnedProgressBar(QWidget* parent) : QWidget(parent) {}

bool SkinnedProgressBar::SetBitmaps(int troughId, int barId, int alternativeId, QRgb transparent) {
  // All three pictures are cleared first, so a failed load leaves the bar with none and paintEvent
  // draws nothing.
  m_trough = QImage();
  m_bar = QImage();
  m_alternative = QImage();
  m_trough = LoadSkin(troughId);
  if (m_trough.isNull()) return false;
  m_bar = LoadKeyedSkin(barId, transparent);
  if (m_bar.isNull()) return false;
  if (alternativeId != 0) m_alternative = LoadKeyedSkin(alternativeId, transparent);
  resize(LogicalSize(m_trough));
  show();
  update();
  return true;
}

void SkinnedProgressBar::SetRange(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
  update();
}

void SkinnedProgressBar::SetPos(int position) {
  if (position == m_position) return;
  m_position = position;
  update();
  QAccessibleValueChangeEvent changed(this, position);
  QAccessible::updateAccessibility(&changed);
}

void SkinnedProgressBar::SetRunHealth(RunHealth mode) {
  m_mode = mode;
  update();
}

void SkinnedProgressBar::paintEvent(QPaintEvent*) {
  // An inverted range, or a missing trough or bar picture, leaves the control unpainted.
  if (m_trough.isNull() || m_bar.isNull() || m_upper < m_lower) return;
  const int w = width();
  const int h = height();
  QPainter painter(this);
  painter.drawImage(QRect(0, 0, w, h), m_trough);
  const QImage& bar =
      (!m_alternative.isNull() && m_mode == RunHealth::kAlternative) ? m_alternative : m_bar;
  // The first five columns of the bar picture are drawn even when the length is zero.
  painter.drawImage(QRect(0, 0, kCapWidth, h), bar, ToPixels(bar, QRect(0, 0, kCapWidth, h)));
  // The bar always ends in the picture's right end: its rightmost columns are shown.
  if (const auto length = ProgressBarLength(w, m_position, m_lower, m_upper);
      length && *length > 0) {
    // The length is capped at the width beside the cap. With w 200 and a length of 250, 195
    // columns are drawn at x 5, taken from source x 5 to 199.
    const int l = qMin(*length, w - kCapWidth);
    painter.drawImage(QRect(kCapWidth, 0, l, h), bar, ToPixels(bar, QRect(w - l, 0, l, h)));
  }
}

namespace {

class AccessibleProgress : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleProgress(SkinnedProgressBar* progress)
      : QAccessibleWidget(progress, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::number(Bar()->Pos());
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return Bar()->Pos(); }
  void setCurrentValue(const QVariant&) override {}  // only a run moves the bar
  QVariant maximumValue() const override { return Bar()->Upper(); }
  QVariant minimumValue() const override { return Bar()->Lower(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  SkinnedProgressBar* Bar() const { return static_cast<SkinnedProgressBar*>(widget()); }
};

}  // namespace

QAccessibleInterface* MakeAccessible(SkinnedProgressBar* progress) {
  return new AccessibleProgress(progress);
}

}  // namespace vantorel
