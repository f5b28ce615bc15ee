/*
 * Collects the stops a purge would meet by probing each file name in turn and keeping the probes
 * that report one. Probing goes on after a stop is found, so one call can return several. Only the
 * topic count needs a file opened for real.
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

// An empty result means no stop and is dropped, so the order of the calls is the order of the
// list.
void Add(std::vector<ForeseenStop>& stops, std::optional<ForeseenStop> stop) {
  if (stop) stops.push_back(*stop);
}

// Call it only once the probe of the same name has found no stop, since a failed open ends the run
// here.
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
      for (int32_t topic = 1; topic <= topics; ++topic) {
        Add(stops, bbsfiles::ForeseeOpen(dataDir + "\\VOTE" + support::IntText(topic) + ".DAT",
                                         FileRole::kVoteData));
      }
    }
  }
  if (!bbsfiles::FindFile("USERFILE.IDX", dataDir).empty()) {
    Add(stops, bbsfiles::ForeseeDelete(dataDir + "\\USERFILE.IDX", FileRole::kUserIndex));
  }
  return stops;
}

}  // namespace purge
