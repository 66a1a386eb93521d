#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/ntp/nts_client.h"

namespace vantorel {

// What authenticated time keeps between runs: each name's keys and unspent cookies (so a start
// costs no key exchange), the names that have answered with NTS (never asked without it again)
// and the last time an authenticated reply gave (certificates' dates are checked against it).
struct NtsState {
  std::map<std::string, NtsAssociation> associations;
  std::set<std::string> hadNts;
  std::optional<int64_t> knownGoodTime;  // seconds since 1970
};

// The file's text, with a digest over it: a file altered by hand or cut short loses its keys
// and cookies (a new key exchange), never the names that had NTS nor the program.
std::string FormatNtsState(const NtsState& state);
NtsState ParseNtsState(const std::string& text);

// The file beside the settings file's own.
std::filesystem::path NtsStateFileBeside(const std::filesystem::path& settingsFile);
NtsState LoadNtsState(const std::filesystem::path& file);
// Replaces the file at once; false, logged, when it cannot.
bool SaveNtsState(const std::filesystem::path& file, const NtsState& state);

}  // namespace vantorel
