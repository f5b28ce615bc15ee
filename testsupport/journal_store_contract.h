// The contract of a journal store (platform/journal_store.h) as one suite
// of tests that every store must pass: each host's, MemoryJournalStore,
// and the wrappers that mean to forward everything (JournalStoreWrapper,
// FaultJournalStore without faults).
//
// A test file instantiates the suite for its store with a world that holds
// the store and, on the host, the folders around its journal folder:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(PosixJournalStoreContract, JournalStoreContract,
//                                  HostJournalWorld<PosixJournalStore>);
//
// (ctest names a case by the first name alone.) A world W has
//
//   platform::JournalStore& store();
//   static constexpr bool kOnTheHost;
//
// and, where kOnTheHost, a journal folder that is missing at first, with
// the means to put things in and around it (below). MemoryJournalStore has
// no folder, holds only the journals it made and always has its place: the
// cases about folders, foreign entries and a store without a place are
// skipped for it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/journal_store.h"
#include "testsupport/host_files.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/temp_dir.h"

namespace testsupport {

// --- Worlds -------------------------------------------------------------------

// A host's store (PosixJournalStore, WindowsJournalStore) of the folder
// <tmp>/state/sifter below a fresh temporary folder.
template <class Store>
class HostJournalWorld {
 public:
  static constexpr bool kOnTheHost = true;

  platform::JournalStore& store() { return store_; }

  std::filesystem::path Folder() const { return folder_; }
  // Things in the journal folder (made first, when missing) and around it.
  void PutFolder(const std::string& name) { std::filesystem::create_directories(folder_ / name); }
  void PutFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A link named name in the folder, to a folder elsewhere; false when the
  // host made none.
  bool PutLink(const std::string& name) {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(tmp.path / "elsewhere");
    return MakeFolderLink(folder_ / name, tmp.path / "elsewhere");
  }
  // The same kind of store, but one that found no place for its folder.
  std::unique_ptr<platform::JournalStore> StoreWithoutAPlace(const std::string& problem) {
    return std::make_unique<Store>("", problem);
  }

  TempDir tmp;

 private:
  std::filesystem::path folder_ = tmp.path / "state" / "sifter";
  Store store_{folder_.string()};
};

class MemoryJournalWorld {
 public:
  static constexpr bool kOnTheHost = false;

  platform::JournalStore& store() { return memory; }

  MemoryJournalStore memory;
};

// Inner's store seen through Wrapper, a store over it.
template <class Wrapper, class Inner>
class WrappedJournalWorld : public Inner {
 public:
  platform::JournalStore& store() { return wrapper; }

  Wrapper wrapper{Inner::store()};
};

// --- The contract -------------------------------------------------------------

template <class World>
class JournalStoreContract : public ::testing::Test {
 protected:
  // Creates a journal holding bytes; returns its name.
  std::string Write(const std::string& stem, const std::string& bytes) {
    std::string name;
    platform::JournalHandle handle = -1;
    platform::JournalStatus status = store.Create(stem, &name, &handle);
    EXPECT_TRUE(status.ok()) << status.path << ": " << status.reason;
    EXPECT_TRUE(store.Append(handle, bytes.data(), bytes.size()).ok());
    EXPECT_TRUE(store.Close(handle).ok());
    return name;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    platform::JournalStatus status = store.List(&names);
    EXPECT_TRUE(status.ok()) << status.path << ": " << status.reason;
    std::sort(names.begin(), names.end());
    return names;
  }

