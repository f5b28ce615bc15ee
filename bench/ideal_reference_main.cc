// The ideal reference of the benchmark: sifter's purge run done with the
// least file work the designed run allows, to measure sifter against.
//
//   sifter-bench-ideal /FLAG=X [other options of sifter's]
//
// Started as sifter is (in the BBS's folder, with SIFTER_DRIVE_C and
// SIFTER_JOURNAL), it makes the same run: the same candidates, the same
// screen, log and journal entries (through sifter's own report lines, log
// and journal writer), the same bytes written to the BBS's files, and each
// message file, VOTE.CFG and vote file opened, used and closed within each
// purge, in the designed order. What it leaves out is work the designed run
// does not call for:
//
// - the host paths of the files are found once, not at every open;
// - the user file is read 128 records at a time, and after a purge the
//   records after it are read afresh; a candidate is taken from that read,
//   not read again by itself;
// - the owners of the mail records are read from a mapping of each message
//   file kept from one purge to the next (remade only when the file grows
//   past it), with the records ahead prefetched; each of the user's
//   records is then read by itself, marked and written back (pread, pwrite);
// - with the journal on, a vote slot's bytes come from a mapping of its
//   file kept likewise, and the file's size from the open's own status;
// - the neighbour check is sifter's own (its least cost: the news of other
//   processes' opens read once before each purge, a look at /proc only
//   when news or the clock calls for one);
// - the read-back after the pass compares the written bytes where they lie
//   in a mapping of each file (the user file mapped once for it, the mail
//   and vote files through the mappings kept for the run), and ends the
//   program with exit code 1 if any did not stay;
// - nothing else is checked beyond what sifter's output needs: a failed
//   file operation ends the program with a message and exit code 1, no
//   signal is caught, and another process's changes under the run are not
//   looked for.
//
// Only a run without /PROMPT is made. bench/run.sh compares its output
// with sifter's byte for byte, and its journal with sifter's entry for
// entry:
//
//   sifter-bench-ideal --same-journal JOURNAL JOURNAL
//
// exits with 0 when the two journal files hold the same entries, the time
// of the run's start aside, and nothing that is no entry.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/log_file.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/prompt.h"
#include "console/report.h"
#include "journal/entries.h"
#include "journal/writer.h"
#include "platform/env.h"
#include "platform/journal_store.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "purge/neighbour_check.h"
#include "purge/purge_actions.h"
#include "purge/purge_pass.h"
#include "support/text.h"

namespace {

constexpr size_t kUserSize = bbsfiles::user::kSize;
constexpr size_t kMailSize = bbsfiles::mail::kSize;
constexpr int32_t kBlockRecords = 128;
// Mail records whose owner is prefetched ahead of the one looked at.
constexpr size_t kPrefetchAhead = 128;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sifter-bench-ideal: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string HostPath(const std::string& dosPath) {
  std::string host;
  if (platform::CurrentEnv().HostPathOf(dosPath, &host) != 0) {
    std::fprintf(stderr, "sifter-bench-ideal: no host path for %s\n", dosPath.c_str());
    std::exit(1);
  }
  return host;
}

// An open for reading and writing, with the status the DOS read-only
// attribute needs; *size is the file's size.
int OpenRecordFile(const std::string& path, off_t* size) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail(path);
  struct stat info = {};
  if (fstat(fd, &info) != 0) Fail(path);
  if ((info.st_mode & 0222) == 0) {
    errno = EACCES;
    Fail(path);
  }
  *size = info.st_size;
  return fd;
}

void CloseFile(int fd, const std::string& path) {
  if (close(fd) != 0) Fail(path);
}

void ReadAt(int fd, uint8_t* bytes, size_t count, off_t at, const std::string& path) {
  if (pread(fd, bytes, count, at) != static_cast<ssize_t>(count)) Fail(path);
}

void WriteAt(int fd, const uint8_t* bytes, size_t count, off_t at, const std::string& path) {
  if (pwrite(fd, bytes, count, at) != static_cast<ssize_t>(count)) Fail(path);
}

