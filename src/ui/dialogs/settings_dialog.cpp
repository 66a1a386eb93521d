/*
 * Builds the settings window: a tab strip over three pages that all edit one SettingsRecord loaded
 * from the settings file, plus OK, Cancel, close and restore buttons. m_opened keeps the record as
 * it was loaded, so Opened() can be compared with the copy. OK makes the zone and server pages
 * store into the copy, applies the chosen language to the window and writes the file once. Cancel
 * and close reject without writing. The language page's choice reaches the copy only through
 * OnSettingLanguage.
 */
#include "ui/dialogs/settings_dialog.h"

#include <QPainter>

#include "ui/widgets/skin_image.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_tab_bar.h"
#include "ui/dialogs/setting_pages.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_words.h"

namespace vantorel {
namespace {
constexpr int kCorner = 16;
constexpr int kWidth = 440;
constexpr int kHeight = 277;
const QPoint kPageAt(0, 32 + 33);  // 33 below the tab strip's top
}  // namespace

SettingsDialog::SettingsDialog(std::filesystem::path settingsFile, QWidget* owner,
                               const platform::HostZone& host)
    : SkinnedDialog(owner, Qt::Dialog, kCorner),
      m_file(std::move(settingsFile)),
      m_tabs(new SkinnedTabBar(this)),
      m_restore(new SkinnedButton(this)),
      m_ok(new SkinnedButton(this)),
      m_cancel(new SkinnedButton(this)),
      m_close(new SkinnedButton(this)),
      m_languagePage(new SettingLanguage(this)),
      m_serverPage(new SettingNTPServer(this)),
      m_zonePage(new SettingTimezone(this, host)) {
  setWindowTitle(QStringLiteral("Setting"));
  resize(kWidth, kHeight);
  // Centres the dialog over its owner's frame. For example, a frame at x 100 and 800 wide gives x
  // = 100 + (800 - 440) / 2 = 280. With no owner, no position is set here.
  if (owner != nullptr) {
    const QRect o = owner->frameGeometry();
    move(o.left() + (o.width() - kWidth) / 2, o.top() + (o.height() - kHeight) / 2);
  }
  m_settings = LoadSettings(m_file);
  m_close->SetBitmap(res::kCloseButton, kRedKey, false, true);
  m_close->move(405, 5);
  m_ok->move(210, 231);
  m_cancel->move(317, 231);
  m_restore->move(50, 230);
  m_tabs->move(0, 32);
  for (QWidget* page : {static_cast<QWidget*>(m_languagePage), static_cast<QWidget*>(m_serverPage),
                        static_cast<QWidget*>(m_zonePage)}) {
    page->move(kPageAt);
  }
  // Every page receives the record before SetLanguage below, because the zone page fills its combo
  // there from the row SetSettings remembered.
  m_languagePage->SetSettings(m_settings);
  m_zonePage->SetSettings(m_settings);
  m_serverPage->SetSettings(m_settings);
  // This snapshot of the loaded record is what Opened() returns.
  m_opened = m_settings;
  m_languagePage->OnLanguageChosen([this](Language language) { OnSettingLanguage(language); });
  Words().Name(m_close, res::words::kClose);
  Words().Name(m_ok, res::words::kOk);
  Words().Name(m_cancel, res::words::kCancel);
  Words().Name(m_restore, res::words::kRestore);
  SetLanguage(LanguageOf(m_settings.languageIndex));
  // The dialog opens on the zone tab; SelectTab also hides the other pages and the restore button.
  SelectTab(kZoneTab);
  TabInReadingOrder(this);

  connect(m_tabs, &SkinnedTabBar::selectionChanged, this, &SettingsDialog::SelectTab);
  connect(m_ok, &SkinnedButton::clicked, this, &SettingsDialog::OnOk);
  SetEnterAction([this] { OnOk(); });
  connect(m_cancel, &SkinnedButton::clicked, this, &QDialog::reject);
  connect(m_close, &SkinnedButton::clicked, this, &QDialog::reject);
  // Restore acts only on the server list, and its button is visible only on the server tab.
  connect(m_restore, &SkinnedButton::clicked, m_serverPage, &SettingNTPServer::RestoreDefault);
}

// Reskins the dialog and relabels the tabs and names, then pushes the same language to all three
// pages.
void SettingsDialog::SetLanguage(Language language) {
  LoadBackground(InLanguage(language, res::kSettingsEn, res::kSettingsZh));
  m_ok->SetBitmap(InLanguage(language, res::kSettingsOkEn, res::kSettingsOkZh), kRedKey, false,
                  true);
  m_cancel->SetBitmap(InLanguage(language, res::kSettingsCancelEn, res::kSettingsCancelZh), kRedKey,
                      false, true);
  m_restore->SetBitmap(InLanguage(language, res::kRestoreEn, res::kRestoreZh), kRedKey, false,
                       m_tabs->CurrentTab() == kServerTab);
  m_tabs->SetBitmap(InLanguage(language, res::kTabStripEn, res::kTabStripZh), kRedKey);
  QStringList tabNames;
  for (const res::Words& name : res::words::kTabs) tabNames << SpokenText(name, language);
  m_tabs->SetTabNames(tabNames);
  Words().Show(language);
  m_languagePage->SetLanguage(language);
  m_serverPage->SetLanguage(language);
  m_zonePage->SetLanguage(language);
  setWindowTitle(InLanguage(language, "Setting", "设置"));
  update();
}

void SettingsDialog::SelectTab(int tab) {
  // Tab numbers outside 0 to 2 are ignored, so a stray value cannot leave every page hidden.
  if (tab < kZoneTab || tab > kLanguageTab) return;
  m_tabs->SetCurrentTab(tab);
  m_zonePage->setVisible(tab == kZoneTab);
  m_serverPage->setVisible(tab == kServerTab);
  m_languagePage->setVisible(tab == kLanguageTab);
  m_restore->setVisible(tab == kServerTab);
}

void SettingsDialog::OnSettingLanguage(Language language) {
  m_settings.languageIndex = IndexOf(language);
}

void SettingsDialog::OnOk() {
  m_zonePage->StoreSettings();
  m_serverPage->StoreSettings();
  // A language chosen on the language page reaches the window only here, on OK.
  SetLanguage(LanguageOf(m_settings.languageIndex));
  SaveSettings(m_settings, m_serverPage->Restored(), m_file);
  accept();
}

SettingsRecord SettingsDialog::Saved() const {
  SettingsRecord saved = m_settings;
  // After a restore the file holds the automatic choice, whichever name the list shows.
  if (m_serverPage->Restored()) saved.serverIndex = -1;
  return saved;
}

void SettingsDialog::paintEvent(QPaintEvent* event) {
  // With no background loaded, nothing is painted, not even the base dialog.
  if (Background().isNull()) return;
  SkinnedDialog::paintEvent(event);
  QPainter painter(this);
  // The title band: from 100 px in English, 70 in Chinese.
  QRect band =
      rect().adjusted(InLanguage(LanguageOf(m_settings.languageIndex), 100, 70), 5, -5, -5);
  // The band starts 5 px below the top and is 25 px tall. For example, a 440 px dialog in English
  // gives a band from x 100 to 434.
  band.setBottom(band.top() + 25);
  painter.setPen(QColor(200, 200, 200));
  painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, windowTitle());
}

}  // namespace vantorel
