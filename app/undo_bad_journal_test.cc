// A journal that was cut or damaged is never the source of a write: the
// undo restores exactly what its whole, valid entries describe, and writes
// nothing from the others.
//
// A small purge is run on files in memory and its journal kept, with the
// place of each entry as it was handed to the store. Then the journal is cut
// at every byte offset, and has random bytes changed in many trials. Each
// time the undo of the damaged journal must leave the files exactly as the
// undo of a journal made of only the entries that are still whole and
// unchanged leaves them; and every user whose record entry survived, and
// only those, must have the record back.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/undo.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/memory_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/run_stop.h"
#include "testsupport/undo_run.h"

namespace app {
namespace {

using namespace testsupport;

// Where each entry went: the store's appends, one entry each.
class RecordingStore : public MemoryJournalStore {
 public:
  struct Span {
    size_t offset;
    size_t size;
  };
  platform::JournalStatus Append(platform::JournalHandle handle, const void* bytes,
                                 size_t count) override {
    spans.push_back({OnlyFile().size(), count});
    return MemoryJournalStore::Append(handle, bytes, count);
  }
  std::vector<Span> spans;
};

// The DOS folder each file of the fixture lies in.
std::string FolderOf(const BbsFixture& bbs, const std::string& name) {
  if (name == "SYSPATHS.CFG") return bbs.currentDir;
  if (name == "EMAIL.DAT" || name == "ONELINE.DAT") return bbs.mailDir;
  if (name == "VOTE.CFG") return bbs.systemDir;
  return bbs.dataDir;
}

// Users 2, 3 and 6 of seven are purged by the default options, each with
// mail in both files; VOTE2.DAT is too short for user 6.
BbsFixture SmallBbs() {
  BbsFixture bbs = MakeBbs(7, 17);
  for (int n : {2, 3, 6}) {
    bbs.users[static_cast<size_t>(n - 1)].uploadK = -1;
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  SetVoteTopics(bbs, 2);
  bbs.votes.resize(2);
  bbs.votes[1].resize(4);
  bbs.oldLog = "the log of the run before\r\n";
  return bbs;
}

struct Fixture {
  BbsFixture bbs = SmallBbs();
  MemoryEnv purged;  // the files after the run
  std::string journal;
  std::vector<RecordingStore::Span> spans;
  std::vector<uint8_t> types;  // of each entry, from its header's type byte

  Fixture() {
    for (const std::string& name : FileNames(bbs)) {
      purged.SetFile(FolderOf(bbs, name) + "\\" + name, FileBytes(bbs, name));
    }
    purged.SetFile(bbs.dataDir + "\\USERFILE.IDX", "index");
    RecordingStore store;
    std::string screen;
    int code = RunOnTestScreen(purged, &screen, [&] { return RunSifter({}, &store); });
    EXPECT_EQ(code, 0) << screen;
    journal = store.OnlyFile();
    spans = store.spans;
    for (const auto& span : spans) types.push_back(static_cast<uint8_t>(journal[span.offset + 5]));
  }

  // The undo of journal bytes on a copy of the purged files: the files
  // afterwards, and its exit code.
  std::pair<std::map<std::string, std::string>, int> Undo(const std::string& bytes) const {
    MemoryEnv env = purged;
    platform::ScopedEnv scoped(env);
    MemoryJournalStore store;
    store.files()["run.journal"] = bytes;
    UndoResult undo = RunUndoInProcess({"run"}, &store);
    return {env.files(), undo.exitCode};
  }

  // The journal made of the entries kept (by index).
  std::string Only(const std::vector<bool>& kept) const {
    std::string bytes;
    for (size_t i = 0; i < spans.size(); ++i) {
      if (kept[i]) bytes += journal.substr(spans[i].offset, spans[i].size);
    }
    return bytes;
  }

  // The users whose record is as it was before the purge.
  std::set<int32_t> RestoredUsers(const std::map<std::string, std::string>& files) const {
    std::string users = files.at(MemoryEnv().Key(bbs.dataDir + "\\USERFILE.DAT"));
    std::string original = FileBytes(bbs, "USERFILE.DAT");
    std::set<int32_t> restored;
    for (int32_t n : {2, 3, 6}) {
      size_t at = static_cast<size_t>(n - 1) * 1048;
      if (users.compare(at, 1048, original, at, 1048) == 0) restored.insert(n);
    }
    return restored;
  }
  // The users whose USER entry (type 5, followed by the user number) is
  // kept, with the USER-FILE entry (type 4) that says where their records
  // are and the FOLDERS entry (type 2) whose data folder vouches for it.
  std::set<int32_t> UsersKept(const std::vector<bool>& kept) const {
    std::set<int32_t> users;
    for (size_t i = 0; i < spans.size(); ++i) {
      if ((types[i] == 4 || types[i] == 2) && !kept[i]) return {};
    }
    for (size_t i = 0; i < spans.size(); ++i) {
      if (!kept[i] || types[i] != 5) continue;
      users.insert(static_cast<uint8_t>(journal[spans[i].offset + 10]));
    }
    return users;
  }
};

TEST(UndoBadJournalTest, ACutJournalRestoresItsWholeEntriesOnly) {
  Fixture f;
  ASSERT_EQ(f.types.front(), 1);  // START ...
  ASSERT_EQ(f.types.back(), 10);  // ... to RUN-END
  ASSERT_EQ(f.UsersKept(std::vector<bool>(f.spans.size(), true)), (std::set<int32_t>{2, 3, 6}));
  for (size_t cut = 0; cut <= f.journal.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::vector<bool> kept;
    for (const auto& span : f.spans) kept.push_back(span.offset + span.size <= cut);
    auto [files, code] = f.Undo(f.journal.substr(0, cut));
    auto [expected, expectedCode] = f.Undo(f.Only(kept));
    ASSERT_EQ(files, expected);
    ASSERT_EQ(f.RestoredUsers(files), f.UsersKept(kept));
    ASSERT_EQ(code & kUndoFailed, 0) << code;
  }
  std::cout << "[ bad      ] journal of " << f.journal.size() << " bytes in " << f.spans.size()
            << " entries, cut at every one of its " << f.journal.size() + 1 << " offsets\n";
}

TEST(UndoBadJournalTest, ChangedBytesSpoilOnlyTheEntriesTheyLieIn) {
  Fixture f;
  std::mt19937 random(4242);
  const int trials = 3000;
  int spoiledEntries = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string bytes = f.journal;
    std::vector<bool> kept(f.spans.size(), true);
    int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i) {
      size_t at = random() % bytes.size();
      bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
      for (size_t e = 0; e < f.spans.size(); ++e) {
        if (at >= f.spans[e].offset && at < f.spans[e].offset + f.spans[e].size) kept[e] = false;
      }
    }
    auto [files, code] = f.Undo(bytes);
    auto [expected, expectedCode] = f.Undo(f.Only(kept));
    ASSERT_EQ(files, expected);
    ASSERT_EQ(f.RestoredUsers(files), f.UsersKept(kept));
    ASSERT_EQ(code & kUndoFailed, 0) << code;
    size_t lost = static_cast<size_t>(std::count(kept.begin(), kept.end(), false));
    spoiledEntries += static_cast<int>(lost);
    // Damage before the last entry is named, and the exit code says so.
    if (lost > 0 && kept.back()) {
      EXPECT_NE(code & kUndoDamaged, 0) << code;
    }
  }
  std::cout << "[ bad      ] " << trials << " journals with 1 to 3 bytes changed, "
            << spoiledEntries << " entries spoiled in all\n";
}

}  // namespace
}  // namespace app
