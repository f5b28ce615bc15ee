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
// line to the run's hints (platform/hints.h).
void HintAboutFailure(const std::string& path, platform::FileAccess access, int error);

// After FindFile found name nowhere along directoryList: adds hints that say
// where it looked. Each host folder counts once; with two folders or fewer,
// one FailureText line each (why the host has no such file there, an
// unmapped drive or a missing folder included); with more, one line naming
// the folders searched, in order.
void HintAboutSearch(const std::string& name, const std::string& directoryList);

}  // namespace bbsfiles
