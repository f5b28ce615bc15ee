// The host's file services on Windows, where they go beyond what every Env
// does (testsupport/env_contract.h, instantiated at the end).
#include "platform/windows/host_env.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/drive_sandbox.h"
#include "testsupport/env_contract.h"
#include "testsupport/host_files.h"

namespace platform {
namespace {

// Not every host refuses to cut a file back through a handle opened for
// reading only (Wine gives another error than access denied): the Env
// refuses it itself, with DOS's number. A handle that is not open is 162.
TEST(WindowsEnvTest, TruncateThroughAHandleForReadingIsAccessDenied) {
  testsupport::DriveSandbox box;
  box.MapDrive('C', box.root());
  box.WriteFile("VOTE3.DAT", "abcdefgh");
  WindowsEnv env;
  FileHandle handle = 0;
  ASSERT_EQ(env.OpenReadOnly("C:\\VOTE3.DAT", &handle), 0);
  EXPECT_EQ(env.Truncate(handle, 0), 5);
  ASSERT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.Truncate(handle, 0), 162);
  EXPECT_EQ(box.ReadFile("VOTE3.DAT"), "abcdefgh");
}

// A junction on the way to a file to change is followed when it is the
// user's own (Wine makes every one so) ...
TEST(WindowsEnvTest, TheUsersOwnJunctionIsFollowed) {
  testsupport::DriveSandbox box;
  box.MapDrive('C', box.root());
  box.MakeDirectory("kept");
  box.WriteFile("kept/VOTE1.DAT", "abcd");
  ASSERT_TRUE(testsupport::MakeFolderLink(box.Host("DATA"), box.Host("kept")));
  WindowsEnv env;
  EXPECT_FALSE(env.Probe("C:\\DATA\\VOTE1.DAT", FileAccess::kOpenReadWrite).untrustedLink);
  FileHandle handle = 0;
  ASSERT_EQ(env.OpenExisting("C:\\DATA\\VOTE1.DAT", &handle), 0);
  size_t written = 0;
  ASSERT_EQ(env.Write(handle, "xy", 2, &written), 0);
  ASSERT_EQ(env.Close(handle), 0);
  EXPECT_EQ(box.ReadFile("kept/VOTE1.DAT"), "xycd");
}

// ... and refused, for writing, creating and deleting, once it belongs to
// another account (the Guests group here), where the host lets the test
// give it away.
TEST(WindowsEnvTest, AJunctionOfAnotherAccountIsRefused) {
  testsupport::DriveSandbox box;
  box.MapDrive('C', box.root());
  box.MakeDirectory("kept");
  box.WriteFile("kept/VOTE1.DAT", "abcd");
  ASSERT_TRUE(testsupport::MakeFolderLink(box.Host("DATA"), box.Host("kept")));
  std::vector<char> guests(SECURITY_MAX_SID_SIZE);
  DWORD size = SECURITY_MAX_SID_SIZE;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinGuestsSid, nullptr, guests.data(), &size));
  HANDLE link = CreateFileW(std::filesystem::path(box.Host("DATA")).wstring().c_str(), WRITE_OWNER,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool givenAway = link != INVALID_HANDLE_VALUE &&
                   SetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, guests.data(),
                                   nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  if (link != INVALID_HANDLE_VALUE) CloseHandle(link);
  if (!givenAway) GTEST_SKIP() << "the host lets no one give a junction to another account";
  WindowsEnv env;
  PathProbe probe = env.Probe("C:\\DATA\\VOTE1.DAT", FileAccess::kOpenReadWrite);
  if (!probe.untrustedLink) GTEST_SKIP() << "the host keeps no owner of its own for a junction";
  EXPECT_EQ(probe.error, 5);
  EXPECT_NE(probe.reason.find(" is a link of "), std::string::npos) << probe.reason;
  FileHandle handle = 0;
  EXPECT_EQ(env.OpenExisting("C:\\DATA\\VOTE1.DAT", &handle), 5);
  EXPECT_EQ(env.Create("C:\\DATA\\VOTE1.DAT", &handle), 5);
  EXPECT_EQ(env.Delete("C:\\DATA\\VOTE1.DAT"), 5);
  ASSERT_EQ(env.OpenReadOnly("C:\\DATA\\VOTE1.DAT", &handle), 0);  // reading follows it
  ASSERT_EQ(env.Close(handle), 0);
  EXPECT_EQ(box.ReadFile("kept/VOTE1.DAT"), "abcd");
}

}  // namespace
}  // namespace platform

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(WindowsEnvContract, EnvContract, HostWorld<platform::WindowsEnv>);
}  // namespace testsupport
