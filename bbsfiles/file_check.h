// Looking ahead at the file operations that can end the run, and telling
// the sysop in host terms why one did: which host path a DOS name became and
// what the host made of it.
//
// Both ask the Env in use for a probe (platform::Env::Probe), which changes
// nothing: a run through a ReadOnlyEnv (sifter-preview) foresees what sifter
// would meet.
#pragma once

#include <optional>
#include <string>

#include "bbsfiles/runtime_error.h"
#include "platform/env.h"

namespace bbsfiles {

// A file operation that would end the run through the run-time error stop.
struct ForeseenStop {
  std::string dosPath;  // the name as the operation would use it
  FileRole role;
  FileStep step;
  platform::PathProbe probe;  // probe.error is the stop's number

  // "Runtime error 002 at 1500:0010.", as the stop would write it.
  std::string Line() const { return RuntimeErrorLine(probe.error, role, step); }
};

// What RecordFile::Open of path, the log's creation at path, or DeleteFile
// of path would give, the name cut as they cut it: nullopt when the
// operation would succeed.
std::optional<ForeseenStop> ForeseeOpen(const std::string& path, FileRole role);
std::optional<ForeseenStop> ForeseeCreate(const std::string& path, FileRole role);
std::optional<ForeseenStop> ForeseeDelete(const std::string& path, FileRole role);

// One line on the failure of an operation on dosPath, for the sysop:
// "C:\VBBS\MAIL\EMAIL.DAT, on the host /srv/c/VBBS/MAIL/EMAIL.DAT: there is
// no such file in /srv/c/VBBS/MAIL" (without the host part when the name
// reaches no host folder). When the probe foresees no failure (the host
// refused only when asked), error's meaning stands in for its reason.
std::string FailureText(const std::string& dosPath, const platform::PathProbe& probe, int error);

// Ends the run as the foreseen operation would: the FailureText line to the
// run's hints, then the run-time error stop with its number and location.
[[noreturn]] void StopAsForeseen(const ForeseenStop& stop);

// After operation access on path failed with error: adds the FailureText
// line to the run's hints (platform/hints.h), and for 3 the drive's
// probable folder (HintAboutDrive).
void HintAboutFailure(const std::string& path, platform::FileAccess access, int error);

// After FindFile found name nowhere along directoryList: adds hints that say
// where it looked. Each host folder counts once; with two folders or fewer,
// one FailureText line each (why the host has no such file there, an
// unmapped drive or a missing folder included); with more, one line naming
// the folders searched, in order. For SYSPATHS.CFG, when the current folder
// holds a VBBS folder with one (a run from the folder above the BBS's), a
// last line says to change into it: "cd VBBS".
void HintAboutSearch(const std::string& name, const std::string& directoryList);

// The host folder that the drive of a full DOS folder ("C:\VBBS\DATA")
// probably stands for, from where the BBS lies: a folder R that holds the
// DOS folder's folders below its root (R/VBBS/DATA), where R is the folder
// above the current folder, or else above the folder that holds SYSPATHS.CFG,
// when those end in the DOS folder's first folders (R is the folder above a
// VBBS one for C:\VBBS\...), or the folder above the drive's own folder.
// "" when none holds them, or when R is the drive's own folder already.
std::string ProbableDriveFolder(const std::string& dosFolder);

// The command that gives drive letter the host folder, in the host shell's
// words: "export SIFTER_DRIVE_C=/srv/c" (POSIX), "set SIFTER_DRIVE_C=C:\c"
// (the command prompt), the folder quoted when it must be.
std::string DriveSettingCommand(char letter, const std::string& hostFolder);

// After an operation on path failed with 3 (path not found: a drive with no
// folder, a folder on the way missing): when ProbableDriveFolder finds the
// folder its drive should be, adds a hint that proposes it ("drive C: is
// probably the folder /srv/c, which holds VBBS\DATA: export
// SIFTER_DRIVE_C=/srv/c").
void HintAboutDrive(const std::string& path);

// For a DOS folder that was found (the data folder the preview read the
// users from): when ProbableDriveFolder names another folder than its drive
// stands for (on Windows the machine's own drive while SIFTER_DRIVE_C is not
// set and a DOSBox drive lies above the current folder; anywhere a drive
// variable that names another copy of the BBS), adds a hint that says
// which folder the drive is and which one the BBS's place suggests.
void HintAboutDriveChoice(const std::string& dosFolder);

}  // namespace bbsfiles
