// Who holds the BBS's files open, on Windows: the host half of
// platform/file_holders.h.
//
// A look asks the Restart Manager, once for each watched file that exists
// (RmStartSession, RmRegisterResources, RmGetList): every process that has
// the file open, this one left out. A holder goes by its executable's file
// name (QueryFullProcessImageNameW, else the process list's, else the
// Restart Manager's own name for it).
//
// A look takes milliseconds, far more than a purge, and only a process of
// the DOSBox family can stop the run. So the check before each user takes
// the list of running processes (CreateToolhelp32Snapshot), and looks again
// only while a process of that family runs; the last look stands otherwise.
// A thorough check always looks.
//
// Under Wine the Restart Manager answers that nobody holds any file: there
// nobody is ever seen.
#pragma once

#include "platform/file_holders.h"
