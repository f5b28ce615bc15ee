// The host's file services, as the DOS program above this layer knows them.
//
// Every path handed to an Env is a DOS path exactly as Sifter built it
// ("C:\VBBS\DATA\USERFILE.DAT", "\EMAIL.DAT", "userfile.dat"): the Env turns
// it into a host path (drive mapping, "\" or "/" separators, names found in
// any letter case) only at the moment the service is called.
//
// Every call returns 0 on success or a DOS error number (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 101 disk full,
// 162 general failure, ...). No call throws or ends the run; deciding what a
// failure means is the caller's job.
//
// The one Env in use is reached through CurrentEnv(); a run that must change
// nothing installs a ReadOnlyEnv over it, and a test its own (for example
// one that fails the k-th operation), with SetEnv() or ScopedEnv. An Env
// over another derives from EnvWrapper and overrides only what it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos_errors.h"

namespace platform {

using FileHandle = int;

// The operations a probe can be asked about (Env::Probe).
enum class FileAccess {
  kOpenReadWrite,  // OpenExisting: an open for reading and writing
  kCreate,         // Create
  kDelete,         // Delete
};

// What an operation on a DOS path would give, found out without doing it.
struct PathProbe {
  int error = 0;         // the DOS error number it would give; 0: it would succeed
  std::string hostPath;  // the host path the DOS path stands for, as far as it
                         // resolves; "" when it names no host place at all
  std::string reason;    // why it would fail, in the host's terms; "" when error is 0
  // The failure is the host's refusal to follow a symbolic link that
  // another user could have aimed (error 5; platform/posix/host_links.h).
  bool untrustedLink = false;
};

// Where one field lies in every record of a file of fixed-size records.
struct RecordField {
  size_t recordSize;
  size_t offset;  // from the record's first byte; offset + size <= recordSize
  size_t size;
};

class Env {
 public:
  virtual ~Env() = default;

  // The attribute query of the file search: 0 when the path exists; then
  // *isDirectory tells whether it is a directory.
  virtual int QueryAttributes(const std::string& dosPath, bool* isDirectory) = 0;

  // Opens an existing file for reading and writing with no lock of any kind
  // (DOS open mode 42h). Never creates. A read-only file gives 5.
  virtual int OpenExisting(const std::string& dosPath, FileHandle* handle) = 0;

  // Opens an existing file for reading only, with no lock of any kind. Never
  // creates; the read-only attribute is no refusal here. A directory gives 5.
  // Each host's Env gives this its own body, and a wrapper forwards it; the
  // default, for a test's Env without one, opens the file as OpenExisting
  // does. ReadOnlyEnv turns every open into this one.
  virtual int OpenReadOnly(const std::string& dosPath, FileHandle* handle) {
    return OpenExisting(dosPath, handle);
  }

  // Creates a file for writing, truncating an existing one (5 when that one
  // is read-only). A new file replaces an entry whose name matches
  // case-insensitively; otherwise it gets the name as written.
  virtual int Create(const std::string& dosPath, FileHandle* handle) = 0;

  // Sets the position from the start of the file.
  virtual int Seek(FileHandle handle, int32_t position) = 0;

  // Reads up to count bytes at the position; *got tells how many came.
  // A short count is not an error here (the caller decides).
  virtual int Read(FileHandle handle, void* buffer, size_t count, size_t* got) = 0;

  // Writes count bytes at the position; *written tells how many went out.
  // A full disk gives 101.
  virtual int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) = 0;

