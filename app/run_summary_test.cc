#include "app/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using platform::HostShell;

struct CommandCase {
  UndoCommandPlace place;
  std::string run;
  std::string command;
};

// The command as each shell takes it pasted: the journal's folder carried
// in front when it is set (the POSIX shell's assignment for this command
// alone, the command prompt's set), the program's path and the folder
// quoted in each shell's way only when they need it.
TEST(UndoCommandTest, IsWrittenInTheWordsOfTheShellItIsPastedInto) {
  for (const CommandCase& c : std::vector<CommandCase>{
           {{"sifter-undo", "", HostShell::kPosix},
            "20270102-174352",
            "sifter-undo 20270102-174352"},
           {{"/opt/sifter/bin/sifter-undo", "/srv/my journal", HostShell::kPosix},
            "last",
            "SIFTER_JOURNAL='/srv/my journal' /opt/sifter/bin/sifter-undo last"},
           {{"sifter-undo", "", HostShell::kWindowsCmd}, "last", "sifter-undo last"},
           {{"C:\\Program Files\\Sifter\\sifter-undo.exe", "D:\\Sysop\\My Journal",
             HostShell::kWindowsCmd},
            "20270102-174352-2",
            "set \"SIFTER_JOURNAL=D:\\Sysop\\My Journal\" && "
            "\"C:\\Program Files\\Sifter\\sifter-undo.exe\" 20270102-174352-2"},
       }) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(UndoCommand(c.run, c.place), c.command);
  }
}

}  // namespace
}  // namespace app
