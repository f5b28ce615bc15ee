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
// far more than a purge. So between looks the files are watched with
// fanotify (Linux 5.13 or later lets any user do so, for files the user
// may read): every open of a watched file by another process, and any
// rename, deletion or attribute change of one, is told at once; the check
// before each user reads that news (one system call) and looks again only
// when there is some. Opens by this process are told too, and passed over.
// Where fanotify is not to be had (an older kernel, a file system without
// file handles), the check looks again only once the time since the last
// look is at least twenty times what that look took: the checks then cost
// at most a twentieth of the run, and a holder that came since is found
// that much later.
//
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