  // Writes count bytes at the position over bytes the file holds: a record
  // rewritten where it lies, which must not make the file longer when
  // another process has cut it short since the record was read. *held
  // tells whether the file still held all of them; when it did not, nothing
  // is written but what may land before the file's end, and the file keeps
  // its length. Otherwise as Write: *written tells how many went out; a
  // full disk gives 101.
  // This default writes as Write does, so it lengthens a file cut short
  // again (the Windows host's Env writes so; *held is always true); the
  // POSIX host's stores the bytes through a shared mapping of the file,
  // which cannot (platform/posix/host_env.h).
  virtual int Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                        bool* held);

  // Reads one field of each of count consecutive records, the first at the
  // position: record i's field goes to fields + i * field.size. *records
  // tells how many records were given: all count; fewer, with 0, when the
  // file ends before them (a record only partly there is not given); or,
  // with an error, those before the record that could not be read. The
  // position afterwards is unspecified: seek before the next read or write.
  // While another process shortens the file, records past its new end may
  // still be given, with bytes of zero; a caller that acts on a record reads
  // it again by itself first.
  // This default reads the records whole with Read, 256 KiB at a time (the
  // Windows host's Env reads so); the POSIX host's reads only the fields,
  // from a mapping of the file (platform/posix/host_env.h).
  virtual int ReadRecordFields(FileHandle handle, const RecordField& field, size_t count,
                               uint8_t* fields, size_t* records);

  // Looks for value (field.size bytes) in one field of each of count
  // consecutive records, the first at the position: the indices (0 for the
  // record at the position) of the records whose field holds exactly those
  // bytes go to matches, in order, and *found tells how many. *records
  // tells how many records were looked at, as ReadRecordFields gives them:
  // all count; fewer, with 0, when the file ends before them; or, with an
  // error, those before the record that could not be read. As there, the
  // position afterwards is unspecified, and a record past the new end of a
  // file shortened meanwhile may be looked at as bytes of zero: a caller
  // that acts on a match reads the record again by itself first.
  // This default reads the fields with ReadRecordFields and compares them;
  // the POSIX host's compares them where they lie in its mapping of the
  // file, without copying them out.
  virtual int FindRecords(FileHandle handle, const RecordField& field, const uint8_t* value,
                          size_t count, uint32_t* matches, size_t* found, size_t* records);

  // The file's size in bytes; the position is left where it was.
  virtual int FileSize(FileHandle handle, int32_t* size) = 0;
  // The size the host gave when the handle was opened or at its latest
  // FileSize, where the host keeps it, without asking again; otherwise
  // FileSize. For a file only just opened, its size now as near as a
  // fresh FileSize could tell.
  virtual int LastFileSize(FileHandle handle, int32_t* size) { return FileSize(handle, size); }

  virtual int Close(FileHandle handle) = 0;

  // Deletes a file: 2 when it does not exist, 5 when it is read-only or a
  // directory.
  virtual int Delete(const std::string& dosPath) = 0;

  // Cuts the open file to size bytes, or extends it with zero bytes.
  // Only sifter-undo uses it, to put a vote file back to the size it had
  // before a purge extended it. The default, for test Envs that need none,
  // refuses with 5.
  virtual int Truncate(FileHandle /*handle*/, int32_t /*size*/) { return kAccessDenied; }

  // The host's name for the file or folder a DOS path names, as the file
  // services would resolve it now; a last component that does not exist
  // keeps its name as written. For records kept outside the BBS (the
  // journal), never for opening. 0, or the lookup's DOS error; the
  // default, for test Envs with no host behind them, is 3.
  virtual int HostPathOf(const std::string& /*dosPath*/, std::string* /*hostPath*/) {
    return kPathNotFound;
  }

  // What the operation access on dosPath would give now, found out from the
  // file's and its folder's status and permissions, without opening,
  // creating or deleting anything. It answers as the operation would: an open
  // gives 2, 3 or 5 where it would, a create 3 or 5, a delete 2, 3 or 5. A
  // failure the host shows only when it is tried (a full disk, a device
  // error) is not foreseen. The default, for test Envs that can't tell,
  // foresees success and names no host path.
  virtual PathProbe Probe(const std::string& dosPath, FileAccess access) {
    (void)dosPath;
    (void)access;
    return {};
  }

  // The current drive letter, 'A' to 'Z'.
  virtual char CurrentDrive() = 0;

  // The current directory of a drive, without drive and leading backslash
  // ("VBBS\DATA", "" for the root). False when it can't be reported.
  virtual bool CurrentDirectory(char drive, std::string* directory) = 0;
};

// An Env over another that forwards every call to it unchanged: the base of
// an Env that changes only some calls (ReadOnlyEnv, a test's faults), so
// that none is left to a default of its own by mistake.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& wrapped) : wrapped_(wrapped) {}

  Env& wrapped() const { return wrapped_; }

  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, FileHandle* handle) override;
  int OpenReadOnly(const std::string& dosPath, FileHandle* handle) override;
  int Create(const std::string& dosPath, FileHandle* handle) override;
  int Seek(FileHandle handle, int32_t position) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) override;
  int Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                bool* held) override;
  int ReadRecordFields(FileHandle handle, const RecordField& field, size_t count, uint8_t* fields,
                       size_t* records) override;
  int FindRecords(FileHandle handle, const RecordField& field, const uint8_t* value, size_t count,
                  uint32_t* matches, size_t* found, size_t* records) override;
  int FileSize(FileHandle handle, int32_t* size) override;
  int LastFileSize(FileHandle handle, int32_t* size) override;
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

// The Env in use: the host's own (HostEnv(), platform/host.h) unless a test
// or a wrapper installed another.
Env& CurrentEnv();

// Installs env as the one in use (nullptr restores the host's own). The
// caller keeps ownership.
void SetEnv(Env* env);

// Installs env as the one in use for its lifetime, then puts back the one
// that was in use before.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env) : previous_(CurrentEnv()) { SetEnv(&env); }
  ~ScopedEnv() { SetEnv(&previous_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env& previous_;
};

}  // namespace platform
