// DOS paths on a Windows host: the drive table read from the environment and
// the host's current directory, and the host path of a parsed DOS path
// (platform/dos_path.h).
//
// Every drive letter is the host's own drive of that letter, unless
// SIFTER_DRIVE_<LETTER> names a folder for it (a relative value is taken
// from the host's current directory, which Sifter never changes): then the
// DOS drive is that folder, as DOSBox's C: is a folder. Z: is a drive like
// the others. A letter that is neither mapped nor a drive of the host has no
// directories: every path on it is "path not found" (3).
//
// The current drive is the mapped drive whose folder holds the host's
// current directory (the deepest folder wins, the earlier letter on a tie),
// else the host's current drive, unless that letter is mapped elsewhere;
// its current directory is the host's below that root. A current directory
// DOS can't name (a network path without a drive, a name with characters
// code page 437 lacks) is unknown, so that relative names can't be found.
// Every other drive's current directory is its root.
//
// Windows names are case-blind already: a DOS component is the host's name
// as it stands, its bytes read as code page 437.
#pragma once

#include <string>

#include "platform/dos_path.h"

namespace platform {

// The table as the environment and the current directory give it now; kept
// while the drive variables stay the same. Valid until the next call.
const DriveTable& CurrentDriveTable();

// The host path of a DOS path, on the table CurrentDriveTable() gives: 0,
// or 3 (an unmapped drive that the host lacks, a relative path from an
// unknown current directory).
int ToHostPath(const std::string& dosPath, std::wstring* hostPath);

// ToHostPath in full, with the names the host keeps for the entries that
// exist (their letter case, their long form); a last component that does
// not exist keeps its name as written. For records kept outside the BBS.
int HostPathOf(const std::string& dosPath, std::wstring* hostPath);

// ToHostPath that also says, when it fails, how far the path resolved and
// why it stopped there, for a sysop: *hostPath is the host path the DOS path
// stands for (the resolved part, then the rest as written; "" when the drive
// has no host folder) and *reason names the step that failed in host terms
// (a drive neither mapped nor the host's, with the variable to set; a drive
// folder or folder that does not exist or is a file; a missing file).
// mustExist: the last component must exist (an open, a delete). The same
// result as the operation's own lookup.
int ExplainDosPath(const std::string& dosPath, bool mustExist, std::wstring* hostPath,
                   std::string* reason);

// The reason a Win32 error gives, in the host's words.
std::string HostReason(unsigned long hostError);

}  // namespace platform
