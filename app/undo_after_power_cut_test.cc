// A power cut in the middle of a purge, and its journal.
//
// After a power cut the disk holds of the journal only what was synced,
// while any write to the BBS's files handed to the host before the cut may
// have reached the disk too. So a run is cut at every moment that matters:
// right after each of its writes to the BBS's files (the write stays), and
// right after each sync of the journal; each time the BBS's files are taken
// as they are and the journal as far as it was synced. sifter-undo of that
// journal must give every file back as it was before the run, byte for
// byte (USERFILE.IDX aside, which the undo deletes for the BBS to rebuild).
// The syncs stay few: at most 4 a purged user and 3 a run.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/run.h"
#include "journal/entries.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/memory_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/run_stop.h"
#include "testsupport/undo_run.h"

namespace app {
namespace {

using namespace testsupport;

using Files = std::map<std::string, std::string>;

// A store that keeps, of its one journal, the bytes as far as its last sync:
// what a disk holds after a power cut.
class SyncedJournalStore : public MemoryJournalStore {
 public:
  platform::JournalStatus Sync(platform::JournalHandle handle) override {
    platform::JournalStatus status = MemoryJournalStore::Sync(handle);
    synced_ = OnlyFile();
    ++syncs_;
    if (onSync) onSync();
    return status;
  }
  const std::string& Synced() const { return synced_; }
  int syncs() const { return syncs_; }
  std::function<void()> onSync;

 private:
  std::string synced_;
  int syncs_ = 0;
};

// The memory's files, with a callback after every change to them.
class WatchedEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int Create(const std::string& dosPath, platform::FileHandle* handle) override {
    return After(EnvWrapper::Create(dosPath, handle));
  }
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override {
    return After(EnvWrapper::Write(handle, buffer, count, written));
  }
  int Delete(const std::string& dosPath) override { return After(EnvWrapper::Delete(dosPath)); }
  int Truncate(platform::FileHandle handle, int32_t size) override {
    return After(EnvWrapper::Truncate(handle, size));
  }
  std::function<void()> onChange;

 private:
  int After(int result) {
    if (onChange) onChange();
    return result;
  }
};

std::string FolderOf(const BbsFixture& bbs, const std::string& name) {
  if (name == "SYSPATHS.CFG") return bbs.currentDir;
  if (name == "EMAIL.DAT" || name == "ONELINE.DAT") return bbs.mailDir;
  if (name == "VOTE.CFG") return bbs.systemDir;
  return bbs.dataDir;
}

// Four users purged of ten, with mail in both files (one of them none in
// ONELINE.DAT), three voting topics (VOTE3.DAT too short for the last two,
// so that the purges extend it) and a log of the run before.
BbsFixture PowerCutBbs() {
  BbsFixture bbs = MakeBbs(10, 77);
  for (int n : {2, 5, 8, 10}) {
    bbs.users[static_cast<size_t>(n - 1)].uploadK = -1;
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.email.push_back(MakeMail(bbs, n, 1));
    if (n != 5) bbs.oneline.push_back(MakeMail(bbs, n));
  }
  bbs.votes[2].resize(6);
  bbs.oldLog = "the log of the run before\r\n";
  return bbs;
}

Files WithoutIndex(Files files, const MemoryEnv& env, const BbsFixture& bbs) {
  files.erase(env.Key(bbs.dataDir + "\\USERFILE.IDX"));
  return files;
}

struct Cut {
  Files files;          // the BBS's files at the cut
  std::string journal;  // the journal as far as it was synced
  const char* when;
};

TEST(UndoAfterPowerCutTest, EveryCutIsUndoneByWhatWasSynced) {
  const BbsFixture bbs = PowerCutBbs();
  MemoryEnv memory;
  for (const std::string& name : FileNames(bbs)) {
    memory.SetFile(FolderOf(bbs, name) + "\\" + name, FileBytes(bbs, name));
  }
  memory.SetFile(bbs.dataDir + "\\USERFILE.IDX", "index");
  const Files before = memory.files();

  std::vector<Cut> cuts;
  WatchedEnv watched(memory);
  SyncedJournalStore store;
  watched.onChange = [&] { cuts.push_back({memory.files(), store.Synced(), "after a write"}); };
  store.onSync = [&] { cuts.push_back({memory.files(), store.Synced(), "after a sync"}); };
  std::string screen;
  ASSERT_EQ(RunOnTestScreen(watched, &screen, [&] { return RunSifter({}, &store); }), 0) << screen;
  watched.onChange = nullptr;
  store.onSync = nullptr;

  const int purged = 4;
  EXPECT_LE(store.syncs(), 4 * purged + 3);
  EXPECT_GE(store.syncs(), purged);
  ASSERT_GT(cuts.size(), 20u);

  int undone = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const Cut& cut = cuts[i];
    SCOPED_TRACE("cut " + std::to_string(i) + ", " + cut.when);
    MemoryEnv disk;
    for (const auto& [key, bytes] : cut.files) disk.SetFile(key, bytes);
    platform::ScopedEnv scoped(disk);
    MemoryJournalStore journal;
    journal.files()["run.journal"] = cut.journal;
    UndoResult undo = RunUndoInProcess({"run"}, &journal);
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    ASSERT_EQ(WithoutIndex(disk.files(), disk, bbs), WithoutIndex(before, disk, bbs)) << undo.out;
    ++undone;
  }
  std::cout << "[ cuts     ] " << cuts.size() << " power cuts (after each of the run's writes and "
            << "each of its " << store.syncs() << " syncs, " << purged
            << " users purged), every one undone byte for byte: " << undone << "\n";
}

