// Test entry to the host path lookup.
#pragma once

#include "platform/dos_path.h"
#include "platform/host_testing.h"

namespace platform {

// The drive table built afresh (CurrentDriveTable keeps it).
DriveTable ReadDriveTable();

}  // namespace platform
