// The host's own file layer on POSIX: DOS paths resolved by
// platform/posix/host_paths.h, file handles that are host file descriptors,
// and host errors mapped to DOS numbers by platform/posix/host_error.h.
//
// Files are opened for reading and writing without any lock. A regular file
// without any write permission bit (mode & 0222 == 0) carries the read-only
// attribute: opening it, creating over it and deleting it give 5, also for
// root. Symbolic links are followed by a call that only reads; one that
// may change a file (an open for writing, a create, a delete) follows them
// only by the link rule of platform/posix/host_links.h, and refuses with 5
// a link that another user could have aimed. Every path call reads the drive
// variables afresh; the host's current directory is read once.
//
// Each open file's position is kept here, not by the host: Seek costs no
// system call, and reads and writes are positioned ones (pread, pwrite). A
// file the host can't position (a pipe, a terminal) is read and written in
// sequence, and Seek on it fails as the host's seek would, with 162.
//
// ReadRecordFields reads a regular file's fields from a shared mapping of
// the file (platform/posix/file_mappings.h), held for the Env's lifetime, so
// a scan touches four bytes of a record instead of copying all of it, and
// makes no system call. The mapping gives the records that the file held
// when its size was last taken (at the open or by FileSize). Every other
// record is read whole, as the portable body does: records added since, all
// of a file that can't be mapped, and those from a page that can't be
// touched (the file shortened under the read, an I/O error), where the reads
// then find the end or the error.
//
// Overwrite stores the bytes through the same mapping (made writable for a
// file opened for reading and writing): a store lands in the host's cache
// of the file as a write does, but it can never lengthen the file. A page
// wholly beyond the file's end (another process cut the file short) raises
// SIGBUS, which the store catches; bytes beyond the end within the file's
// last page are dropped by the host. Where there is no mapping, or a page
// could not be stored (the host found no room, an I/O error), the file's
// size is asked for and the bytes are written as Write writes them, if the
// file still holds them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/dos_path.h"
#include "platform/env.h"
#include "platform/path_numbers.h"
#include "platform/posix/file_mappings.h"

namespace platform {

class PosixEnv : public Env {
 public:
  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, FileHandle* handle) override;
  // O_RDONLY, with the errors of OpenExisting but no read-only refusal.
  int OpenReadOnly(const std::string& dosPath, FileHandle* handle) override;
  int Create(const std::string& dosPath, FileHandle* handle) override;
  // The position's bits are taken as unsigned, as DOS has them: a negative
  // value lands beyond 2 GiB, where reads find nothing. A handle that is
  // not open gives 162.
  int Seek(FileHandle handle, int32_t position) override;
  // Reads until count bytes came or the end of the file.
  int Read(FileHandle handle, void* buffer, size_t count, size_t* got) override;
  // Writes until all count bytes went out; one that can't is 101.
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) override;
  int Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                bool* held) override;
  // From the mapping as ReadRecordFields reads, the rest by the portable body.
  int FindRecords(FileHandle handle, const RecordField& field, const uint8_t* value, size_t count,
                  uint32_t* matches, size_t* found, size_t* records) override;
  int ReadRecordFields(FileHandle handle, const RecordField& field, size_t count, uint8_t* fields,
                       size_t* records) override;
  // The size's bits as DOS gives them (unsigned 32-bit); a file of 4 GiB or
  // more can't be described and gives 162.
  int FileSize(FileHandle handle, int32_t* size) override;
  // From the open's own status or the latest FileSize: no system call.
  int LastFileSize(FileHandle handle, int32_t* size) override;
  int Close(FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  // ftruncate; the size's bits taken as unsigned, as for Seek.
  int Truncate(FileHandle handle, int32_t size) override;
  // The lookup of Create: the existing entry's own name where one matches.
  int HostPathOf(const std::string& dosPath, std::string* hostPath) override;
  // The lookup as the operation makes it, then the link rule on the way to
  // the host path it found (PathProbe::untrustedLink), the entry's status and the
  // read-only attribute, then the host's own permission check with the
  // effective ids (faccessat with AT_EACCESS): read and write on the file for
  // an open, write and search on the folder for a new file or a delete.
  PathProbe Probe(const std::string& dosPath, FileAccess access) override;
  char CurrentDrive() override;
  bool CurrentDirectory(char drive, std::string* directory) override;

  // The mappings held, for the figures and the tests.
  const FileMappings& mappings() const { return mappings_; }

  // Closes every file still open here.
  void CloseAll();

 private:
  // A field added here is reset in ForgetOpenFile too.
  struct OpenFile {
    bool open = false;
    uint64_t position = 0;
    bool positioned = true;  // the host can position it: pread and pwrite
    bool regular = false;    // a regular file, which can be mapped
    bool readWrite = false;  // by OpenExisting: its mapping may be written through
    std::string hostPath;    // what it was opened as
    // The status of the file opened, as last taken: at the open (when the
    // open's own status was read) or by FileSize, else at the first field read.
    bool statusKnown = false;
    FileIdentity identity;
    uint64_t size = 0;
  };
  // Makes file an entry of no open file, keeping its path's storage.
  static void ForgetOpenFile(OpenFile& file);
  // Opens an existing file with flags (O_RDWR or O_RDONLY); refuseReadOnly:
  // a file with the read-only attribute gives 5.
  int OpenExistingWith(const std::string& dosPath, int flags, bool refuseReadOnly,
                       FileHandle* handle);
  // The file behind handle, or nullptr when it is not open here.
  OpenFile* Find(FileHandle handle);
  // Takes the new descriptor fd into the table; info is its file's status,
  // as read before or after the open; statusKnown: read of fd itself.
  void Adopt(FileHandle fd, const std::string& hostPath, const struct stat& info, bool statusKnown);
  // Reads the status of file when it is not known yet: false when it can't.
  bool KnowStatus(FileHandle handle, OpenFile& file);
  // The mapping of the records that the file held when its size was last
  // taken, from the position on, and how many of count records it covers;
  // nullptr when there is none or it covers none.
  const uint8_t* MappedRecords(FileHandle handle, OpenFile& file, const RecordField& field,
                               size_t count, size_t* covered);
  // Overwrite's store through the mapping: true when all count bytes at
  // the position were stored.
  bool StoreThroughMapping(FileHandle handle, OpenFile& file, const void* buffer, size_t count);
  // ExactHostPathGuess with the drive table in use now, remembered for each
  // DOS path while the table stays the same (DriveTableGeneration): a purge
  // opens the same few dozen names for every user. nullptr when there is
  // no guess; else valid until the next call.
  const std::string* GuessHostPath(const std::string& dosPath);

  // By descriptor: the host gives out the lowest free ones, so the table
  // stays as small as the number of files open at once.
  std::vector<OpenFile> open_;
  FileMappings mappings_;
  // GuessHostPath's: the generation of the drive table the guesses were
  // made on, and the guesses by the number of their DOS path ("" for a path
  // that gave none).
  struct Guess {
    bool made = false;
    std::string hostPath;
  };
  uint64_t guessGeneration_ = 0;
  bool guessed_ = false;  // guesses_ holds guesses made at guessGeneration_
  PathNumbers guessedPaths_;
  std::deque<Guess> guesses_;
};

}  // namespace platform
