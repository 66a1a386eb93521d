/*
 * Saves and restores NtsState as lines of text. The text is a header, an optional known-good time,
 * one "had" line per name, and one "assoc" line per association that still has cookies. A digest
 * line over everything before it comes last. Parsing keeps the "had" lines from any text, but
 * keeps the rest only when the header opens the text and the digest matches. A damaged file
 * therefore loses its keys and cookies. Load and Save read the raw file and pass its text through
 * these two functions.
 */
#include "core/ntp/nts_state.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <vector>

#include "core/platform/file_ops.h"
#include "core/platform/log.h"

namespace vantorel {
namespace {

constexpr std::string_view kHeader = "vantorel-nts 1";
constexpr std::string_view kFileName = "nts-state.txt";

std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Both digits of each pair must be consumed, so "0g" fails, as does an odd length. `bytes` is
// cleared first, so a reused vector holds only this word's bytes on success.
bool FromHex(std::string_view text, std::vector<uint8_t>* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t byte = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    if (error != std::errc() || end != text.data() + i + 2) return false;
    bytes->push_back(byte);
  }
  return true;
}

// Finds damage (a cut, an edit), not an adversary: whoever can write the user's files can
// replace the program as well.
uint64_t Digest(std::string_view text) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
  return hash;
}

std::string DigestLine(std::string_view text) {
  char digest[32];
  // Always sixteen zero-padded lowercase hex digits, so ParseNtsState can rebuild the exact line
  // and compare it as text.
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Digest(text)));
  return std::string("digest ") + digest + "\n";
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool ParseAssociation(const std::vector<std::string>& w, NtsAssociation* made) {
  // assoc NAME FAMILY ADDRESS PORT C2S S2C COOKIE...
  if (w.size() < 8 || (w[2] != "4" && w[2] != "6")) return false;
  std::vector<uint8_t> bytes;
  // Each hex word must decode to exactly the size of the array it fills: first the address bytes,
  // then each key.
  if (!FromHex(w[3], &bytes) || bytes.size() != made->ntpAddress.bytes.size()) return false;
  made->ntpAddress.family =
      w[2] == "4" ? platform::NetAddress::Family::kV4 : platform::NetAddress::Family::kV6;
  std::copy(bytes.begin(), bytes.end(), made->ntpAddress.bytes.begin());
  unsigned port = 0;
  if (std::from_chars(w[4].data(), w[4].data() + w[4].size(), port).ec != std::errc() ||
      port == 0 || port > 65535) {
    return false;
  }
  made->ntpPort = static_cast<uint16_t>(port);
  for (auto [text, key] :
       {std::pair{&w[5], &made->clientToServer}, {&w[6], &made->serverToClient}}) {
    if (!FromHex(*text, &bytes) || bytes.size() != key->size()) return false;
    std::copy(bytes.begin(), bytes.end(), key->begin());
  }
  // Every word from the eighth on is a cookie; the size check above guarantees at least one. On a
  // false return `made` may be half filled, and the caller drops it.
  for (size_t i = 7; i < w.size(); ++i) {
    if (!FromHex(w[i], &bytes) || bytes.empty()) return false;
    made->cookies.push_back(bytes);
  }
  return true;
}

}  // namespace

std::string FormatNtsState(const NtsState& state) {
  std::string text = std::string(kHeader) + "\n";
  if (state.knownGoodTime) text += "known-good " + std::to_string(*state.knownGoodTime) + "\n";
  for (const std::string& name : state.hadNts) text += "had " + name + "\n";
  for (const auto& [name, a] : state.associations) {
    // An association without cookies is not written, since it could send no request.
    if (a.cookies.empty()) continue;
    text += "assoc " + name +
            (a.ntpAddress.family == platform::NetAddress::Family::kV4 ? " 4 " : " 6 ") +
            Hex(a.ntpAddress.bytes) + " " + std::to_string(a.ntpPort) + " " +
            Hex(a.clientToServer) + " " + Hex(a.serverToClient);
    // Appended piece by piece: mingw's g++ 12 sees an overlap that is not there in
    // " " + Hex(...) at -O3 (-Wrestrict).
    for (const auto& cookie : a.cookies) {
      text += ' ';
      text += Hex(cookie);
    }
    text += "\n";
  }
  return text + DigestLine(text);
}

NtsState ParseNtsState(const std::string& text) {
  NtsState state;
  // The last "digest " is taken, and the text from there must equal the line rebuilt over
  // everything before it. An edit, a cut, or bytes after it (even a missing final newline) leave
  // the file not intact.
  const size_t at = text.rfind("digest ");
  const bool intact = text.rfind(kHeader, 0) == 0 && at != std::string::npos &&
                      text.substr(at) == DigestLine(std::string_view(text).substr(0, at));
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto w = Words(line);
    if (w.size() == 2 && w[0] == "had") {
      // Kept from a damaged file too: losing one would let the name fall back to plain time.
      state.hadNts.insert(w[1]);
    } else if (!intact) {
      continue;
    } else if (w.size() == 2 && w[0] == "known-good") {
      int64_t seconds = 0;
      // An unreadable number leaves knownGoodTime unset instead of failing the file.
      if (std::from_chars(w[1].data(), w[1].data() + w[1].size(), seconds).ec == std::errc())
        state.knownGoodTime = seconds;
    } else if (!w.empty() && w[0] == "assoc") {
      NtsAssociation made;
      // A bad line is skipped on its own. A later line with the same name replaces the earlier
      // one.
      if (ParseAssociation(w, &made)) state.associations[w[1]] = std::move(made);
    }
  }
  return state;
}

std::filesystem::path NtsStateFileBeside(const std::filesystem::path& settingsFile) {
  return platform::file_ops::FolderOf(settingsFile) / kFileName;
}

NtsState LoadNtsState(const std::filesystem::path& file) {
  const platform::file_ops::RawFile raw = platform::file_ops::ReadRaw(file);
  return ParseNtsState(raw.bytes);
}

bool SaveNtsState(const std::filesystem::path& file, const NtsState& state) {
  const platform::file_ops::RawFile old = platform::file_ops::ReadRaw(file);
  return platform::file_ops::PutInPlace(file, old, FormatNtsState(state));
}

}  // namespace vantorel
