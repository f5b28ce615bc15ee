// What every end-to-end test does: write a fixture BBS into a fresh
// temporary tree, run the built sifter on it through a pipe, and read back
// every file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/bbs_fixture.h"
#include "testsupport/report_text.h"
#include "testsupport/run_program.h"
#include "testsupport/scoped_variable.h"
#include "testsupport/temp_dir.h"

namespace e2e {

using namespace testsupport;
namespace fs = std::filesystem;

// A PATH value written as on POSIX ("/usr/bin:<dir>:/bin"), for this host:
// on Windows the elements are separated by ";" and "/usr/bin" and "/bin"
// are the Windows folders.
inline std::string HostPathList(std::string posixList) {
#ifdef _WIN32
  std::string list;
  size_t start = 0;
  while (true) {
    size_t end = posixList.find(':', start);
    std::string element = posixList.substr(start, end == std::string::npos ? end : end - start);
    if (element == "/usr/bin") element = "C:\\windows\\system32";
    if (element == "/bin") element = "C:\\windows";
    if (start > 0) list += ';';
    list += element;
    if (end == std::string::npos) return list;
    start = end + 1;
  }
#else
  return posixList;
#endif
}

// The rest of a host path written with "/" ("/VBBS/DATA"), with this
// host's separators.
inline std::string HostRest(std::string rest) {
#ifdef _WIN32
  for (char& c : rest) c = c == '/' ? '\\' : c;
#endif
  return rest;
}

// The environment of a run from the fixture's current directory with drive
// C: mapped: a PATH of system directories only, a TERM that would get the
// full screen if standard output were a terminal, and the journal in a
// folder of its own, outside the BBS's tree.
inline std::map<std::string, std::string> RunEnvironment(const fs::path& root,
                                                         const fs::path& journal) {
  return {{"PATH", HostPathList("/usr/bin:/bin")},
          {"TERM", "xterm"},
          {"SIFTER_DRIVE_C", DriveCRoot(root).string()},
          {"SIFTER_JOURNAL", journal.string()}};
}

struct Sandbox {
  TempDir tmp;
  TempDir journal;  // the journal's folder (made by sifter below it)
  BbsFixture bbs;
  std::map<std::string, std::string> environment =
      RunEnvironment(tmp.path, journal.path / "journal");

  fs::path root() const { return tmp.path; }
  fs::path Host(const std::string& name) const { return HostPath(bbs, tmp.path, name); }
  fs::path CurrentDir() const { return HostDirectory(tmp.path, bbs.currentDir); }
  void Write() const { WriteBbs(bbs, tmp.path); }

  RunResult Run(const std::vector<std::string>& args,
                std::optional<std::string> input = std::nullopt) const {
    return RunProgram({SIFTER_PROGRAM, args, CurrentDir(), environment, input});
  }
  // sifter-undo, started from the fixture's current directory too.
  RunResult Undo(const std::vector<std::string>& args) const {
    return RunProgram({SIFTER_UNDO_PROGRAM, args, CurrentDir(), environment, {}});
  }
  fs::path JournalFolder() const { return fs::path(environment.at("SIFTER_JOURNAL")); }
  // The runs in the journal folder, as sifter-undo names them, oldest first.
  std::vector<std::string> JournalRuns() const {
    std::vector<std::string> runs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(JournalFolder(), error)) {
      std::string name = entry.path().filename().string();
      if (name.size() > 8 && name.ends_with(".journal"))
        runs.push_back(name.substr(0, name.size() - 8));
    }
    std::sort(runs.begin(), runs.end());
    return runs;
  }

  // The tree now, without the log (compared on its own).
  std::map<std::string, std::string> TreeWithoutLog() const {
    auto tree = ReadTree(tmp.path);
    tree.erase(TreeKey(tmp.path, Host("SIFTER.LOG")));
    return tree;
  }
  // What the tree must be after a pass that purged exactly these users and
  // ended normally: the data directory's USERFILE.IDX gone when any
  // USERFILE.IDX was there to find.
  std::map<std::string, std::string> TreeAfterPass(const std::set<int32_t>& purged) const {
    auto tree = ExpectedTree(bbs, tmp.path, purged);
    tree.erase(TreeKey(tmp.path, Host("SIFTER.LOG")));
    tree.erase(TreeKey(tmp.path, Host("USERFILE.IDX")));
    return tree;
  }
  std::string Log() const { return ReadBytes(Host("SIFTER.LOG")); }
};

