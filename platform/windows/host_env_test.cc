// The host's file services on Windows, where they go beyond what every Env
// does (testsupport/env_contract.h, instantiated at the end).
#include "platform/windows/host_env.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/drive_sandbox.h"
#include "testsupport/env_contract.h"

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

}  // namespace
}  // namespace platform

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(WindowsEnvContract, EnvContract, HostWorld<platform::WindowsEnv>);
}  // namespace testsupport