// A read-only shared mapping of a file, kept from one purge to the next.
struct HeldMapping {
  const uint8_t* base = nullptr;
  size_t length = 0;

  // Covers size bytes of the file open as fd, made anew only when it does
  // not yet.
  const uint8_t* Cover(int fd, size_t size, const std::string& path) {
    if (size == 0) return nullptr;
    if (base != nullptr && length >= size) return base;
    if (base != nullptr) munmap(const_cast<uint8_t*>(base), length);
    length = (size + size / 8 + 65535) / 65536 * 65536;
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) Fail(path);
    base = static_cast<const uint8_t*>(mapped);
    return base;
  }
};

struct MailFile {
  bbsfiles::FileRole role;
  std::string path;
  HeldMapping mapping;
  std::vector<size_t> marked;  // the records marked, for the read-back
};

struct VoteFile {
  std::string path;
  HeldMapping mapping;
};

// The file open as fd covered by mapping, for a read-back.
const uint8_t* CoverForReadBack(HeldMapping& mapping, const std::string& path, size_t* size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  struct stat info = {};
  if (fstat(fd, &info) != 0) Fail(path);
  *size = static_cast<size_t>(info.st_size);
  const uint8_t* bytes = mapping.Cover(fd, *size, path);
  CloseFile(fd, path);
  return bytes;
}

[[noreturn]] void NotKept(const std::string& path) {
  std::fprintf(stderr, "sifter-bench-ideal: a change to %s did not stay\n", path.c_str());
  std::exit(1);
}

class IdealRun {
 public:
  explicit IdealRun(const bbsfiles::SystemPaths& paths) : paths_(paths) {
    std::string mailDir = bbsfiles::MailDirText(paths);
    email_ = {bbsfiles::FileRole::kEmail, HostPath(mailDir + "\\EMAIL.DAT"), {}, {}};
    oneline_ = {bbsfiles::FileRole::kOneLine, HostPath(mailDir + "\\ONELINE.DAT"), {}, {}};
    voteConfig_ = HostPath(bbsfiles::SystemDirText(paths) + "\\VOTE.CFG");
  }

  void Pass(const purge::PurgeOptions& options, purge::NeighbourCheck& check) {
    std::string dataDir = bbsfiles::DataDirText(paths_);
    std::string userFilePath = bbsfiles::ExpandPath(bbsfiles::FindFile("USERFILE.DAT", dataDir));
    std::string userHost = HostPath(userFilePath);
    userHost_ = userHost;
    off_t size = 0;
    int users = OpenRecordFile(userHost, &size);
    auto count = static_cast<int32_t>(size / static_cast<off_t>(kUserSize));
    journal::WriteUserFile(userFilePath, count);
    console::ShowColumnHeader();
    std::vector<uint8_t> block(static_cast<size_t>(kBlockRecords) * kUserSize);
    bbsfiles::UserRecord user;
    int32_t index = 0;
    while (index < count) {
      int32_t wanted = std::min(kBlockRecords, count - index);
      ReadAt(users, block.data(), static_cast<size_t>(wanted) * kUserSize,
             static_cast<off_t>(index) * static_cast<off_t>(kUserSize), userHost);
      int32_t next = index + wanted;
      for (int32_t i = 0; i < wanted; ++i) {
        std::memcpy(user.bytes.data(), block.data() + static_cast<size_t>(i) * kUserSize,
                    kUserSize);
        if (!purge::IsPurgeCandidate(user, options)) continue;
        int32_t userNumber = index + i + 1;
        console::ShowCandidateLine(userNumber, user);
        console::SetCursorShape(5, 6, 7);
        check.BeforeUser(userNumber);
        Purge(userNumber, user, users, userHost);
        // The records after it are read afresh: the purge took time.
        next = userNumber;
        break;
      }
      index = next;
    }
    CloseFile(users, userHost);
    journal::WritePassEnd();
    check.BeforeIndex();
    if (!bbsfiles::FindFile("USERFILE.IDX", dataDir).empty()) {
      std::string index = dataDir + "\\USERFILE.IDX";
      journal::WriteIndex(index);
      std::string host = HostPath(index);
      if (unlink(host.c_str()) != 0) Fail(host);
    }
  }

