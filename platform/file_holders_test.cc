/*
 * Checks the name rule against a table of program names, the text made for a holder, and the
 * installing and restoring of a holder source. The last test changes process-wide state, which its
 * inner scope puts back before the final check.
 */
#include "platform/file_holders.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Name {
  const char* program;
  bool buffers;
};

class BufferingProgramTest : public ::testing::TestWithParam<Name> {};

TEST_P(BufferingProgramTest, TheDosboxFamilyIsKnownByItsExecutablesName) {
  EXPECT_EQ(IsBufferingProgram(GetParam().program), GetParam().buffers) << GetParam().program;
}

// "dosboxer" fails because its seventh character is not "-", and "dosbox.exe.bak" because ".exe"
// is cut only at the very end.
INSTANTIATE_TEST_SUITE_P(Names, BufferingProgramTest,
                         ::testing::Values(Name{"dosbox", true}, Name{"dosbox-x", true},
                                           Name{"dosbox-staging", true}, Name{"dosbox-ece", true},
                                           Name{"dosbox-svn", true}, Name{"DOSBox.exe", true},
                                           Name{"DOSBox-X.EXE", true}, Name{"dosbox.exe", true},
                                           // Not of the family: other programs, and names that
                                           // only contain or resemble it.
                                           Name{"dosemu", false}, Name{"dosboxer", false},
                                           Name{"dosbox_dosbox_test", false},
                                           Name{"mydosbox", false}, Name{"vim", false},
                                           Name{".exe", false}, Name{"", false},
                                           Name{"dosbox.exe.bak", false}));

TEST(HolderNameTest, NamesTheProgramAndItsProcess) {
  EXPECT_EQ(HolderName({812, "dosbox", 0}), "dosbox (process 812)");
}

// Empty reports are enough, since the test compares only the addresses of sources and never asks
// for a look.
class FixedSource : public HolderSource {
 public:
  HolderReport Watch(const std::vector<WatchedFile>&) override { return {}; }
  HolderReport Check(bool) override { return {}; }
  void Stop() override {}
};

TEST(CurrentHolderSourceTest, AnInstalledSourceIsInUseForItsScopeOnly) {
  FixedSource fixed;
  EXPECT_EQ(&CurrentHolderSource(), &HostHolderSource());
  {
    // Leaving the inner block runs the destructor, which hands the host's source back to
    // SetHolderSource.
    ScopedHolderSource installed(fixed);
    EXPECT_EQ(&CurrentHolderSource(), &fixed);
  }
  EXPECT_EQ(&CurrentHolderSource(), &HostHolderSource());
}

}  // namespace
}  // namespace platform
