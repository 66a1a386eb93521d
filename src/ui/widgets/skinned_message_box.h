#pragma once

#include <QDialog>
#include <QString>

#include "core/settings/language.h"

class QLabel;
class QPushButton;

namespace vantorel {

// The program's own question box: a centred text and two buttons worded in the interface
// language. The text and caption are shown exactly as given.
class SkinnedMessageBox : public QDialog {
 public:
  // How the two buttons are worded (in Chinese both ways read the same).
  enum class Wording { kOkCancel, kYesNo };
  enum class Button { kAccept, kDecline };

  explicit SkinnedMessageBox(QWidget* parent = nullptr);

  // Runs the box modally: true from the accepting button or Enter; false from the other,
  // Escape or the close box. A null text or caption keeps the previous one.
  bool Ask(const QString& text, const QString& caption, Wording wording, Language language);

  static QString ButtonText(Button button, Wording wording, Language language);
  QPushButton* ButtonOf(Button button) const;
  QString Text() const;

 private:
  QLabel* m_text;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

}  // namespace vantorel
