#pragma once

#include "ui/widgets/skinned_dialog.h"
#include "core/platform/host_zone.h"
#include "core/settings/settings.h"

namespace vantorel {

class SkinnedButton;
class SkinnedComboBox;

// The first start's questions: language, zone, daylight saving, and whether to ask again.
// OK writes the answers into the bound record; Cancel changes nothing.
class WelcomeDialog : public SkinnedDialog {
 public:
  explicit WelcomeDialog(SettingsRecord& settings, QWidget* parent = nullptr,
                         const platform::HostZone& host = platform::SystemHostZone());

  // Applies the language combo's choice when it differs from the one shown.
  void SetLanguage();
  void OnOk();

  Language ShownLanguage() const { return m_language; }
  SkinnedComboBox* Languages() const { return m_languages; }
  SkinnedComboBox* Zones() const { return m_zones; }
  SkinnedButton* DstBox() const { return m_dst; }
  SkinnedButton* ShowAgainBox() const { return m_showAgain; }

 private:
  SettingsRecord& m_settings;
  const platform::HostZone& m_host;
  Language m_language = Language::kEnglish;
  bool m_skinned = false;  // the skins of a language are on
  int m_timeZone = -1;
  SkinnedButton* m_dst;
  SkinnedButton* m_showAgain;
  SkinnedButton* m_close;
  SkinnedButton* m_ok;
  SkinnedButton* m_cancel;
  SkinnedComboBox* m_languages;
  SkinnedComboBox* m_zones;
};

}  // namespace vantorel