// A store that makes no syncs (SIFTER_JOURNAL_SYNC=off): there are no syncs
// to save, so the run gathers nothing ahead of its changes and opens each
// vote file once a purged user, as without a journal; its journal holds the
// same entries, byte for byte, as that of a store that syncs.
class UnsyncedJournalStore : public MemoryJournalStore {
 public:
  bool Syncs() const override { return false; }
};

class OpenCountingEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int OpenExisting(const std::string& dosPath, platform::FileHandle* handle) override {
    if (dosPath.find("VOTE1.DAT") != std::string::npos) ++voteOpens;
    return EnvWrapper::OpenExisting(dosPath, handle);
  }
  int OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) override {
    if (dosPath.find("VOTE1.DAT") != std::string::npos) ++voteOpens;
    return EnvWrapper::OpenReadOnly(dosPath, handle);
  }
  int voteOpens = 0;
};

TEST(UndoAfterPowerCutTest, AStoreWithoutSyncsGetsTheSameJournalWithoutLookingAhead) {
  const BbsFixture bbs = PowerCutBbs();
  auto run = [&bbs](MemoryJournalStore& store, int* voteOpens) {
    MemoryEnv memory;
    for (const std::string& name : FileNames(bbs)) {
      memory.SetFile(FolderOf(bbs, name) + "\\" + name, FileBytes(bbs, name));
    }
    OpenCountingEnv counting(memory);
    std::string screen;
    EXPECT_EQ(RunOnTestScreen(counting, &screen, [&] { return RunSifter({}, &store); }), 0)
        << screen;
    *voteOpens = counting.voteOpens;
    return store.OnlyFile();
  };
  SyncedJournalStore synced;
  UnsyncedJournalStore unsynced;
  int syncedOpens = 0;
  int unsyncedOpens = 0;
  std::string withSyncs = run(synced, &syncedOpens);
  std::string withoutSyncs = run(unsynced, &unsyncedOpens);
  const int purged = 4;
  EXPECT_EQ(unsyncedOpens, purged);
  EXPECT_EQ(syncedOpens, 2 * purged);
  // The same entries in the same order; the start's time may differ.
  journal::DecodedJournal a = journal::DecodeJournal(withSyncs);
  journal::DecodedJournal b = journal::DecodeJournal(withoutSyncs);
  ASSERT_EQ(a.entries.size(), b.entries.size());
  ASSERT_GT(a.entries.size(), 10u);
  for (size_t i = 1; i < a.entries.size(); ++i) {
    EXPECT_EQ(journal::EncodeEntry(a.entries[i].entry), journal::EncodeEntry(b.entries[i].entry))
        << "entry " << i;
  }
}

}  // namespace
}  // namespace app
