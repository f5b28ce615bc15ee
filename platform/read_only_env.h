// An Env that cannot change a byte, over another Env: the file layer of a
// run that must change nothing (sifter-preview).
//
// Every call that would create, write, truncate or delete is refused with
// 5 (access denied, what DOS answers a write to a handle opened for
// reading) and never reaches the wrapped Env. An open for reading and
// writing becomes an open for reading only, so a read-only file can be
// read, and every handle it gives can only read. Queries, reads (field
// reads too), sizes, closes, probes and the current drive and directories
// are forwarded unchanged: a probe tells what the wrapped Env would do and
// does nothing, so a run that changes nothing can still foresee what a run
// that changes things would meet.
#pragma once

#include "platform/env.h"

namespace platform {

class ReadOnlyEnv : public Env {
 public:
  explicit ReadOnlyEnv(Env& wrapped) : wrapped_(wrapped) {}

  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, FileHandle* handle) override;
  int OpenReadOnly(const std::string& dosPath, FileHandle* handle) override;
  int Create(const std::string& dosPath, FileHandle* handle) override;
  int Seek(FileHandle handle, int32_t position) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) override;
  int ReadRecordFields(FileHandle handle, const RecordField& field, size_t count, uint8_t* fields,
                       size_t* records) override;
  int FileSize(FileHandle handle, int32_t* size) override;
  int Close(FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(FileHandle handle, int32_t size) override;
  int HostPathOf(const std::string& dosPath, std::string* hostPath) override;
  PathProbe Probe(const std::string& dosPath, FileAccess access) override;
  char CurrentDrive() override;
  bool CurrentDirectory(char drive, std::string* directory) override;

 private:
  Env& wrapped_;
};

}  // namespace platform
