// Sifter beside the BBS: who holds the files the run changes, checked
// before each change that a neighbour which buffers could overwrite
// (platform/file_holders.h, console/neighbour_stop.h).
//
// The check runs before the first change of the run (before the journal
// and the log are created), before each user's purge and before
// USERFILE.IDX is deleted. When a program of the DOSBox family holds any of
// the files then, the run stops there with the message of
// console::StopForNeighbour and exit code 75; the purges before stay made.
// Other holders (a native BBS, an editor) keep nothing of their own: the
// run goes on beside them as it always did, and after it a note on
// standard error names each one and the files it held.
//
// When no other process holds the files, the run is exactly the run
// without the check.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bbsfiles/records.h"
#include "console/neighbour_stop.h"
#include "platform/file_holders.h"
#include "platform/write_recorder.h"
#include "purge/candidate_handler.h"

namespace purge {

// The BBS's files that a run on paths changes, by the DOS names the run
// gives them: USERFILE.DAT of the current directory and of dataDir (the
// pass takes the first it finds), EMAIL.DAT and ONELINE.DAT of mailDir,
// VOTE1.DAT to VOTE<t>.DAT of dataDir for the t topics VOTE.CFG holds now
// (none when it can't be read), and dataDir's USERFILE.IDX; whether they
// exist is the holder source's business. Changes nothing, never stops the
// run, and makes none of the run's file operations (VOTE.CFG's size is
// read through the host's own file layer).
// The message and vote files, which the run opens for every purge, are
// watched without news of their opens (platform::WatchedFile::told): their
// holders are found at the looks.
std::vector<platform::WatchedFile> FilesTheRunChanges(const bbsfiles::SystemPaths& paths);

// The first holder of the DOSBox family in report; nullptr when none.
const platform::FileHolder* FirstBufferingHolder(const platform::HolderReport& report);

class NeighbourCheck {
 public:
  NeighbourCheck() = default;
  // Stops watching.
  ~NeighbourCheck();
  NeighbourCheck(const NeighbourCheck&) = delete;
  NeighbourCheck& operator=(const NeighbourCheck&) = delete;

  // Before the run's first change: watches FilesTheRunChanges(paths), and
  // stops the run when a program of the DOSBox family holds any of them.
  void Start(const bbsfiles::SystemPaths& paths);
  // Before user userNumber's purge: the stop says which users were purged
  // before. A user whose check passed counts as purged.
  void BeforeUser(int32_t userNumber);
  // After the last purge, before USERFILE.IDX is deleted.
  void BeforeIndex();
  // After the run, however it ended: stops watching, and leaves the notes
  // on standard error (hints) about the other holders seen at the checks
  // and about DOSBox processes that could not be looked at.
  void Finish();

 private:
  void Note(const platform::HolderReport& report);
  void StopOnBuffering(const platform::HolderReport& report, console::NeighbourStop::When when,
                       int32_t userNumber);

  bool watching_ = false;
  std::vector<platform::WatchedFile> files_;
  int32_t purged_ = 0;
  bool stopped_ = false;  // by a holder of the DOSBox family
  // Every other holder seen, by pid and program, with the files it held.
  std::map<std::pair<uint32_t, std::string>, std::set<size_t>> seen_;
  std::set<std::string> unseen_;
};

// The run's handler with the check before each purge and before the
// index: asks check before it hands the user on to inner, and tags the
// writes recorder records (the run's, for the read-back) with the user.
class NeighbourCheckingHandler : public CandidateHandler {
 public:
  NeighbourCheckingHandler(CandidateHandler& inner, NeighbourCheck& check,
                           platform::WriteRecorder* recorder)
      : inner_(inner), check_(check), recorder_(recorder) {}

  void StartList(const std::string& userFilePath, int32_t userCount) override {
    inner_.StartList(userFilePath, userCount);
  }
  Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) override {
    return inner_.Confirm(userNumber, user);
  }
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override;
  void FinishList() override;

 private:
  CandidateHandler& inner_;
  NeighbourCheck& check_;
  platform::WriteRecorder* recorder_;
};

// sifter-preview's foresight of the stop at sifter's start: what
// NeighbourCheck::Start would stop with, found without changing anything.
std::optional<console::NeighbourStop> ForeseeNeighbourStop(const bbsfiles::SystemPaths& paths);

}  // namespace purge
