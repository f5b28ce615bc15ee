// Test entry to the host path lookup.
#pragma once

#include "platform/dos_path.h"

namespace platform {

// The drive table built afresh (CurrentDriveTable keeps it).
DriveTable ReadDriveTable();

// The host's current directory is read once, as Sifter never changes it; a
// test that changes it calls this so that the next lookup reads it again.
void ForgetHostCurrentDirectoryForTesting();

}  // namespace platform
