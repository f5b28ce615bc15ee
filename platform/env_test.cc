#include "platform/env.h"

#include <gtest/gtest.h>

#include "platform/posix/posix_env.h"

namespace platform {
namespace {

TEST(CurrentEnvTest, IsTheHostsUnlessATestInstalledAnother) {
  Env& host = CurrentEnv();
  EXPECT_NE(dynamic_cast<PosixEnv*>(&host), nullptr);
  PosixEnv other;
  SetEnv(&other);
  EXPECT_EQ(&CurrentEnv(), &other);
  SetEnv(nullptr);
  EXPECT_EQ(&CurrentEnv(), &host);
}

}  // namespace
}  // namespace platform
