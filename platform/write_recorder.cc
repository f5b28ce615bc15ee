/*
 * Mirrors the file position of each handle that OpenExisting gave, so that a write can be listed
 * with the place it went to. The slots of open_, indexed by handle, hold a path number and that
 * position; Seek sets it, and Read and Record move it on. Write and Overwrite forward first, as
 * Record needs their outcome.
 */
#include "platform/write_recorder.h"

#include <algorithm>

namespace platform {

WriteRecorder::Open* WriteRecorder::Find(FileHandle handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_.size()) return nullptr;
  Open& open = open_[static_cast<size_t>(handle)];
  return open.path < 0 ? nullptr : &open;
}

std::span<const uint8_t> WriteRecorder::BytesOf(const Written& write) const {
  // A longer write's kept is only the size kept_ had then, not the start of its own bytes. The
  // span returned otherwise points into kept_, which a later recorded write may reallocate.
  if (write.count > kKeptBytes) return {};
  return std::span<const uint8_t>(kept_).subspan(write.kept, write.count);
}

int WriteRecorder::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  int error = EnvWrapper::OpenExisting(dosPath, handle);
  if (error != 0 || *handle < 0) return error;
  // A run opens a handful of files again and again: each path is kept once.
  int path = static_cast<int>(paths_.NumberOf(dosPath));
  // Handle 5 on an empty table makes six slots; 0 to 4 keep path -1, so Find gives nullptr for
  // them.
  if (static_cast<size_t>(*handle) >= open_.size()) open_.resize(static_cast<size_t>(*handle) + 1);
  open_[static_cast<size_t>(*handle)] = {path, 0};
  return error;
}

int WriteRecorder::Seek(FileHandle handle, int32_t position) {
  int error = EnvWrapper::Seek(handle, position);
  Open* open = Find(handle);
  if (error == 0 && open != nullptr) open->position = static_cast<uint32_t>(position);
  return error;
}

int WriteRecorder::Read(FileHandle handle, void* buffer, size_t count, size_t* got) {
  int error = EnvWrapper::Read(handle, buffer, count, got);
  if (Open* open = Find(handle)) open->position += static_cast<uint32_t>(*got);
  return error;
}

int WriteRecorder::Write(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  int error = EnvWrapper::Write(handle, buffer, count, written);
  Record(handle, buffer, count, error, *written);
  return error;
}

int WriteRecorder::Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                             bool* held) {
  int error = EnvWrapper::Overwrite(handle, buffer, count, written, held);
  Record(handle, buffer, count, error, *written);
  return error;
}

void WriteRecorder::Record(FileHandle handle, const void* buffer, size_t count, int error,
                           size_t written) {
  Open* open = Find(handle);
  if (open == nullptr) return;
  // A write cut short is the run-time error stop's to tell of.
  if (error == 0 && written == count) {
    // Built before kept_ and the position grow: with 10 bytes kept, a 4-byte write gets kept 10,
    // the next one 14.
    Written write{static_cast<uint32_t>(open->path), open->position, static_cast<uint32_t>(count),
                  tag_, static_cast<uint32_t>(kept_.size())};
    if (count <= kKeptBytes) {
      const auto* bytes = static_cast<const uint8_t*>(buffer);
      kept_.insert(kept_.end(), bytes, bytes + count);
    }
    writes_.push_back(write);
  }
  // Also after a short write: 30 of 100 bytes add no entry but move the position by 30.
  open->position += static_cast<uint32_t>(written);
}

int WriteRecorder::Close(FileHandle handle) {
  // Create isn't overridden here, so a created file that reuses this handle number must find the
  // slot cleared.
  if (Open* open = Find(handle)) open->path = -1;
  return EnvWrapper::Close(handle);
}

}  // namespace platform
