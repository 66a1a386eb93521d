#pragma once

#include <filesystem>

#include "ui/widgets/skinned_dialog.h"
#include "core/platform/host_zone.h"
#include "core/settings/settings.h"

namespace vantorel {

class SkinnedButton;
class SkinnedTabBar;
class SettingLanguage;
class SettingNTPServer;
class SettingTimezone;

// The settings window: time zone, NTP server and language pages behind a tab strip. It edits
// its own copy of the settings; OK saves the copy once, Cancel writes nothing.
class SettingsDialog : public SkinnedDialog {
 public:
  static constexpr int kZoneTab = 0;
  static constexpr int kServerTab = 1;
  static constexpr int kLanguageTab = 2;

  explicit SettingsDialog(std::filesystem::path settingsFile, QWidget* owner = nullptr,
                          const platform::HostZone& host = platform::SystemHostZone());

  void SetLanguage(Language language);
  void SelectTab(int tab);
  // WM_SETTINGLANGUAGE: the language page's choice goes into the copy, to take effect on OK.
  void OnSettingLanguage(Language language);
  void OnOk();

  const SettingsRecord& Copy() const { return m_settings; }
  // The copy as the dialog opened with it, and as OK saved it: what the user changed is
  // what differs between the two.
  const SettingsRecord& Opened() const { return m_opened; }
  SettingsRecord Saved() const;
  SkinnedButton* RestoreButton() const { return m_restore; }
  SkinnedTabBar* Tabs() const { return m_tabs; }
  SettingNTPServer* ServerPage() const { return m_serverPage; }
  SettingTimezone* ZonePage() const { return m_zonePage; }
  SettingLanguage* LanguagePage() const { return m_languagePage; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::filesystem::path m_file;
  SettingsRecord m_settings;
  SettingsRecord m_opened;
  SkinnedTabBar* m_tabs;
  SkinnedButton* m_restore;
  SkinnedButton* m_ok;
  SkinnedButton* m_cancel;
  SkinnedButton* m_close;
  SettingLanguage* m_languagePage;
  SettingNTPServer* m_serverPage;
  SettingTimezone* m_zonePage;
};

}  // namespace vantorel
