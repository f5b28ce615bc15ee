// The journal's folder on POSIX, where it goes beyond what every store does
// (testsupport/journal_store_contract.h, instantiated at the end): where
// the folder is, its modes and owners, links, host failures, the appends
// through a mapping, the probe.
#include "platform/posix/host_journal_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/host_journal_store_testing.h"
#include "testsupport/fault_journal_store.h"
#include "testsupport/journal_store_contract.h"
#include "testsupport/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct PlaceCase {
  const char* sifterJournal;
  const char* xdgStateHome;
  const char* home;
  const char* accountHome;
  bool off;
  const char* folder;  // "" when there is a problem instead
};

TEST(ChooseJournalPlaceTest, FollowsTheVariablesInTurn) {
  const PlaceCase cases[] = {
      {"off", "/x", "/home/s", "", true, ""},
      {"OFF", nullptr, nullptr, "", true, ""},
      {"/j", "/x", "/home/s", "", false, "/j"},
      {"rel/j", "/x", "/home/s", "", false, "/start/rel/j"},
      {"", "/x", "/home/s", "", false, "/x/sifter"},
      {nullptr, "/x/", "/home/s", "", false, "/x/sifter"},
      // A relative XDG_STATE_HOME is no valid one.
      {nullptr, "state", "/home/s", "", false, "/home/s/.local/state/sifter"},
      {nullptr, nullptr, "/home/s", "/home/other", false, "/home/s/.local/state/sifter"},
      {nullptr, nullptr, "", "/home/account", false, "/home/account/.local/state/sifter"},
      {nullptr, nullptr, nullptr, "", false, ""},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.sifterJournal ? c.sifterJournal : "(unset)") + " " +
                 (c.xdgStateHome ? c.xdgStateHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    JournalPlace place =
        ChooseJournalPlace(c.sifterJournal, c.xdgStateHome, c.home, c.accountHome, "/start");
    EXPECT_EQ(place.off, c.off);
    EXPECT_EQ(place.folder, c.folder);
    EXPECT_EQ(place.problem.empty(), c.off || std::string(c.folder) != "");
  }
  EXPECT_NE(ChooseJournalPlace("rel", nullptr, nullptr, "", "").problem, "");
}

unsigned ModeOf(const fs::path& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

struct StoreTest : testing::Test {
  testsupport::TempDir tmp;
  fs::path folder = tmp.path / "state" / "sifter";
  PosixJournalStore store{folder.string()};

  // Creates a journal holding text; returns its name.
  std::string Write(const std::string& stem, const std::string& text) {
    std::string name;
    JournalHandle handle = -1;
    JournalStatus status = store.Create(stem, &name, &handle);
    EXPECT_TRUE(status.ok()) << status.path << ": " << status.reason;
    EXPECT_TRUE(store.Append(handle, text.data(), text.size()).ok());
    EXPECT_TRUE(store.Close(handle).ok());
    return name;
  }
};

// The folder (its missing parents too) gets mode 0700, each file 0600.
TEST_F(StoreTest, MakesAPrivateFolderAndPrivateFiles) {
  std::string name = Write("20261224-090710", "entries");
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(folder.parent_path()), 0700u);  // made as well
  EXPECT_EQ(ModeOf(folder / name), 0600u);
  EXPECT_EQ(ModeOf(folder / Write("20261224-090710", "more")), 0600u);
}

// Appends of every size, across the steps in which the file is reserved
// ahead: while the journal is open another reader finds every byte
// appended so far, then only zeros; after Close the file is exactly what
// was appended. A run that never closes its journal leaves the zeros.
struct AppendTest : StoreTest, testing::WithParamInterface<bool> {
  void SetUp() override { SetJournalMappingForTesting(GetParam()); }
  void TearDown() override { SetJournalMappingForTesting(true); }
};

