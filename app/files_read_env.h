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

// Every call is forwarded unchanged (platform::EnvWrapper); an open that
// succeeds is noted, each DOS path once, in the order of the first open.
class FilesReadEnv : public platform::EnvWrapper {
 public:
  explicit FilesReadEnv(platform::Env& wrapped) : EnvWrapper(wrapped) {}

  const std::vector<FileRead>& files() const { return files_; }

  int OpenExisting(const std::string& dosPath, platform::FileHandle* handle) override;
  int OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) override;

 private:
  int Noted(int error, const std::string& dosPath);

  std::vector<FileRead> files_;
};

}  // namespace app
