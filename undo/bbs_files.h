// The BBS's files as the undo reaches them, and the lines its failures,
// conflicts and skips add to the outcome.
//
// A file is reached through the Env in use by the DOS path (on Z:) of the
// host path the journal holds, as FileInFolder and UserFileInFolder take it
// (platform::DosPathOfHostPath), each opened
// once for the whole restore, in place and without a lock, like sifter:
// the BBS may be running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "journal/entries.h"
#include "platform/env.h"
#include "undo/journaled_run.h"
#include "undo/restore.h"

namespace undo {

// A DOS error number as the undo names it: "disk full (101)".
std::string ErrorText(int error);

// "error: DOING NAME (DOSPATH): ERRORTEXT", counted as a failure.
void ReportFailure(RestoreOutcome& out, const std::string& name, const std::string& dosPath,
                   const std::string& doing, int error);
// "conflict: TEXT: kept", counted as a conflict.
void ReportConflict(RestoreOutcome& out, const std::string& text);
// "conflict: TEXT", counted as a conflict: a purged user whose number is
// someone else's now, of whom nothing was kept or restored.
void ReportTakenNumber(RestoreOutcome& out, const std::string& text);
// "skipped: TEXT", counted as skipped.
void ReportSkip(RestoreOutcome& out, const std::string& text);

// The DOS path of the file name in a journaled folder; "" when the journal
// does not place it (its folder's entry was lost, the host could not say,
// or the folder can't be reached) or places it where the run could not
// have had it: a journal is read only for host paths that the run's own
// lookups could have given (platform::IsPlainHostPath).
std::string FileInFolder(const journal::Folder* folder, const std::string& name);

// The DOS path of the user file the run opened: "USERFILE.DAT" in the host
// folder that the journal's USER-FILE entry names, when that folder is the
// data folder or the folder the run started in (the file search tries the
// current folder first) and the entry's last part is that name in any
// letter case; "" otherwise. Nothing of the entry's path but its choice of
// one of those two folders is used.
std::string UserFileInFolder(const JournaledRun& run);

// The files the restore opens, each once by its DOS path, all closed
// together; every failure is reported (ReportFailure) under the file's name
// and the call gives false.
class BbsFiles {
 public:
  explicit BbsFiles(RestoreOutcome& out) : out_(out) {}
  ~BbsFiles() { CloseAll(); }
  BbsFiles(const BbsFiles&) = delete;
  BbsFiles& operator=(const BbsFiles&) = delete;

  // The open file, or nothing after a failure (reported once per file).
  std::optional<platform::FileHandle> Open(const std::string& name, const std::string& dosPath);
  bool Size(platform::FileHandle handle, int32_t* size);
  // Reads up to count bytes at position; *got says how many came.
  bool ReadAt(platform::FileHandle handle, int32_t position, uint8_t* bytes, size_t count,
              size_t* got);
  // Writes all count bytes at position; fewer is a full disk.
  bool WriteAt(platform::FileHandle handle, int32_t position, const uint8_t* bytes, size_t count);
  bool Truncate(platform::FileHandle handle, int32_t size);
  void CloseAll();

 private:
  bool Check(platform::FileHandle handle, const std::string& doing, int error);

  RestoreOutcome& out_;
  std::map<std::string, platform::FileHandle> open_;
  std::set<std::string> failed_;
  std::map<platform::FileHandle, std::pair<std::string, std::string>> names_;
};

}  // namespace undo
