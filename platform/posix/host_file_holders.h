// Who holds the BBS's files open, on POSIX hosts: the host half of
// platform/file_holders.h.
//
// On Linux a look goes through /proc: every process's open file
// descriptors (/proc/<pid>/fd), each compared by device and inode with the
// watched files, and for a holder its executable's file name (the link
// /proc/<pid>/exe; its command name, /proc/<pid>/comm, where that can't be
// read or where that name is of the DOSBox family and the executable's is
// not, as for a program run under Wine or through a link). What a look
// can't see: the open files of another user's processes, unless Sifter runs
// as root (a DOSBox among them is reported as unseen by its command name);
// processes hidden by /proc's hidepid option or in another PID namespace;
// a file mapped into memory with its descriptor closed.
//
// A look costs a system call for every open descriptor of every process,
// far more than a purge. So:
// - At the start a write lease is tried on each watched file, and let go
//   at once (fcntl F_SETLEASE): the kernel grants one only on a file that
//   no other open file is on, so when every one is granted nobody holds
//   any of them and no look is made. (Leases are for the file's owner or
//   root, and not on every file system: where one is refused, the start
//   looks.)
// - Between looks the files are watched with fanotify (Linux 5.13 or later
//   lets any user do so, for files the user may read): every open of a
//   told file by another process, and any rename, deletion or attribute
//   change of one, is news; the check before each user reads the news (one
//   system call) and looks again only when there is some. This process's
//   own opens are news too, and passed over; each costs the kernel about a
//   microsecond, which is why a file this process opens for every user
//   (WatchedFile::told false) is not told.
// - By the clock, a look comes when the last one is at least 250 ms and
//   fifty times its own cost old (for the files not told). Where fanotify
//   is not to be had (an older kernel, a file system without file handles)
//   it comes after 50 ms and twenty times its cost: the checks then cost at
//   most a twentieth of the run, and a holder that came since is found that
//   much later.
// - The group is let go through a child process (ReleaseGroup), so that
//   the kernel's wait to retire its marks does not hold the run up.

// On other POSIX systems no look can be made: nobody is ever seen. (Nor
// when /proc can't be read.)
#pragma once

#include "platform/file_holders.h"

namespace platform {

// For the tests: how many looks the host's source has made, and whether
// it is told of opens (fanotify) or looks again by the clock.
int HostHolderLooks();
bool HostHolderNotified();
// For the tests: from the next Watch on, do without fanotify (true) or use
// it where the host has it (false, the default).
void SetHostHolderFallbackForTesting(bool fallback);

}  // namespace platform
