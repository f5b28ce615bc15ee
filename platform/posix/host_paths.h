// DOS paths on a POSIX host: the drive table read from the environment and
// the host's current directory, and the case-insensitive lookup of each
// component of a parsed path (platform/dos_path.h).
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
// The drive variables are read at every Env call, and the host's current
// directory once: Sifter never changes it, so a run needs it once. The
// resolved form of each existing root is remembered for as long as its
// variable's value stays the same, and the whole table for as long as no
// variable changes and every mapped root exists.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/dos_path.h"

namespace platform {

// The table as the environment and the current directory give it now, not
// built again while the drive variables are as they were at the last call:
// what every Env call uses. Valid until the next call.
const DriveTable& CurrentDriveTable();
// Changes whenever CurrentDriveTable() gives a table built anew (one that
// may differ from the last): what was worked out on an earlier table stands
// while it stays the same.
uint64_t DriveTableGeneration();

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

// The host path ToHostPath finds when every component of the DOS path
// exists under exactly its own name, worked out without asking the host:
// its first guess, for a caller that can try the path in the call it needs
// anyway. False when the path can't be parsed or names no component below
// where the lookup starts.
bool ExactHostPathGuess(const DriveTable& drives, const std::string& dosPath,
                        std::string* hostPath);

// ToHostPath for an existing entry, with its status (symbolic links
// followed): 0, or the DOS number of the lookup or of the status call.
int StatDosPath(const DriveTable& drives, const std::string& dosPath, std::string* hostPath,
                struct stat* info);

// ToHostPath that also says, when it fails, how far the path resolved and
// why it stopped there, for a sysop: *hostPath is the host path the DOS path
// stands for (the resolved part, then the rest as written; "" when the drive
// has no host folder) and *reason names the step that failed in host terms
// (an unmapped drive with the variable to set, a drive folder or folder that
// does not exist, a missing file). The same result as ToHostPath.
int ExplainDosPath(const DriveTable& drives, const std::string& dosPath, Lookup lookup,
                   std::string* hostPath, std::string* reason);

}  // namespace platform
