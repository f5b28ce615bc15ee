/*
 * Looks for other programs that hold open the files a purge run is about to change, and stops the
 * run when one of them buffers what it reads. Start fixes the list of files and begins watching;
 * holder reports then name a file by its position in that list, so the list must keep its order
 * until Finish. Every report of a NeighbourCheck goes through StopOnBuffering, which gathers the
 * holders for the closing notes before it decides. NeighbourCheckingHandler puts the later checks
 * directly ahead of the inner handler's work. ForeseeNeighbourStop makes the same decision from a
 * single look, with no watch and no notes.
 */
#include "purge/neighbour_check.h"

#include "journal/writer.h"
#include "platform/env.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "support/text.h"

namespace purge {

namespace {

// The topics VOTE.CFG holds now, read as its size; 0 when it can't be.
// Read through the host's own file layer, not the Env in use: the look is
// none of the run's file operations, and a layer that counts or fails
// them (a test's) must see the run's alone.
int32_t TopicCount(const bbsfiles::SystemPaths& paths) {
  platform::Env& env = platform::HostEnv();
  platform::FileHandle handle = -1;
  if (env.OpenReadOnly(bbsfiles::SystemDirText(paths) + "\\VOTE.CFG", &handle) != 0) return 0;
  int32_t size = 0;
  // A failed size query still falls through to Close, so the handle doesn't leak.
  if (env.FileSize(handle, &size) != 0 || size < 0) size = 0;
  env.Close(handle);
  // Whole records only: a partly written last topic is dropped by the division.
  return size / static_cast<int32_t>(bbsfiles::vote::kTopicSize);
}

// The host's name for a DOS path, for the notes; the DOS path when there is
// none.
std::string HostName(const std::string& dosPath) {
  std::string hostPath;
  if (platform::CurrentEnv().HostPathOf(dosPath, &hostPath) != 0) return dosPath;
  return hostPath;
}

}  // namespace

std::vector<platform::WatchedFile> FilesTheRunChanges(const bbsfiles::SystemPaths& paths) {
  std::vector<platform::WatchedFile> files;
  std::string dataDir = bbsfiles::DataDirText(paths);
  // Both places the pass may find the user file in, the current
  // directory's first: looking for it would be one of the run's file
  // operations.
  files.push_back({"USERFILE.DAT"});
  files.push_back({dataDir + "\\USERFILE.DAT"});
  std::string mailDir = bbsfiles::MailDirText(paths);
  files.push_back({mailDir + "\\EMAIL.DAT", false});
  files.push_back({mailDir + "\\ONELINE.DAT", false});
  int32_t topics = TopicCount(paths);
  // Topics count from 1: a VOTE.CFG of three records gives VOTE1.DAT, VOTE2.DAT and VOTE3.DAT, and
  // a count of 0 adds no file.
  for (int32_t topic = 1; topic <= topics; ++topic) {
    files.push_back({dataDir + "\\VOTE" + support::IntText(topic) + ".DAT", false});
  }
  files.push_back({dataDir + "\\USERFILE.IDX"});
  return files;
}

// The result points into report, so it must not be used after the report is gone.
const platform::FileHolder* FirstBufferingHolder(const platform::HolderReport& report) {
  for (const platform::FileHolder& holder : report.holders) {
    if (platform::IsBufferingProgram(holder.program)) return &holder;
  }
  return nullptr;
}

NeighbourCheck::~NeighbourCheck() {
  // After Finish there is nothing left to stop. Without it, only the watch ends here: no notes are
  // left.
  if (watching_) platform::CurrentHolderSource().Stop();
}

void NeighbourCheck::Note(const platform::HolderReport& report) {
  for (const platform::FileHolder& holder : report.holders) {
    // Sets keep a holder met at several checks to one entry, with each file once.
    seen_[{holder.pid, holder.program}].insert(holder.file);
  }
  unseen_.insert(report.unseen.begin(), report.unseen.end());
}

void NeighbourCheck::StopOnBuffering(const platform::HolderReport& report,
                                     console::NeighbourStop::When when, int32_t userNumber) {
  Note(report);
  const platform::FileHolder* holder = FirstBufferingHolder(report);
  if (holder == nullptr) return;
  const std::string& file = files_[holder->file].dosPath;
  platform::AddHint(platform::HolderName(*holder) + " has " + HostName(file) +
                    " open: DOSBox keeps its own copy of a file a DOS program holds open");
  // Only a stop after at least one passed user check has purges to speak of; at the start check
  // the count is still 0.
  if (purged_ > 0) {
    platform::AddHint(journal::IsOpen()
                          ? "the users purged before the stop can be put back: sifter-undo last "
                            "(from this folder)"
                          : "the journal is off (SIFTER_JOURNAL=off): the users purged before the "
                            "stop can't be put back by sifter-undo");
  }
  // The holder's processes are not listed once more with the others.
  seen_.erase({holder->pid, holder->program});
  stopped_ = true;
  // The notes and the end of the watch come before StopForNeighbour, since the run ends there.
  Finish();
  console::NeighbourStop stop;
  stop.program = holder->program;
  stop.pid = holder->pid;
  stop.file = file;
  stop.when = when;
  stop.userNumber = userNumber;
  stop.purged = purged_;
  console::StopForNeighbour(stop);
}

void NeighbourCheck::Start(const bbsfiles::SystemPaths& paths) {
  files_ = FilesTheRunChanges(paths);
  // Set before the first look, because a stop inside StopOnBuffering calls Finish, which would
  // otherwise return early and leave the source watching.
  watching_ = true;
  StopOnBuffering(platform::CurrentHolderSource().Watch(files_),
                  console::NeighbourStop::When::kStart, 0);
}

void NeighbourCheck::BeforeUser(int32_t userNumber) {
  if (!watching_) return;
  StopOnBuffering(platform::CurrentHolderSource().Check(false),
                  console::NeighbourStop::When::kBeforeUser, userNumber);
  // Counted after the check, so the user being checked is left out. With users 5, 9 and 12, a
  // holder found before 12 gives userNumber 12 and purged 2.
  ++purged_;
}

void NeighbourCheck::BeforeIndex() {
  if (!watching_) return;
  StopOnBuffering(platform::CurrentHolderSource().Check(true),
                  console::NeighbourStop::When::kBeforeIndex, 0);
}

void NeighbourCheck::Finish() {
  // Makes a second call harmless: the source is stopped once and the notes are added once.
  if (!watching_) return;
  platform::CurrentHolderSource().Stop();
  watching_ = false;
  for (const auto& [who, held] : seen_) {
    std::string names;
    // The set runs in ascending positions, so names come in list order: {0, 2} gives USERFILE.DAT,
    // then EMAIL.DAT with its directory.
    for (size_t file : held) names += (names.empty() ? "" : ", ") + files_[file].dosPath;
    platform::AddHint("beside the BBS: " + who.second + " (process " + std::to_string(who.first) +
                      ") had " + names + " open; it is not DOSBox, so Sifter worked beside it");
  }
  for (const std::string& process : unseen_) {
    platform::AddHint(process + " is another user's: Sifter can't see which files it has open");
  }
}

void NeighbourCheckingHandler::Purge(int32_t userNumber, bbsfiles::UserRecord& user,
                                     bbsfiles::RecordFile& userFile) {
  // The check comes first, so a stop leaves this user untouched; the tag is set before inner_
  // writes, so those writes carry this user's number. A null recorder means no tagging.
  check_.BeforeUser(userNumber);
  if (recorder_ != nullptr) recorder_->SetTag(userNumber);
  inner_.Purge(userNumber, user, userFile);
}

void NeighbourCheckingHandler::FinishList() {
  // Has to precede inner_.FinishList, or the index could be deleted while a buffering program
  // holds it.
  check_.BeforeIndex();
  inner_.FinishList();
}

std::optional<console::NeighbourStop> ForeseeNeighbourStop(const bbsfiles::SystemPaths& paths) {
  std::vector<platform::WatchedFile> files = FilesTheRunChanges(paths);
  // The positions in this report refer to the local files, not to the list of any NeighbourCheck.
  // The stop's when, userNumber and purged are not set here.
  platform::HolderReport report = platform::CurrentHolderSource().LookOnce(files);
  const platform::FileHolder* holder = FirstBufferingHolder(report);
  if (holder == nullptr) return std::nullopt;
  console::NeighbourStop stop;
  stop.program = holder->program;
  stop.pid = holder->pid;
  stop.file = files[holder->file].dosPath;
  return stop;
}

}  // namespace purge
