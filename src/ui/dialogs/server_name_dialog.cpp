/*
 * A plain Qt dialog, not a skinned one, with a line edit above right-aligned OK and Cancel
 * buttons. In edit mode the box starts with the given name and the title says edit. The caller
 * reads the typed text with Name after exec returns accepted.
 */
#include "ui/dialogs/server_name_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/readable_text.h"
#include "ui/widgets/dialog_placement.h"
#include "core/skin/skin_words.h"

namespace vantorel {
namespace {}

ServerNameDialog::ServerNameDialog(bool editMode, const std::string& name, Language language,
                                   QWidget* parent)
    : QDialog(parent), m_edit(new QLineEdit(this)), m_ok(new QPushButton(this)) {
  PlaceOverParent(this);
  auto* cancel = new QPushButton(InLanguage(language, "Cancel", "取消"), this);
  m_ok->setText(InLanguage(language, "OK", "确定"));
  m_ok->setDefault(true);
  m_edit->setAccessibleName(SpokenText(res::words::kServerName, language));
  if (editMode) {
    m_edit->setText(QString::fromStdString(name));
    setWindowTitle(InLanguage(language, "Edit NTP Server", "编辑NTP服务器地址"));
  } else {
    setWindowTitle(InLanguage(language, "Add NTP Server", "添加NTP服务器地址"));
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit);
  layout->addLayout(buttons);
  resize(300, 80);
  // OK is connected through this check rather than straight to accept, so an empty box keeps the
  // dialog open. Enter presses the default OK button and meets the same check.
  connect(m_ok, &QPushButton::clicked, this, [this] {
    if (!m_edit->text().isEmpty()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string ServerNameDialog::Name() const {
  return m_edit->text().toStdString();
}

}  // namespace vantorel
