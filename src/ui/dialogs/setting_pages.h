#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/settings/server_list_editor.h"
#include "ui/dialogs/skinned_page.h"
#include "core/platform/host_zone.h"
#include "core/settings/settings.h"

namespace vantorel {

class SkinnedButton;
class SkinnedComboBox;
class SkinnedListBox;

// The NTP server page: the server list with Add, Edit and Delete.
class SettingNTPServer : public SkinnedPage {
 public:
  // Asks for a name (edit mode, current name, language); nothing when cancelled.
  using NamePrompt = std::function<std::optional<std::string>(bool edit, const std::string& name,
                                                              Language language)>;
  // Asks whether to delete (language); true for Yes.
  using Confirm = std::function<bool(Language language)>;

  explicit SettingNTPServer(QWidget* parent = nullptr);
  // Edits the record (it must outlive the page's use of it).
  void SetSettings(SettingsRecord& record);
  void SetLanguage(Language language);
  void StoreSettings();
  void RestoreDefault();
  bool Restored() const { return m_editor.Restored(); }
  void SetNamePrompt(NamePrompt prompt) { m_prompt = std::move(prompt); }
  void SetConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

  void OnAdd();
  void OnEdit();
  void OnDelete();
  SkinnedListBox* List() const { return m_list; }
  const ServerListEditor& Editor() const { return m_editor; }

 private:
  void Show();
  Language RecordLanguage() const {
    return LanguageOf(m_record != nullptr ? m_record->languageIndex : 0);
  }

  SettingsRecord* m_record = nullptr;
  ServerListEditor m_editor;
  NamePrompt m_prompt;
  Confirm m_confirm;
  SkinnedListBox* m_list;
  SkinnedButton* m_add;
  SkinnedButton* m_edit;
  SkinnedButton* m_delete;
};

// The time zone page: the zone list and daylight saving.
class SettingTimezone : public SkinnedPage {
 public:
  explicit SettingTimezone(QWidget* parent = nullptr,
                           const platform::HostZone& host = platform::SystemHostZone());
  // Edits the record (it must outlive the page's use of it).
  void SetSettings(SettingsRecord& record);
  void SetLanguage(Language language);
  void StoreSettings();
  SkinnedComboBox* Zones() const { return m_zones; }
  SkinnedButton* Dst() const { return m_dst; }

 private:
  const platform::HostZone& m_host;
  SettingsRecord* m_record = nullptr;
  int m_selected = 0;
  SkinnedComboBox* m_zones;
  SkinnedButton* m_dst;
};

// The language page: English or Chinese; a choice is reported, not applied.
class SettingLanguage : public SkinnedPage {
 public:
  explicit SettingLanguage(QWidget* parent = nullptr);
  void SetSettings(const SettingsRecord& record);
  void SetLanguage(Language language);
  void OnLanguageChosen(std::function<void(Language)> handler) { m_chosen = std::move(handler); }
  SkinnedComboBox* Languages() const { return m_languages; }

 protected:
  // Enter inside the page is the page's own OK: it takes the choice and closes nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SkinnedComboBox* m_languages;
  std::function<void(Language)> m_chosen;
};

}  // namespace vantorel
