// The rule for the symbolic links on the way to a file that Sifter creates,
// truncates, writes or deletes: the BBS's files opened for writing, the
// log, the vote files, and the journal's folder.
//
// A symbolic link (the file's own, or one that stands for a folder on the
// way) is followed only when it belongs to the effective user or to root,
// and the folder that holds it belongs to one of them too and can be
// written by neither group nor others. Any other link could have been
// planted by another user, to aim Sifter's writes (which may be root's) at
// a file of that user's choice: such a path is refused as access denied
// (5), before anything is changed, and the refusal names the link, its
// owner and its folder's mode. A sysop's own link in a folder only the
// sysop can write is followed as before.
//
// The path is walked one component at a time from the root, each opened
// relative to the folder before it without following a link, so that no
// link met on the way can be swapped in after it was checked. Where the
// host resolves a whole path refusing every link (Linux's openat2), a path
// with no link on it costs one call.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// A link the rule refuses, and why.
struct UntrustedLink {
  std::string link;    // its host path
  uid_t owner = 0;     // the link's
  std::string folder;  // the folder that holds it
  uid_t folderOwner = 0;
  mode_t folderMode = 0;  // the permission bits
};

// "/srv/bbs/DATA/SIFTER.LOG is a symbolic link of user 1001 in /srv/bbs/DATA
// (mode 0777, of user 0), which other users can write: it is not followed (a
// link is followed only when it and its folder belong to you or root and
// no one else can write the folder)", with names for the ids the host has.
std::string UntrustedLinkText(const UntrustedLink& refused);

// How the last component of a path may be treated.
enum class LastLink {
  kFollow,  // a link there is followed by the rule, as one on the way
  kRefuse,  // a link there is never followed: ELOOP (the journal's folder)
};

// open(2) of the absolute hostPath with flags (O_CLOEXEC and O_NOFOLLOW are
// added) and mode, following links only by the rule: a descriptor, or -1
// with errno; EACCES with *refused filled when the rule refused a link.
// makeFolders: a missing folder on the way is made (mode 0700), as mkdir -p.
int OpenByLinkRule(const std::string& hostPath, int flags, mode_t mode, LastLink last,
                   UntrustedLink* refused, bool makeFolders = false);

// The folder that holds hostPath's last component, opened by the rule
// (a descriptor to pass to unlinkat with *name, or -1 with errno as above):
// for a delete, which removes a link itself and follows none in its place.
int OpenFolderByLinkRule(const std::string& hostPath, std::string* name, UntrustedLink* refused);

// The first link on the way to hostPath that the rule refuses (the last
// component's own too when followLast), found by looking only: true with
// *refused filled, false when the rule refuses none. For probes.
bool FindUntrustedLink(const std::string& hostPath, bool followLast, UntrustedLink* refused);

}  // namespace platform
