/*
 * Probes the files a purge pass would change and returns the failures found as values, so that the
 * caller can act before a purge begins. One function lists every failing open or delete, and has
 * to open VOTE.CFG to learn how many vote files there are. The other returns at the first link the
 * host refuses to follow; it opens nothing, so it walks the vote files by number until a name is
 * not found.
 */
#include "purge/purge_foresight.h"

#include <optional>
#include <string>

#include "bbsfiles/find_file.h"
#include "bbsfiles/record_file.h"
#include "support/text.h"

namespace purge {

namespace {
using bbsfiles::FileRole;
using bbsfiles::ForeseenStop;

void Add(std::vector<ForeseenStop>& stops, std::optional<ForeseenStop> stop) {
  if (stop) stops.push_back(*stop);
}

// Opens the file for real, so a failure here stops the run; the caller comes here only after
// ForeseeOpen has found nothing against VOTE.CFG.
int32_t VoteTopics(const std::string& voteConfig) {
  bbsfiles::RecordFile topics{FileRole::kVoteConfig};
  topics.Open(voteConfig, bbsfiles::vote::kTopicSize);
  int32_t count = topics.RecordCount();
  topics.Close();
  return count;
}
}  // namespace

// The names are built as PurgeUser and RemoveUserIndex build them.
std::vector<ForeseenStop> ForeseePurgeStops(const bbsfiles::SystemPaths& paths, bool anySelected) {
  std::vector<ForeseenStop> stops;
  std::string dataDir = bbsfiles::DataDirText(paths);
  if (anySelected) {
    std::string mailDir = bbsfiles::MailDirText(paths);
    Add(stops, bbsfiles::ForeseeOpen(mailDir + "\\EMAIL.DAT", FileRole::kEmail));
    Add(stops, bbsfiles::ForeseeOpen(mailDir + "\\ONELINE.DAT", FileRole::kOneLine));
    std::string voteConfig = bbsfiles::SystemDirText(paths) + "\\VOTE.CFG";
    std::optional<ForeseenStop> config = bbsfiles::ForeseeOpen(voteConfig, FileRole::kVoteConfig);
    Add(stops, config);
    if (!config) {
      int32_t topics = VoteTopics(voteConfig);
      // A vote file that would fail does not end the loop: with three topics, failures of
      // VOTE1.DAT and VOTE3.DAT are both listed.
      for (int32_t topic = 1; topic <= topics; ++topic) {
        Add(stops, bbsfiles::ForeseeOpen(dataDir + "\\VOTE" + support::IntText(topic) + ".DAT",
                                         FileRole::kVoteData));
      }
    }
  }
  // A copy in the current directory alone also satisfies the search, but the name checked is the
  // data directory's, the one RemoveUserIndex deletes.
  if (!bbsfiles::FindFile("USERFILE.IDX", dataDir).empty()) {
    Add(stops, bbsfiles::ForeseeDelete(dataDir + "\\USERFILE.IDX", FileRole::kUserIndex));
  }
  return stops;
}

namespace {

// How many vote files are looked at beyond what is there: none.
constexpr int32_t kMostVoteFiles = 65535;

struct Probed {
  platform::PathProbe probe;
  std::optional<ForeseenStop> stop;  // the link's stop, when the probe is one
};

// Only a refused link becomes a stop; any other error, such as a missing file, stays in the probe
// for the caller to judge.
Probed ProbeForLink(const std::string& path, platform::FileAccess access, FileRole role,
                    bbsfiles::FileStep step) {
  std::string name = bbsfiles::CutFileName(path);
  Probed probed{platform::CurrentEnv().Probe(name, access), std::nullopt};
  if (probed.probe.untrustedLink) probed.stop = ForeseenStop{name, role, step, probed.probe};
  return probed;
}

}  // namespace

std::optional<ForeseenStop> ForeseeUntrustedLink(const bbsfiles::SystemPaths& paths,
                                                 const std::string& logPath) {
  using bbsfiles::FileStep;
  using platform::FileAccess;
  std::string dataDir = bbsfiles::DataDirText(paths);
  std::string mailDir = bbsfiles::MailDirText(paths);
  if (Probed log = ProbeForLink(logPath, FileAccess::kCreate, FileRole::kLog, FileStep::kCreate);
      log.stop) {
    return log.stop;
  }
  // A candidate that fails for a reason other than a refused link is passed over for the next
  // name.
  for (const std::string& candidate : bbsfiles::SearchCandidates("USERFILE.DAT", dataDir)) {
    Probed user =
        ProbeForLink(candidate, FileAccess::kOpenReadWrite, FileRole::kUserFile, FileStep::kOpen);
    if (user.stop) return user.stop;
    if (user.probe.error == 0) break;  // the one the search finds
  }
  const std::pair<std::string, FileRole> kOpened[] = {
      {mailDir + "\\EMAIL.DAT", FileRole::kEmail},
      {mailDir + "\\ONELINE.DAT", FileRole::kOneLine},
      {bbsfiles::SystemDirText(paths) + "\\VOTE.CFG", FileRole::kVoteConfig}};
  for (const auto& [path, role] : kOpened) {
    if (Probed file = ProbeForLink(path, FileAccess::kOpenReadWrite, role, FileStep::kOpen);
        file.stop) {
      return file.stop;
    }
  }
  for (int32_t topic = 1; topic <= kMostVoteFiles; ++topic) {
    Probed votes = ProbeForLink(dataDir + "\\VOTE" + support::IntText(topic) + ".DAT",
                                FileAccess::kOpenReadWrite, FileRole::kVoteData, FileStep::kOpen);
    if (votes.stop) return votes.stop;
    // Other errors do not end the loop, since a later vote file may still have such a link. With
    // VOTE1.DAT and VOTE2.DAT there, the missing VOTE3.DAT ends it.
    if (votes.probe.error == platform::kFileNotFound ||
        votes.probe.error == platform::kPathNotFound) {
      break;
    }
  }
  return ProbeForLink(dataDir + "\\USERFILE.IDX", FileAccess::kDelete, FileRole::kUserIndex,
                      FileStep::kDelete)
      .stop;
}

}  // namespace purge
