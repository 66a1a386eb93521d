/*
 * Tests that ParseCommandLine maps each argument list to one action and message, and that the help
 * and version texts start with the program's name.
 */
#include "core/app/command_line.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(ParseCommandLine, AnswersOwnOptionsPassesTheToolkitsAndRefusesTheRest) {
  using A = CommandLineAction;
  struct Case {
    std::vector<std::string_view> arguments;
    A action;
    // Empty matches any message, since finding an empty string gives 0 rather than npos.
    std::string_view messageHas;
  };
  const Case cases[] = {
      {{}, A::kRun, ""},
      {{"--version"}, A::kVersion, ""},
      {{"--help"}, A::kHelp, ""},
      {{"-h", "--version"}, A::kHelp, ""},  // help wins, whatever the order
      {{"--version", "--help"}, A::kHelp, ""},
      {{"-platform", "offscreen", "-reverse"}, A::kRun, ""},
      {{"--style=fusion", "-qwindowtitle", "x"}, A::kRun, ""},
      {{"-platform"}, A::kUsageError, "needs a value"},
      {{"--verbose"}, A::kUsageError, "unknown option '--verbose'"},
      {{"--version", "-x"}, A::kUsageError, "'-x'"},
      {{"-"}, A::kUsageError, "unexpected argument '-'"},
      {{"Setting.ini"}, A::kUsageError, "unexpected argument 'Setting.ini'"},
      {{"--versions"}, A::kUsageError, "unknown option"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    // Failures are labelled by the first argument, or "(none)" for the empty list, so the failing
    // case can be found in the table.
    const std::string shown = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_NE(line.message.find(c.messageHas), std::string::npos) << shown << ": " << line.message;
  }
}

TEST(ParseCommandLine, HelpAndVersionNameTheProgram) {
  // rfind with position 0 can only match at the start, so it returns 0 exactly when the text
  // begins with that prefix.
  EXPECT_EQ(HelpText("/usr/bin/vantorel").rfind("Usage: /usr/bin/vantorel [OPTION]...\n", 0), 0u);
  EXPECT_EQ(VersionText().rfind("vantorel 1.", 0), 0u) << VersionText();
}

}  // namespace
}  // namespace vantorel
