// A file layer for tests that wraps another Env (usually the host's) and can
// make chosen operations fail or come up short.
//
// Every call is forwarded to the wrapped Env (EnvWrapper) and counted by
// kind, 1-based; LastFileSize counts, traces and fails as a size (FileOp::kSize),
// Overwrite as a write (FileOp::kWrite), FindRecords as a field read
// (FileOp::kFields).
// FailOperation(kind, k, error) makes the k-th operation of that kind (of any
// kind with FileOp::kAny) return error instead; a failed operation is not
// forwarded, except Close, which still closes the wrapped handle so no
// descriptor leaks, then reports the error. ShortenOperation(kind, k, bytes)
// forwards the k-th read or write with its count cut to at most bytes and
// returns 0 with the smaller count, as a host that delivered less would; a
// field read is forwarded for the records wholly within bytes (other kinds
// are not shortened).
// CurrentDrive and CurrentDirectory are forwarded uncounted unless
// overridden, and so is HostPathOf, which changes nothing and does not
// fail a run.
// A probe touches nothing: it is counted only as FileOp::kProbe (not in
// kAny) and is not traced, so a run's trace is the same whether or not it
// looked ahead; FailOperation(kProbe, k, error) makes the k-th probe answer
// error, with the wrapped Env's host path and a reason naming the fault.
// Every counted call is appended to trace(): its kind, its DOS path (for
// handle calls, the path the handle was opened or created with), its result,
// and for reads and writes the bytes moved, for seeks the position, for
// field reads the records given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace testsupport {

enum class FileOp {
  kAny,
  kQuery,
  kOpen,
  kCreate,
  kSeek,
  kRead,
  kWrite,
  kSize,
  kClose,
  kDelete,
  kTruncate,
  kFields,  // ReadRecordFields
  kProbe
};

// "query", "open", ... as used in TraceText().
const char* FileOpName(FileOp op);

struct FileOpRecord {
  FileOp op;
  std::string path;
  int result;
  int64_t amount;  // bytes read or written, the seek position, the truncated size, records
                   // given, else 0
};

class FaultEnv : public platform::EnvWrapper {
 public:
  explicit FaultEnv(platform::Env& wrapped) : EnvWrapper(wrapped) {}

  void FailOperation(FileOp kind, int k, int dosError);
  void ShortenOperation(FileOp kind, int k, size_t bytes);
  // Answers in place of the wrapped Env's current drive and directories.
  void OverrideCurrentDrive(char drive) { drive_ = drive; }
  void OverrideCurrentDirectory(char drive, std::string directory);

  // Operations so far of one kind (all of them with kAny).
  int Count(FileOp kind) const;
  // How many of the opens were OpenReadOnly calls.
  int ReadOnlyOpenCount() const { return readOnlyOpens_; }
  const std::vector<FileOpRecord>& trace() const { return trace_; }
  // The DOS path a handle open here was opened or created with, as trace()
  // names it; "#" and the number for any other handle.
  std::string PathOf(platform::FileHandle handle) const;
  // One line per operation: "open C:\X.DAT -> 0", "read C:\X.DAT 10 -> 0",
  // "fields C:\X.DAT 3 -> 0".
  std::string TraceText() const;

  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, platform::FileHandle* handle) override;
  // Counted, traced and failed as an open, like OpenExisting; also counted
  // on its own by ReadOnlyOpenCount().
  int OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) override;
  int Create(const std::string& dosPath, platform::FileHandle* handle) override;
  int Seek(platform::FileHandle handle, int32_t position) override;
  int Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override;
  // Counted, traced, failed and shortened as a write (FileOp::kWrite).
  int Overwrite(platform::FileHandle handle, const void* buffer, size_t count, size_t* written,
                bool* held) override;
  int ReadRecordFields(platform::FileHandle handle, const platform::RecordField& field,
                       size_t count, uint8_t* fields, size_t* records) override;
  // Counted, traced, failed and shortened as a field read (FileOp::kFields).
  int FindRecords(platform::FileHandle handle, const platform::RecordField& field,
                  const uint8_t* value, size_t count, uint32_t* matches, size_t* found,
                  size_t* records) override;
  int FileSize(platform::FileHandle handle, int32_t* size) override;
  int LastFileSize(platform::FileHandle handle, int32_t* size) override;
  int Close(platform::FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(platform::FileHandle handle, int32_t size) override;
  platform::PathProbe Probe(const std::string& dosPath, platform::FileAccess access) override;
  char CurrentDrive() override;
  bool CurrentDirectory(char drive, std::string* directory) override;

 private:
  struct Plan {
    FileOp kind;
    int k;
    int error;  // used when shorten is false
    bool shorten;
    size_t bytes;  // used when shorten is true
  };

  // Counts an operation of kind and returns the plan that hits it, if any.
  std::optional<Plan> Begin(FileOp kind);
  int Record(FileOp kind, const std::string& path, int result, int64_t amount);

  std::vector<Plan> plans_;
  std::map<FileOp, int> counts_;
  std::vector<FileOpRecord> trace_;
  std::map<platform::FileHandle, std::string> paths_;
  std::optional<char> drive_;
  int readOnlyOpens_ = 0;
  std::map<char, std::string> directories_;
};

// --- Reading a trace ------------------------------------------------------------

// The operations of trace of one kind (every kind with kAny) on a path that
// ends with pathEnd (on every path when it is empty), in their order.
std::vector<FileOpRecord> OperationsOf(const std::vector<FileOpRecord>& trace, FileOp kind,
                                       std::string_view pathEnd = {});
// Of each operation, its amount; its path.
std::vector<int64_t> AmountsOf(const std::vector<FileOpRecord>& operations);
std::vector<std::string> PathsOf(const std::vector<FileOpRecord>& operations);

// A read or a write of a trace and where it was made.
struct Transfer {
  int number;        // 1-based among the trace's operations of its kind, as FailOperation counts
  int64_t position;  // set by the last seek on the same path before it; -1 when none was
  int64_t bytes;     // moved
};
// The reads (kind kRead), field reads (kFields) or writes (kWrite) of trace on
// a path that ends with pathEnd (on every path when it is empty), in their
// order.
std::vector<Transfer> TransfersOf(const std::vector<FileOpRecord>& trace, FileOp kind,
                                  std::string_view pathEnd = {});

// The product's scoped installation, under the name the tests know.
using ScopedEnv = platform::ScopedEnv;

}  // namespace testsupport
