// An Env that cannot change a byte, over another Env: the file layer of a
// run that must change nothing (sifter-preview).
//
// Every call that would create, write, truncate or delete is refused with
// 5 (access denied, what DOS answers a write to a handle opened for
// reading) and never reaches the wrapped Env, whatever handle it names. An
// open for reading and writing becomes an open for reading only, so a
// read-only file can be read, and every handle it gives can only read.
// Everything else is forwarded unchanged (EnvWrapper): queries, reads
// (field reads too), sizes, closes, host paths, probes and the current
// drive and directories. A probe tells what the wrapped Env would do and
// does nothing, so a run that changes nothing can still foresee what a run
// that changes things would meet.
#pragma once

#include "platform/env.h"

namespace platform {

class ReadOnlyEnv : public EnvWrapper {
 public:
  explicit ReadOnlyEnv(Env& wrapped) : EnvWrapper(wrapped) {}

  int OpenExisting(const std::string& dosPath, FileHandle* handle) override;
  int Create(const std::string& dosPath, FileHandle* handle) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) override;
  int Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                bool* held) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(FileHandle handle, int32_t size) override;
};

}  // namespace platform
