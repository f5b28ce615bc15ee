#include "platform/env.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/read_only_env.h"

namespace platform {
namespace {

TEST(CurrentEnvTest, IsTheHostsUnlessATestInstalledAnother) {
  Env& host = CurrentEnv();
  EXPECT_EQ(&host, &HostEnv());
  ReadOnlyEnv other(host);
  SetEnv(&other);
  EXPECT_EQ(&CurrentEnv(), &other);
  SetEnv(nullptr);
  EXPECT_EQ(&CurrentEnv(), &host);
}

}  // namespace
}  // namespace platform
