/*
 * Settings are kept in one section of a profile file, chosen once per process: beside the program
 * where that file can be written, else in the user's config folder, seeded by a copy of the file
 * beside the program. LoadSettings reads each key leniently, and Rebase keeps a copy of what the
 * file holds in record.loaded. SaveSettings writes only the keys whose values differ from that
 * copy, so the others stay as the file has them. WithChanges lays one window's edits over a
 * fresher record, and the server list is split and joined at semicolons.
 */
#include "core/settings/settings.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "core/platform/executable_dir.h"
#include "core/platform/log.h"
#include "core/platform/profile_file.h"

namespace vantorel {
namespace {

constexpr std::string_view kNoServer = "No Server";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Text of blanks alone gives an empty view.
std::string_view TrimWhiteSpace(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// A decimal number from the start of the text, after blanks, as "%d" reads it; nothing for
// text that starts otherwise or a number beyond 32 bits.
std::optional<int32_t> LeadingInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  // strtol skips leading blanks and stops at the first non-digit, so " 12abc" gives 12. A long may
  // hold more than 32 bits, hence the separate range check.
  const long value = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

// A flag reads 1 only from "1" (blanks around it allowed); empty gives the default.
bool ReadFlag(const std::optional<std::string>& value, bool whenEmpty) {
  if (!value || value->empty()) return whenEmpty;
  // " 1" and "1 " read true; "2", "yes" or "true" read false.
  return TrimWhiteSpace(*value) == "1";
}

const char* FlagText(bool flag) {
  return flag ? "1" : "0";
}

// The record's own values become the ones it knows the file to hold (with the automatic
// server choice a save after a change of the server list stored).
void Rebase(const SettingsRecord& record, bool serverListChanged = false) {
  SettingsRecord values = record;
  // The record's loaded field is assigned through a const reference, so the field must be mutable
  // in SettingsRecord.
  values.loaded = nullptr;  // one level: a record's history is not kept
  if (serverListChanged) values.serverIndex = -1;
  record.loaded = std::make_shared<const SettingsRecord>(std::move(values));
}

}  // namespace

SettingsLocation ChooseSettingsFile(const std::filesystem::path& executableDir,
                                    const platform::FileAccess& beside,
                                    const std::filesystem::path& configHome,
                                    const std::filesystem::path& home) {
  const std::filesystem::path besideFile =
      executableDir.empty() ? std::filesystem::path{} : executableDir / kSettingsFileName;
  // A writable file beside the program wins outright and is never seeded.
  if (!besideFile.empty() && beside.writable) return {besideFile, {}};
  std::filesystem::path config;
  // Only an absolute config home counts; a relative one falls back to home/.config.
  if (configHome.is_absolute()) {
    config = configHome;
  } else if (home.is_absolute()) {
    config = home / ".config";
  } else {
    return {besideFile, {}};  // nowhere else: saves there fail, and are logged
  }
  // The seed is offered only if the file beside the program exists and can be read.
  const bool seed = !besideFile.empty() && beside.exists && beside.readable;
  return {config / kConfigFolderName / kSettingsFileName,
          seed ? besideFile : std::filesystem::path{}};
}

std::filesystem::path ResolveSettingsFile(const std::filesystem::path& executableDir,
                                          const std::filesystem::path& configHome,
                                          const std::filesystem::path& home) {
  const platform::FileAccess beside =
      executableDir.empty() ? platform::FileAccess{}
                            : platform::ProfileFile::Probe(executableDir / kSettingsFileName);
  const SettingsLocation location = ChooseSettingsFile(executableDir, beside, configHome, home);
  if (location.seedFrom.empty()) return location.file;
  // The copy is made only while the user's file does not exist yet; an existing one is never
  // replaced by the seed.
  if (!platform::ProfileFile::Probe(location.file).exists) {
    std::error_code error;
    // Errors are ignored here: a missing folder shows as the copy's failure just below.
    std::filesystem::create_directories(location.file.parent_path(), error);
    if (!platform::ProfileFile(location.file).CopyFrom(location.seedFrom)) {
      // The user's own file can be neither found nor made: the choices beside the program
      // are still the user's, read as they stand rather than replaced by a first start's.
      platform::Log("cannot copy %s to %s: the settings are read from %s and cannot be saved",
                    platform::PathText(location.seedFrom).c_str(),
                    platform::PathText(location.file).c_str(),
                    platform::PathText(location.seedFrom).c_str());
      return location.seedFrom;
    }
  }
  // Reached after a fresh copy and also when the user's file already existed, so this line is
  // logged on each start that finds the seed.
  platform::Log("%s cannot be written: the settings are kept in %s",
                platform::PathText(location.seedFrom).c_str(),
                platform::PathText(location.file).c_str());
  return location.file;
}

std::filesystem::path SettingsFilePath() {
  // The static makes the probes and the copy happen on the first call only; later calls return the
  // same path.
  static const std::filesystem::path chosen = ResolveSettingsFile(
      platform::ExecutableDir(), platform::UserConfigHome(), platform::UserHome());
  return chosen;
}

SettingsRecord LoadSettings() {
  const std::filesystem::path file = SettingsFilePath();
  // An empty path means no folder was found at all, and the defaults are used.
  if (file.empty()) return {};
  return LoadSettings(file);
}

SettingsRecord LoadSettings(const std::filesystem::path& file) {
  SettingsRecord record;
  const platform::ProfileFile::Content content = platform::ProfileFile(file).Load();
  auto read = [&](std::string_view key) {
    return platform::ProfileFile::ReadFrom(content.text, kSettingsSection, key);
  };

  if (const auto value = read("nSelNTPServerIndex"); value && !value->empty()) {
    // Text that is not a number gives -1; a missing or empty key keeps the record's default.
    record.serverIndex = LeadingInt(*value).value_or(-1);
  }
  record.welcomeScreen = ReadFlag(read("bWelcomeScreen"), true);
  record.dst = ReadFlag(read("bDST"), false);
  // Read as a flag, only "1" gives Chinese, as LanguageOf reads the index.
  record.languageIndex = ReadFlag(read("nSelLanguageIndex"), false) ? 1 : 0;
  // zoneUnset stays true unless a number is read, so "abc" counts as unset.
  if (const auto value = read("nSelTimeZoneIndex"); value && !value->empty()) {
    if (const auto index = LeadingInt(*value)) {
      record.zoneIndex = *index;
      record.zoneUnset = false;
    }
  }
  record.defaultServers = ReadFlag(read("bDefualtServers"), true);

  // The whole list is kept however long it is: a list cut short here would be written back
  // cut by the next save.
  std::string servers = read("strServers").value_or(std::string(kNoServer));
  // The "No Server" marker, which also stands for a missing key, means no list.
  if (servers == kNoServer) servers.clear();
  if (servers.empty() || record.defaultServers) {
    record.defaultServers = true;
  } else {
    record.servers = std::move(servers);
  }
  // Only a file actually read gets a copy; with loaded null, the first save writes every key.
  if (content.state == platform::ProfileFile::State::kRead) Rebase(record);
  return record;
}

void SaveSettings(const SettingsRecord& record, bool serverListChanged) {
  const std::filesystem::path file = SettingsFilePath();
  if (file.empty()) return;
  SaveSettings(record, serverListChanged, file);
}

bool SaveSettings(const SettingsRecord& record, bool serverListChanged,
                  const std::filesystem::path& file) {
  // The user's own settings folder is made on the first save, whoever saves first.
  std::error_code error;
  // Errors are ignored here: a missing folder shows as Write's failure.
  std::filesystem::create_directories(file.parent_path(), error);
  const SettingsRecord* base = record.loaded.get();
  // A pointer to a member of any type lets one lambda compare each field; with no copy every field
  // counts as changed.
  auto changed = [&](auto SettingsRecord::*field) {
    return base == nullptr || record.*field != base->*field;
  };
  platform::ProfileFile::KeyValues values;
  auto put = [&](const char* key, bool write, std::string value) {
    if (write) values.emplace_back(key, std::move(value));
  };
  put("bWelcomeScreen", changed(&SettingsRecord::welcomeScreen), FlagText(record.welcomeScreen));
  put("bDST", changed(&SettingsRecord::dst), FlagText(record.dst));
  put("bDefualtServers", changed(&SettingsRecord::defaultServers), FlagText(record.defaultServers));
  put("nSelLanguageIndex", changed(&SettingsRecord::languageIndex),
      std::to_string(record.languageIndex));
  put("nSelTimeZoneIndex", changed(&SettingsRecord::zoneIndex), std::to_string(record.zoneIndex));
  // After a change of the server list the file gets -1, the automatic choice, whatever row is
  // selected.
  put("nSelNTPServerIndex", serverListChanged || changed(&SettingsRecord::serverIndex),
      serverListChanged ? "-1" : std::to_string(record.serverIndex));
  // With no servers text the key is not written, so the file keeps whatever list it holds.
  if (record.servers) {
    put("strServers", changed(&SettingsRecord::servers), *record.servers);
  }
  // When nothing changed no write happens, yet the copy is still renewed and the save reports
  // success.
  if (!values.empty() && !platform::ProfileFile(file).Write(kSettingsSection, values)) {
    return false;
  }
  // After a successful write the copy matches these values, so an immediate second save writes
  // nothing.
  Rebase(record, serverListChanged);
  return true;
}

SettingsRecord WithChanges(SettingsRecord base, const SettingsRecord& before,
                           const SettingsRecord& after) {
  // Only fields that differ between before and after are copied onto base: if only dst changed,
  // base keeps its own value for every other field.
  auto take = [&](auto SettingsRecord::*field) {
    if (after.*field != before.*field) base.*field = after.*field;
  };
  take(&SettingsRecord::languageIndex);
  take(&SettingsRecord::serverIndex);
  take(&SettingsRecord::zoneIndex);
  take(&SettingsRecord::defaultServers);
  take(&SettingsRecord::welcomeScreen);
  take(&SettingsRecord::dst);
  take(&SettingsRecord::zoneUnset);
  take(&SettingsRecord::servers);
  // The copy of the file comes from after, so the next save compares against what that record last
  // knew the file to hold.
  base.loaded = after.loaded;
  return base;
}

bool OffersNts(std::string_view host) {
  for (const DefaultServer& entry : kDefaultServers) {
    // The first entry whose host matches exactly, letter case included, decides; hosts outside the
    // built-in list offer no NTS.
    if (entry.host == host) return entry.nts;
  }
  return false;
}

std::vector<ServerEntry> BuiltInServers() {
  std::vector<ServerEntry> servers;
  for (size_t i = 0; i < kDefaultServerCount; ++i) {
    servers.push_back({kDefaultServers[i].zoneCode, std::string(kDefaultServers[i].host)});
  }
  return servers;
}

std::vector<ServerEntry> SplitServerList(std::string_view text) {
  std::vector<ServerEntry> entries;
  while (!text.empty()) {
    // Empty names, from ";;" or a trailing ";", are dropped: "a;;b;" gives a and b, each with zone
    // code 0.
    const auto end = text.find(';');
    const std::string_view name = text.substr(0, end);
    if (!name.empty()) entries.push_back(ServerEntry{0, std::string(name)});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return entries;
}

std::string JoinServerList(const std::vector<std::string>& hosts) {
  std::string text;
  for (const std::string& host : hosts) {
    // Addresses are compared rather than text, so a host repeated in the list still gets its
    // separator; an empty list gives "".
    if (&host != &hosts.front()) text += ';';
    text += host;
  }
  return text;
}

}  // namespace vantorel
