/*
 * Lists the BBS files a restore may write, looks for another program holding one of them, and
 * compares what was written with what the files hold afterwards. The list from the first step is
 * the input of the second, and both belong before the first write; the read-back works from the
 * recorder's writes, so it belongs after the last. The steps share no state of their own: each
 * takes what it needs as arguments, and the read-back adds its findings to the caller's outcome.
 */
#include "undo/restore_guard.h"

#include <algorithm>
#include <set>

#include "bbsfiles/records.h"
#include "platform/env.h"
#include "platform/file_holders.h"
#include "platform/host.h"
#include "purge/neighbour_check.h"
#include "undo/bbs_files.h"
#include "undo/journaled_run.h"

namespace undo {

namespace {

namespace u = bbsfiles::user;

// A request without a user wants everybody.
bool Wanted(const RestoreRequest& request, int32_t userNumber) {
  return !request.user || *request.user == userNumber;
}

// Cuts after the last separator, the drive's colon included, so "C:VOTE2.DAT" gives "VOTE2.DAT"; a
// path without one is its own name.
std::string NameOf(const std::string& dosPath) {
  size_t slash = dosPath.find_last_of("\\/:");
  return slash == std::string::npos ? dosPath : dosPath.substr(slash + 1);
}

// Where a write to a BBS file lies, for the sysop, in the README's words:
// "user 35: USERFILE.DAT: security level", "EMAIL.DAT record 12: deleted
// mark", "user 35: VOTE2.DAT: the slot".
std::string PlaceOf(const std::string& dosPath, const platform::WriteRecorder::Written& write) {
  std::string name = NameOf(dosPath);
  std::string upper;
  // Upper-cased for the comparisons only; the lines show the name in the letter case of the path.
  for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  if (upper == "USERFILE.DAT") {
    // Users count from 1. With records of 1048 bytes, position 1421 is user 1421 / 1048 + 1 = 2,
    // offset 373, the security level. A field is named only when the write starts at its first
    // byte.
    uint32_t user = write.position / u::kSize + 1;
    uint32_t offset = write.position % u::kSize;
    const char* field = offset == u::kHandle           ? "handle"
                        : offset == u::kFlags          ? "flags"
                        : offset == u::kClearedOnPurge ? "purge marks"
                        : offset == u::kSecurityLevel  ? "security level"
                        : offset == u::kMarkedOnPurge  ? "purge marks"
                                                       : "a field";
    return "user " + std::to_string(user) + ": " + name + ": " + field;
  }
  // Mail records count from 0, unlike users: with 582-byte records, position 7316 lies in record
  // 12.
  if (upper == "EMAIL.DAT" || upper == "ONELINE.DAT") {
    return name + " record " + std::to_string(write.position / bbsfiles::mail::kSize) +
           ": deleted mark";
  }
  // One slot per user, in user order: with 2-byte slots, position 4 is user 3's.
  if (upper.starts_with("VOTE")) {
    return "user " + std::to_string(write.position / bbsfiles::vote::kSlotSize + 1) + ": " + name +
           ": the slot";
  }
  return name + " byte " + std::to_string(write.position);
}

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text += ' ';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

}  // namespace

// The mail files and the index are listed whenever their folder is placed, whichever user is asked
// for; only the vote files depend on the request.
std::vector<std::string> FilesTheRestoreChanges(const journal::DecodedJournal& journal,
                                                const RestoreRequest& request) {
  JournaledRun run = ReadJournaledRun(journal);
  std::vector<std::string> files;
  auto add = [&files](const std::string& dos) {
    if (!dos.empty() && std::find(files.begin(), files.end(), dos) == files.end()) {
      files.push_back(dos);
    }
  };
  if (run.userFile) add(platform::DosPathOfHostPath(run.userFile->hostPath));
  add(FileInFolder(run.MailFolder(), "EMAIL.DAT"));
  add(FileInFolder(run.MailFolder(), "ONELINE.DAT"));
  // A set, so that a topic many users voted on is added once.
  std::set<int32_t> topics;
  for (const journal::FoundEntry& found : journal.entries) {
    if (const auto* vote = std::get_if<journal::VoteEntry>(&found.entry)) {
      if (Wanted(request, vote->userNumber)) topics.insert(vote->topic);
    }
  }
  for (int32_t topic : topics) {
    add(FileInFolder(run.DataFolder(), "VOTE" + std::to_string(topic) + ".DAT"));
  }
  add(FileInFolder(run.DataFolder(), "USERFILE.IDX"));
  return files;
}

std::optional<console::NeighbourStop> NeighbourBeforeRestore(
    const std::vector<std::string>& files) {
  std::vector<platform::WatchedFile> watched;
  // Same order as files, because the holder found names its file by index and that index is used
  // on files below.
  for (const std::string& file : files) watched.push_back({file});
  platform::HolderReport report = platform::CurrentHolderSource().LookOnce(watched);
  const platform::FileHolder* holder = purge::FirstBufferingHolder(report);
  if (holder == nullptr) return std::nullopt;
  console::NeighbourStop stop;
  stop.program = holder->program;
  stop.pid = holder->pid;
  const std::string& dos = files[holder->file];
  std::string hostPath;
  // Falls back to the DOS path when no host path can be had, so the stop still names a file.
  stop.file = platform::CurrentEnv().HostPathOf(dos, &hostPath) == 0 ? hostPath : dos;
  stop.rerun = "sifter-undo";
  return stop;
}

void ReadBackRestore(const platform::WriteRecorder& recorder, RestoreOutcome& out) {
  // Through the host's own file layer: the read-back is none of the
  // restore's file operations, which a test's Env counts.
  platform::Env& env = platform::HostEnv();
  for (const platform::WriteRecorder::Written& write : recorder.writes()) {
    std::span<const uint8_t> bytes = recorder.BytesOf(write);
    if (bytes.size() != write.count) continue;  // none of the restore's fields
    const std::string& dosPath = recorder.PathOf(write);
    platform::FileHandle handle = -1;
    // A file that can't be opened or read proves nothing about its bytes, so it adds no conflict.
    if (env.OpenReadOnly(dosPath, &handle) != 0) continue;
    std::vector<uint8_t> now(write.count);
    size_t got = 0;
    bool read = env.Seek(handle, static_cast<int32_t>(write.position)) == 0 &&
                env.Read(handle, now.data(), now.size(), &got) == 0;
    env.Close(handle);
    if (!read) continue;
    now.resize(got);
    // Compares lengths too: if 2 bytes were written and the file now ends after the first, the
    // single byte read counts as a difference.
    if (std::equal(now.begin(), now.end(), bytes.begin(), bytes.end())) continue;
    ReportConflict(out, PlaceOf(dosPath, write) + " holds " + Hex(now.data(), now.size()) +
                            ", not the " + Hex(bytes.data(), bytes.size()) +
                            " the restore wrote (another program wrote over it)");
  }
}

}  // namespace undo
