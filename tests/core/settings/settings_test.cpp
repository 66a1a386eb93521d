/*
 * Checks how a SettingsRecord is read from and saved to the INI settings file, and how that file's
 * path is chosen. LoadSettings fills a record from the [Vantorel] section and keeps each field's
 * default for a missing file, section, key or unreadable value; SaveSettings rewrites that
 * section's keys and keeps the rest of the file. Most tests write text into a TempDir, load or
 * save, then compare the record or the file's exact text. The path tests give ChooseSettingsFile
 * invented access facts and run ResolveSettingsFile against real permissions; the last tests cover
 * server-list splitting and the built-in host table.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "core/platform/profile_file.h"
#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "support/unprivileged.h"
#endif

namespace vantorel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Writes the text to Setting.ini in a fresh temporary folder and loads it; with create false the
// file is never made, so the load meets a missing file.
SettingsRecord LoadFrom(const std::string& content, bool create = true) {
  TempDir dir;
  if (create) WriteFile(dir.File("Setting.ini"), content);
  return LoadSettings(dir.File("Setting.ini"));
}

TEST(LoadSettings, MissingOrBrokenFilesGiveTheDefaults) {
  const SettingsRecord defaults;
  struct Case {
    const char* name;
    std::string content;
    bool create;
  };
  // Since 131 is odd, each run of 256 values of i gives every byte value once, NUL, CR and LF
  // included.
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 131) % 256);
  const Case cases[] = {
      {"no file", "", false},
      {"empty file", "", true},
      {"other section only", "[Other]\nbDST=1\nnSelLanguageIndex=1\n", true},
      {"binary garbage", garbage, true},
      {"a line of 1 MB", "[Vantorel]\n" + std::string(1 << 20, '=') + "\n", true},
  };
  for (const Case& c : cases) {
    const SettingsRecord r = LoadFrom(c.content, c.create);
    EXPECT_EQ(r, defaults) << c.name;
  }
  // The defaults themselves: -1 for the server and zone with zoneUnset set, daylight saving off,
  // and the welcome screen and built-in server list on.
  EXPECT_EQ(defaults.languageIndex, 0);
  EXPECT_EQ(defaults.serverIndex, -1);
  EXPECT_EQ(defaults.zoneIndex, -1);
  EXPECT_TRUE(defaults.zoneUnset);
  EXPECT_FALSE(defaults.dst);
  EXPECT_TRUE(defaults.welcomeScreen);
  EXPECT_TRUE(defaults.defaultServers);
  EXPECT_FALSE(defaults.servers.has_value());
}

// Numbers take their leading digits after spaces are trimmed and stop at the first other
// character, so 7abc gives 7; a value with no digits, or one past int32, keeps the default. The
// language index reads 1 only for the text 1, so 2 and 01 both give 0.
TEST(LoadSettings, EachValueParsesAsStored) {
  struct Case {
    const char* line;
    int32_t SettingsRecord::*number;
    int32_t expected;
  };
  const Case numbers[] = {
      {"nSelLanguageIndex=1", &SettingsRecord::languageIndex, 1},
      {"nSelLanguageIndex=2", &SettingsRecord::languageIndex, 0},
      {"nSelLanguageIndex= 1 ", &SettingsRecord::languageIndex, 1},
      {"nSelLanguageIndex=01", &SettingsRecord::languageIndex, 0},
      {"nSelNTPServerIndex=3", &SettingsRecord::serverIndex, 3},
      {"nSelNTPServerIndex=-1", &SettingsRecord::serverIndex, -1},
      {"nSelNTPServerIndex=7abc", &SettingsRecord::serverIndex, 7},
      {"nSelNTPServerIndex=abc", &SettingsRecord::serverIndex, -1},
      {"nSelNTPServerIndex=99999999999", &SettingsRecord::serverIndex, -1},
      {"nSelTimeZoneIndex=12abc", &SettingsRecord::zoneIndex, 12},
      {"nSelTimeZoneIndex=abc", &SettingsRecord::zoneIndex, -1},
      {"nSelTimeZoneIndex=80", &SettingsRecord::zoneIndex, 80},  // resolved later, not here
      {"nSelTimeZoneIndex=-5", &SettingsRecord::zoneIndex, -5},
  };
  for (const Case& c : numbers) {
    const SettingsRecord r = LoadFrom(std::string("[Vantorel]\n") + c.line + "\n");
    EXPECT_EQ(r.*(c.number), c.expected) << c.line;
  }

  struct FlagCase {
    const char* line;
    bool SettingsRecord::*flag;
    bool expected;
  };
  // bDST is on only for 1, with tabs and spaces trimmed. A bWelcomeScreen of 0 or yes turns the
  // screen off, while an empty one keeps the default. Key names match without regard to case, and
  // zoneUnset stays set unless the zone index parses.
  const FlagCase flags[] = {
      {"bDST=1", &SettingsRecord::dst, true},
      {"bDST=\t1 ", &SettingsRecord::dst, true},
      {"bDST=", &SettingsRecord::dst, false},
      {"bDST=yes", &SettingsRecord::dst, false},
      {"bWelcomeScreen=0", &SettingsRecord::welcomeScreen, false},
      {"bWelcomeScreen=yes", &SettingsRecord::welcomeScreen, false},
      {"bWelcomeScreen=", &SettingsRecord::welcomeScreen, true},
      {"bwelcomescreen=0", &SettingsRecord::welcomeScreen, false},
      {"nSelTimeZoneIndex=12abc", &SettingsRecord::zoneUnset, false},
      {"nSelTimeZoneIndex=abc", &SettingsRecord::zoneUnset, true},
      {"nSelTimeZoneIndex=", &SettingsRecord::zoneUnset, true},
  };
  for (const FlagCase& c : flags) {
    const SettingsRecord r = LoadFrom(std::string("[Vantorel]\n") + c.line + "\n");
    EXPECT_EQ(r.*(c.flag), c.expected) << c.line;
  }
}

// The user list is read only when bDefualtServers is 0 and strServers holds something other than
// empty or No Server; otherwise the record keeps flag 1 and no servers. CRLF endings, a byte-order
// mark and upper-case section and key names are accepted, and of two strServers keys the first
// wins.
TEST(LoadSettings, ServerListFollowsTheBuiltInFlag) {
  struct Case {
    const char* content;
    std::optional<std::string> servers;
    uint16_t builtIn;
  };
  const Case cases[] = {
      {"[Vantorel]\nbDefualtServers=0\nstrServers=a;b\n", "a;b", 0},
      {"[Vantorel]\nbDefualtServers=1\nstrServers=a;b\n", std::nullopt, 1},
      {"[Vantorel]\nstrServers=a;b\n", std::nullopt, 1},  // the flag defaults to the built-in list
      {"[Vantorel]\nbDefualtServers=0\n", std::nullopt, 1},
      {"[Vantorel]\nbDefualtServers=0\nstrServers=\n", std::nullopt, 1},
      {"[Vantorel]\nbDefualtServers=0\nstrServers=No Server\n", std::nullopt, 1},
      {"[Vantorel]\r\nbDefualtServers=0\r\nstrServers=x.example\r\n", "x.example", 0},
      {"\xEF\xBB\xBF[VANTOREL]\nBDEFUALTSERVERS=0\nSTRSERVERS=x\nstrServers=y\n", "x", 0},
  };
  for (const Case& c : cases) {
    const SettingsRecord r = LoadFrom(c.content);
    EXPECT_EQ(r.servers, c.servers) << c.content;
    EXPECT_EQ(r.defaultServers, c.builtIn) << c.content;
  }
}

// Each length must read back byte for byte; the last character is made a letter so the list never
// ends in a separator.
TEST(LoadSettings, LongServerListsReadBackWhole) {
  for (size_t length : {258u, 259u, 260u, 3898u, 20000u}) {
    std::string list;
    while (list.size() < length) list += "ntp" + std::to_string(list.size()) + ".example;";
    list.resize(length);
    if (list.back() == ';') list.back() = 'x';
    const SettingsRecord r = LoadFrom("[Vantorel]\nbDefualtServers=0\nstrServers=" + list + "\n");
    ASSERT_TRUE(r.servers.has_value()) << length;
    EXPECT_EQ(*r.servers, list) << length;
  }
}

// Existing lines stay as they were, including strServers and an unknown key, and the record's keys
// are appended after them in the order shown; comments and other sections are kept unchanged.
TEST(SaveSettings, WritesTheWholeSectionAndKeepsTheRestOfTheFile) {
  TempDir dir;
  const auto file = dir.File("Setting.ini");
  WriteFile(file, "; my notes\n[Other]\nx=1\n[Vantorel]\nstrServers=kept;list\nextra=9\n");
  SettingsRecord r;
  r.languageIndex = 1;
  r.serverIndex = 4;
  r.zoneIndex = 56;
  r.zoneUnset = false;
  r.dst = 7;  // any non-zero flag is stored as 1
  r.welcomeScreen = false;
  ASSERT_TRUE(SaveSettings(r, false, file));
  EXPECT_EQ(
      ReadFile(file),
      "; my "
      "notes\n[Other]\nx=1\n[Vantorel]\nstrServers=kept;list\nextra=9\nbWelcomeScreen=0\nbDST=1\n"
      "bDefualtServers=1\nnSelLanguageIndex=1\nnSelTimeZoneIndex=56\nnSelNTPServerIndex=4\n");

  // dst comes back as the stored 1, that is true rather than 7, so the record is adjusted before
  // the comparison.
  SettingsRecord back = LoadSettings(file);
  r.dst = true;
  EXPECT_EQ(back, r);  // the kept list is ignored while the built-in list is on
}

TEST(SaveSettings, ServerListChangeStoresAutomaticChoice) {
  TempDir dir;
  const auto file = dir.File("Setting.ini");
  SettingsRecord r;
  r.serverIndex = 5;
  r.defaultServers = false;
  r.servers = "a;b";
  // The true argument writes -1 for the server index whatever the record holds; the save with
  // false below writes the record's 5.
  ASSERT_TRUE(SaveSettings(r, true, file));
  SettingsRecord back = LoadSettings(file);
  EXPECT_EQ(back.serverIndex, -1);
  EXPECT_EQ(back.servers, "a;b");
  EXPECT_FALSE(back.defaultServers);

  ASSERT_TRUE(SaveSettings(r, false, file));
  back = LoadSettings(file);
  EXPECT_EQ(back.serverIndex, 5);
}

// Neither config nor vantorel exists yet, so the save must create both before writing.
TEST(SaveSettings, MakesTheSettingsFolderOnTheFirstSave) {
  TempDir dir;
  const auto file = dir.File("config") / "vantorel" / "Setting.ini";
  SettingsRecord r;
  r.languageIndex = 1;
  ASSERT_TRUE(SaveSettings(r, false, file));
  SettingsRecord back = LoadSettings(file);
  EXPECT_EQ(back.languageIndex, 1);
}

// An absolute path's start on this system.
#if defined(_WIN32)
#define ROOT "C:/"
#else
#define ROOT "/"
#endif

// ChooseSettingsFile keeps the file beside the program while that file is writable, or while it is
// absent from a writable folder. Otherwise it uses an absolute XDG_CONFIG_HOME, then HOME's
// .config, and seeds the new file from the one beside the program only if that one exists and is
// readable. With neither variable set, the file stays beside the program.
TEST(SettingsFilePath, BesideTheProgramOrInTheUsersFolder) {
  const std::filesystem::path exe = ROOT "opt/vantorel";
  const std::filesystem::path beside = exe / "Setting.ini";
  using Access = platform::FileAccess;
  struct Case {
    const char* what;
    Access access;  // exists, readable, writable
    const char* xdg;
    const char* home;
    SettingsLocation expected;
  };
  const Case cases[] = {
      {"portable: a writable folder",
       {false, false, true},
       ROOT "xdg",
       ROOT "home/u",
       {beside, {}}},
      {"portable: a writable file", {true, true, true}, ROOT "xdg", ROOT "home/u", {beside, {}}},
      {"installed: XDG_CONFIG_HOME",
       {false, false, false},
       ROOT "xdg",
       ROOT "home/u",
       {ROOT "xdg/vantorel/Setting.ini", {}}},
      {"installed: ~/.config",
       {false, false, false},
       nullptr,
       ROOT "home/u",
       {ROOT "home/u/.config/vantorel/Setting.ini", {}}},
      {"relative XDG_CONFIG_HOME is ignored",
       {false, false, false},
       "rel",
       ROOT "home/u",
       {ROOT "home/u/.config/vantorel/Setting.ini", {}}},
      {"a file that cannot be written seeds the user's file",
       {true, true, false},
       ROOT "xdg",
       ROOT "home/u",
       {ROOT "xdg/vantorel/Setting.ini", beside}},
      {"an unreadable one seeds nothing",
       {true, false, false},
       ROOT "xdg",
       ROOT "home/u",
       {ROOT "xdg/vantorel/Setting.ini", {}}},
      {"nothing known: beside the program", {true, true, false}, nullptr, nullptr, {beside, {}}},
  };
  // A null pointer stands for an unset variable and becomes an empty path.
  const auto path = [](const char* text) {
    return text != nullptr ? std::filesystem::path(text) : std::filesystem::path();
  };
  // Windows names the program's own folder as its programs do.
  const auto inFolder = [](std::filesystem::path file) {
    return file.parent_path().parent_path() / kConfigFolderName / file.filename();
  };
  // Copied so the expected path can be rewritten below.
  for (Case c : cases) {
    // Expected user paths are written with vantorel as the folder and renamed here to
    // kConfigFolderName, so one table serves each platform.
    if (c.expected.file != beside) c.expected.file = inFolder(c.expected.file);
    EXPECT_EQ(ChooseSettingsFile(exe, c.access, path(c.xdg), path(c.home)), c.expected) << c.what;
  }
}

#if !defined(_WIN32)  // the user's rights to a file: POSIX permissions
// A user who may not write the file beside the program keeps every choice in a file of their
// own, started from the one beside the program, which stays as it was; with no folder of their
// own to be made, the one beside the program is still what they chose, read, never replaced.
TEST(SettingsFilePath, AFileBesideTheProgramThatCannotBeWrittenMovesToTheUsersFolder) {
  struct Case {
    const char* what;
    mode_t fileMode;
    mode_t folderMode;
    mode_t homeMode;
    bool staysBeside;
  };
  // The first two cases move to the user's own file. With the home folder closed to writing, no
  // .config can be made, so the file beside the program is used and saving into it must fail.
  const Case cases[] = {
      {"read-only file", 0444, 0777, 0777, false},
      {"folder the user may not write", 0644, 0755, 0777, false},
      {"read-only file, home that cannot be written", 0444, 0777, 0555, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    const auto exe = dir.File("bin");
    std::filesystem::create_directories(exe);
    const std::string original = "; shipped\n[Vantorel]\nnSelLanguageIndex=1\nbWelcomeScreen=0\n";
    WriteFile(exe / "Setting.ini", original);
    ::chmod((exe / "Setting.ini").c_str(), c.fileMode);
    ::chmod(exe.c_str(), c.folderMode);
    const auto home = dir.File("home");
    std::filesystem::create_directories(home);
    ::chmod(home.c_str(), c.homeMode);
    const auto own = home / ".config/vantorel/Setting.ini";
    // The lambda is run through RunUnprivileged, so the modes set above take effect. Its result
    // names the first failed step: 1 wrong path, 2 shipped values not read, 3 unexpected save
    // result, 4 unexpected reread, 0 all passed.
    const int result = test::RunUnprivileged([&] {
      const auto file = ResolveSettingsFile(exe, {}, home);
      if (file != (c.staysBeside ? exe / "Setting.ini" : own)) return 1;
      SettingsRecord record = LoadSettings(file);
      if (record.languageIndex != 1 || record.welcomeScreen) return 2;
      record.dst = true;
      if (SaveSettings(record, false, file) == c.staysBeside) return 3;
      SettingsRecord again = LoadSettings(ResolveSettingsFile(exe, {}, home));
      return again.dst == !c.staysBeside && again.languageIndex == 1 ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << c.what;
    // In every case the file beside the program is left exactly as shipped.
    EXPECT_EQ(ReadFile(exe / "Setting.ini"), original) << c.what;
    if (!c.staysBeside) {
      // The user's file begins with the shipped file's comment, which shows it was seeded from
      // that file.
      EXPECT_EQ(ReadFile(own).rfind("; shipped\n", 0), 0u) << c.what;
    }
    EXPECT_EQ(std::filesystem::exists(own), !c.staysBeside) << c.what;
  }
}
#endif

// The settings dialog's OK lands while a calibration run is under way; the run's own save at
// its end must not write its older language and servers back over the dialog's.
TEST(SaveSettings, TwoWritersKeepEachOthersKeys) {
  TempDir dir;
  const auto file = dir.File("Setting.ini");
  WriteFile(file, "[Vantorel]\nnSelLanguageIndex=0\nbDST=0\nnSelNTPServerIndex=-1\n");
  SettingsRecord run = LoadSettings(file);
  const SettingsRecord runCopy = run;  // the run works on a copy taken at its start
  SettingsRecord dialog = LoadSettings(file);
  const SettingsRecord dialogOpened = dialog;
  dialog.languageIndex = 1;
  dialog.dst = true;
  dialog.defaultServers = false;
  dialog.servers = "own.example";
  ASSERT_TRUE(SaveSettings(dialog, false, file));
  SettingsRecord runEnd = runCopy;
  runEnd.serverIndex = 4;
  // Saved from the run's copy taken before the dialog's save, with only serverIndex changed; the
  // dialog's language, daylight flag and servers must survive it.
  ASSERT_TRUE(SaveSettings(runEnd, false, file));
  SettingsRecord back = LoadSettings(file);
  EXPECT_EQ(back.languageIndex, 1);
  EXPECT_TRUE(back.dst);
  EXPECT_EQ(back.servers, "own.example");
  EXPECT_EQ(back.serverIndex, 4);
  // Taken in memory, without the file, the dialog's changes over the run's record come to
  // what the file holds.
  EXPECT_EQ(WithChanges(runEnd, dialogOpened, dialog), back);

  // A later save of the same record knows what it wrote: going back to a value it read at
  // first is a change too.
  runEnd.serverIndex = -1;
  ASSERT_TRUE(SaveSettings(runEnd, false, file));
  back = LoadSettings(file);
  EXPECT_EQ(back.serverIndex, -1);
  // The run never changed the language, so the dialog's 1 stays.
  EXPECT_EQ(back.languageIndex, 1);
}

// The file is UTF-16LE with CRLF endings and a non-ASCII comment. Values are read through the
// decoding, and a save writes the same encoding back with the comment and section line unchanged.
TEST(LoadSettings, ReadsAndSavesAFileInUtf16) {
  TempDir dir;
  const auto file = dir.File("Setting.ini");
  const std::string text =
      "; \xE8\xAE\xBE\xE7\xBD\xAE\r\n[Vantorel]\r\nnSelLanguageIndex=1\r\nbWelcomeScreen=0\r\n"
      "nSelTimeZoneIndex=57\r\nbDefualtServers=0\r\nstrServers=a.example;b.example\r\n";
  WriteFile(file, platform::ProfileFile::Encode(text, platform::ProfileFile::Encoding::kUtf16Le));
  SettingsRecord record = LoadSettings(file);
  EXPECT_EQ(record.languageIndex, 1);
  EXPECT_FALSE(record.welcomeScreen);
  EXPECT_EQ(record.zoneIndex, 57);
  EXPECT_EQ(record.servers, "a.example;b.example");
  record.dst = true;
  ASSERT_TRUE(SaveSettings(record, false, file));
  const auto stored = platform::ProfileFile::Decode(ReadFile(file));
  EXPECT_EQ(stored.encoding, platform::ProfileFile::Encoding::kUtf16Le);
  EXPECT_EQ(stored.text.rfind("; \xE8\xAE\xBE\xE7\xBD\xAE\r\n[Vantorel]\r\n", 0), 0u);
  SettingsRecord back = LoadSettings(file);
  EXPECT_TRUE(back.dst);
  EXPECT_EQ(back.zoneIndex, 57);
}

// Splitting drops empty pieces but keeps spaces inside names, keeps the order and gives each entry
// zone code 0; joining puts one semicolon between names and none at the ends.
TEST(ServerList, SplitAndJoin) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {}},
      {";", {}},
      {";a;;b;", {"a", "b"}},
      {"a", {"a"}},
      {" a ; b", {" a ", " b"}},  // no blanks removed
      {"c;b;a", {"c", "b", "a"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const ServerEntry& e : SplitServerList(c.text)) {
      EXPECT_EQ(e.zoneCode, 0);
      names.push_back(e.host);
    }
    EXPECT_EQ(names, c.names) << c.text;
  }
  EXPECT_EQ(JoinServerList({}), "");
  EXPECT_EQ(JoinServerList({"a"}), "a");
  EXPECT_EQ(JoinServerList({"a", "b", "c"}), "a;b;c");
  const std::string longName(200, 'n');  // names are kept whole, however long
  EXPECT_EQ(SplitServerList(JoinServerList({longName, "b"})).front().host, longName);
}

// The built-in table has eleven entries plus an end marker with an empty host. Each host is
// non-empty and at most 31 characters, and two fixed entries are the fallback and last-resort
// servers.
TEST(DefaultServers, ElevenHostsWithTheirZoneCodesThenAnEnd) {
  const int32_t codes[] = {5, 4, 6, 9, 12, 13, 15, 20, 21, 22, 14};
  ASSERT_EQ(kDefaultServerCount, 11u);
  for (size_t i = 0; i < kDefaultServerCount; ++i) {
    EXPECT_EQ(kDefaultServers[i].zoneCode, codes[i]) << i;
    EXPECT_FALSE(kDefaultServers[i].host.empty()) << i;
    EXPECT_LE(kDefaultServers[i].host.size(), 31u) << i;
  }
  EXPECT_TRUE(kDefaultServers[kDefaultServerCount].host.empty());
  EXPECT_EQ(kDefaultServers[2].host, kFallbackServer);
  EXPECT_EQ(kDefaultServers[1].host, kLastResortServer);
}

}  // namespace
}  // namespace vantorel