  // Every byte written is still there: the user records, the marks, the
  // vote slots.
  void ReadBack() {
    HeldMapping userMapping;
    size_t size = 0;
    const uint8_t* users = CoverForReadBack(userMapping, userHost_, &size);
    for (const auto& [userNumber, blanked] : purged_) {
      size_t at = static_cast<size_t>(userNumber - 1) * kUserSize;
      if (at + kUserSize > size || std::memcmp(users + at, blanked.bytes.data(), kUserSize) != 0) {
        NotKept(userHost_);
      }
    }
    if (userMapping.base != nullptr) {
      munmap(const_cast<uint8_t*>(userMapping.base), userMapping.length);
    }
    for (MailFile* file : {&email_, &oneline_}) {
      const uint8_t* records = CoverForReadBack(file->mapping, file->path, &size);
      for (size_t k : file->marked) {
        size_t at = k * kMailSize + bbsfiles::mail::kDeletedMark;
        if (at + 2 > size || bbsfiles::GetU16(records + at) != 1) NotKept(file->path);
      }
    }
    for (VoteFile& file : votes_) {
      const uint8_t* slots = CoverForReadBack(file.mapping, file.path, &size);
      for (const auto& [userNumber, blanked] : purged_) {
        size_t at = static_cast<size_t>(userNumber - 1) * bbsfiles::vote::kSlotSize;
        if (at + bbsfiles::vote::kSlotSize <= size && bbsfiles::GetU16(slots + at) != 0) {
          NotKept(file.path);
        }
      }
    }
  }

 private:
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user, int users,
             const std::string& userHost) {
    journal::WriteUser(userNumber, user);
    console::LogPurgedUser(userNumber, user);
    purge::BlankUserRecord(user);
    purged_.push_back({userNumber, user});
    WriteAt(users, user.bytes.data(), kUserSize,
            static_cast<off_t>(userNumber - 1) * static_cast<off_t>(kUserSize), userHost);
    MarkMail(email_, userNumber);
    MarkMail(oneline_, userNumber);
    ClearVotes(userNumber);
  }

  void MarkMail(MailFile& file, int32_t userNumber) {
    off_t size = 0;
    int fd = OpenRecordFile(file.path, &size);
    size_t count = static_cast<size_t>(size) / kMailSize;
    const uint8_t* records = file.mapping.Cover(fd, static_cast<size_t>(size), file.path);
    for (size_t k = 0; k < count; ++k) {
      if (k + kPrefetchAhead < count) {
        __builtin_prefetch(records + (k + kPrefetchAhead) * kMailSize +
                           bbsfiles::mail::kUserNumber);
      }
      if (bbsfiles::GetS32(records + k * kMailSize + bbsfiles::mail::kUserNumber) != userNumber) {
        continue;
      }
      bbsfiles::MailRecord message;
      off_t at = static_cast<off_t>(k * kMailSize);
      ReadAt(fd, message.bytes.data(), kMailSize, at, file.path);
      if (bbsfiles::MailUserNumber(message) != userNumber) continue;
      journal::WriteMail(file.role, userNumber, static_cast<int32_t>(k), message);
      bbsfiles::PutU16(message.bytes.data() + bbsfiles::mail::kDeletedMark, 1);
      WriteAt(fd, message.bytes.data(), kMailSize, at, file.path);
      file.marked.push_back(k);
    }
    CloseFile(fd, file.path);
  }

  void ClearVotes(int32_t userNumber) {
    off_t configSize = 0;
    int config = OpenRecordFile(voteConfig_, &configSize);
    auto topics = static_cast<int32_t>(configSize / static_cast<off_t>(bbsfiles::vote::kTopicSize));
    std::string dataDir = bbsfiles::DataDirText(paths_);
    const uint8_t cleared[bbsfiles::vote::kSlotSize] = {0, 0};
    auto slotStart = static_cast<size_t>(userNumber - 1) * bbsfiles::vote::kSlotSize;
    for (int32_t topic = 1; topic <= topics; ++topic) {
      if (votes_.size() < static_cast<size_t>(topic)) {
        votes_.push_back({HostPath(dataDir + "\\VOTE" + support::IntText(topic) + ".DAT"), {}});
      }
      VoteFile& file = votes_[static_cast<size_t>(topic - 1)];
      off_t size = 0;
      int fd = OpenRecordFile(file.path, &size);
      if (journal::IsOpen()) {
        uint8_t slot[bbsfiles::vote::kSlotSize] = {0, 0};
        size_t held =
            static_cast<size_t>(size) > slotStart
                ? std::min(bbsfiles::vote::kSlotSize, static_cast<size_t>(size) - slotStart)
                : 0;
        if (held > 0) {
          const uint8_t* bytes = file.mapping.Cover(fd, static_cast<size_t>(size), file.path);
          std::memcpy(slot, bytes + slotStart, held);
        }
        journal::WriteVote(topic, userNumber, static_cast<int32_t>(size), slot, held);
      }
      WriteAt(fd, cleared, sizeof cleared, static_cast<off_t>(slotStart), file.path);
      CloseFile(fd, file.path);
    }
    CloseFile(config, voteConfig_);
  }

  bbsfiles::SystemPaths paths_;
  MailFile email_;
  MailFile oneline_;
  std::string voteConfig_;
  std::vector<VoteFile> votes_;
  std::string userHost_;
  std::vector<std::pair<int32_t, bbsfiles::UserRecord>> purged_;  // as written
};

