// The host's own file layer on Windows: DOS paths turned into host paths by
// platform/windows/host_paths.h, files opened with CreateFileW, and Win32
// errors mapped to DOS numbers by platform/windows/host_error.h.
//
// Every file is opened with read, write and delete sharing (DOS's
// deny-none): a BBS that holds the same files open, for reading and writing
// or with sharing of its own that allows ours, neither stops Sifter nor is
// stopped by it. The read-only attribute is the host's
// FILE_ATTRIBUTE_READONLY: opening such a file for writing, creating over it
// and deleting it give 5, as the host itself refuses them. A link or
// junction on the way to a file opened for writing, created or deleted is
// followed only by the link rule of platform/windows/host_links.h, and
// refused with 5 otherwise.
//
// Each open file's position is kept here, not by the host: Seek costs no
// system call, and reads and writes name their offset (OVERLAPPED). A file
// the host can't position (a pipe, a console) is read and written in
// sequence, and Seek on it fails with 162.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/env.h"

namespace platform {

class WindowsEnv : public Env {
 public:
  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, FileHandle* handle) override;
  // GENERIC_READ, with the errors of OpenExisting but no read-only refusal.
  int OpenReadOnly(const std::string& dosPath, FileHandle* handle) override;
  int Create(const std::string& dosPath, FileHandle* handle) override;
  // The position's bits are taken as unsigned, as DOS has them. A handle
  // that is not open gives 162.
  int Seek(FileHandle handle, int32_t position) override;
  int Read(FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(FileHandle handle, const void* buffer, size_t count, size_t* written) override;
  // The size's bits as DOS gives them; a file of 4 GiB or more gives 162.
  int FileSize(FileHandle handle, int32_t* size) override;
  int Close(FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  // SetFileInformationByHandle (the end of file); the size's bits taken as
  // unsigned, as for Seek. A handle opened for reading only gives 5.
  int Truncate(FileHandle handle, int32_t size) override;
  // The lookup of the file services, with the host's own names for the
  // entries that exist (platform/windows/host_paths.h).
  int HostPathOf(const std::string& dosPath, std::string* hostPath) override;
  // The lookup as the operation makes it, then the entry's attributes (a
  // folder, the read-only attribute). The host's access control lists are
  // not consulted: a refusal there shows when the operation is tried.
  PathProbe Probe(const std::string& dosPath, FileAccess access) override;
  char CurrentDrive() override;
  bool CurrentDirectory(char drive, std::string* directory) override;

  // Closes every file still open here.
  void CloseAll();

 private:
  struct OpenFile {
    void* handle = nullptr;  // the host's HANDLE; nullptr: the slot is free
    uint64_t position = 0;
    bool positioned = true;  // a disk file: reads and writes name their offset
    bool writable = false;   // opened for writing
  };
  int OpenWith(const std::string& dosPath, uint32_t access, uint32_t disposition,
               FileHandle* handle);
  OpenFile* Find(FileHandle handle);

  // Slot i is handle i + kFirstHandle; freed slots are taken again first.
  std::vector<OpenFile> open_;
};

}  // namespace platform
