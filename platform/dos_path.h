// DOS paths taken apart: a drive table (which drives exist, which one is
// current and its current directory) and the parse of a path against it.
// Nothing here asks the host; each host half fills the table and resolves
// the parsed components (platform/posix/host_paths.h,
// platform/windows/host_paths.h).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {

struct DriveTable {
  // Host directory of each drive, 'A' at index 0, in the host's form (on
  // POSIX with symbolic links resolved where it exists, on Windows a full
  // path in UTF-8); "" when the drive has none.
  std::array<std::string, 26> roots;
  char currentDrive = 'Z';
  // Components of the current drive's current directory below its root, as
  // the host names them (on Windows in code page 437); unknown when the
  // host's current directory can't be read or named.
  std::vector<std::string> currentDirectory;
  bool currentDirectoryKnown = true;
};

// The current directory of drive (either case) as DOS text without drive and
// leading "\" ("VBBS\DATA", "" for the root). False for an unmapped drive or
// when it is not known.
bool DriveCurrentDirectory(const DriveTable& drives, char drive, std::string* directory);

// A DOS path taken apart: its drive and the components below the drive's
// root, with "." and ".." applied (".." never climbs above the root) and
// empty components (doubled or trailing separators) left out.
struct DosLocation {
  char drive = 'Z';
  std::vector<std::string> components;
};

// 0, or 3 for an unmapped or invalid drive, or a relative path on a drive
// whose current directory is unknown. "\" and "/" both separate; a byte 0
// ends the path.
int ParseDosPath(const DriveTable& drives, const std::string& dosPath, DosLocation* location);

}  // namespace platform
