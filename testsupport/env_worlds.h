// The files an Env serves, laid out alike for every Env under test: the
// worlds of the file services' contract (testsupport/env_contract.h) and of
// other suites that hold an Env, or an Env over one, to its word.
//
// Every world lays out the same: drive C: holds the folder VBBS (spelt
// "Vbbs"), the current directory of C:, which is the current drive; drive
// D:'s folder is missing, and E: and Q: are no drives at all. A world W has
//
//   platform::Env& env();
//   void MakeDirectory(const std::string& below);
//   void WriteFile(const std::string& below, const std::string& bytes);  // parents made
//   std::optional<std::string> ReadFile(const std::string& below);
//   void MakeReadOnly(const std::string& below);
//   std::string HostPathOf(const std::string& below);  // what Env::HostPathOf gives
//   std::vector<std::string> NamesIn(const std::string& below);  // a folder's entries
//   static constexpr bool kKeepsSpelling;
//
// with below a path below C:'s root, "/"-separated, as it is spelt on the
// files ("Vbbs/Data/UserFile.dat"). kKeepsSpelling: the files keep their
// names as spelt, as a host's do; MemoryEnv keeps every name upper-cased.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/host.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/memory_env.h"

namespace testsupport {

// The layout on the host's own files, in a DriveSandbox: C: is its c/, D:
// its missing gone/.
class HostFilesWorld {
 public:
  static constexpr bool kKeepsSpelling = true;

  HostFilesWorld() {
    box.MakeDirectory("c/Vbbs");
    box.MapDrive('C', box.Host("c"));
    box.MapDrive('D', box.Host("gone"));
    box.Enter(box.Host("c/Vbbs"));
  }

  void MakeDirectory(const std::string& below) { box.MakeDirectory("c/" + below); }
  void WriteFile(const std::string& below, const std::string& bytes) {
    std::filesystem::create_directories(
        std::filesystem::path(box.Host("c/" + below)).parent_path());
    box.WriteFile("c/" + below, bytes);
  }
  std::optional<std::string> ReadFile(const std::string& below) {
    return box.ReadFile("c/" + below);
  }
  // No write permission for anyone: the read-only attribute on both hosts.
  void MakeReadOnly(const std::string& below) {
    namespace fs = std::filesystem;
    fs::permissions(box.Host("c/" + below),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  std::string HostPathOf(const std::string& below) {
    return std::filesystem::path(box.Host("c/" + below)).make_preferred().string();
  }
  std::vector<std::string> NamesIn(const std::string& below) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(box.Host("c/" + below))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  DriveSandbox box;
};

// The host's own Env, HostEnv(), over the host's files.
class HostEnvWorld : public HostFilesWorld {
 public:
  platform::Env& env() { return platform::HostEnv(); }
};

// An Env of a host half's own (PosixEnv, WindowsEnv) over the host's files.
template <class HostEnv>
class HostWorld : public HostFilesWorld {
 public:
  ~HostWorld() { env_.CloseAll(); }
  platform::Env& env() { return env_; }

 private:
  HostEnv env_;
};

// The layout in a MemoryEnv.
class MemoryWorld {
 public:
  static constexpr bool kKeepsSpelling = false;

  platform::Env& env() { return memory; }
  void MakeDirectory(const std::string& below) { memory.AddDirectory(Dos(below)); }
  void WriteFile(const std::string& below, const std::string& bytes) {
    memory.SetFile(Dos(below), bytes);
  }
  std::optional<std::string> ReadFile(const std::string& below) { return memory.File(Dos(below)); }
  void MakeReadOnly(const std::string& below) { memory.SetReadOnly(Dos(below), true); }
  std::string HostPathOf(const std::string& below) {
    std::string rest = "C/" + below;
    for (char& c : rest) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return MemoryHostPath(rest);
  }
  std::vector<std::string> NamesIn(const std::string&) { return {}; }

  MemoryEnv memory{'C', "VBBS"};

 private:
  static std::string Dos(const std::string& below) {
    std::string path = "C:\\" + below;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
};

// Inner's layout seen through Wrapper, an Env over Inner's Env.
template <class Wrapper, class Inner>
class WrappedWorld : public Inner {
 public:
  platform::Env& env() { return wrapper; }

  Wrapper wrapper{Inner::env()};
};

}  // namespace testsupport
