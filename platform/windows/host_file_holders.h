// Who holds the BBS's files open, on Windows: the host half of
// platform/file_holders.h.
//
// A look asks the Restart Manager (RmStartSession, RmRegisterResources,
// RmGetList) which processes have any of the watched files open, this one
// left out; only when there are some, once more for each file, to tell
// which each holds. A holder goes by its executable's file name
// (QueryFullProcessImageNameW, else the process list's, else the Restart
// Manager's own name for it).
//
// A look takes milliseconds, far more than a purge, and only a process of
// the DOSBox family can stop the run. So the check before each user takes
// the list of running processes (CreateToolhelp32Snapshot), and looks again
// only while a process of that family runs; the last look stands otherwise.
// The list itself is taken at most every 100 ms and twenty times what it
// took (a holder that came since is found that much later). A thorough
// check always looks.
//
// Under Wine the Restart Manager answers that nobody holds any file: there
// nobody is ever seen.
#pragma once

#include "platform/file_holders.h"