TEST_P(AppendTest, EveryAppendIsInTheFileAtOnceAndCloseLeavesOnlyTheAppends) {
  std::string name;
  JournalHandle handle = -1;
  ASSERT_TRUE(store.Create("run", &name, &handle).ok());
  std::string appended;
  for (size_t size : {1u, 7u, 1000u, 300000u, 5u, 700000u, 64u}) {
    std::string piece(size, '\0');
    for (size_t i = 0; i < size; ++i)
      piece[i] = static_cast<char>('a' + (appended.size() + i) % 26);
    ASSERT_TRUE(store.Append(handle, piece.data(), piece.size()).ok());
    appended += piece;
    std::string seen;
    ASSERT_TRUE(store.Read(name, &seen).ok());
    ASSERT_GE(seen.size(), appended.size());
    EXPECT_EQ(seen.compare(0, appended.size(), appended), 0);
    EXPECT_EQ(seen.find_first_not_of('\0', appended.size()), std::string::npos);
  }
  ASSERT_TRUE(store.Close(handle).ok());
  std::string bytes;
  ASSERT_TRUE(store.Read(name, &bytes).ok());
  EXPECT_EQ(bytes, appended);
  EXPECT_EQ(fs::file_size(folder / name), appended.size());
}

INSTANTIATE_TEST_SUITE_P(Ways, AppendTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Mapped" : "WrittenOneByOne";
                         });

