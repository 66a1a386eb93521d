/*
 * Checks ServerListEditor, which SetSettings binds to a SettingsRecord. The editor shows the
 * record's servers as Items with a Selection index and changes them through Add, Edit, Select,
 * Delete and RestoreDefault, until StoreSettings writes the list and index back. The editor keeps
 * hold of the record it was given: Add and RestoreDefault change its built-in flag at once, while
 * the list text and index change only on StoreSettings. Each test binds a fresh editor to a record
 * made by UserList, then reads Items and Selection after each step.
 */
#include "core/settings/server_list_editor.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

using Names = std::vector<std::string>;

// Makes a record holding a user's own list with the built-in flag off; the default -1 selects
// nothing.
SettingsRecord UserList(const char* servers, int selected = -1) {
  SettingsRecord record;
  record.defaultServers = false;
  record.servers = servers;
  record.serverIndex = selected;
  return record;
}

// The built-in hosts in table order, which the editor shows whenever the record's built-in flag is
// on.
Names DefaultNames() {
  Names names;
  for (size_t i = 0; i < kDefaultServerCount; ++i) names.emplace_back(kDefaultServers[i].host);
  return names;
}

TEST(ServerListEditor, FillsFromTheRecord) {
  struct Case {
    const char* what;
    SettingsRecord record;
    Names items;
    int selection;
  };
  // Its index 2 lies inside the built-in list, so it survives even though the record's own list
  // has two names.
  SettingsRecord builtIn = UserList("x;y", 2);
  builtIn.defaultServers = true;
  const Case cases[] = {
      {"separators skipped", UserList(";a;;b;", 1), {"a", "b"}, 1},
      {"built-in flag wins", builtIn, DefaultNames(), 2},
      {"index past the end", UserList("a;b", 5), {"a", "b"}, 0},
      {"-1 selects nothing", UserList("a;b", -1), {"a", "b"}, -1},
      {"only separators", UserList(";;;"), {std::string(kFallbackServer)}, 0},
  };
  // Copied by value because the editor may write into the record it is bound to, and the case
  // table is const.
  for (Case c : cases) {
    ServerListEditor editor;
    editor.SetSettings(c.record);
    EXPECT_EQ(editor.Items(), c.items) << c.what;
    EXPECT_EQ(editor.Selection(), c.selection) << c.what;
  }
  ServerListEditor unbound;
  EXPECT_EQ(unbound.Items(), Names{std::string(kFallbackServer)});
  EXPECT_FALSE(unbound.Add("x"));  // nothing is edited without a record
}

TEST(ServerListEditor, AddAndEditNeverMakeCaseTwins) {
  SettingsRecord record = UserList("Alpha;beta", 0);
  ServerListEditor editor;
  editor.SetSettings(record);
  // Set after binding, so the checks below show whether Add wrote into the bound record.
  record.defaultServers = true;
  // Compared without regard to case, BETA matches beta, so nothing is added and the existing item
  // is selected instead.
  EXPECT_FALSE(editor.Add("BETA"));
  EXPECT_EQ(editor.Selection(), 1);
  EXPECT_EQ(editor.Items().size(), 2u);
  EXPECT_TRUE(record.defaultServers);  // nothing added, nothing changed
  EXPECT_TRUE(editor.Add("   "));      // blanks are a name
  EXPECT_EQ(editor.Selection(), 2);
  EXPECT_FALSE(record.defaultServers);

  editor.Select(2);
  EXPECT_FALSE(editor.Edit("alpha"));  // another item's text: only selects it
  EXPECT_EQ(editor.Selection(), 0);
  EXPECT_EQ(editor.Items()[2], "   ");
  editor.Select(0);
  EXPECT_TRUE(editor.Edit("ALPHA"));  // its own text in other letters is a rename
  EXPECT_EQ(editor.Items(), (Names{"ALPHA", "beta", "   "}));
}

TEST(ServerListEditor, DeleteSelectsTheNeighbour) {
  SettingsRecord record = UserList("a;b;c", 2);
  ServerListEditor editor;
  editor.SetSettings(record);
  editor.Delete(false);  // "No"
  EXPECT_EQ(editor.Items().size(), 3u);
  // Deleting the last of three items selects the new last item, index 1.
  editor.Delete(true);
  EXPECT_EQ(editor.Items(), (Names{"a", "b"}));
  EXPECT_EQ(editor.Selection(), 1);
  editor.Select(-1);
  editor.Delete(true);  // nothing selected: nothing goes
  EXPECT_EQ(editor.Items(), (Names{"a", "b"}));
  editor.Select(0);
  editor.Delete(true);  // the first: its neighbour below moves up into the selection
  EXPECT_EQ(editor.Items(), (Names{"b"}));
  EXPECT_EQ(editor.Selection(), 0);
  editor.Delete(true);
  EXPECT_TRUE(editor.Items().empty());
  EXPECT_EQ(editor.Selection(), -1);
}

// The -1 the settings dialog writes after a restore is its own (the dialog's test checks it).
TEST(ServerListEditor, RestoreKeepsADefaultNameSelectedAndWritesNoList) {
  // A name from the built-in list keeps its place there, index 3; a name not in it falls back to
  // the first, index 0.
  for (const auto& [selected, expected] :
       {std::pair{std::string(kDefaultServers[3].host), 3}, std::pair{std::string("mine"), 0}}) {
    SettingsRecord record = UserList(("x;" + selected).c_str(), 1);
    ServerListEditor editor;
    editor.SetSettings(record);
    editor.RestoreDefault();
    EXPECT_EQ(editor.Items(), DefaultNames());
    EXPECT_EQ(editor.Selection(), expected);
    EXPECT_TRUE(editor.Restored());
    EXPECT_TRUE(record.defaultServers);
    editor.StoreSettings();
    EXPECT_EQ(record.servers, "x;" + selected);  // the built-in list is not written by the page
    EXPECT_EQ(record.serverIndex, expected);
  }
}

TEST(ServerListEditor, StoreJoinsAndWritesOnlyAUserList) {
  SettingsRecord record = UserList("a;b", 0);
  ServerListEditor editor;
  editor.SetSettings(record);
  // The added name goes to the end and is selected, so the stored index is 2.
  editor.Add("c");
  editor.StoreSettings();
  EXPECT_EQ(record.servers, "a;b;c");
  EXPECT_FALSE(editor.Restored());
  EXPECT_EQ(record.serverIndex, 2);
}

}  // namespace
}  // namespace vantorel
