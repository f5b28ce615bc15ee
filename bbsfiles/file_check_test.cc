#include "bbsfiles/file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/hints.h"
#include "platform/host.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/scoped_variable.h"

namespace bbsfiles {
namespace {

// A host path of the sandbox in the host's own form.
std::string Native(const std::string& path) {
  return std::filesystem::path(path).make_preferred().string();
}

// A DOSBox drive C: in root/c, holding VBBS\DATA with SYSPATHS.CFG in
// VBBS, and another folder beside it; PATH of none of them.
class DriveGuessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.MakeDirectory("c/VBBS/DATA");
    sandbox.WriteFile("c/VBBS/SYSPATHS.CFG", std::string(360, ' '));
    sandbox.MakeDirectory("elsewhere");
    platform::TakeHints();
  }
  std::string C() const { return Native(sandbox.Host("c")); }

  testsupport::DriveSandbox sandbox;
  testsupport::ScopedVariable path{"PATH", ""};
};

// Run from C:\VBBS, the drive unmapped, mapped a level too deep, or a level
// too high: the folder above the current folder is drive C:, as its name
// and the C:\VBBS\DATA that lies below it say.
TEST_F(DriveGuessTest, TheFolderAboveTheBbsFolderIsProposed) {
  sandbox.Enter(sandbox.Host("c/VBBS"));
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\DATA"), C());
  sandbox.MapDrive('C', sandbox.Host("c/VBBS"));
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\DATA"), C());
  sandbox.MapDrive('C', sandbox.root());
  EXPECT_EQ(ProbableDriveFolder("C:\\vbbs\\data"), C());
  // Right as it is: nothing to propose.
  sandbox.MapDrive('C', sandbox.Host("c"));
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\DATA"), "");
  // A folder that lies nowhere near: nothing to propose either.
  sandbox.UnmapDrive('C');
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\MAIL"), "");
  EXPECT_EQ(ProbableDriveFolder("C:\\OTHER\\DATA"), "");
}

// Run from elsewhere with SYSPATHS.CFG found along PATH: the folder above
// the one it was read from is proposed; a mapped drive's parent is tried
// too.
TEST_F(DriveGuessTest, TheFolderOfSysPathsAndTheDrivesParentAreTried) {
  sandbox.Enter(sandbox.Host("elsewhere"));
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\DATA"), "");
  path.Set(sandbox.Host("c/VBBS"));
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\DATA"), C());
  path.Set("");
  sandbox.MapDrive('C', sandbox.Host("c/VBBS"));
  EXPECT_EQ(ProbableDriveFolder("C:\\VBBS\\DATA"), C());
}

// After a failure with 3 the hint proposes the folder in the host shell's
// words; other failures get no such hint.
TEST_F(DriveGuessTest, AFailedPathGetsTheProposalAsAHint) {
  sandbox.Enter(sandbox.Host("c/VBBS"));
  sandbox.MapDrive('C', sandbox.Host("c/VBBS"));
  HintAboutDrive("C:\\VBBS\\DATA\\SIFTER.LOG");
  EXPECT_EQ(platform::TakeHints(),
            std::vector<std::string>{"drive C: is probably the folder " + C() +
                                     ", which holds VBBS\\DATA (the current folder lies in it): " +
                                     DriveSettingCommand('C', C())});
  HintAboutDrive("C:\\SIFTER.LOG");  // no folder below the drive to go by
  EXPECT_TRUE(platform::TakeHints().empty());
}

TEST(DriveSettingCommandTest, InTheHostShellsWordsQuotedWhereNeeded) {
#ifdef _WIN32
  EXPECT_EQ(DriveSettingCommand('c', "C:\\DOSBox\\c"), "set SIFTER_DRIVE_C=C:\\DOSBox\\c");
  EXPECT_EQ(DriveSettingCommand('C', "C:\\My BBS\\c"), "set \"SIFTER_DRIVE_C=C:\\My BBS\\c\"");
#else
  EXPECT_EQ(DriveSettingCommand('c', "/srv/dosbox/c"), "export SIFTER_DRIVE_C=/srv/dosbox/c");
  EXPECT_EQ(DriveSettingCommand('D', "/srv/it's here"),
            "export SIFTER_DRIVE_D='/srv/it'\\''s here'");
#endif
}

}  // namespace
}  // namespace bbsfiles
