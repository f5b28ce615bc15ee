#include "app/shell_words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testsupport/run_program.h"

namespace app {
namespace {

using platform::HostShell;

struct QuoteCase {
  HostShell shell;
  std::string word;
  std::string shown;
};

// Each shell's own form: a POSIX shell's single quotes (backslashes and
// double quotes need nothing inside them, a single quote leaves and comes
// back); the command prompt's double quotes (backslashes need none outside
// them, a double quote inside is escaped for the program's argument parser,
// and so are the backslashes before it and at the end).
TEST(ShellWordTest, QuotesWhatEachShellWouldActOn) {
  const HostShell kPosix = HostShell::kPosix;
  const HostShell kCmd = HostShell::kWindowsCmd;
  for (const QuoteCase& c : std::vector<QuoteCase>{
           {kPosix, "/NOTCALLED=365", "/NOTCALLED=365"},
           {kPosix, "/pcr=0.3", "/pcr=0.3"},
           {kPosix, "/FLAG=A,B:C+D_E-F", "/FLAG=A,B:C+D_E-F"},
           {kPosix, "-x", "-x"},
           {kPosix, "a b", "'a b'"},
           {kPosix, "it's", "'it'\\''s'"},
           {kPosix, "''", "''\\'''\\'''"},
           {kPosix, "=x", "'=x'"},  // an expansion in zsh at the start of a word
           {kPosix, "/FLAG=*", "'/FLAG=*'"},
           {kPosix, "$HOME", "'$HOME'"},
           {kPosix, "100%", "'100%'"},
           {kPosix, "a^b", "'a^b'"},  // a pipe in the Bourne shell
           {kPosix, "a&b", "'a&b'"},
           {kPosix, "~", "'~'"},
           {kPosix, "a;b", "'a;b'"},
           {kPosix, "\"q\"", "'\"q\"'"},
           {kPosix, "\\", "'\\'"},
           {kPosix, "C:\\VBBS", "'C:\\VBBS'"},
           {kPosix, "\xB0", "'\xB0'"},
           {kPosix, "", "''"},
           {kCmd, "/ULK=50", "/ULK=50"},
           {kCmd, "/FLAG=A,B:C+D_E-F", "/FLAG=A,B:C+D_E-F"},
           {kCmd, "C:\\VBBS\\DATA", "C:\\VBBS\\DATA"},
           {kCmd, "a b", "\"a b\""},
           {kCmd, "it's", "\"it's\""},
           {kCmd, "$HOME", "\"$HOME\""},
           {kCmd, "100%", "\"100%\""},
           {kCmd, "a&b", "\"a&b\""},
           {kCmd, "a|b", "\"a|b\""},
           {kCmd, "<x>", "\"<x>\""},
           {kCmd, "^", "\"^\""},
           {kCmd, "=x", "\"=x\""},
           {kCmd, "", "\"\""},
           {kCmd, "say \"hi\"", "\"say \\\"hi\\\"\""},
           {kCmd, "a\\\"b", "\"a\\\\\\\"b\""},
           {kCmd, "dir\\ end\\", "\"dir\\ end\\\\\""},
       }) {
    EXPECT_EQ(ShellWord(c.word, c.shell), c.shown)
        << (c.shell == kCmd ? "cmd: " : "posix: ") << c.word;
  }
}

#ifndef _WIN32
// Whatever bytes a word holds (never 0 to 32: sifter splits words there), a
// POSIX shell reads its shown form back as exactly that word. (POSIX only:
// Windows has no POSIX shell to read it.)
TEST(ShellWordTest, AShellReadsEveryWordBackUnchanged) {
  std::mt19937 random(5);
  std::vector<std::string> words = {"it's", "$(echo x)", "`x`", "!x", "a&b", "#c", "'", "''"};
  for (int i = 0; i < 200; ++i) {
    std::string word;
    for (int n = std::uniform_int_distribution<int>(1, 8)(random); n > 0; --n) {
      word += static_cast<char>(std::uniform_int_distribution<int>(33, 255)(random));
    }
    words.push_back(word);
  }
  std::string script = "printf '%s\\n'";
  std::string expected;
  for (const std::string& word : words) {
    script += " " + ShellWord(word, HostShell::kPosix);
    expected += word + "\n";
  }

  testsupport::RunResult run =
      testsupport::RunProgram({"/bin/sh", {"-c", script}, ".", {{"PATH", "/usr/bin:/bin"}}, {}});

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected);
}
#endif

}  // namespace
}  // namespace app
