#include "undo/log_restore.h"

#include <string>

#include "bbsfiles/log_file.h"
#include "console/report.h"
#include "platform/dos_errors.h"
#include "platform/env.h"
#include "undo/bbs_files.h"

namespace undo {

namespace {

const std::string kLogName = "SIFTER.LOG";

// The log's text as the run wrote it: the title; the column header once
// the pass had the user file; each purged user's line.
std::string RunLogText(const JournaledRun& run) {
  std::string text = console::TitleLogText();
  if (run.userFile) text += console::ColumnHeaderLogText();
  for (const journal::UserEntry* user : run.users) {
    text += console::PurgedUserLogText(user->userNumber, user->record);
  }
  return text;
}

// The bytes of the log open at handle, into *now, and the log closed; the
// error number of the first step that failed, or 0.
int ReadLog(platform::FileHandle handle, std::string* now) {
  platform::Env& env = platform::CurrentEnv();
  int32_t size = 0;
  size_t got = 0;
  int error = env.FileSize(handle, &size);
  if (error == 0) {
    now->resize(static_cast<uint32_t>(size));
    error = env.Read(handle, now->data(), now->size(), &got);
    now->resize(got);
  }
  int closeError = env.Close(handle);
  return error != 0 ? error : closeError;
}

bool PutBack(const std::string& dos, const std::string& bytes, RestoreOutcome& out) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileHandle handle = -1;
  int error = env.Create(dos, &handle);
  if (error != 0) {
    ReportFailure(out, kLogName, dos, "can't create", error);
    return false;
  }
  size_t written = 0;
  error = env.Write(handle, bytes.data(), bytes.size(), &written);
  if (error == 0 && written != bytes.size()) error = platform::kDiskFull;
  int closeError = env.Close(handle);
  if (error == 0) error = closeError;
  if (error != 0) {
    ReportFailure(out, kLogName, dos, "can't write", error);
    return false;
  }
  return true;
}

}  // namespace

void RestoreLog(const JournaledRun& run, const RestoreRequest& request, RestoreOutcome& out) {
  // The entry comes before the log is created: a whole journal without
  // it is the journal of a run that stopped before that.
  if (!run.previousLog && !run.damaged) return;
  std::string dos = FileInFolder(run.DataFolder(), kLogName);
  if (!run.previousLog || dos.empty()) {
    ReportSkip(out, "SIFTER.LOG: the journal does not hold the log before the run");
    return;
  }
  const journal::PreviousLogEntry& previous = *run.previousLog;
  auto kind = static_cast<bbsfiles::PreviousLog::Kind>(previous.kind);
  if (kind == bbsfiles::PreviousLog::Kind::kNotAFile) return;  // the run could not replace it
  platform::Env& env = platform::CurrentEnv();
  platform::FileHandle handle = -1;
  int error = env.OpenReadOnly(dos, &handle);
  if (error == platform::kFileNotFound || error == platform::kPathNotFound) {
    if (kind == bbsfiles::PreviousLog::Kind::kNone) return;  // never created
    ReportConflict(out, "SIFTER.LOG: it is gone");
    return;
  }
  if (error != 0) {
    ReportFailure(out, kLogName, dos, "can't open", error);
    return;
  }
  std::string now;
  error = ReadLog(handle, &now);
  if (error != 0) {
    ReportFailure(out, kLogName, dos, "can't read", error);
    return;
  }
  if (kind == bbsfiles::PreviousLog::Kind::kFile && now == previous.bytes) {
    ++out.unchanged;
    return;
  }
  std::string wrote = RunLogText(run);
  bool asWritten =
      now == wrote || (!run.EndedNormally() && wrote.compare(0, now.size(), now) == 0 &&
                       now.size() <= wrote.size());
  if (!asWritten) {
    ReportConflict(out, "SIFTER.LOG: it holds other text than the run wrote");
    return;
  }
  if (kind == bbsfiles::PreviousLog::Kind::kNone) {
    if (!request.dryRun) {
      if (int deleted = env.Delete(dos)) {
        ReportFailure(out, kLogName, dos, "can't delete", deleted);
        return;
      }
    }
    ++out.restored;
    out.lines.push_back(std::string("SIFTER.LOG: ") +
                        (request.dryRun ? "would delete" : "deleted") + " it (the run created it)");
    return;
  }
  if (!request.dryRun && !PutBack(dos, previous.bytes, out)) return;
  ++out.restored;
  out.lines.push_back(
      std::string("SIFTER.LOG: ") + (request.dryRun ? "would restore" : "restored") +
      " the log from before the run (" + std::to_string(previous.bytes.size()) + " bytes)");
}

}  // namespace undo
