#include "platform/env.h"

#include "platform/host.h"

namespace platform {

namespace {
Env* installed = nullptr;
}  // namespace

Env& CurrentEnv() { return installed != nullptr ? *installed : HostEnv(); }

void SetEnv(Env* env) { installed = env; }

}  // namespace platform
