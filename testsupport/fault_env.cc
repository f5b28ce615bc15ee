/*
 * Puts a counting, faulting and tracing layer in front of a wrapped Env. Most operations run the
 * same course: Begin counts the call and looks for a plan that hits it, the wrapped call is made
 * or the planned error takes its place, and Record appends the outcome to the trace and hands the
 * result back. A successful open or create files its DOS path under the handle, so that later
 * handle calls can be traced by path until Close drops it. Counts run from construction and are
 * not reset, so a plan has to be added before the operation it is meant to hit. The free functions
 * at the end work on a finished trace alone.
 */
#include "testsupport/fault_env.h"

#include <map>

namespace testsupport {

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a name. The "?" is reached only by a value outside the enumerators.
const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::kAny:
      return "any";
    case FileOp::kQuery:
      return "query";
    case FileOp::kOpen:
      return "open";
    case FileOp::kCreate:
      return "create";
    case FileOp::kSeek:
      return "seek";
    case FileOp::kRead:
      return "read";
    case FileOp::kWrite:
      return "write";
    case FileOp::kSize:
      return "size";
    case FileOp::kClose:
      return "close";
    case FileOp::kDelete:
      return "delete";
    case FileOp::kTruncate:
      return "truncate";
    case FileOp::kFields:
      return "fields";
    case FileOp::kProbe:
      return "probe";
  }
  return "?";
}

// The k counts from the Env's construction, not from this call: with two writes already made, k =
// 3 hits the next write and k = 2 hits nothing.
void FaultEnv::FailOperation(FileOp kind, int k, int dosError) {
  plans_.push_back({kind, k, dosError, false, 0});
}

// The error stays 0 because a shortened operation is still forwarded and reports the wrapped Env's
// own result.
void FaultEnv::ShortenOperation(FileOp kind, int k, size_t bytes) {
  plans_.push_back({kind, k, 0, true, bytes});
}

void FaultEnv::OverrideCurrentDirectory(char drive, std::string directory) {
  directories_[drive] = std::move(directory);
}

// Looks the kind up with find, since operator[] would insert an entry and cannot be used on a
// const map. A kind not yet seen counts as 0.
int FaultEnv::Count(FileOp kind) const {
  auto it = counts_.find(kind);
  return it == counts_.end() ? 0 : it->second;
}

std::string FaultEnv::TraceText() const {
  std::string text;
  for (const FileOpRecord& record : trace_) {
    text += FileOpName(record.op);
    text += ' ';
    text += record.path;
    // Only these four kinds print their amount. A truncate's size is kept in its record but does
    // not appear in the text.
    if (record.op == FileOp::kRead || record.op == FileOp::kWrite || record.op == FileOp::kSeek ||
        record.op == FileOp::kFields) {
      text += ' ' + std::to_string(record.amount);
    }
    text += " -> " + std::to_string(record.result) + "\n";
  }
  return text;
}

// Each operation moves two counters, its own kind's and the one for kAny, so a third call that is
// the first read matches both {kAny, 3} and {kRead, 1}. The first match in the order the plans
// were added wins, and any later match is ignored for that operation. Plans are not removed: the
// counts only rise, so a spent plan does not match again.
std::optional<FaultEnv::Plan> FaultEnv::Begin(FileOp kind) {
  int all = ++counts_[FileOp::kAny];
  int ofKind = ++counts_[kind];
  for (const Plan& plan : plans_) {
    if (plan.kind == FileOp::kAny ? plan.k == all : plan.kind == kind && plan.k == ofKind) {
      return plan;
    }
  }
  return std::nullopt;
}

// Returns the result it was given, so a caller can trace an operation and return from it in one
// statement.
int FaultEnv::Record(FileOp kind, const std::string& path, int result, int64_t amount) {
  trace_.push_back({kind, path, result, amount});
  return result;
}

std::string FaultEnv::PathOf(platform::FileHandle handle) const {
  auto it = paths_.find(handle);
  return it == paths_.end() ? "#" + std::to_string(handle) : it->second;
}

// On a planned failure isDirectory is left as the caller had it.
int FaultEnv::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  auto plan = Begin(FileOp::kQuery);
  if (plan && !plan->shorten) return Record(FileOp::kQuery, dosPath, plan->error, 0);
  return Record(FileOp::kQuery, dosPath, wrapped().QueryAttributes(dosPath, isDirectory), 0);
}

int FaultEnv::OpenExisting(const std::string& dosPath, platform::FileHandle* handle) {
  auto plan = Begin(FileOp::kOpen);
  if (plan && !plan->shorten) return Record(FileOp::kOpen, dosPath, plan->error, 0);
  int result = wrapped().OpenExisting(dosPath, handle);
  // Only a successful open gives a valid handle to file the path under. Assigning replaces the
  // entry if a handle number comes round again.
  if (result == 0) paths_[*handle] = dosPath;
  return Record(FileOp::kOpen, dosPath, result, 0);
}

