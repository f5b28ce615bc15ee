/*
 * Runs a table of paths against one fixed set of drives: C:, D: and Z: have roots and the other
 * letters have none. A relative path on D:, the current drive, starts with BBS, while one on C:
 * starts at the root. Each case is parsed into a fresh location, so nothing carries over.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Taking a DOS path apart, with C: and D: mapped and D: current in \BBS.
struct ParseCase {
  std::string path;
  int error;
  char drive;
  std::vector<std::string> components;
};

class ParseDosPathTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDosPathTest, GivesDriveAndComponents) {
  DriveTable drives;
  drives.roots['C' - 'A'] = "/srv/c";
  drives.roots['D' - 'A'] = "/srv/d";
  drives.roots['Z' - 'A'] = "/";
  drives.currentDrive = 'D';
  drives.currentDirectory = {"BBS"};
  const ParseCase& c = GetParam();
  DosLocation location;
  ASSERT_EQ(ParseDosPath(drives, c.path, &location), c.error) << c.path;
  // The drive and components listed in a failing case are not compared.
  if (c.error != 0) return;
  EXPECT_EQ(location.drive, c.drive) << c.path;
  EXPECT_EQ(location.components, c.components) << c.path;
}

// In the byte 0 case the length 7 keeps the zero byte and the "\B" after it in the string; without
// it the string would already stop at "C:\A" and the case would not test the cut. "..\..\X" starts
// from BBS, drops it, ignores the second ".." and gives X.
INSTANTIATE_TEST_SUITE_P(
    Paths, ParseDosPathTest,
    ::testing::Values(
        ParseCase{"C:\\VBBS\\DATA\\USERFILE.DAT", 0, 'C', {"VBBS", "DATA", "USERFILE.DAT"}},
        ParseCase{"c:/vbbs/data", 0, 'C', {"vbbs", "data"}},
        ParseCase{"\\EMAIL.DAT", 0, 'D', {"EMAIL.DAT"}},
        ParseCase{"EMAIL.DAT", 0, 'D', {"BBS", "EMAIL.DAT"}},
        ParseCase{"D:EMAIL.DAT", 0, 'D', {"BBS", "EMAIL.DAT"}},
        ParseCase{"C:USERFILE.DAT", 0, 'C', {"USERFILE.DAT"}},  // C: is at its root
        ParseCase{"C:", 0, 'C', {}}, ParseCase{"Z:\\", 0, 'Z', {}},
        ParseCase{"C:\\VBBS\\DATA\\..\\USERFILE.DAT", 0, 'C', {"VBBS", "USERFILE.DAT"}},
        ParseCase{"C:\\A\\..\\..\\..\\B", 0, 'C', {"B"}}, ParseCase{"..\\..\\X", 0, 'D', {"X"}},
        ParseCase{".\\SYSPATHS.CFG", 0, 'D', {"BBS", "SYSPATHS.CFG"}},
        ParseCase{"C:\\VBBS\\DATA\\\\VOTE1.DAT", 0, 'C', {"VBBS", "DATA", "VOTE1.DAT"}},
        ParseCase{"C:\\A\\.\\B\\", 0, 'C', {"A", "B"}},
        ParseCase{std::string("C:\\A\0\\B", 7), 0, 'C', {"A"}},
        ParseCase{"E:\\X", 3, 0, {}},    // unmapped
        ParseCase{"e:X", 3, 0, {}},      // unmapped
        ParseCase{"1:\\X", 3, 0, {}}));  // no such drive

}  // namespace
}  // namespace platform
