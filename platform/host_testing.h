// Test entry to the host half (either one): its memory of the host's
// current directory.
#pragma once

namespace platform {

// The host's current directory is read once, as Sifter never changes it; a
// test that changes it calls this so that the next lookup reads it again.
void ForgetHostCurrentDirectoryForTesting();

// Closes every file the host's Env still has open. A stop closes no file
// (as designed), which in a test's own process leaves them open; Windows
// will not remove a folder that holds an open file.
void CloseHostFilesForTesting();

}  // namespace platform
