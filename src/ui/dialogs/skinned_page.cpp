/*
 * Paints a page's single skin picture at its top-left corner and resizes the widget once, to the
 * first picture that loads.
 */
#include "ui/dialogs/skinned_page.h"

#include <QPainter>

#include "ui/widgets/skin_image.h"
#include "ui/res/skins.h"

namespace vantorel {

void SkinnedPage::LoadBackground(int id) {
  QImage picture = LoadSkin(id);
  // A picture that fails to load leaves the previous one in place.
  if (picture.isNull()) return;
  m_background = std::move(picture);
  if (!m_sized) {
    resize(LogicalSize(m_background));
    m_sized = true;
  }
  update();
}

void SkinnedPage::paintEvent(QPaintEvent*) {
  if (m_background.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_background);
}

}  // namespace vantorel
