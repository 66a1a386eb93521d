/*
 * Tests the profile file. ReadFrom and WriteInto work on text in memory, Decode and Encode turn
 * file bytes into UTF-8 text and back, and Read and Write apply these to a file on disk. The write
 * tests check that only the written keys change and that a save leaves no temporary file beside
 * the target. They also check that links are written through and permissions are respected. A file
 * that can't be read or written must stay byte for byte as it was.
 */
#include "core/platform/profile_file.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <functional>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "support/unprivileged.h"
#endif

namespace vantorel::platform {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ProfileFileRead, FindsValuesTheWayTheFileSaysThem) {
  struct Case {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
  // std::string(..., 12) keeps the bytes after the embedded NUL, which a plain literal would drop;
  // reading still ends the value at the NUL, and blanks just before it are trimmed too.
  const Case cases[] = {
      {"plain", "[S]\nk=v\n", "S", "k", "v"},
      {"crlf", "[S]\r\nk=v\r\nx=y\r\n", "S", "k", "v"},
      {"bom", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
      {"no final newline", "[S]\nk=v", "S", "k", "v"},
      {"names ignore case", "[vAnToReL]\nBDST=1\n", "Vantorel", "bDST", "1"},
      {"blanks trimmed", "  [ S ]  \n  k  =  v w  \n", "S", "k", "v w"},
      {"first duplicate wins", "[S]\nk=first\nk=second\n", "S", "k", "first"},
      {"other section", "[T]\nk=t\n[S]\nk=s\n", "S", "k", "s"},
      {"key in other section only", "[T]\nk=t\n[S]\n", "S", "k", std::nullopt},
      {"key before any section", "k=v\n[S]\n", "S", "k", std::nullopt},
      {"comment is not a key", "[S]\n;k=v\n#k=w\n", "S", "k", std::nullopt},
      {"line without equals", "[S]\nk\nk=v\n", "S", "k", "v"},
      {"empty value", "[S]\nk=\n", "S", "k", ""},
      {"equals in value", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"value cut at NUL", std::string("[S]\nk=ab\0cd\n", 12), "S", "k", "ab"},
      {"blanks before a NUL trimmed", std::string("[S]\nk=ab\t\0cd\n", 13), "S", "k", "ab"},
      {"section header unclosed", "[S\nk=v\n", "S", "k", "v"},
      {"empty file", "", "S", "k", std::nullopt},
      {"utf-8 value", "[S]\nk=时间;ntp\n", "S", "k", "时间;ntp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileFile::ReadFrom(c.content, c.section, c.key), c.expected) << c.name;
  }
}

TEST(ProfileFileRead, SurvivesGarbageAndHugeLines) {
  std::string garbage;
  // 7919 mod 256 is 239, an odd step, so the 70000 bytes run through every byte value, newlines
  // and brackets included; the reader must still find the section after the last newline.
  for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  EXPECT_EQ(ProfileFile::ReadFrom(garbage + "\n[S]\nk=v\n", "S", "k"), "v");

  // A one-line value of 1<<20 = 1,048,576 bytes must come back whole, and a line that long with no
  // equals sign must be skipped without losing the next key.
  const std::string huge(1 << 20, 'x');
  EXPECT_EQ(ProfileFile::ReadFrom("[S]\nk=" + huge + "\nj=1\n", "S", "k"), huge);
  EXPECT_EQ(ProfileFile::ReadFrom("[S]\n" + huge + "\nj=1\n", "S", "j"), "1");
}

TEST(ProfileFileWrite, EditsOnlyTheKeysItWrites) {
  struct Case {
    const char* name;
    std::string before;
    ProfileFile::KeyValues values;
    std::string after;
  };
  // The expected texts show the rules. A section name matches in any case and its header is kept,
  // while a replaced key takes the spelling written. New keys go after the section's last key and
  // before its blank line, and a missing section is added after a blank line when other text
  // precedes it. The file's line ends are kept, a final newline is added, and each \n or \r in a
  // value becomes a space.
  const Case cases[] = {
      {"new file", "", {{"a", "1"}, {"b", "2"}}, "[S]\na=1\nb=2\n"},
      {"replace in place",
       "; note\n[S]\na=old\nb=2\n",
       {{"a", "new"}},
       "; note\n[S]\na=new\nb=2\n"},
      {"replace other case", "[s]\nA=old\n", {{"a", "new"}}, "[s]\na=new\n"},
      {"append to section", "[S]\na=1\n\n[T]\nx=9\n", {{"b", "2"}}, "[S]\na=1\nb=2\n\n[T]\nx=9\n"},
      {"new section after others", "[T]\nx=9\n", {{"a", "1"}}, "[T]\nx=9\n\n[S]\na=1\n"},
      {"crlf kept", "[S]\r\na=1\r\n", {{"a", "2"}, {"b", "3"}}, "[S]\r\na=2\r\nb=3\r\n"},
      {"final newline added", "[S]\na=1", {{"b", "2"}}, "[S]\na=1\nb=2\n"},
      {"line break in value stays one line", "", {{"a", "x\ny\rz"}}, "[S]\na=x y z\n"},
      {"comments in section kept", "[S]\n;c\na=1\n", {{"a", "2"}}, "[S]\n;c\na=2\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[S]\na=1\n", {{"a", "2"}}, "\xEF\xBB\xBF[S]\na=2\n"},
      {"a doubled mark keeps its meaning",
       "\xEF\xBB\xBF\xEF\xBB\xBF[S]\na=1\n",
       {{"a", "2"}},
       "\xEF\xBB\xBF\xEF\xBB\xBF[S]\na=1\n\n[S]\na=2\n"},
  };
  // In the doubled-mark case only the first mark is taken off, so the first line still starts with
  // the second mark and is no section header: the old a=1 stays and a new [S] is appended.
  for (const Case& c : cases) {
    EXPECT_EQ(ProfileFile::WriteInto(c.before, "S", c.values), c.after) << c.name;
  }
}

TEST(ProfileFileWrite, ReadsBackWhatItWroteAndLeavesNoTemporaryFile) {
  TempDir dir;
  const ProfileFile file(dir.File("Setting.ini"));
  EXPECT_EQ(file.Read("S", "k"), std::nullopt);
  ASSERT_TRUE(file.Write("S", "k", "värde"));
  ASSERT_TRUE(file.Write("S", "j", "2"));
  EXPECT_EQ(file.Read("S", "k"), "värde");
  EXPECT_EQ(file.Read("s", "J"), "2");
  // One entry in the folder afterwards means any temporary file used by the saves was removed; the
  // non-ASCII value and the J read in other case come back as written.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(ProfileFileWrite, FailsWithoutTouchingAnythingWhenTheFolderIsMissing) {
  TempDir dir;
  const ProfileFile file(dir.File("missing") / "Setting.ini");
  EXPECT_FALSE(file.Write("S", "k", "v"));
  // The write fails and must not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

// Four threads each write their own key 50 times into one file; each key ending at 49, plus the
// other section and the leading comment surviving, shows no save overwrote another's changes.
TEST(ProfileFileWrite, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  const ProfileFile file(dir.File("Setting.ini"));
  WriteFile(file.Path(), "; kept\n[Other]\nx=1\n");
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) file.Write("S", "k" + std::to_string(t), std::to_string(i));
    });
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(file.Read("S", "k" + std::to_string(t)), "49");
  EXPECT_EQ(file.Read("Other", "x"), "1");
  // rfind from position 0 tests that the text starts with the comment.
  EXPECT_EQ(ReadFile(file.Path()).rfind("; kept\n", 0), 0u);
}

// Counts the entries of one folder, not of its subfolders; a count above what the test made shows
// a temporary file left behind.
int EntriesIn(const std::filesystem::path& folder) {
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  return entries;
}

#if !defined(_WIN32)
// Symbolic links and POSIX permissions: the C++ library makes no links on Windows, and there a
// file's read-only mark is its attribute (the test after these).

// Users who keep the file in a managed folder link it there: a save changes the managed file
// and the link stays a link.
TEST(ProfileFileWrite, WritesThroughSymbolicLinksToTheirTarget) {
  struct Case {
    const char* name;
    std::filesystem::path link;    // relative to the test folder
    std::filesystem::path target;  // the file the write must land in
    bool targetExists;
    std::function<void(const std::filesystem::path& root)> makeLinks;
  };
  namespace fs = std::filesystem;
  const Case cases[] = {
      {"absolute link", "app/Setting.ini", "managed/real.ini", true,
       [](const fs::path& root) {
         fs::create_symlink(root / "managed/real.ini", root / "app/Setting.ini");
       }},
      {"relative link", "app/Setting.ini", "managed/real.ini", true,
       [](const fs::path& root) {
         // A relative target resolves from the link's own folder, app, so it reaches
         // managed/real.ini.
         fs::create_symlink("../managed/real.ini", root / "app/Setting.ini");
       }},
      {"chain of two links", "app/Setting.ini", "managed/real.ini", true,
       [](const fs::path& root) {
         // This relative link sits in managed, so real.ini means the file beside it.
         fs::create_symlink("real.ini", root / "managed/middle.ini");
         fs::create_symlink(root / "managed/middle.ini", root / "app/Setting.ini");
       }},
      {"dangling link: the target is made", "app/Setting.ini", "managed/real.ini", false,
       [](const fs::path& root) {
         fs::create_symlink(root / "managed/real.ini", root / "app/Setting.ini");
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::create_directories(dir.File("app"));
    fs::create_directories(dir.File("managed"));
    if (c.targetExists) WriteFile(dir.Path() / c.target, "; managed\n[S]\nk=old\n");
    c.makeLinks(dir.Path());
    // Counted before the write so the dangling-link case can show that exactly one file, the
    // target, was made in managed.
    const int managedBefore = EntriesIn(dir.File("managed"));
    ASSERT_TRUE(ProfileFile(dir.Path() / c.link).Write("S", "k", "new")) << c.name;
    // The link itself must stay a link, not be replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / c.link)) << c.name;
    EXPECT_EQ(ProfileFile::ReadFrom(ReadFile(dir.Path() / c.target), "S", "k"), "new") << c.name;
    EXPECT_EQ(ProfileFile(dir.Path() / c.link).Read("S", "k"), "new") << c.name;
    if (c.targetExists) {
      EXPECT_EQ(ReadFile(dir.Path() / c.target).rfind("; managed\n", 0), 0u) << c.name;
    }
    EXPECT_EQ(EntriesIn(dir.File("app")), 1) << c.name << ": a temporary file was left";
    EXPECT_EQ(EntriesIn(dir.File("managed")), managedBefore + (c.targetExists ? 0 : 1)) << c.name;
  }
  TempDir dir;
  // a.ini and b.ini point at each other, so no target can be found and the write must fail.
  fs::create_symlink("b.ini", dir.File("a.ini"));
  fs::create_symlink("a.ini", dir.File("b.ini"));
  EXPECT_FALSE(ProfileFile(dir.File("a.ini")).Write("S", "k", "v")) << "a loop of links";
}

// A file the user may not read or may not write is never replaced: a save would lose every
// section it could not see, or overrule the user's read-only mark. Run as an unprivileged
// user, since root may read and write anything.
TEST(ProfileFileWrite, NeverReplacesAFileItMayNotReadOrWrite) {
  struct Case {
    const char* name;
    mode_t fileMode;
    mode_t folderMode;
    bool writes;
  };
  // 0200 lets the owner write but not read, and 0444 lets the owner read only; a 0555 folder lets
  // the file be written in place but lets no file be added to it.
  const Case cases[] = {
      {"unreadable file in a writable folder", 0200, 0777, false},
      {"unreadable and unwritable file", 0000, 0777, false},
      {"read-only file in a writable folder", 0444, 0777, false},
      {"read-only folder", 0644, 0555, false},
      {"readable, writable file: the control case", 0644, 0777, true},
  };
  const std::string before = "; every line of this file matters\n[Other]\nx=1\n[S]\nk=old\n";
  for (const Case& c : cases) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const auto folder = dir.File("app");
    std::filesystem::create_directories(folder);
    const auto file = folder / "Setting.ini";
    WriteFile(file, before);
    // With the file owned by the unprivileged user, its owner bits decide what the write may do.
    ASSERT_EQ(::chown(file.c_str(), test::UnprivilegedUid(), test::UnprivilegedGid()), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const int wrote = test::RunUnprivileged([&] {
      const ProfileFile profile(file);
      return profile.Write("S", "k", "new") ? 1 : 0;
    });
    // A negative result fails the case, so only 0 or 1 is taken as the write's answer.
    ASSERT_GE(wrote, 0) << c.name;
    EXPECT_EQ(wrote == 1, c.writes) << c.name;
    const std::string after = ReadFile(file);
    if (c.writes) {
      EXPECT_EQ(ProfileFile::ReadFrom(after, "S", "k"), "new") << c.name;
    } else {
      EXPECT_EQ(after, before) << c.name;
    }
    EXPECT_EQ(EntriesIn(folder), 1) << c.name;
  }
  // As root too: a folder where the file should be cannot be read as a file.
  TempDir dir;
  std::filesystem::create_directories(dir.File("Setting.ini"));
  EXPECT_FALSE(ProfileFile(dir.File("Setting.ini")).Write("S", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Setting.ini")));
}

TEST(ProfileFileWrite, TheNewFileKeepsTheOldOnesOwnerAndMode) {
  TempDir dir;
  const auto file = dir.File("Setting.ini");
  WriteFile(file, "[S]\nk=old\n");
  // Running as root, the file goes to the unprivileged user so a kept owner differs from a new
  // file owned by root; otherwise it stays with the test's own user, since only root may give
  // files away.
  const uid_t owner = ::geteuid() == 0 ? test::UnprivilegedUid() : ::geteuid();
  ASSERT_EQ(::chown(file.c_str(), owner, test::UnprivilegedGid()), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(ProfileFile(file).Write("S", "k", "new"));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, owner);
  // 07777 keeps the permission bits plus setuid, setgid and sticky, so any extra bit would show.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ProfileFile(file).Read("S", "k"), "new");
}
#else
// The system's read-only mark is the user's word that the file stays as it is; a file another
// program holds open without sharing it cannot be replaced while it does, and is left whole; a
// folder in the file's place cannot be read as one.
TEST(ProfileFileWrite, NeverReplacesAReadOnlyOrHeldFile) {
  namespace fs = std::filesystem;
  const std::string before = "; every line of this file matters\n[Other]\nx=1\n[S]\nk=old\n";
  enum class Hold { kNone, kReadOnly, kOpenElsewhere };
  for (const Hold hold : {Hold::kReadOnly, Hold::kOpenElsewhere, Hold::kNone}) {
    TempDir dir;
    const auto file = dir.File("Setting.ini");
    WriteFile(file, before);
    // Removing every write bit sets the file's read-only attribute.
    if (hold == Hold::kReadOnly)
      fs::permissions(file,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    // Share mode 0 lets no other handle open the file while this one is held.
    HANDLE other = hold == Hold::kOpenElsewhere
                       ? ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    ASSERT_EQ(other != INVALID_HANDLE_VALUE, hold == Hold::kOpenElsewhere);
    const bool writes = hold == Hold::kNone;
    // Probe reports a held file as writable; only the read-only mark makes it unwritable.
    EXPECT_EQ(ProfileFile::Probe(file).writable, hold != Hold::kReadOnly);
    EXPECT_EQ(ProfileFile(file).Write("S", "k", "new"), writes) << static_cast<int>(hold);
    if (other != INVALID_HANDLE_VALUE) {
      ::CloseHandle(other);
      EXPECT_EQ(ReadFile(file), before) << "held: left whole";
      EXPECT_TRUE(ProfileFile(file).Write("S", "k", "new")) << "let go: saved";
    }
    EXPECT_EQ(ProfileFile(file).Read("S", "k"), hold == Hold::kReadOnly ? "old" : "new");
    EXPECT_EQ(EntriesIn(dir.Path()), 1) << "a temporary file was left";
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);  // so it can go
  }
  TempDir dir;
  fs::create_directories(dir.File("Setting.ini"));
  EXPECT_FALSE(ProfileFile(dir.File("Setting.ini")).Write("S", "k", "v"));
}
#endif

TEST(ProfileFileEncoding, Utf16LittleEndianReadsAndWritesBackAsItCame) {
  // "[S]\r\nk=时间\r\n" in UTF-16 LE with its byte-order mark, as the original platform saves.
  const std::string utf16(
      "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xF6\x65\xF4\x95\r\0\n\0"
      "\x3D\xD8\x00\xDE\r\0\n\0",
      32);
  struct Case {
    const char* name;
    std::string bytes;
    ProfileFile::Encoding encoding;
    std::string text;
  };
  // The lone surrogate comes out as one fixed three-byte substitute before x, and the last byte, y
  // without its pair, is dropped.
  const Case cases[] = {
      {"utf-16 with a character beyond the basic plane", utf16, ProfileFile::Encoding::kUtf16Le,
       "[S]\r\nk=\xE6\x97\xB6\xE9\x97\xB4\r\n\xF0\x9F\x98\x80\r\n"},
      {"utf-16: a lone surrogate and an odd last byte", std::string("\xFF\xFE\x00\xD8x\0y", 7),
       ProfileFile::Encoding::kUtf16Le, "\xEF\xBF\xBDx"},
      {"utf-8 stays bytes as they are", "[S]\nk=\xFF\n", ProfileFile::Encoding::kUtf8,
       "[S]\nk=\xFF\n"},
  };
  for (const Case& c : cases) {
    const ProfileFile::Content content = ProfileFile::Decode(c.bytes);
    EXPECT_EQ(content.encoding, c.encoding) << c.name;
    EXPECT_EQ(content.text, c.text) << c.name;
  }
  // Encoding the decoded text gives back the original bytes exactly, mark included.
  EXPECT_EQ(ProfileFile::Encode(cases[0].text, ProfileFile::Encoding::kUtf16Le), utf16);

  TempDir dir;
  const ProfileFile file(dir.File("Setting.ini"));
  WriteFile(file.Path(), utf16);
  EXPECT_EQ(file.Read("S", "k"), "\xE6\x97\xB6\xE9\x97\xB4");
  // Writing into the UTF-16 file keeps it UTF-16 with CRLF line ends, and the new key goes after
  // the last line of [S].
  ASSERT_TRUE(file.Write("S", "j", "1"));
  const ProfileFile::Content back = ProfileFile::Decode(ReadFile(file.Path()));
  EXPECT_EQ(back.encoding, ProfileFile::Encoding::kUtf16Le);
  EXPECT_EQ(back.text, "[S]\r\nk=\xE6\x97\xB6\xE9\x97\xB4\r\n\xF0\x9F\x98\x80\r\nj=1\r\n");
}

}  // namespace
}  // namespace vantorel::platform
