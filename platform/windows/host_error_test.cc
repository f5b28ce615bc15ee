/*
 * Checks DosErrorFromWin32 against a table that names its inputs by the windows.h constants, so
 * the bare numbers in the function's switch are compared with the system's own values.
 */
#include "platform/windows/host_error.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace platform {
namespace {

TEST(DosErrorFromWin32Test, DosCodesPassDevicesAreCriticalErrorsAndAFullDiskIs101) {
  // Both ends of the device range have a row (19 gives 150, 31 gives 162). The last four rows
  // match no case and take the default, 162.
  const struct {
    DWORD win32;
    int dos;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_ACCESS, 12},
      {ERROR_INVALID_DRIVE, 15},
      {ERROR_SHARING_VIOLATION, 32},
      {ERROR_LOCK_VIOLATION, 33},
      {ERROR_WRITE_PROTECT, 150},
      {ERROR_NOT_READY, 152},
      {ERROR_CRC, 154},
      {ERROR_SEEK, 156},
      {ERROR_SECTOR_NOT_FOUND, 158},
      {ERROR_WRITE_FAULT, 160},
      {ERROR_READ_FAULT, 161},
      {ERROR_GEN_FAILURE, 162},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_DISK_FULL, 101},
      {ERROR_INVALID_NAME, 3},
      {ERROR_BAD_PATHNAME, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_DIRECTORY, 3},
      {ERROR_INVALID_HANDLE, 162},
      {ERROR_NOT_ENOUGH_MEMORY, 162},
      {ERROR_BAD_NETPATH, 162},
      {ERROR_NETNAME_DELETED, 162},
  };
  for (const auto& c : cases) {
    // Streams the Win32 code, since the loop goes on after a mismatch.
    EXPECT_EQ(DosErrorFromWin32(c.win32), c.dos) << c.win32;
  }
}

}  // namespace
}  // namespace platform
