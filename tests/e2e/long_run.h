// The built sifter started as a child process that keeps running while the
// test acts on it (a signal, a kill, files changed under it), and a fixture
// BBS large enough that a run lasts a while.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/sifter_e2e.h"
#include "testsupport/child_process.h"

namespace e2e {

// A running sifter: standard input the null device (with pipedInput a pipe
// that Type writes to), standard output and error into a file of a
// temporary directory of its own (never a terminal), the environment as
// RunProgram gives it.
struct BackgroundRun {
  TempDir outDir;
  fs::path outPath = outDir.path / "out.txt";
  ChildProcess child;

  BackgroundRun(const Sandbox& box, const std::vector<std::string>& args, bool pipedInput = false)
      : child(SIFTER_PROGRAM, args, box.CurrentDir(), box.environment, outPath, pipedInput) {}

  void Kill() { child.Kill(); }
  // The operator's break (SIGINT, or Ctrl-Break on Windows).
  void Break() { child.Break(); }
  // POSIX: sends the signal.
  void Signal(int signal) { child.Signal(signal); }
  // With pipedInput: keys for the run; false when it no longer takes them.
  bool Type(const std::string& keys) { return child.Type(keys); }

  // How the child ended; it is gone afterwards. One still running after
  // ChildProcess::kPatience is killed, and its end says timedOut.
  ChildEnd Wait() { return child.Wait(); }
  // True once the child has ended, with how.
  bool Ended(ChildEnd* end) { return child.Ended(end); }
  std::string Out() const { return ReadBytes(outPath); }
};

// How a run ended, for a failure message.
inline std::string EndText(const ChildEnd& end) {
  if (end.timedOut)
    return "still running after " + std::to_string(ChildProcess::kPatience.count()) + " s: killed";
  if (end.Exited()) return "exit code " + std::to_string(end.exitCode);
  return "ended by signal " + std::to_string(end.signal);
}

// The log as far as the run has written it; empty while there is none.
inline std::string LogSoFar(const Sandbox& box) {
  std::error_code error;
  return fs::exists(box.Host("SIFTER.LOG"), error) ? ReadBytes(box.Host("SIFTER.LOG")) : "";
}

// Waits until the log holds more than `bytes` bytes (the column header,
// which the pass writes once it has counted the users, ends within the
// first 200) or the run ended: true when the log got there. Bounded by
// ChildProcess::kPatience.
inline bool WaitForLog(const Sandbox& box, BackgroundRun& run, size_t bytes = 200) {
  auto deadline = std::chrono::steady_clock::now() + ChildProcess::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (LogSoFar(box).size() > bytes) return true;
    ChildEnd end;
    if (run.Ended(&end)) return LogSoFar(box).size() > bytes;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return false;
}

// A BBS of `users` users in which every `every`-th user is a candidate of
// the default options (a negative upload count) and has mail in both
// message files, so that each purge rewrites records all over the files.
inline BbsFixture MakeLongBbs(int users, int every, uint32_t seed) {
  BbsFixture bbs = MakeBbs(users, seed);
  for (int n = every; n <= users; n += every) {
    MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  return bbs;
}

inline std::set<int32_t> Candidates(const BbsFixture& bbs) {
  std::set<int32_t> candidates;
  for (size_t i = 0; i < bbs.users.size(); ++i) {
    if (bbs.users[i].uploadK < 0) candidates.insert(static_cast<int32_t>(i + 1));
  }
  return candidates;
}

// The user numbers of the log's user lines.
inline std::set<int32_t> LoggedUsers(const std::string& log) {
  std::vector<int32_t> users = LoggedUserNumbers(log);
  return std::set<int32_t>(users.begin(), users.end());
}

// What the BBS files say about each user's purge, measured against the
// fixture's original bytes.
struct PurgeState {
  std::set<int32_t> blanked;        // record holds exactly its purged bytes
  std::set<int32_t> incomplete;     // blanked, but some mail unmarked or a slot not cleared
  std::vector<std::string> faults;  // every change the designed purge can't explain
};

inline PurgeState InspectPurges(const Sandbox& box) {
  const BbsFixture& bbs = box.bbs;
  PurgeState state;
  auto fault = [&](const std::string& text) {
    if (state.faults.size() < 20) state.faults.push_back(text);
  };
  auto now = [&](const std::string& name) { return ReadBytes(box.Host(name)); };

  std::string users = now("USERFILE.DAT");
  std::string oldUsers = FileBytes(bbs, "USERFILE.DAT");
  if (users.size() != oldUsers.size()) fault("USERFILE.DAT changed its length");
  // Every record and every message in its purged form, made once.
  std::set<int32_t> everyone;
  for (int32_t n = 1; n <= static_cast<int32_t>(bbs.users.size()); ++n) everyone.insert(n);
  std::string allPurged = ExpectedBytes(bbs, "USERFILE.DAT", everyone);
  for (int32_t n = 1; n <= static_cast<int32_t>(bbs.users.size()); ++n) {
    std::string record = RecordBytes(users, bbsfiles::user::kSize, n - 1);
    std::string old = RecordBytes(oldUsers, bbsfiles::user::kSize, n - 1);
    std::string purged = RecordBytes(allPurged, bbsfiles::user::kSize, n - 1);
    if (record == purged) {
      state.blanked.insert(n);
    } else if (record != old) {
      fault("user " + std::to_string(n) + ": record neither as it was nor purged");
    }
  }

  for (const char* name : {"EMAIL.DAT", "ONELINE.DAT"}) {
    std::string file = now(name);
    std::string old = FileBytes(bbs, name);
    if (file.size() != old.size()) fault(std::string(name) + " changed its length");
    const auto& mails = std::string(name) == "EMAIL.DAT" ? bbs.email : bbs.oneline;
    std::set<int32_t> owners;
    for (const FixtureMail& mail : mails) owners.insert(mail.userNumber);
    std::string allMarked = ExpectedBytes(bbs, name, owners);
    for (size_t k = 0; k < mails.size(); ++k) {
      std::string record = RecordBytes(file, bbsfiles::mail::kSize, k);
      std::string was = RecordBytes(old, bbsfiles::mail::kSize, k);
      std::string marked = RecordBytes(allMarked, bbsfiles::mail::kSize, k);
      int32_t owner = mails[k].userNumber;
      bool ownerBlanked = state.blanked.count(owner) != 0;
      if (record == marked) {
        if (!ownerBlanked && record != was)
          fault(std::string(name) + ": mail of a kept user marked");
      } else if (record == was) {
        if (ownerBlanked) state.incomplete.insert(owner);
      } else {
        fault(std::string(name) + " record " + std::to_string(k) + " changed otherwise");
      }
    }
  }

  for (int32_t k = 1; k <= bbs.voteTopics; ++k) {
    std::string name = "VOTE" + std::to_string(k) + ".DAT";
    std::string file = now(name);
    const std::vector<uint16_t>& slots = bbs.votes[static_cast<size_t>(k - 1)];
    if (file.size() < slots.size() * 2) fault(name + " shrank");
    for (size_t i = 0; i * 2 + 1 < file.size(); ++i) {
      int32_t n = static_cast<int32_t>(i + 1);
      uint16_t value = bbsfiles::GetU16(reinterpret_cast<const uint8_t*>(file.data()) + 2 * i);
      bool blanked = state.blanked.count(n) != 0;
      // Slots past the old end read as zero once the file was extended.
      if (i < slots.size() && value != slots[i] && (value != 0 || !blanked)) {
        fault(name + ": slot of user " + std::to_string(n) + " changed");
      }
      if (i >= slots.size() && value != 0) fault(name + ": bytes past the old end not zero");
    }
    for (int32_t n : state.blanked) {
      size_t at = static_cast<size_t>(n - 1) * 2;
      if (file.size() < at + 2 || file[at] != 0 || file[at + 1] != 0) state.incomplete.insert(n);
    }
  }
  for (const char* name : {"SYSPATHS.CFG", "VOTE.CFG"}) {
    if (now(name) != FileBytes(bbs, name)) fault(std::string(name) + " changed");
  }
  return state;
}

}  // namespace e2e
