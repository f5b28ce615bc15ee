// The rule for the reparse points (symbolic links, junctions) on the way to
// a file that Sifter creates, truncates, writes or deletes, Windows' form of
// the POSIX host's link rule (platform/posix/host_links.h).
//
// A reparse point met on the path as written (the file's own, or one that
// stands for a folder on the way) is followed only when it belongs to the
// user running the program, to the Administrators group (an elevated
// sysop's files do) or to SYSTEM, and so does the folder that holds it;
// otherwise the path is refused as access denied (5) before anything is
// changed, and the refusal names the link and the owners. Where the host
// can't tell an owner (no security information on the volume), the link is
// followed. The folder's access list is not read for who else may write in
// it: an owner of the folder's is the one this can tell apart. Nor are the
// links inside a link's target looked at, which the host resolves itself.
#pragma once

#include <string>

namespace platform {

struct UntrustedLink {
  std::string link;         // its host path
  std::string owner;        // the account it belongs to, as the host names it
  std::string folder;       // the folder that holds it
  std::string folderOwner;  // the folder's account
};

// "C:\bbs\DATA\SIFTER.LOG is a link of MACHINE\guest in C:\bbs\DATA (of
// MACHINE\guest): it is not followed (...)".
std::string UntrustedLinkText(const UntrustedLink& refused);

// The first reparse point on the way to the full path hostPath (its last
// component's own too when followLast) that the rule refuses: true with
// *refused filled.
bool FindUntrustedLink(const std::wstring& hostPath, bool followLast, UntrustedLink* refused);

}  // namespace platform
