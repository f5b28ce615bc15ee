/*
 * Keeps the Env in use and supplies the portable bodies for record work. FindRecords is built on
 * ReadRecordFields and that on Read, each a virtual call, so an Env that supplies only Read gets
 * both, and one with a faster field read speeds up the search too. EnvWrapper instead hands each
 * call whole to the Env beneath, so whatever that Env does better is kept. One consequence for a
 * wrapper: overriding Read alone doesn't touch field reads or searches, which go past it to the
 * wrapped Env.
 */
#include "platform/env.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/host.h"

namespace platform {

namespace {
// Not owned; null means the host's own Env.
Env* installed = nullptr;

// Bytes read at a time by the portable field read: whole records, few
// enough calls per file that the read costs what reading the bytes costs,
// and a buffer that stays in the processor's cache.
constexpr size_t kFieldReadBytes = 256 * 1024;
}  // namespace

int Env::ReadRecordFields(FileHandle handle, const RecordField& field, size_t count,
                          uint8_t* fields, size_t* records) {
  *records = 0;
  if (count == 0) return 0;
  // Records per read: with 400-byte records 262144 / 400 = 655. A record larger than the buffer
  // size would give 0, so at least one is read at a time. recordSize must not be 0.
  size_t piece = std::min(count, std::max<size_t>(1, kFieldReadBytes / field.recordSize));
  // Not cleared first: every byte looked at has just been read into it.
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(piece * field.recordSize);
  while (*records < count) {
    size_t wanted = std::min(piece, count - *records);
    size_t got = 0;
    int error = Read(handle, buffer.get(), wanted * field.recordSize, &got);
    // Drops a record only partly read: 1000 bytes of 400-byte records count as 2.
    size_t whole = std::min(wanted, got / field.recordSize);
    for (size_t i = 0; i < whole; ++i) {
      std::memcpy(fields + (*records + i) * field.size,
                  buffer.get() + i * field.recordSize + field.offset, field.size);
    }
    *records += whole;
    // Checked only after the copy, so whole records that came before the error still reach the
    // caller.
    if (error != 0) return error;
    if (whole < wanted) return 0;  // the file ends here
  }
  return 0;
}

int Env::FindRecords(FileHandle handle, const RecordField& field, const uint8_t* value,
                     size_t count, uint32_t* matches, size_t* found, size_t* records) {
  *found = 0;
  *records = 0;
  if (count == 0) return 0;
  auto fields = std::make_unique_for_overwrite<uint8_t[]>(count * field.size);
  int error = ReadRecordFields(handle, field, count, fields.get(), records);
  // Stops at *records, not count: the fields beyond were never filled. After an error, the matches
  // among the records that were read are still reported along with it.
  for (size_t i = 0; i < *records; ++i) {
    if (std::memcmp(fields.get() + i * field.size, value, field.size) == 0) {
      matches[(*found)++] = static_cast<uint32_t>(i);
    }
  }
  return error;
}

int Env::Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                   bool* held) {
  *held = true;
  return Write(handle, buffer, count, written);
}

int EnvWrapper::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  return wrapped_.QueryAttributes(dosPath, isDirectory);
}

int EnvWrapper::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  return wrapped_.OpenExisting(dosPath, handle);
}

int EnvWrapper::OpenReadOnly(const std::string& dosPath, FileHandle* handle) {
  return wrapped_.OpenReadOnly(dosPath, handle);
}

int EnvWrapper::Create(const std::string& dosPath, FileHandle* handle) {
  return wrapped_.Create(dosPath, handle);
}

int EnvWrapper::Seek(FileHandle handle, int32_t position) {
  return wrapped_.Seek(handle, position);
}

int EnvWrapper::Read(FileHandle handle, void* buffer, size_t count, size_t* got) {
  return wrapped_.Read(handle, buffer, count, got);
}

int EnvWrapper::Write(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  return wrapped_.Write(handle, buffer, count, written);
}

int EnvWrapper::Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                          bool* held) {
  // Forwarded rather than inherited: the default would turn this into a plain Write and lose the
  // wrapped Env's own answer in *held.
  return wrapped_.Overwrite(handle, buffer, count, written, held);
}

int EnvWrapper::ReadRecordFields(FileHandle handle, const RecordField& field, size_t count,
                                 uint8_t* fields, size_t* records) {
  return wrapped_.ReadRecordFields(handle, field, count, fields, records);
}

int EnvWrapper::FindRecords(FileHandle handle, const RecordField& field, const uint8_t* value,
                            size_t count, uint32_t* matches, size_t* found, size_t* records) {
  return wrapped_.FindRecords(handle, field, value, count, matches, found, records);
}

int EnvWrapper::FileSize(FileHandle handle, int32_t* size) {
  return wrapped_.FileSize(handle, size);
}

int EnvWrapper::LastFileSize(FileHandle handle, int32_t* size) {
  return wrapped_.LastFileSize(handle, size);
}

int EnvWrapper::Close(FileHandle handle) { return wrapped_.Close(handle); }

int EnvWrapper::Delete(const std::string& dosPath) { return wrapped_.Delete(dosPath); }

int EnvWrapper::Truncate(FileHandle handle, int32_t size) {
  // The inherited default would refuse with 5 even where the wrapped Env can do it.
  return wrapped_.Truncate(handle, size);
}

int EnvWrapper::HostPathOf(const std::string& dosPath, std::string* hostPath) {
  return wrapped_.HostPathOf(dosPath, hostPath);
}

PathProbe EnvWrapper::Probe(const std::string& dosPath, FileAccess access) {
  // The default would foresee success for every path, hiding the failures the wrapped Env can
  // tell.
  return wrapped_.Probe(dosPath, access);
}

char EnvWrapper::CurrentDrive() { return wrapped_.CurrentDrive(); }

bool EnvWrapper::CurrentDirectory(char drive, std::string* directory) {
  return wrapped_.CurrentDirectory(drive, directory);
}

Env& CurrentEnv() { return installed != nullptr ? *installed : HostEnv(); }

// ScopedEnv puts back the address CurrentEnv gave it, so after the outermost scope this may point
// at the host's Env instead of being null; CurrentEnv answers the same either way.
void SetEnv(Env* env) { installed = env; }

}  // namespace platform
