// DOS paths on the host: drive letters, the current drive and directory, and
// the case-insensitive lookup of each component.
//
// Z: is always the host root "/". A: to Y: are the directories named by
// SIFTER_DRIVE_<LETTER> (a relative value is taken from the host's current
// directory, which Sifter never changes, so it is the one it started in; an
// empty value leaves the drive unmapped). Every path on an unmapped drive is
// "path not found" (3). The current drive is the mapped drive whose root
// holds the host's current directory (the deepest root wins, the earlier
// letter on a tie), else Z:; its current directory is the host's, relative to
// that root; every other drive's is its root.
//
// ReadDriveTable() reads the environment and the current directory each time
// it is called, and every Env call reads a fresh table; only the resolved
// form of each existing root is remembered, for as long as its variable's
// value and the current directory stay the same.
#pragma once

#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

namespace platform {

struct DriveTable {
  // Host directory of each drive, 'A' at index 0; "" when unmapped. Roots
  // that exist are given with symbolic links resolved.
  std::array<std::string, 26> roots;
  char currentDrive = 'Z';
  // Components of the current drive's current directory below its root, as
  // host names; unknown when the host's current directory can't be read.
  std::vector<std::string> currentDirectory;
  bool currentDirectoryKnown = true;
};

DriveTable ReadDriveTable();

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

enum class Lookup {
  kExisting,  // the last component must exist (open, delete, attribute query)
  kCreate,    // the last component may be new: it then keeps its name as written
};

// The host path of a DOS path. Each component is matched exactly first, else
// by the first ASCII case-insensitive match in byte order among the entries
// of its directory; a path in or below the current directory keeps that
// directory as the host spells it. Returns 0, or 3 (unmapped drive, a directory on the way
// missing or not a directory), 2 (kExisting: the last component is missing
// and its directory exists), or another DOS number from the host's error.
int ToHostPath(const DriveTable& drives, const std::string& dosPath, Lookup lookup,
               std::string* hostPath);

// ToHostPath for an existing entry, with its status (symbolic links
// followed): 0, or the DOS number of the lookup or of the status call.
int StatDosPath(const DriveTable& drives, const std::string& dosPath, std::string* hostPath,
                struct stat* info);

}  // namespace platform
