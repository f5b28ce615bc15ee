#include "platform/write_recorder.h"

namespace platform {

int WriteRecorder::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  int error = EnvWrapper::OpenExisting(dosPath, handle);
  if (error == 0) open_[*handle] = {dosPath, 0};
  return error;
}

int WriteRecorder::Seek(FileHandle handle, int32_t position) {
  int error = EnvWrapper::Seek(handle, position);
  auto it = open_.find(handle);
  if (error == 0 && it != open_.end()) it->second.position = static_cast<uint32_t>(position);
  return error;
}

int WriteRecorder::Read(FileHandle handle, void* buffer, size_t count, size_t* got) {
  int error = EnvWrapper::Read(handle, buffer, count, got);
  auto it = open_.find(handle);
  if (it != open_.end()) it->second.position += static_cast<uint32_t>(*got);
  return error;
}

int WriteRecorder::Write(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  int error = EnvWrapper::Write(handle, buffer, count, written);
  auto it = open_.find(handle);
  if (it == open_.end()) return error;
  // A write cut short is the run-time error stop's to tell of.
  if (error != 0 || *written != count) {
    it->second.position += static_cast<uint32_t>(*written);
    return error;
  }
  Written write{it->second.dosPath, it->second.position, *written, tag_, {}};
  if (*written <= kKeptBytes) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    write.bytes.assign(bytes, bytes + *written);
  }
  writes_.push_back(std::move(write));
  it->second.position += static_cast<uint32_t>(*written);
  return error;
}

int WriteRecorder::Close(FileHandle handle) {
  open_.erase(handle);
  return EnvWrapper::Close(handle);
}

}  // namespace platform
