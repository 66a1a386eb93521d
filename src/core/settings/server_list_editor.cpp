/*
 * The page's names live in m_items and the selected row in m_selection, bound to a SettingsRecord
 * by SetSettings. Add, Edit, Delete and RestoreDefault change the list and set the record's
 * defaultServers flag to match; StoreSettings writes the selection and, for the user's own list,
 * the joined names back. Add and Edit refuse until SetSettings has bound a record.
 */
#include "core/settings/server_list_editor.h"

#include "core/platform/ascii_case.h"

namespace vantorel {

void ServerListEditor::FillDefaults() {
  m_items.clear();
  for (size_t i = 0; i < kDefaultServerCount; ++i) m_items.emplace_back(kDefaultServers[i].host);
}

ServerListEditor::ServerListEditor() : m_items{std::string(kFallbackServer)}, m_selection(0) {}

void ServerListEditor::SetSettings(SettingsRecord& record) {
  m_record = &record;
  m_items.clear();
  m_selection = -1;
  // The stored list is used only when present, non-empty and not flagged as default; otherwise the
  // flag is set, so the built-in list stays in use.
  if (!record.servers || record.servers->empty() || record.defaultServers) {
    record.defaultServers = true;
    FillDefaults();
  } else {
    for (const ServerEntry& entry : SplitServerList(*record.servers)) m_items.push_back(entry.host);
  }
  if (!m_items.empty()) {
    const int stored = record.serverIndex;
    // A stored index past the end falls back to the first row: 7 with 3 items gives 0. An index
    // below -1 becomes -1, no selection.
    m_selection = stored < static_cast<int>(m_items.size()) ? stored : 0;
    if (m_selection < -1) m_selection = -1;
  } else {
    // A stored text of separators alone, such as ";;", splits to nothing, and the fallback server
    // then stands alone, selected.
    m_items.emplace_back(kFallbackServer);
    m_selection = 0;
  }
}

int ServerListEditor::Find(const std::string& name, int skip) const {
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    if (i != skip && platform::EqualsIgnoringCase(m_items[static_cast<size_t>(i)], name)) return i;
  }
  return -1;
}

bool ServerListEditor::Add(const std::string& name) {
  if (m_record == nullptr || name.empty()) return false;
  // A skip of -1 matches no row, so the name is compared with every item.
  if (const int existing = Find(name, -1); existing >= 0) {
    m_selection = existing;
    return false;
  }
  m_items.push_back(name);
  m_selection = static_cast<int>(m_items.size()) - 1;
  m_record->defaultServers = false;
  return true;
}

bool ServerListEditor::Edit(const std::string& name) {
  if (m_record == nullptr || m_selection < 0 || name.empty()) return false;
  // The selected item is skipped, so a rename that changes only letter case of the same name is
  // allowed.
  if (const int other = Find(name, m_selection); other >= 0) {
    m_selection = other;
    return false;
  }
  m_items[static_cast<size_t>(m_selection)] = name;
  m_record->defaultServers = false;
  return true;
}

void ServerListEditor::Delete(bool confirmed) {
  if (!confirmed || m_selection < 0) return;
  m_items.erase(m_items.begin() + m_selection);
  const int count = static_cast<int>(m_items.size());
  // Deleting the last row moves the selection up: 3 items with row 2 selected leave 2 items and
  // row 1. Deleting the only row leaves -1.
  if (m_selection >= count) m_selection = count > 0 ? m_selection - 1 : -1;
  if (m_record != nullptr) m_record->defaultServers = false;
}

void ServerListEditor::RestoreDefault() {
  // The name is copied before FillDefaults replaces the list, so the same server stays selected if
  // it is built in; otherwise the first row is.
  const std::string selected =
      m_selection >= 0 ? m_items[static_cast<size_t>(m_selection)] : std::string();
  FillDefaults();
  if (m_record != nullptr) m_record->defaultServers = true;
  m_selection = selected.empty() ? -1 : Find(selected, -1);
  if (m_selection < 0) m_selection = 0;
  m_restored = true;
}

void ServerListEditor::StoreSettings() {
  if (m_record == nullptr) return;
  m_record->serverIndex = m_selection;
  // With the built-in list in use the record's servers text is left as it is; the flag alone says
  // which list applies.
  if (!m_record->defaultServers) m_record->servers = JoinServerList(m_items);
}

}  // namespace vantorel