int FaultEnv::OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) {
  // Counted before the plan is looked at, so a read-only open that is made to fail still adds to
  // ReadOnlyOpenCount().
  ++readOnlyOpens_;
  auto plan = Begin(FileOp::kOpen);
  if (plan && !plan->shorten) return Record(FileOp::kOpen, dosPath, plan->error, 0);
  int result = wrapped().OpenReadOnly(dosPath, handle);
  if (result == 0) paths_[*handle] = dosPath;
  return Record(FileOp::kOpen, dosPath, result, 0);
}

int FaultEnv::Create(const std::string& dosPath, platform::FileHandle* handle) {
  auto plan = Begin(FileOp::kCreate);
  if (plan && !plan->shorten) return Record(FileOp::kCreate, dosPath, plan->error, 0);
  int result = wrapped().Create(dosPath, handle);
  if (result == 0) paths_[*handle] = dosPath;
  return Record(FileOp::kCreate, dosPath, result, 0);
}

// The requested position is traced whether the seek succeeds or fails.
int FaultEnv::Seek(platform::FileHandle handle, int32_t position) {
  auto plan = Begin(FileOp::kSeek);
  if (plan && !plan->shorten) return Record(FileOp::kSeek, PathOf(handle), plan->error, position);
  return Record(FileOp::kSeek, PathOf(handle), wrapped().Seek(handle, position), position);
}

// The byte count is zeroed before the plan is applied, so a planned failure reports nothing moved
// whatever the caller's variable held.
int FaultEnv::Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) {
  auto plan = Begin(FileOp::kRead);
  *got = 0;
  if (plan && !plan->shorten) return Record(FileOp::kRead, PathOf(handle), plan->error, 0);
  // A plan can only lower the count: with bytes = 3 a read of 8 becomes 3, while a read of 2 stays
  // 2.
  if (plan && plan->bytes < count) count = plan->bytes;
  int result = wrapped().Read(handle, buffer, count, got);
  return Record(FileOp::kRead, PathOf(handle), result, static_cast<int64_t>(*got));
}

int FaultEnv::Write(platform::FileHandle handle, const void* buffer, size_t count,
                    size_t* written) {
  auto plan = Begin(FileOp::kWrite);
  *written = 0;
  if (plan && !plan->shorten) return Record(FileOp::kWrite, PathOf(handle), plan->error, 0);
  if (plan && plan->bytes < count) count = plan->bytes;
  int result = wrapped().Write(handle, buffer, count, written);
  return Record(FileOp::kWrite, PathOf(handle), result, static_cast<int64_t>(*written));
}

// Shares the write counter, so after one Write an Overwrite is write number 2. The held flag
// starts out true and stays so on a planned failure, as the wrapped call that could change it is
// not made.
int FaultEnv::Overwrite(platform::FileHandle handle, const void* buffer, size_t count,
                        size_t* written, bool* held) {
  auto plan = Begin(FileOp::kWrite);
  *written = 0;
  *held = true;
  if (plan && !plan->shorten) return Record(FileOp::kWrite, PathOf(handle), plan->error, 0);
  if (plan && plan->bytes < count) count = plan->bytes;
  int result = wrapped().Overwrite(handle, buffer, count, written, held);
  return Record(FileOp::kWrite, PathOf(handle), result, static_cast<int64_t>(*written));
}

int FaultEnv::ReadRecordFields(platform::FileHandle handle, const platform::RecordField& field,
                               size_t count, uint8_t* fields, size_t* records) {
  auto plan = Begin(FileOp::kFields);
  *records = 0;
  if (plan && !plan->shorten) return Record(FileOp::kFields, PathOf(handle), plan->error, 0);
  // The limit is in bytes but count is in records, so the division rounds down to whole records: 5
  // bytes over records of 2 allow 2 records.
  if (plan && plan->bytes / field.recordSize < count) count = plan->bytes / field.recordSize;
  int result = wrapped().ReadRecordFields(handle, field, count, fields, records);
  return Record(FileOp::kFields, PathOf(handle), result, static_cast<int64_t>(*records));
}

int FaultEnv::FindRecords(platform::FileHandle handle, const platform::RecordField& field,
                          const uint8_t* value, size_t count, uint32_t* matches, size_t* found,
                          size_t* records) {
  auto plan = Begin(FileOp::kFields);
  *found = 0;
  *records = 0;
  if (plan && !plan->shorten) return Record(FileOp::kFields, PathOf(handle), plan->error, 0);
  if (plan && plan->bytes / field.recordSize < count) count = plan->bytes / field.recordSize;
  int result = wrapped().FindRecords(handle, field, value, count, matches, found, records);
  // The amount traced is the number of records gone through, not the number of matches in found.
  return Record(FileOp::kFields, PathOf(handle), result, static_cast<int64_t>(*records));
}

