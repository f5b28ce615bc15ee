#include "platform/env.h"

#include "platform/posix/posix_env.h"

namespace platform {

namespace {
Env* installed = nullptr;
}  // namespace

Env& CurrentEnv() {
  static PosixEnv host;
  return installed != nullptr ? *installed : host;
}

void SetEnv(Env* env) { installed = env; }

}  // namespace platform
