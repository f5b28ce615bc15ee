#include "app/files_read_env.h"

namespace app {

int FilesReadEnv::Noted(int error, const std::string& dosPath) {
  if (error != 0) return error;
  for (const FileRead& file : files_) {
    if (file.dosPath == dosPath) return 0;
  }
  std::string hostPath;
  if (wrapped_.HostPathOf(dosPath, &hostPath) != 0) hostPath.clear();
  files_.push_back({dosPath, hostPath});
  return 0;
}

int FilesReadEnv::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  return wrapped_.QueryAttributes(dosPath, isDirectory);
}

int FilesReadEnv::OpenExisting(const std::string& dosPath, platform::FileHandle* handle) {
  return Noted(wrapped_.OpenExisting(dosPath, handle), dosPath);
}

int FilesReadEnv::OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) {
  return Noted(wrapped_.OpenReadOnly(dosPath, handle), dosPath);
}

int FilesReadEnv::Create(const std::string& dosPath, platform::FileHandle* handle) {
  return wrapped_.Create(dosPath, handle);
}

int FilesReadEnv::Seek(platform::FileHandle handle, int32_t position) {
  return wrapped_.Seek(handle, position);
}

int FilesReadEnv::Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) {
  return wrapped_.Read(handle, buffer, count, got);
}

int FilesReadEnv::Write(platform::FileHandle handle, const void* buffer, size_t count,
                        size_t* written) {
  return wrapped_.Write(handle, buffer, count, written);
}

int FilesReadEnv::ReadRecordFields(platform::FileHandle handle, const platform::RecordField& field,
                                   size_t count, uint8_t* fields, size_t* records) {
  return wrapped_.ReadRecordFields(handle, field, count, fields, records);
}

int FilesReadEnv::FileSize(platform::FileHandle handle, int32_t* size) {
  return wrapped_.FileSize(handle, size);
}

int FilesReadEnv::LastFileSize(platform::FileHandle handle, int32_t* size) {
  return wrapped_.LastFileSize(handle, size);
}

int FilesReadEnv::Close(platform::FileHandle handle) { return wrapped_.Close(handle); }

int FilesReadEnv::Delete(const std::string& dosPath) { return wrapped_.Delete(dosPath); }

int FilesReadEnv::Truncate(platform::FileHandle handle, int32_t size) {
  return wrapped_.Truncate(handle, size);
}

int FilesReadEnv::HostPathOf(const std::string& dosPath, std::string* hostPath) {
  return wrapped_.HostPathOf(dosPath, hostPath);
}

platform::PathProbe FilesReadEnv::Probe(const std::string& dosPath, platform::FileAccess access) {
  return wrapped_.Probe(dosPath, access);
}

char FilesReadEnv::CurrentDrive() { return wrapped_.CurrentDrive(); }

bool FilesReadEnv::CurrentDirectory(char drive, std::string* directory) {
  return wrapped_.CurrentDirectory(drive, directory);
}

}  // namespace app
