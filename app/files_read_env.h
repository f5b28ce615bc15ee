// An Env that notes every file opened through it, over another Env: the
// files a preview read, for its report (sifter-preview --json).
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace app {

struct FileRead {
  std::string dosPath;   // as the program opened it
  std::string hostPath;  // the host's name for it; "" when the host could not say
};

// Every call is forwarded unchanged; an open that succeeds is noted, each
// DOS path once, in the order of the first open.
class FilesReadEnv : public platform::Env {
 public:
  explicit FilesReadEnv(platform::Env& wrapped) : wrapped_(wrapped) {}

  const std::vector<FileRead>& files() const { return files_; }

  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, platform::FileHandle* handle) override;
  int OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) override;
  int Create(const std::string& dosPath, platform::FileHandle* handle) override;
  int Seek(platform::FileHandle handle, int32_t position) override;
  int Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override;
  int ReadRecordFields(platform::FileHandle handle, const platform::RecordField& field,
                       size_t count, uint8_t* fields, size_t* records) override;
  int FileSize(platform::FileHandle handle, int32_t* size) override;
  int LastFileSize(platform::FileHandle handle, int32_t* size) override;
  int Close(platform::FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(platform::FileHandle handle, int32_t size) override;
  int HostPathOf(const std::string& dosPath, std::string* hostPath) override;
  platform::PathProbe Probe(const std::string& dosPath, platform::FileAccess access) override;
  char CurrentDrive() override;
  bool CurrentDirectory(char drive, std::string* directory) override;

 private:
  int Noted(int error, const std::string& dosPath);

  platform::Env& wrapped_;
  std::vector<FileRead> files_;
};

}  // namespace app
