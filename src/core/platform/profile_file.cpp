/*
 * Reads and edits INI text and keeps its file whole on disk. Load and Replace resolve symbolic
 * links, take a FolderLock on the target (the process mutex plus the folder lock, shared for
 * reads, exclusive for writes) and read the raw bytes; Decode turns UTF-16 LE with its mark into
 * UTF-8 and leaves other bytes as they are. ReadFrom and WriteInto work on that text line by line
 * through SplitLines, SectionOf and KeyOf, and Encode turns the result back into the file's
 * encoding before PutInPlace stores it.
 */
#include "core/platform/profile_file.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "core/platform/ascii_case.h"
#include "core/platform/file_ops.h"
#include "core/platform/log.h"

namespace vantorel::platform {
namespace {

// The UTF-8 byte-order mark, which SplitLines skips and WriteInto puts back in front.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

// One mutex for every ProfileFile of the process; FolderLock takes it first, so threads of this
// process take turns before they reach the folder lock.
std::mutex& FileLock() {
  static std::mutex lock;
  return lock;
}

// Only spaces and tabs count as blanks; all-blank text gives an empty view. E.g. "  a b\t" gives
// "a b".
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// One line of the file without its line feed; a carriage return before it is kept apart
// so a CRLF file stays CRLF.
struct Line {
  std::string_view text;
  bool crlf = false;
};

// The lines are views into content and live only as long as it does. A trailing line feed adds no
// empty line, so "a\nb\n" gives two lines and "" gives none.
std::vector<Line> SplitLines(std::string_view content) {
  if (content.substr(0, kBom.size()) == kBom) content.remove_prefix(kBom.size());
  std::vector<Line> lines;
  while (!content.empty()) {
    const auto end = content.find('\n');
    std::string_view text = content.substr(0, end);
    Line line;
    // Only a CR right before a LF is split off; a CR at the very end of content stays in the text.
    if (end != std::string_view::npos && !text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
      line.crlf = true;
    }
    line.text = text;
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

// The section a header line names, or nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  // A header without ']' names everything after '['; e.g. "[ Main ] x" gives "Main", and so does
  // "[Main".
  return Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  line = Trim(line);
  // Comment lines starting with ';' or '#', headers and lines without '=' are not keys. The split
  // is at the first '=', so "a = b=c" gives key "a" and value "b=c".
  if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') {
    return std::nullopt;
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// A value is one line: a line break inside it would add lines to the file.
std::string OneLine(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    // A space rather than removal keeps the value's length; a NUL would also end the value when it
    // is read back.
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return out;
}

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr char32_t kReplacement = 0xFFFD;
// Upper bound on links ResolveLinks follows; reaching it counts as a loop.
constexpr int kMaxLinkHops = 40;

// Encodes by range: one byte below 0x80, two below 0x800, three below 0x10000, else four; e.g.
// U+00E9 gives 0xC3 0xA9. Callers pass only values up to U+10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A character above U+FFFF becomes a surrogate pair, each unit written low byte first; e.g.
// U+1F600 minus 0x10000 is 0xF600, giving 0xD83D then 0xDE00.
void AppendUtf16Le(std::string& out, char32_t c) {
  auto unit = [&](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  if (c < 0x10000) {
    unit(c);
  } else {
    c -= 0x10000;
    unit(0xD800 | (c >> 10));
    unit(0xDC00 | (c & 0x3FF));
  }
}

// The next character of UTF-8 text; a byte that starts no valid sequence is one U+FFFD.
char32_t NextUtf8(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++at;
    return kReplacement;
  }
  // A sequence cut short by the end of the text costs only its lead byte, and decoding goes on at
  // the next byte.
  if (at + static_cast<size_t>(length) > text.size()) {
    ++at;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + static_cast<size_t>(i));
    // A missing continuation byte costs only the lead, so that byte is read afresh as the start of
    // the next character.
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // Overlong forms, values past U+10FFFF and surrogate code points are rejected; e.g. E0 80 80
  // decodes to 0, below 0x800, and becomes U+FFFD.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += static_cast<size_t>(length);
  return c;
}

// The file a path names after following every symbolic link, however dangling the last;
// nothing for a loop of links.
std::optional<std::filesystem::path> ResolveLinks(std::filesystem::path path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // A path that cannot be examined, or is no link, ends the walk and is returned as it stands.
    if (error || !std::filesystem::is_symlink(status)) return path;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    // A relative link target is taken from the folder holding the link.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// The process-wide lock, and the folder's lock that other processes honour too.
class FolderLock {
 public:
  // Member order takes the process mutex before the folder lock and releases it after, on every
  // exit path.
  FolderLock(const std::filesystem::path& file, bool exclusive)
      : m_guard(FileLock()), m_folder(file, exclusive) {}

 private:
  std::lock_guard<std::mutex> m_guard;
  file_ops::FolderLock m_folder;
};

using file_ops::FolderOf;
using file_ops::RawFile;
using file_ops::ReadRaw;

// The checks before a file is replaced; false (with the reason logged) when it must not be.
bool MayReplace(const std::filesystem::path& target, const RawFile& old) {
  if (old.state == ProfileFile::State::kUnreadable) {
    Log("cannot read %s (%s): it is left as it is", PathText(target).c_str(), old.problem.c_str());
    return false;
  }
  // A missing file passes both checks, so a write can create it.
  if (old.state == ProfileFile::State::kRead && !file_ops::CanWrite(target)) {
    Log("%s is read-only: it is left as it is", PathText(target).c_str());
    return false;
  }
  return true;
}

}  // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : m_path(std::move(path)) {}

std::optional<std::string> ProfileFile::ReadFrom(std::string_view content, std::string_view section,
                                                 std::string_view key) {
  // Every header resets inSection, so a later section of the same name is searched too, and the
  // first matching key in file order wins.
  bool inSection = false;
  for (const Line& line : SplitLines(content)) {
    if (auto name = SectionOf(line.text)) {
      inSection = EqualsIgnoringCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto entry = KeyOf(line.text); entry && EqualsIgnoringCase(entry->key, key)) {
      // Text after a NUL byte is not part of the value, as for any C string; the blanks
      // before it are trimmed like any value's.
      return std::string(Trim(entry->value.substr(0, entry->value.find('\0'))));
    }
  }
  return std::nullopt;
}

std::string ProfileFile::WriteInto(std::string_view content, std::string_view section,
                                   const KeyValues& values) {
  std::vector<Line> lines = SplitLines(content);
  // New lines take the ending of the first line, so an LF-only or empty file gets LF.
  const bool crlf = !lines.empty() && lines.front().crlf;
  std::deque<std::string>
      owned;  // texts of the lines this write makes; a deque keeps them in place

  auto makeLine = [&](std::string text) {
    owned.push_back(std::move(text));
    return Line{owned.back(), crlf};
  };

  // The first section of that name; keys go after its last non-blank line.
  std::optional<size_t> header;
  // E.g. for "[A]", "x=1", "", "[B]", insertAt ends at 2, so new keys go before the blank line and
  // the gap above [B] stays.
  size_t insertAt = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionOf(lines[i].text)) {
      // Any header after the match ends the scan, a second section of the same name included, so
      // writes go only into the first one.
      if (header) break;
      if (EqualsIgnoringCase(*name, section)) {
        header = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (header && !Trim(lines[i].text).empty()) insertAt = i + 1;
  }

  if (!header) {
    // A missing section is appended, set off by one blank line unless the file already ends in
    // one.
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(makeLine(""));
    lines.push_back(makeLine(std::string("[").append(section).append("]")));
    insertAt = lines.size();
  }

  for (const auto& [key, value] : values) {
    const std::string text = key + "=" + OneLine(value);
    bool replaced = false;
    if (header) {
      // Only lines of the first matching section, up to the next header, are searched; a replaced
      // line keeps its own ending.
      for (size_t i = *header + 1; i < lines.size() && !SectionOf(lines[i].text); ++i) {
        if (auto entry = KeyOf(lines[i].text); entry && EqualsIgnoringCase(entry->key, key)) {
          lines[i] = Line{makeLine(text).text, lines[i].crlf};
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) {
      // insertAt advances so that several new keys keep the order they have in values.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), makeLine(text));
      ++insertAt;
    }
  }

  // A byte-order mark stays: without it a second mark behind it would become the first.
  std::string out(content.substr(0, kBom.size()) == kBom ? kBom : std::string_view{});
  size_t size = out.size();
  // Two bytes per line cover either ending.
  for (const Line& line : lines) size += line.text.size() + 2;
  out.reserve(size);
  for (const Line& line : lines) {
    out += line.text;
    out += line.crlf ? "\r\n" : "\n";
  }
  return out;
}

ProfileFile::Content ProfileFile::Decode(std::string bytes) {
  Content content;
  content.state = State::kRead;
  // Bytes without the UTF-16 LE mark are kept as they are, a UTF-8 mark included, which SplitLines
  // and WriteInto then handle.
  if (bytes.substr(0, kUtf16LeBom.size()) != kUtf16LeBom) {
    content.text = std::move(bytes);
    return content;
  }
  content.encoding = Encoding::kUtf16Le;
  content.text.reserve(bytes.size());
  const auto unit = [&](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  // An odd last byte is half a character: it is dropped like any broken sequence.
  for (size_t i = kUtf16LeBom.size(); i + 1 < bytes.size(); i += 2) {
    const char16_t first = unit(i);
    char32_t c = first;
    // A high surrogate followed by a low one makes one character; e.g. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600. A lone surrogate of either kind becomes U+FFFD.
    if (first >= 0xD800 && first <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (first >= 0xD800 && first <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(content.text, c);
  }
  return content;
}

std::string ProfileFile::Encode(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return std::string(text);
  // A UTF-8 mark is dropped because the UTF-16 mark written next takes its place.
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  std::string out(kUtf16LeBom);
  out.reserve(2 + text.size() * 2);
  for (size_t at = 0; at < text.size();) AppendUtf16Le(out, NextUtf8(text, at));
  return out;
}

FileAccess ProfileFile::Probe(const std::filesystem::path& path) {
  FileAccess access;
  // A loop of links leaves every field false.
  const auto target = ResolveLinks(path);
  if (!target) return access;
  std::error_code error;
  access.exists = std::filesystem::exists(*target, error);
  access.readable = access.exists && file_ops::CanRead(*target);
  // The folder checked is the target's, not the link's, since the save replaces the target there.
  access.writable =
      file_ops::CanCreateIn(FolderOf(*target)) && (!access.exists || file_ops::CanWrite(*target));
  return access;
}

ProfileFile::Content ProfileFile::Load() const {
  // Under the lock of the folder a writer would replace the file in: a link's target's.
  const std::filesystem::path target = ResolveLinks(m_path).value_or(m_path);
  RawFile raw;
  {
    // A shared lock, released before decoding and logging so writers wait only for the read
    // itself.
    FolderLock lock(target, false);
    raw = ReadRaw(target);
  }
  if (raw.state == State::kUnreadable) {
    Log("cannot read %s: %s", PathText(m_path).c_str(), raw.problem.c_str());
  }
  // A missing or unreadable file gives empty UTF-8 content that carries its state.
  if (raw.state != State::kRead) return Content{raw.state, {}, Encoding::kUtf8};
  return Decode(std::move(raw.bytes));
}

std::optional<std::string> ProfileFile::Read(std::string_view section, std::string_view key) const {
  // Each Read loads the file afresh, so separate reads may see different versions; Load once and
  // ReadFrom gives one consistent set.
  const Content content = Load();
  if (content.state != State::kRead) return std::nullopt;
  return ReadFrom(content.text, section, key);
}

bool ProfileFile::Write(std::string_view section, std::string_view key,
                        std::string_view value) const {
  return Write(section, KeyValues{{std::string(key), std::string(value)}});
}

bool ProfileFile::Write(std::string_view section, const KeyValues& values) const {
  // The edit runs inside Replace on the content read under the exclusive lock, so a key another
  // writer set in the meantime is kept.
  return Replace([&](const Content& old) {
    return Encode(WriteInto(old.text, section, values), old.encoding);
  });
}

bool ProfileFile::CopyFrom(const std::filesystem::path& source) const {
  // The source is loaded and its lock released before Replace locks this file, so no thread takes
  // the process mutex twice.
  const Content content = ProfileFile(source).Load();
  if (content.state != State::kRead) return false;
  // The old content is ignored; the source's encoding is kept.
  return Replace([&](const Content&) { return Encode(content.text, content.encoding); });
}

bool ProfileFile::Replace(const std::function<std::string(const Content& old)>& newBytes) const {
  // Unlike Load, a loop of links stops the write rather than falling back to the given path.
  const auto target = ResolveLinks(m_path);
  if (!target) {
    Log("cannot write %s: too many symbolic links", PathText(m_path).c_str());
    return false;
  }
  FolderLock lock(*target, true);
  RawFile old = ReadRaw(*target);
  if (!MayReplace(*target, old)) return false;
  const Content content = Decode(std::move(old.bytes));
  return file_ops::PutInPlace(*target, old, newBytes(content));
}

}  // namespace vantorel::platform
