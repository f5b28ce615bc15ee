/*
 * Keeps a test's drive mappings, current directory and files apart from the rest of the process.
 * The constructor clears the drive variables after saving them, the methods change variables and
 * files during the test, and the destructor undoes the changes in a fixed order.
 */
#include "testsupport/drive_sandbox.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/host_testing.h"
#include "testsupport/scoped_variable.h"

namespace testsupport {

namespace {
std::string DriveVariable(char letter) { return std::string("SIFTER_DRIVE_") + letter; }
}  // namespace

DriveSandbox::DriveSandbox() : root_(dir_.path.string()) {
  savedCwd_ = std::filesystem::current_path().string();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // An unset variable stays nullopt, which differs from one set to an empty text, so the
    // destructor can restore either.
    if (const char* value = std::getenv(DriveVariable(letter).c_str())) {
      savedDrives_[letter - 'A'] = value;
    }
    UnsetVariable(DriveVariable(letter));
  }
}

DriveSandbox::~DriveSandbox() {
  // Open files and the current directory are let go first, because the directory tree is removed
  // when dir_ is destroyed after this body.
  platform::CloseHostFilesForTesting();
  std::error_code ignored;
  // The error code form doesn't throw, as a destructor must not.
  std::filesystem::current_path(savedCwd_, ignored);
  platform::ForgetHostCurrentDirectoryForTesting();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto& saved = savedDrives_[letter - 'A'];
    if (saved) {
      SetVariable(DriveVariable(letter), *saved);
    } else {
      UnsetVariable(DriveVariable(letter));
    }
  }
}

std::string DriveSandbox::Host(const std::string& relative) const {
  return relative.empty() ? root_ : root_ + "/" + relative;
}

void DriveSandbox::MapDrive(char letter, const std::string& value) {
  SetVariable(DriveVariable(letter), value);
}

void DriveSandbox::UnmapDrive(char letter) { UnsetVariable(DriveVariable(letter)); }

void DriveSandbox::Enter(const std::string& hostDirectory) {
  std::filesystem::current_path(hostDirectory);
  platform::ForgetHostCurrentDirectoryForTesting();
}

void DriveSandbox::MakeDirectory(const std::string& relative) {
  std::filesystem::create_directories(Host(relative));
}

void DriveSandbox::WriteFile(const std::string& relative, const std::string& bytes) {
  // Creates or empties the file but not its parent directories; call MakeDirectory first.
  std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("can't write " + Host(relative));
}

std::optional<std::string> DriveSandbox::ReadFile(const std::string& relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