// sifter-undo as sifter's summary at a run's end names it: the sandbox's
// PATH holds only the system's folders, so by its full path (on Windows the
// program's own form of it), after the journal's folder the sandbox sets.
inline std::string UndoCommandOf(const Sandbox& box, const std::string& run) {
  const std::string journal = box.environment.at("SIFTER_JOURNAL");
#ifdef _WIN32
  return "set \"SIFTER_JOURNAL=" + journal + "\" && " +
         fs::absolute(fs::path(SIFTER_UNDO_PROGRAM)).make_preferred().string() + " " + run;
#else
  return "SIFTER_JOURNAL=" + journal + " " + SIFTER_UNDO_PROGRAM + " " + run;
#endif
}

inline std::string PurgedUsersText(int purged) {
  if (purged == 0) return "no users";
  return std::to_string(purged) + (purged == 1 ? " user" : " users");
}

// The last lines on standard error of a run in box that went to its end
// after purging `purged` users: how many, and the command that puts them
// back by the run's name (the newest in the journal).
inline std::string EndedRunSummary(const Sandbox& box, int purged) {
  std::string text = "sifter: purged " + PurgedUsersText(purged) + "\n";
  if (purged == 0) return text;
  std::vector<std::string> runs = box.JournalRuns();
  return text + "sifter: to put them back: " +
         UndoCommandOf(box, runs.empty() ? "(no run)" : runs.back()) + "\n";
}

// The same for a run that `stop` ("the stop", "the break") ended after
// `purged` users, with user `halfPurged` ("user 2 (Caller number 2)", or
// none) left half purged: sifter-undo last puts the run back.
inline std::string StoppedRunSummary(const Sandbox& box, int purged,
                                     const std::string& halfPurged = "",
                                     const std::string& stop = "the stop") {
  std::string text = "sifter: purged " + PurgedUsersText(purged) + " before " + stop;
  if (!halfPurged.empty()) text += ", and left " + halfPurged + " half purged";
  return text + "\nsifter: to put the run back: " + UndoCommandOf(box, "last") +
         " (from this folder)\n";
}

// Tree comparison that names the files that differ and the first byte at
// which each does, instead of printing whole binary files.
inline testing::AssertionResult SameTree(const std::map<std::string, std::string>& actual,
                                         const std::map<std::string, std::string>& expected) {
  std::string problems;
  for (const auto& [key, bytes] : expected) {
    auto it = actual.find(key);
    if (it == actual.end()) {
      problems += "\n  missing: " + key;
    } else if (it->second != bytes) {
      size_t at = 0;
      while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
      problems += "\n  differs: " + key + " (" + std::to_string(it->second.size()) +
                  " bytes, expected " + std::to_string(bytes.size()) + ", first difference at " +
                  std::to_string(at) + ")";
    }
  }
  for (const auto& [key, bytes] : actual) {
    if (expected.count(key) == 0) problems += "\n  unexpected: " + key;
  }
  if (problems.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the files differ:" << problems;
}

// A user selected by the default options (a negative upload count).
inline void MakeCandidate(FixtureUser& user) { user.uploadK = -1; }

// A BBS of userCount users that no purge option selects until a test changes
// them: the last call lies ten days ahead of now, so that even /NOTCALLED=0
// passes them by.
inline BbsFixture NeutralBbs(int userCount, uint32_t seed, int32_t now) {
  constexpr int32_t kTenDays = 10 * 86400;
  BbsFixture bbs = MakeBbs(userCount, seed);
  for (FixtureUser& user : bbs.users) {
    user.securityLevel = 50;
    user.uploadK = 5000;
    user.downloadK = 1000;
    user.postCount = 10;
    user.callCount = 10;
    user.flags = "";
    user.lastCallTime = now + kTenDays;
  }
  return bbs;
}

}  // namespace e2e
