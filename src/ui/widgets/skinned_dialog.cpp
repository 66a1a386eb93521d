/*
 * A frameless dialog drawn from one skin picture. The constructor calls MakeTranslucent and
 * PlaceOverParent, and attaches a WindowDrag so that a press on the dialog's own surface drags it.
 * LoadBackground keeps the loaded picture, builds the rounded face that paintEvent draws, and cuts
 * the window shape once. keyPressEvent lets an Escape that just closed a combo-box list stop
 * there, and sends a plain Enter to the action set with SetEnterAction.
 */
#include "ui/widgets/skinned_dialog.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "ui/widgets/dialog_placement.h"
#include "ui/widgets/skinned_combo_box.h"
#include "ui/widgets/skin_image.h"
#include "ui/widgets/window_drag.h"
#include "ui/res/skins.h"

namespace vantorel {

SkinnedDialog::SkinnedDialog(QWidget* parent, Qt::WindowFlags flags, int cornerEllipse)
    : QDialog(parent, flags | Qt::FramelessWindowHint), m_corner(cornerEllipse) {
  MakeTranslucent(this);
  new WindowDrag(this);
  PlaceOverParent(this);
}

void SkinnedDialog::LoadBackground(int id) {
  QImage picture = LoadSkin(id);
  if (picture.isNull()) return;
  m_background = std::move(picture);
  m_face = RoundedFace(this, m_background, m_corner);
  // Once the first good picture has cut the shape, m_shapeCuts stays at 1. A later picture of
  // another size repaints, but the window keeps its first shape.
  if (m_shapeCuts == 0) {
    CutRoundedShape(this, LogicalSize(m_background), m_corner);
    ++m_shapeCuts;
  }
  update();
}

bool IsPlainEnter(const QKeyEvent& event) {
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  return enter && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void SkinnedDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    const auto lists = findChildren<SkinnedComboBox*>();
    if (std::any_of(lists.begin(), lists.end(),
                    [](const SkinnedComboBox* list) { return list->ListClosedJustNow(); })) {
      event->accept();  // it closed the list: the dialog stays
      return;
    }
  }
  if (IsPlainEnter(*event) && m_enter) {
    event->accept();
    m_enter();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
  if (m_face.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_face);
}

}  // namespace vantorel