int FaultEnv::FileSize(platform::FileHandle handle, int32_t* size) {
  auto plan = Begin(FileOp::kSize);
  if (plan && !plan->shorten) return Record(FileOp::kSize, PathOf(handle), plan->error, 0);
  return Record(FileOp::kSize, PathOf(handle), wrapped().FileSize(handle, size), 0);
}

// Uses the same counter and trace kind as FileSize, so a trace does not tell the two apart and a
// plan for the k-th size may hit either.
int FaultEnv::LastFileSize(platform::FileHandle handle, int32_t* size) {
  auto plan = Begin(FileOp::kSize);
  if (plan && !plan->shorten) return Record(FileOp::kSize, PathOf(handle), plan->error, 0);
  return Record(FileOp::kSize, PathOf(handle), wrapped().LastFileSize(handle, size), 0);
}

int FaultEnv::Close(platform::FileHandle handle) {
  auto plan = Begin(FileOp::kClose);
  // The path has to be taken before the entry is erased below; afterwards PathOf would give only
  // "#" and the number.
  std::string path = PathOf(handle);
  int result = wrapped().Close(handle);
  paths_.erase(handle);
  // The planned error replaces the result only after the wrapped close has been made, unlike the
  // other operations, which return before forwarding.
  if (plan && !plan->shorten) result = plan->error;
  return Record(FileOp::kClose, path, result, 0);
}

int FaultEnv::Delete(const std::string& dosPath) {
  auto plan = Begin(FileOp::kDelete);
  if (plan && !plan->shorten) return Record(FileOp::kDelete, dosPath, plan->error, 0);
  return Record(FileOp::kDelete, dosPath, wrapped().Delete(dosPath), 0);
}

int FaultEnv::Truncate(platform::FileHandle handle, int32_t size) {
  auto plan = Begin(FileOp::kTruncate);
  if (plan && !plan->shorten) return Record(FileOp::kTruncate, PathOf(handle), plan->error, size);
  return Record(FileOp::kTruncate, PathOf(handle), wrapped().Truncate(handle, size), size);
}

// Does not go through Begin, which would also raise the kAny count and shift the k of later plans.
// The wrapped probe is always made and only its error and reason are replaced. The loop does not
// stop at a match, so of two plans for the same probe the one added last wins.
platform::PathProbe FaultEnv::Probe(const std::string& dosPath, platform::FileAccess access) {
  int k = ++counts_[FileOp::kProbe];
  platform::PathProbe probe = wrapped().Probe(dosPath, access);
  for (const Plan& plan : plans_) {
    if (plan.kind == FileOp::kProbe && plan.k == k && !plan.shorten) {
      probe.error = plan.error;
      probe.reason = "a fault injected by the test";
    }
  }
  return probe;
}

char FaultEnv::CurrentDrive() { return drive_ ? *drive_ : wrapped().CurrentDrive(); }

// The drive letter is matched exactly as given, so an override for 'C' does not answer for 'c'. An
// overridden drive reports success without asking the wrapped Env.
bool FaultEnv::CurrentDirectory(char drive, std::string* directory) {
  auto it = directories_.find(drive);
  if (it == directories_.end()) return wrapped().CurrentDirectory(drive, directory);
  *directory = it->second;
  return true;
}

std::vector<FileOpRecord> OperationsOf(const std::vector<FileOpRecord>& trace, FileOp kind,
                                       std::string_view pathEnd) {
  std::vector<FileOpRecord> operations;
  for (const FileOpRecord& record : trace) {
    if ((kind == FileOp::kAny || record.op == kind) && record.path.ends_with(pathEnd)) {
      operations.push_back(record);
    }
  }
  return operations;
}

std::vector<int64_t> AmountsOf(const std::vector<FileOpRecord>& operations) {
  std::vector<int64_t> amounts;
  for (const FileOpRecord& record : operations) amounts.push_back(record.amount);
  return amounts;
}

std::vector<std::string> PathsOf(const std::vector<FileOpRecord>& operations) {
  std::vector<std::string> paths;
  for (const FileOpRecord& record : operations) paths.push_back(record.path);
  return paths;
}

// Walks the trace once, keeping the latest seek position for each path. The position is not moved
// on by the bytes transferred: two reads after a seek to 100 both report 100. Passing kAny yields
// nothing, as no record carries that kind.
std::vector<Transfer> TransfersOf(const std::vector<FileOpRecord>& trace, FileOp kind,
                                  std::string_view pathEnd) {
  std::vector<Transfer> transfers;
  std::map<std::string, int64_t> positions;
  int number = 0;
  for (const FileOpRecord& record : trace) {
    if (record.op == FileOp::kSeek) positions[record.path] = record.amount;
    if (record.op != kind) continue;
    // Counted before the path filter, so the number matches the k that FailOperation would take
    // even when other files' operations lie between.
    ++number;
    if (!record.path.ends_with(pathEnd)) continue;
    auto position = positions.find(record.path);
    transfers.push_back(
        {number, position == positions.end() ? -1 : position->second, record.amount});
  }
  return transfers;
}

}  // namespace testsupport