  World world;
  platform::JournalStore& store = world.store();
};

TYPED_TEST_SUITE_P(JournalStoreContract);

// A run's file is named by its stem, then with -2, -3, ... while a name is
// taken; the store lists, reads and removes them by those names.
TYPED_TEST_P(JournalStoreContract, NamesARunsFilesInTurnAndListsReadsAndRemovesThem) {
  std::string name = this->Write("20261224-090710", "entries");
  EXPECT_EQ(name, "20261224-090710.journal");
  if constexpr (TypeParam::kOnTheHost) {
    EXPECT_TRUE(std::filesystem::is_directory(this->world.Folder()));  // made, with its parent
  }
  EXPECT_EQ(this->Write("20261224-090710", "more"), "20261224-090710-2.journal");
  EXPECT_EQ(this->Write("20261224-090710", "more"), "20261224-090710-3.journal");
  EXPECT_EQ(this->Names(),
            (std::vector<std::string>{"20261224-090710-2.journal", "20261224-090710-3.journal",
                                      "20261224-090710.journal"}));
  std::string bytes;
  ASSERT_TRUE(this->store.Read(name, &bytes).ok());
  EXPECT_EQ(bytes, "entries");
  ASSERT_TRUE(this->store.Remove(name).ok());
  EXPECT_EQ(this->store.Read(name, &bytes).error, 2);
  EXPECT_EQ(this->store.Remove(name).error, 2);
  EXPECT_EQ(this->Names(),
            (std::vector<std::string>{"20261224-090710-2.journal", "20261224-090710-3.journal"}));
  EXPECT_EQ(this->Write("20261224-090710", "again"), "20261224-090710.journal");
}

// Appends of any bytes, in pieces large and small, are the file's bytes,
// synced or not; a closed journal takes no more, and has nothing to sync.
TYPED_TEST_P(JournalStoreContract, AppendsKeepEveryByteAndAClosedJournalTakesNoMore) {
  std::string name;
  platform::JournalHandle handle = -1;
  ASSERT_TRUE(this->store.Create("run", &name, &handle).ok());
  std::string first(70000, '\x01');
  std::string second = std::string("\r\n\0\x1a", 4);
  ASSERT_TRUE(this->store.Append(handle, first.data(), first.size()).ok());
  ASSERT_TRUE(this->store.Append(handle, "", 0).ok());
  ASSERT_TRUE(this->store.Sync(handle).ok());
  ASSERT_TRUE(this->store.Append(handle, second.data(), second.size()).ok());
  ASSERT_TRUE(this->store.Sync(handle).ok());
  ASSERT_TRUE(this->store.Sync(handle).ok());  // nothing new: still fine
  ASSERT_TRUE(this->store.Close(handle).ok());
  EXPECT_EQ(this->store.Close(handle).error, 162);
  EXPECT_EQ(this->store.Append(handle, "x", 1).error, 162);
  EXPECT_EQ(this->store.Sync(handle).error, 162);
  EXPECT_EQ(this->store.Append(handle + 1000, "x", 1).error, 162);
  std::string bytes;
  ASSERT_TRUE(this->store.Read(name, &bytes).ok());
  EXPECT_EQ(bytes, first + second);
}

// A file beside a journal (what sifter-undo records of its undoing) takes
// appends, made at the first, is read and removed as a journal is, and is
// never listed as a run; a journal's own name, or a name outside the
// folder, is no such file.
TYPED_TEST_P(JournalStoreContract, AFileBesideAJournalTakesAppendsAndIsNoRun) {
  this->Write("run", "x");
  ASSERT_TRUE(this->store.AppendToFile("run.undone", "one", 3).ok());
  ASSERT_TRUE(this->store.AppendToFile("run.undone", "two", 3).ok());
  std::string bytes;
  ASSERT_TRUE(this->store.Read("run.undone", &bytes).ok());
  EXPECT_EQ(bytes, "onetwo");
  EXPECT_EQ(this->Names(), std::vector<std::string>{"run.journal"});
  for (const char* other : {"run.journal", "other.journal", "../run.undone", "", ".."}) {
    EXPECT_EQ(this->store.AppendToFile(other, "x", 1).error, 2) << other;
  }
  ASSERT_TRUE(this->store.Read("run.journal", &bytes).ok());
  EXPECT_EQ(bytes, "x");
  ASSERT_TRUE(this->store.Remove("run.undone").ok());
  EXPECT_EQ(this->store.Read("run.undone", &bytes).error, 2);
  if constexpr (TypeParam::kOnTheHost) {
    EXPECT_FALSE(std::filesystem::exists(this->world.Folder().parent_path() / "run.undone"));
  }
}

// A store that has never kept a journal lists none, foresees a Create that
// works, and makes nothing for either.
TYPED_TEST_P(JournalStoreContract, AFreshStoreListsNoRunsAndMakesNothing) {
  std::vector<std::string> names = {"stale"};
  EXPECT_TRUE(this->store.List(&names).ok());
  EXPECT_TRUE(names.empty());
  platform::JournalStatus probe = this->store.Probe();
  EXPECT_TRUE(probe.ok()) << probe.path << ": " << probe.reason;
  if constexpr (TypeParam::kOnTheHost) {
    EXPECT_FALSE(std::filesystem::exists(this->world.Folder()));
    EXPECT_FALSE(std::filesystem::exists(this->world.Folder().parent_path()));
  }
}

// Read and Remove take only a journal file of the folder: a name with a
// folder, a drive or a stream in it, or none at all, is no journal (2), and
// nothing outside the folder is reached.
TYPED_TEST_P(JournalStoreContract, ANameThatIsNoFileOfTheFolderIsNoJournal) {
  this->Write("run", "x");
  if constexpr (TypeParam::kOnTheHost) {
    this->world.PutFile(this->world.Folder().parent_path() / "secret", "not a journal");
  }
  std::string bytes;
  for (const char* outside : {"..\\secret", "../secret", "C:secret", "sub/run.journal",
                              "run.journal:stream", "", ".", ".."}) {
    EXPECT_EQ(this->store.Read(outside, &bytes).error, 2) << outside;
    EXPECT_EQ(this->store.Remove(outside).error, 2) << outside;
  }
  EXPECT_EQ(this->Names(), std::vector<std::string>{"run.journal"});
  if constexpr (TypeParam::kOnTheHost) {
    EXPECT_TRUE(std::filesystem::exists(this->world.Folder().parent_path() / "secret"));
  }
}

// A stem that would name a file outside the folder gets no name at all.
TYPED_TEST_P(JournalStoreContract, AStemThatLeavesTheFolderGetsNoName) {
  for (const char* stem : {"../run", "sub/run"}) {
    std::string name = "none";
    platform::JournalHandle handle = -1;
    platform::JournalStatus status = this->store.Create(stem, &name, &handle);
    EXPECT_EQ(status.error, 5) << stem;
    EXPECT_EQ(status.reason, "no free name for the run's journal") << stem;
    EXPECT_EQ(name, "none");
  }
  EXPECT_TRUE(this->Names().empty());
  if constexpr (TypeParam::kOnTheHost) {
    EXPECT_FALSE(std::filesystem::exists(this->world.Folder().parent_path() / "run.journal"));
  }
}

// Only the folder's journal files are listed: no folder, other file, hidden
// file or link, however it is named.
TYPED_TEST_P(JournalStoreContract, ListsOnlyJournalFiles) {
  if constexpr (TypeParam::kOnTheHost) {
    this->Write("a", "x");
    this->world.PutFolder("b.journal");
    this->world.PutFile(this->world.Folder() / "notes.txt", "x");
    this->world.PutFile(this->world.Folder() / ".hidden.journal", "x");
    ASSERT_TRUE(this->world.PutLink("c.journal"));
    EXPECT_EQ(this->Names(), std::vector<std::string>{"a.journal"});
  } else {
    GTEST_SKIP() << "the store holds only the journals it made";
  }
}

TYPED_TEST_P(JournalStoreContract, AFileInPlaceOfTheFolderIsRefused) {
  if constexpr (TypeParam::kOnTheHost) {
    this->world.PutFile(this->world.Folder(), "a file");
    std::string name;
    platform::JournalHandle handle = -1;
    platform::JournalStatus status = this->store.Create("run", &name, &handle);
    EXPECT_EQ(status.error, 5);
    EXPECT_EQ(status.path, this->world.Folder().string());
    EXPECT_EQ(status.reason, "the journal folder is not a folder");
    std::vector<std::string> names;
    EXPECT_EQ(this->store.List(&names).error, 5);
    EXPECT_EQ(this->store.Probe().reason, status.reason);
  } else {
    GTEST_SKIP() << "the store has no folder";
  }
}

// A host failure keeps its number: a path through a regular file is 3.
TYPED_TEST_P(JournalStoreContract, AFileAboveTheFolderIsPathNotFound) {
  if constexpr (TypeParam::kOnTheHost) {
    this->world.PutFile(this->world.Folder().parent_path(), "a file where a folder belongs");
    std::string name;
    platform::JournalHandle handle = -1;
    platform::JournalStatus status = this->store.Create("run", &name, &handle);
    EXPECT_EQ(status.error, 3);
    EXPECT_EQ(status.path, this->world.Folder().string());
    EXPECT_FALSE(status.reason.empty());
    EXPECT_EQ(this->store.Probe().error, 3);
  } else {
    GTEST_SKIP() << "the store has no folder";
  }
}

TYPED_TEST_P(JournalStoreContract, AStoreWithoutAPlaceFailsEveryCallWithItsReason) {
  if constexpr (TypeParam::kOnTheHost) {
    const std::string reason = "no folder to keep the journal in (set SIFTER_JOURNAL)";
    std::unique_ptr<platform::JournalStore> nowhere = this->world.StoreWithoutAPlace(reason);
    std::string name;
    platform::JournalHandle handle = -1;
    platform::JournalStatus status = nowhere->Create("run", &name, &handle);
    EXPECT_EQ(status.error, 3);
    EXPECT_EQ(status.reason, reason);
    std::vector<std::string> names;
    EXPECT_EQ(nowhere->List(&names).error, 3);
    std::string bytes;
    EXPECT_EQ(nowhere->Read("run.journal", &bytes).error, 3);
    EXPECT_EQ(nowhere->Probe().error, 3);
    EXPECT_EQ(nowhere->Probe().reason, reason);
  } else {
    GTEST_SKIP() << "the store always has its place";
  }
}

REGISTER_TYPED_TEST_SUITE_P(JournalStoreContract, NamesARunsFilesInTurnAndListsReadsAndRemovesThem,
                            AppendsKeepEveryByteAndAClosedJournalTakesNoMore,
                            AFreshStoreListsNoRunsAndMakesNothing,
                            ANameThatIsNoFileOfTheFolderIsNoJournal,
                            AStemThatLeavesTheFolderGetsNoName, ListsOnlyJournalFiles,
                            AFileBesideAJournalTakesAppendsAndIsNoRun,
                            AFileInPlaceOfTheFolderIsRefused, AFileAboveTheFolderIsPathNotFound,
                            AStoreWithoutAPlaceFailsEveryCallWithItsReason);

}  // namespace testsupport
