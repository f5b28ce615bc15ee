// Test entry to the guarded copy: how often it caught its SIGBUS.
#pragma once

#include <cstddef>

namespace platform {

// Copies that a page they could not touch ended early, since the process
// started.
size_t GuardedCopyFaultsForTesting();

}  // namespace platform
