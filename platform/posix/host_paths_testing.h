// Test entry to the host path lookup.
#pragma once

namespace platform {

// The host's current directory is read once, as Sifter never changes it; a
// test that changes it calls this so that the next lookup reads it again.
void ForgetHostCurrentDirectoryForTesting();

}  // namespace platform
