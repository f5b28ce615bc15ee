// An Env that keeps a list of the writes made through it, over another
// Env: what a run changed in files it opened, so that it can read them
// back afterwards and see whether they stayed.
//
// A write (Write or Overwrite) is recorded when it went out whole to a handle that OpenExisting
// gave (a record file opened for reading and writing), with the DOS path
// the file was opened by, the position it went to and how many bytes went
// out; its bytes too when they are few (kKeptBytes at most: the fields
// sifter-undo writes, not sifter's whole records). Writes to created files
// (the log) are not recorded. Each write carries the tag set last (SetTag),
// such as the user being purged. Everything is forwarded unchanged
// (EnvWrapper). The list costs a few bytes a write: a run that purges many
// users writes thousands of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/path_numbers.h"

namespace platform {

class WriteRecorder : public EnvWrapper {
 public:
  static constexpr size_t kKeptBytes = 64;

  struct Written {
    uint32_t path = 0;  // its DOS path: PathOf
    uint32_t position = 0;
    uint32_t count = 0;  // bytes that went out
    int32_t tag = 0;     // the tag set when it was made
    uint32_t kept = 0;   // where its bytes begin among those kept: BytesOf
  };

  explicit WriteRecorder(Env& wrapped) : EnvWrapper(wrapped) {}

  void SetTag(int32_t tag) { tag_ = tag; }
  // The writes in the order they were made.
  const std::vector<Written>& writes() const { return writes_; }
  // The DOS path the written file was opened by.
  const std::string& PathOf(const Written& write) const { return paths_.PathOf(write.path); }
  const std::string& PathOf(uint32_t path) const { return paths_.PathOf(path); }
  // The bytes written, when they were few enough to keep; else none.
  std::span<const uint8_t> BytesOf(const Written& write) const;

  int OpenExisting(const std::string& dosPath, FileHandle* handle) override;
  int Seek(FileHandle handle, int32_t position) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) override;
  int Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                bool* held) override;
  int Close(FileHandle handle) override;

 private:
  struct Open {
    int path = -1;  // -1: not a handle of OpenExisting's
    uint32_t position = 0;
  };
  Open* Find(FileHandle handle);
  void Record(FileHandle handle, const void* buffer, size_t count, int error, size_t written);

  std::vector<Open> open_;  // by handle
  PathNumbers paths_;
  std::vector<Written> writes_;
  std::vector<uint8_t> kept_;
  int32_t tag_ = 0;
};

}  // namespace platform
