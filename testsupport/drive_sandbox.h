// A temporary host directory for tests of DOS paths, with the process-global
// state those paths depend on saved and restored.
//
// The constructor makes a fresh directory (a TempDir), remembers
// the host's current directory and every SIFTER_DRIVE_<LETTER> variable, and
// unsets those variables, so that only Z: is mapped. The destructor closes
// the files a stop left open in the host's file layer, changes back to the
// remembered directory, restores the variables and removes the
// directory tree. The file layer reads the variables at every call and is
// told when the current directory changes, so a change made here takes
// effect at the next call.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "testsupport/temp_dir.h"

namespace testsupport {

class DriveSandbox {
 public:
  DriveSandbox();
  ~DriveSandbox();
  DriveSandbox(const DriveSandbox&) = delete;
  DriveSandbox& operator=(const DriveSandbox&) = delete;

  // The sandbox's host directory, symbolic links resolved.
  const std::string& root() const { return root_; }
  // root() + "/" + relative.
  std::string Host(const std::string& relative) const;

  // SIFTER_DRIVE_<letter>=value (the value as given: relative values are the
  // caller's to choose), or unset.
  void MapDrive(char letter, const std::string& value);
  void UnmapDrive(char letter);
  // Changes the host's current directory.
  void Enter(const std::string& hostDirectory);

  // Make directories (parents too) and files below root().
  void MakeDirectory(const std::string& relative);
  void WriteFile(const std::string& relative, const std::string& bytes);
  // The file's bytes, or nullopt when it can't be read.
  std::optional<std::string> ReadFile(const std::string& relative) const;

 private:
  TempDir dir_;  // removed after the destructor's body has left it
  std::string root_;
  std::string savedCwd_;
  std::array<std::optional<std::string>, 26> savedDrives_;
};

}  // namespace testsupport