int Run(const std::vector<std::string>& args, platform::JournalStore* store) {
  journal::JournalWriter writer;
  journal::ScopedRunJournal installed(writer);
  purge::NeighbourCheck check;
  try {
    app::ResetRunState();
    std::string sysPathsPath;
    const bbsfiles::SystemPaths paths = app::LoadSystemPaths(&sysPathsPath);
    std::string logPath = app::LogPath(paths);
    check.Start(paths);
    if (store != nullptr) writer.Open(*store, {args, sysPathsPath, paths, logPath});
    bbsfiles::CreateLog(logPath);
    console::ShowTitle();
    const purge::PurgeOptions options = app::ParseOptions(args);
    if (options.prompt) {
      std::fputs("sifter-bench-ideal: no /PROMPT\n", stderr);
      return 2;
    }
    IdealRun run(paths);
    run.Pass(options, check);
    bbsfiles::CloseLog();
    console::ShowClosing();
    run.ReadBack();
    check.Finish();
    writer.Close(std::nullopt);
    return 0;
  } catch (const platform::RunEnded& ended) {
    bbsfiles::CloseLogQuietly();
    writer.Close(ended);
    return ended.exitCode;
  }
}

// The entries of the journal file at path, each encoded again, the start
// time left out; nullopt when the file holds anything that is no entry.
std::optional<std::vector<std::string>> EntriesWithoutTime(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) Fail(path);
  journal::DecodedJournal decoded = journal::DecodeJournal(bytes);
  if (!decoded.damage.empty()) return std::nullopt;
  std::vector<std::string> entries;
  for (journal::FoundEntry& found : decoded.entries) {
    if (auto* start = std::get_if<journal::StartEntry>(&found.entry)) start->startTime.clear();
    entries.push_back(journal::EncodeEntry(found.entry));
  }
  return entries;
}

int CompareJournals(const char* a, const char* b) {
  auto first = EntriesWithoutTime(a);
  auto second = EntriesWithoutTime(b);
  if (!first || !second || *first != *second) {
    std::fprintf(stderr, "sifter-bench-ideal: %s and %s hold different entries\n", a, b);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--same-journal") {
    return CompareJournals(argv[2], argv[3]);
  }
  platform::ScreenStart();
  int code = Run(args, platform::HostJournalStore());
  platform::ScreenFinish();
  return code;
}