TEST_F(StoreTest, RefusesAFolderOthersCanWrite) {
  fs::create_directories(folder);
  for (unsigned mode : {0770u, 0702u, 0777u}) {
    chmod(folder.c_str(), mode);
    std::string name;
    JournalHandle handle = -1;
    JournalStatus status = store.Create("run", &name, &handle);
    EXPECT_EQ(status.error, 5) << std::oct << mode;
    EXPECT_EQ(status.path, folder.string());
    EXPECT_NE(status.reason.find("group or others"), std::string::npos) << status.reason;
    std::string bytes;
    EXPECT_EQ(store.Read("run.journal", &bytes).error, 5);
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(StoreTest, NeverFollowsASymbolicLink) {
  fs::path elsewhere = tmp.path / "elsewhere";
  fs::create_directories(elsewhere);
  chmod(elsewhere.c_str(), 0700);
  fs::create_directories(folder.parent_path());
  fs::create_directory_symlink(elsewhere, folder);
  std::string name;
  JournalHandle handle = -1;
  JournalStatus status = store.Create("run", &name, &handle);
  EXPECT_EQ(status.error, 5);
  EXPECT_NE(status.reason.find("symbolic link"), std::string::npos) << status.reason;
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // A journal file that is a link to another file is not read or removed.
  fs::remove(folder);
  Write("run", "x");
  std::ofstream(elsewhere / "secret") << "not a journal";
  fs::create_symlink(elsewhere / "secret", folder / "linked.journal");
  std::string bytes;
  status = store.Read("linked.journal", &bytes);
  EXPECT_EQ(status.error, 5);
  EXPECT_NE(status.reason.find("symbolic link"), std::string::npos) << status.reason;
  EXPECT_EQ(store.Remove("linked.journal").error, 5);
  EXPECT_TRUE(fs::exists(elsewhere / "secret"));
  EXPECT_EQ(store.Read("../elsewhere/secret", &bytes).error, 2);
}

TEST_F(StoreTest, RefusesAJournalFileOthersCanWrite) {
  std::string name = Write("run", "x");
  chmod((folder / name).c_str(), 0622);
  std::string bytes;
  JournalStatus status = store.Read(name, &bytes);
  EXPECT_EQ(status.error, 5);
  EXPECT_NE(status.reason.find("group or others"), std::string::npos) << status.reason;
}

TEST_F(StoreTest, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  fs::create_directories(folder);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  std::string name;
  JournalHandle handle = -1;
  JournalStatus status = store.Create("run", &name, &handle);
  EXPECT_EQ(status.error, 5);
  EXPECT_NE(status.reason.find("another user"), std::string::npos) << status.reason;
}

// Real host failures and their DOS numbers: a path through a regular file
// (3), a file larger than the process may write (101).
TEST_F(StoreTest, HostFailuresKeepTheirNumberAndTheirWords) {
  std::ofstream(tmp.path / "state") << "a file where a folder belongs";
  std::string name;
  JournalHandle handle = -1;
  JournalStatus status = store.Create("run", &name, &handle);
  EXPECT_EQ(status.error, 3);
  EXPECT_EQ(status.reason, "Not a directory");

  PosixJournalStore other((tmp.path / "other").string());
  ASSERT_TRUE(other.Create("run", &name, &handle).ok());
  struct rlimit saved = {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string bytes(300, 'x');
  status = other.Append(handle, bytes.data(), bytes.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(status.error, 101);
  EXPECT_EQ(status.reason, "File too large");
  EXPECT_EQ(status.path, (tmp.path / "other" / name).string());
  EXPECT_TRUE(other.Close(handle).ok());
}

// Every entry below root with its mode, links not followed.
std::map<std::string, unsigned> EntriesBelow(const fs::path& root) {
  std::map<std::string, unsigned> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    entries[entry.path().string()] = ModeOf(entry.path());
  }
  return entries;
}

struct ProbeCase {
  const char* name;
  std::function<void(const fs::path& folder)> prepare;  // folder is tmp/state/sifter
};

// The probe answers as Create then does (error, reason and, where Create
// names the folder or a folder above it, the path), and makes nothing.
TEST(PosixJournalStoreProbeTest, ForeseesWhatCreateGivesAndMakesNothing) {
  const ProbeCase cases[] = {
      {"NothingThere", [](const fs::path&) {}},
      {"APrivateFolder",
       [](const fs::path& folder) {
         fs::create_directories(folder);
         chmod(folder.c_str(), 0700);
       }},
      {"WritableByOthers",
       [](const fs::path& folder) {
         fs::create_directories(folder);
         chmod(folder.c_str(), 0770);
       }},
      {"ASymbolicLink",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path() / "elsewhere");
         fs::create_directory_symlink(folder.parent_path() / "elsewhere", folder);
       }},
      {"AFileAbove",
       [](const fs::path& folder) { std::ofstream(folder.parent_path()) << "a file"; }},
      {"AFileInItsPlace",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path());
         std::ofstream(folder) << "a file";
       }},
      {"AFolderAboveWithoutWriteBit",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path());
         chmod(folder.parent_path().c_str(), 0500);
       }},
      {"AFolderWithoutWriteBit",
       [](const fs::path& folder) {
         fs::create_directories(folder);
         chmod(folder.c_str(), 0500);
       }},
  };
  int refused = 0;
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp;
    fs::path folder = tmp.path / "state" / "sifter";
    c.prepare(folder);
    PosixJournalStore store(folder.string());
    auto before = EntriesBelow(tmp.path);
    JournalStatus probe = store.Probe();
    EXPECT_EQ(EntriesBelow(tmp.path), before);

    std::string name;
    JournalHandle handle = -1;
    JournalStatus created = store.Create("run", &name, &handle);
    if (created.ok()) store.Close(handle);
    EXPECT_EQ(probe.error, created.error);
    EXPECT_EQ(probe.reason, created.reason);
    if (!created.ok() && !created.path.ends_with(".journal")) {
      EXPECT_EQ(probe.path, created.path);
    }
    refused += created.ok() ? 0 : 1;
    chmod(folder.parent_path().c_str(), 0700);  // so that the folder can go
  }
  // Root may write without the write bits; the others are refused anyway.
  EXPECT_GE(refused, 4);

  PosixJournalStore nowhere("", "no home folder to keep the journal in (set SIFTER_JOURNAL)");
  EXPECT_EQ(nowhere.Probe().error, 3);
  EXPECT_EQ(nowhere.Probe().reason, "no home folder to keep the journal in (set SIFTER_JOURNAL)");
}

}  // namespace
}  // namespace platform

namespace testsupport {
using PosixJournalStoreWorld = HostJournalWorld<platform::PosixJournalStore>;
INSTANTIATE_TYPED_TEST_SUITE_P(PosixJournalStoreContract, JournalStoreContract,
                               PosixJournalStoreWorld);
// The wrappers that mean to forward everything are the store they wrap.
using WrapperWorld = WrappedJournalWorld<platform::JournalStoreWrapper, PosixJournalStoreWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(JournalStoreWrapperContract, JournalStoreContract, WrapperWorld);
using FaultWorld = WrappedJournalWorld<FaultJournalStore, PosixJournalStoreWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(FaultJournalStoreContract, JournalStoreContract, FaultWorld);
}  // namespace testsupport
