/*
 * Builds the three pages shown inside the settings dialog. Each page is a SkinnedPage that paints
 * one skin picture and places its controls at fixed pixel positions. A page is bound to a
 * SettingsRecord through SetSettings and writes back into it only when StoreSettings is called. On
 * the server page, every list change goes through a ServerListEditor, and Show then rebuilds the
 * list widget from that editor. The language page writes nothing to the record itself; it only
 * reports the chosen language through a handler.
 */
#include "ui/dialogs/setting_pages.h"

#include <QKeyEvent>

#include "ui/widgets/skin_image.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_combo_box.h"
#include "ui/widgets/skinned_list_box.h"
#include "ui/widgets/skinned_message_box.h"
#include "ui/widgets/skinned_dialog.h"
#include "ui/dialogs/server_name_dialog.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_words.h"
#include "ui/dialogs/zone_combo_list.h"
#include "core/timezone/zone_time.h"

namespace vantorel {
namespace {
const QRgb kBlack = qRgb(0, 0, 0);
const QColor kComboText(240, 240, 240);
const QColor kComboDisabled(128, 128, 128);

// Gives every page combo the same look. The text is light, and grey when the combo is disabled.
// The margins are 20 on the left and 30 on the right. The height is fixed at 32 while the current
// width is kept. The skin is loaded last.
void SetUpCombo(SkinnedComboBox* combo, int skin, QRgb key) {
  combo->SetTextColors(kComboText, kComboDisabled);
  combo->SetTextMargins(20, 0, 30, 0);
  combo->resize(combo->width(), 32);
  combo->LoadSkin(skin, key);
}
}  // namespace

SettingNTPServer::SettingNTPServer(QWidget* parent)
    : SkinnedPage(parent),
      m_list(new SkinnedListBox(this)),
      m_add(new SkinnedButton(this)),
      m_edit(new SkinnedButton(this)),
      m_delete(new SkinnedButton(this)) {
  LoadBackground(res::kServerPage);
  m_list->SetBitmaps(res::kServerList, res::kServerListSelection);
  m_list->move(38, 16);
  m_add->move(243, 35);
  m_edit->move(243, 78);
  m_delete->move(243, 123);
  // These are the names a screen reader hears; Words().Show in SetLanguage switches them to the
  // shown language.
  Words().Name(m_list, res::words::kServerList);
  Words().Name(m_add, res::words::kAdd);
  Words().Name(m_edit, res::words::kEdit);
  Words().Name(m_delete, res::words::kDelete);
  // The page starts in English; the dialog calls SetLanguage again with the record's language.
  SetLanguage(Language::kEnglish);
  // The default prompt opens a modal ServerNameDialog. A cancel gives nullopt, so OnAdd and OnEdit
  // then change nothing. SetNamePrompt replaces this prompt.
  m_prompt = [this](bool edit, const std::string& name,
                    Language language) -> std::optional<std::string> {
    ServerNameDialog dialog(edit, name, language, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Name();
  };
  // The default confirmation is a Yes/No box in the record's language. Its answer goes straight
  // into the editor's Delete.
  m_confirm = [this](Language language) {
    SkinnedMessageBox box(this);
    return box.Ask(InLanguage(language, "Are you sure you want to delete?",
                              "确定要删除列表中所选中的NTP服务器地址吗?"),
                   InLanguage(language, "Confirm detele", "删除确认"),
                   SkinnedMessageBox::Wording::kYesNo, language);
  };
  connect(m_add, &SkinnedButton::clicked, this, &SettingNTPServer::OnAdd);
  connect(m_edit, &SkinnedButton::clicked, this, &SettingNTPServer::OnEdit);
  connect(m_delete, &SkinnedButton::clicked, this, &SettingNTPServer::OnDelete);
  // Keeps the editor's selection in step with the row the user picks. Show blocks this signal
  // while it rebuilds the list.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_editor.Select(row); });
}

void SettingNTPServer::SetLanguage(Language language) {
  m_add->SetBitmap(InLanguage(language, res::kAddButtonEn, res::kAddButtonZh), kBlack, false, true);
  m_edit->SetBitmap(InLanguage(language, res::kEditButtonEn, res::kEditButtonZh), kBlack, false,
                    true);
  m_delete->SetBitmap(InLanguage(language, res::kDeleteButtonEn, res::kDeleteButtonZh), kBlack,
                      false, true);
  Words().Show(language);
}

// Rebuilds the whole list from the editor and restores the editor's selection. The signal is
// blocked because clear() would otherwise report row -1 to m_editor.Select and lose the selection.
void SettingNTPServer::Show() {
  const QSignalBlocker quiet(m_list);
  m_list->clear();
  for (const std::string& name : m_editor.Items()) m_list->addItem(QString::fromStdString(name));
  m_list->setCurrentRow(m_editor.Selection());
}

void SettingNTPServer::SetSettings(SettingsRecord& record) {
  // The page keeps the record's address, so RecordLanguage can read its language index later.
  m_record = &record;
  m_editor.SetSettings(record);
  Show();
}

void SettingNTPServer::OnAdd() {
  // Without a bound record there is nothing to edit, so Add does nothing.
  if (m_record == nullptr) return;
  if (const auto name = m_prompt(false, std::string(), RecordLanguage())) {
    m_editor.Add(*name);
    Show();
  }
}

void SettingNTPServer::OnEdit() {
  // Edit needs a selected row, and -1 means none. The current name is copied so that the prompt
  // opens with it filled in.
  if (m_record == nullptr || m_editor.Selection() < 0) return;
  const std::string current = m_editor.Items()[static_cast<size_t>(m_editor.Selection())];
  if (const auto name = m_prompt(true, current, RecordLanguage())) {
    m_editor.Edit(*name);
    Show();
  }
}

void SettingNTPServer::OnDelete() {
  // The user's yes or no is passed to the editor's Delete, and the list is redrawn in either case.
  m_editor.Delete(m_confirm(RecordLanguage()));
  Show();
}

void SettingNTPServer::RestoreDefault() {
  // After a restore, Restored() reports true; the dialog passes that flag to the save, and Saved()
  // turns it into the automatic server choice.
  m_editor.RestoreDefault();
  Show();
}

void SettingNTPServer::StoreSettings() {
  // The dialog calls this only from OK, so a cancelled dialog never stores the list.
  m_editor.StoreSettings();
}

// m_host is held by reference, so the host zone object must outlive the page.
SettingTimezone::SettingTimezone(QWidget* parent, const platform::HostZone& host)
    : SkinnedPage(parent),
      m_host(host),
      m_zones(new SkinnedComboBox(this)),
      m_dst(new SkinnedButton(this)) {
  m_dst->SetBitmap(res::kCheckBox, kRedKey, true, true);
  SetUpCombo(m_zones, res::kComboZonePage, qRgb(255, 69, 0));
  m_dst->move(345, 42);
  m_zones->move(118, 35);
  namespace words = res::words;
  // Each label's buddy is its control, so the label's shortcut moves focus to that control.
  Words().Text(this, words::kTimezonePage, words::kZonePageLabelBox)->setBuddy(m_zones);
  Words().Text(this, words::kDst, words::kZonePageDstBox)->setBuddy(m_dst);
  Words().Text(this, words::kZoneNote, words::kZoneNoteBox);
  Words().Name(m_dst, words::kDst);
  // The skinned button does not toggle itself, so a click flips its checked state here.
  connect(m_dst, &SkinnedButton::clicked, this, [this] { m_dst->SetChecked(!m_dst->Checked()); });
}

void SettingTimezone::SetSettings(SettingsRecord& record) {
  m_record = &record;
  // The stored row is only remembered at this point; SetLanguage fills the combo from m_selected.
  // SetSettings must therefore run before SetLanguage for the stored row to show.
  m_selected = record.zoneIndex;
  m_dst->SetChecked(record.dst);
}

void SettingTimezone::SetLanguage(Language language) {
  LoadBackground(InLanguage(language, res::kZonePageEn, res::kZonePageZh));
  // When the combo is already filled, its current row is first written into m_selected, so a
  // language switch keeps the user's pick.
  FillZoneCombo(*m_zones, language, &m_selected, m_host);
  Words().Show(language);
  update();
}

void SettingTimezone::StoreSettings() {
  if (m_record == nullptr) return;
  // As a 16-bit value: no selection (-1) is stored as 65535, which reads back as no zone.
  m_record->zoneIndex = static_cast<uint16_t>(m_zones->currentIndex());
  m_record->zoneUnset = false;  // a row is stored now, as a read of the file would tell
  m_record->dst = m_dst->Checked();
}

SettingLanguage::SettingLanguage(QWidget* parent)
    : SkinnedPage(parent), m_languages(new SkinnedComboBox(this)) {
  // Row 0 is English and row 1 is Chinese, the same order LanguageOfRow reads back.
  SetUpCombo(m_languages, res::kComboLanguagePage, kRedKey);
  m_languages->move(140, 35);
  m_languages->addItem(QStringLiteral("English"));
  m_languages->addItem(QStringLiteral("简体中文"));
  m_languages->setCurrentIndex(0);
  Words()
      .Text(this, res::words::kLanguage, res::words::kLanguagePageLabelBox)
      ->setBuddy(m_languages);
  // Each change is reported at once through the handler; the page applies nothing itself.
  connect(m_languages, &SkinnedComboBox::selectionChanged, this, [this](int index) {
    if (m_chosen) m_chosen(LanguageOfRow(index));
  });
}

void SettingLanguage::keyPressEvent(QKeyEvent* event) {
  if (!IsPlainEnter(*event)) {
    SkinnedPage::keyPressEvent(event);
    return;
  }
  // Accepting the event stops Qt from passing this Enter up to the parent dialog.
  event->accept();
  if (m_chosen) m_chosen(LanguageOfRow(m_languages->currentIndex()));
}

void SettingLanguage::SetSettings(const SettingsRecord& record) {
  // Any nonzero language index shows as row 1; only 0 shows row 0.
  m_languages->setCurrentIndex(record.languageIndex != 0 ? 1 : 0);
}

void SettingLanguage::SetLanguage(Language language) {
  LoadBackground(InLanguage(language, res::kLanguagePageEn, res::kLanguagePageZh));
  Words().Show(language);
}

}  // namespace vantorel
