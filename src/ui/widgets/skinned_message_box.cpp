/*
 * A modal question box: a wrapping plain-text label above two centred buttons, the first wired to
 * accept and the second to reject. Ask sets the text, the caption and the button wording, then
 * runs exec and reports whether the dialog was accepted. ButtonText checks the language first, so
 * Chinese wording ignores the Yes/No choice.
 */
#include "ui/widgets/skinned_message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/dialog_placement.h"

namespace vantorel {
namespace {}

SkinnedMessageBox::SkinnedMessageBox(QWidget* parent)
    : QDialog(parent),
      m_text(new QLabel(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
  PlaceOverParent(this);
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setWordWrap(true);
  m_text->setTextFormat(Qt::PlainText);  // never markup: the text is shown as given
  // As the default button, OK is the one Enter presses, which is why Ask returns true for Enter.
  m_ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text, 1);
  layout->addLayout(buttons);
  resize(360, 110);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString SkinnedMessageBox::ButtonText(Button button, Wording wording, Language language) {
  const bool accept = button == Button::kAccept;
  if (language == Language::kChinese)
    return accept ? QStringLiteral("确定") : QStringLiteral("取消");
  if (wording == Wording::kYesNo) return accept ? QStringLiteral("Yes") : QStringLiteral("No");
  return accept ? QStringLiteral("OK") : QStringLiteral("Cancel");
}

QPushButton* SkinnedMessageBox::ButtonOf(Button button) const {
  return button == Button::kAccept ? m_ok : m_cancel;
}

QString SkinnedMessageBox::Text() const {
  return m_text->text();
}

bool SkinnedMessageBox::Ask(const QString& text, const QString& caption, Wording wording,
                            Language language) {
  // A null string keeps the previous text, while an empty but non-null string clears it.
  if (!text.isNull()) m_text->setText(text);
  if (!caption.isNull()) setWindowTitle(caption);
  m_ok->setText(ButtonText(Button::kAccept, wording, language));
  m_cancel->setText(ButtonText(Button::kDecline, wording, language));
  // Escape and the close box reject the dialog: that is Cancel.
  return exec() == QDialog::Accepted;
}

}  // namespace vantorel
