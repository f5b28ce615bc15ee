// A file layer for tests that wraps another Env (usually the host's) and can
// make chosen operations fail or come up short.
//
// Every call is forwarded to the wrapped Env and counted by kind, 1-based.
// FailOperation(kind, k, error) makes the k-th operation of that kind (of any
// kind with FileOp::kAny) return error instead; a failed operation is not
// forwarded, except Close, which still closes the wrapped handle so no
// descriptor leaks, then reports the error. ShortenOperation(kind, k, bytes)
// forwards the k-th read or write with its count cut to at most bytes and
// returns 0 with the smaller count, as a host that delivered less would
// (other kinds are not shortened).
// CurrentDrive and CurrentDirectory are forwarded uncounted unless
// overridden, and so is HostPathOf, which changes nothing and does not
// fail a run.
// Every counted call is appended to trace(): its kind, its DOS path (for
// handle calls, the path the handle was opened or created with), its result,
// and for reads and writes the bytes moved, for seeks the position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
  kTruncate
};

// "query", "open", ... as used in TraceText().
const char* FileOpName(FileOp op);

struct FileOpRecord {
  FileOp op;
  std::string path;
  int result;
  int64_t amount;  // bytes read or written, the seek position, the truncated size, else 0
};

class FaultEnv : public platform::Env {
 public:
  explicit FaultEnv(platform::Env& wrapped) : wrapped_(wrapped) {}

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
  // One line per operation: "open C:\X.DAT -> 0", "read C:\X.DAT 10 -> 0".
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
  int FileSize(platform::FileHandle handle, int32_t* size) override;
  int Close(platform::FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(platform::FileHandle handle, int32_t size) override;
  int HostPathOf(const std::string& dosPath, std::string* hostPath) override;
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
  std::string PathOf(platform::FileHandle handle) const;

  platform::Env& wrapped_;
  std::vector<Plan> plans_;
  std::map<FileOp, int> counts_;
  std::vector<FileOpRecord> trace_;
  std::map<platform::FileHandle, std::string> paths_;
  std::optional<char> drive_;
  int readOnlyOpens_ = 0;
  std::map<char, std::string> directories_;
};

// The product's scoped installation, under the name the tests know.
using ScopedEnv = platform::ScopedEnv;

}  // namespace testsupport
