/*
 * Builds the first-start dialog, which asks for language, time zone, daylight saving and whether
 * to show it again. The answers go into a SettingsRecord held by reference, so the record must
 * outlive the dialog. The constructor reads the record's values; SetLanguage then fills the zone
 * combo and loads that language's skins. Changing the language combo runs SetLanguage again, and
 * it redoes the work only when the language really differs. OnOk copies the controls into the
 * record and accepts; Cancel and close reject and leave the record as it was.
 */
#include "ui/dialogs/welcome_dialog.h"

#include "ui/widgets/skin_image.h"
#include "ui/widgets/skinned_button.h"
#include "ui/widgets/skinned_combo_box.h"
#include "ui/widgets/screen_fit.h"
#include "core/skin/resource_ids.h"
#include "core/skin/skin_words.h"
#include "core/timezone/time_zone_table.h"
#include "ui/dialogs/zone_combo_list.h"
#include "core/timezone/zone_time.h"

namespace vantorel {
namespace {
constexpr int kCorner = 10;
}  // namespace

WelcomeDialog::WelcomeDialog(SettingsRecord& settings, QWidget* parent,
                             const platform::HostZone& host)
    : SkinnedDialog(parent, Qt::Dialog, kCorner),
      m_settings(settings),
      m_host(host),
      m_dst(new SkinnedButton(this)),
      m_showAgain(new SkinnedButton(this)),
      m_close(new SkinnedButton(this)),
      m_ok(new SkinnedButton(this)),
      m_cancel(new SkinnedButton(this)),
      m_languages(new SkinnedComboBox(this)),
      m_zones(new SkinnedComboBox(this)) {
  setWindowTitle(QStringLiteral("Welcome Screen"));
  resize(440, 277);
  const bool dst = settings.dst;
  m_language = LanguageOf(settings.languageIndex);
  // A stored row outside the table counts as none: matched to the host's zone below.
  m_timeZone =
      settings.zoneUnset || !IsValidZoneIndex(settings.zoneIndex) ? -1 : settings.zoneIndex;
  m_dst->SetBitmap(res::kCheckBox, kRedKey, true, true);
  m_showAgain->SetBitmap(res::kCheckBox, kRedKey, true, true);
  m_close->SetBitmap(res::kCloseButton, kRedKey, false, true);
  m_dst->SetChecked(dst);
  // The don't-show-again box always starts unchecked, so pressing OK alone keeps welcomeScreen
  // true.
  m_showAgain->SetChecked(false);
  for (SkinnedComboBox* combo : {m_zones, m_languages}) {
    combo->SetTextColors(QColor(240, 240, 240), QColor(128, 128, 128));
    combo->SetTextMargins(20, 0, 30, 0);
    combo->resize(combo->width(), 34);
  }
  m_zones->LoadSkin(res::kComboWelcomeZone, kRedKey);
  m_languages->LoadSkin(res::kComboWelcomeLanguage, kRedKey);
  m_dst->move(339, 135);
  m_showAgain->move(30, 231);
  m_close->move(405, 5);
  m_ok->move(242, 224);
  m_cancel->move(329, 224);
  m_languages->move(122, 65);
  m_zones->move(122, 124);
  m_languages->addItem(QStringLiteral("English"));
  m_languages->addItem(QStringLiteral("简体中文"));
  // IndexOf gives the combo row of the stored language.
  m_languages->setCurrentIndex(IndexOf(m_language));
  namespace words = res::words;
  Words().Name(this, words::kWelcomeTitle);
  Words().Text(this, words::kLanguage, words::kWelcomeLanguageBox)->setBuddy(m_languages);
  Words().Text(this, words::kTimeZone, words::kWelcomeZoneBox)->setBuddy(m_zones);
  Words().Text(this, words::kDst, words::kWelcomeDstBox)->setBuddy(m_dst);
  Words().Text(this, words::kDontShowAgain, words::kDontShowAgainBox)->setBuddy(m_showAgain);
  Words().Name(m_dst, words::kDst);
  Words().Name(m_showAgain, words::kDontShowAgain);
  Words().Name(m_close, words::kClose);
  Words().Name(m_ok, words::kOk);
  Words().Name(m_cancel, words::kCancel);
  // This call must come after setCurrentIndex, because SetLanguage reads the language from the
  // combo's current row.
  SetLanguage();
  TabInReadingOrder(this);
  // Placed before its native window exists, which is then made where it shows: a window the
  // dialog's own centring moves once it is made keeps, under some window managers, the
  // position it was made at as its idea of where it is, and tells a screen reader so.
  if (parent == nullptr) CenterOnScreen(this);

  for (SkinnedButton* box : {m_dst, m_showAgain}) {
    // Skinned check boxes do not toggle themselves, so each click flips the box here.
    connect(box, &SkinnedButton::clicked, this, [box] { box->SetChecked(!box->Checked()); });
  }
  connect(m_languages, &SkinnedComboBox::selectionChanged, this, [this] { SetLanguage(); });
  connect(m_ok, &SkinnedButton::clicked, this, &WelcomeDialog::OnOk);
  SetEnterAction([this] { OnOk(); });
  connect(m_cancel, &SkinnedButton::clicked, this, &QDialog::reject);
  connect(m_close, &SkinnedButton::clicked, this, &QDialog::reject);
}

void WelcomeDialog::SetLanguage() {
  const Language chosen = LanguageOfRow(m_languages->currentIndex());
  // The first call always goes through because m_skinned is still false, even when the combo
  // already matches m_language.
  if (m_skinned && chosen == m_language) return;
  m_skinned = true;
  m_language = chosen;
  // On a refill, the combo's current row is written back into m_timeZone first, so the chosen zone
  // survives a language switch.
  FillZoneCombo(*m_zones, m_language, &m_timeZone, m_host);
  LoadBackground(InLanguage(m_language, res::kWelcomeEn, res::kWelcomeZh));
  m_ok->SetBitmap(InLanguage(m_language, res::kWelcomeOkEn, res::kWelcomeOkZh), kRedKey, false,
                  true);
  m_cancel->SetBitmap(InLanguage(m_language, res::kWelcomeCancelEn, res::kWelcomeCancelZh), kRedKey,
                      false, true);
  Words().Show(m_language);
  update();
}

void WelcomeDialog::OnOk() {
  m_settings.dst = m_dst->Checked();
  m_settings.welcomeScreen = !m_showAgain->Checked();
  m_settings.languageIndex = IndexOf(m_language);
  // The combo row is stored directly as the zone index.
  m_settings.zoneIndex = m_zones->currentIndex();
  accept();
}

}  // namespace vantorel
