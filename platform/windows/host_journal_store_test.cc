// The journal's folder on Windows, where it goes beyond what every store
// does (testsupport/journal_store_contract.h, instantiated at the end):
// where the folder is, its access lists, links, the probe.
#include "platform/windows/host_journal_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/host_journal_store_testing.h"
#include "testsupport/fault_journal_store.h"
#include "testsupport/host_files.h"
#include "testsupport/journal_store_contract.h"
#include "testsupport/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::MakeFolderLink;
using testsupport::OnlyTheUserMayOpen;

struct PlaceCase {
  const char* sifterJournal;
  const char* localAppData;
  const char* shellFolder;
  bool off;
  const char* folder;  // "" when there is a problem instead
};

TEST(ChooseJournalPlaceTest, FollowsTheVariablesInTurn) {
  const PlaceCase cases[] = {
      {"off", "C:\\Users\\s\\AppData\\Local", "", true, ""},
      {"Off", nullptr, "", true, ""},
      {"D:\\journal", "C:\\L", "", false, "D:\\journal"},
      {"\\\\server\\share\\journal", "C:\\L", "", false, "\\\\server\\share\\journal"},
      {"rel\\j", "C:\\L", "", false, "C:\\start\\rel\\j"},
      // On the start folder's drive; relative to another drive's current
      // folder, which sifter can't know.
      {"\\journal", "C:\\L", "", false, "C:\\journal"},
      {"/tmp/journal", "C:\\L", "", false, "C:\\tmp\\journal"},
      {"D:journal", "C:\\L", "", false, ""},
      {"", "C:\\Users\\s\\AppData\\Local", "", false, "C:\\Users\\s\\AppData\\Local\\sifter"},
      {nullptr, "C:\\L\\", "", false, "C:\\L\\sifter"},
      // A relative LOCALAPPDATA is no valid one; the shell's folder then.
      {nullptr, "Local", "C:\\Users\\s\\AppData\\Local", false,
       "C:\\Users\\s\\AppData\\Local\\sifter"},
      {nullptr, nullptr, "C:\\Users\\t\\AppData\\Local", false,
       "C:\\Users\\t\\AppData\\Local\\sifter"},
      {nullptr, nullptr, "", false, ""},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.sifterJournal ? c.sifterJournal : "(unset)") + " " +
                 (c.localAppData ? c.localAppData : "(unset)") + " " + c.shellFolder);
    JournalPlace place =
        ChooseJournalPlace(c.sifterJournal, c.localAppData, c.shellFolder, "C:\\start");
    EXPECT_EQ(place.off, c.off);
    EXPECT_EQ(place.folder, c.folder);
    EXPECT_EQ(place.problem.empty(), c.off || std::string(c.folder) != "");
  }
  EXPECT_NE(ChooseJournalPlace("rel", nullptr, "", "").problem, "");
  EXPECT_EQ(ChooseJournalPlace("\\journal", nullptr, "", "\\\\srv\\share\\bbs").folder,
            "\\\\srv\\share\\journal");
}

struct StoreTest : testing::Test {
  testsupport::TempDir tmp;
  fs::path folder = tmp.path / "state" / "sifter";
  WindowsJournalStore store{folder.string()};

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

// Every folder the store makes and every file gets an access list that
// lets the user alone in.
TEST_F(StoreTest, MakesAPrivateFolderAndPrivateFiles) {
  std::string name = Write("20261224-090710", "entries");
  EXPECT_TRUE(OnlyTheUserMayOpen(folder));
  EXPECT_TRUE(OnlyTheUserMayOpen(folder.parent_path()));  // made as well
  EXPECT_TRUE(OnlyTheUserMayOpen(folder / name));
  // What the check tells apart: a folder made without the store's list.
  fs::create_directories(tmp.path / "plain");
  EXPECT_FALSE(OnlyTheUserMayOpen(tmp.path / "plain"));
}

TEST_F(StoreTest, NeverFollowsALink) {
  fs::path elsewhere = tmp.path / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(folder.parent_path());
  ASSERT_TRUE(MakeFolderLink(folder, elsewhere));
  std::string name;
  JournalHandle handle = -1;
  JournalStatus status = store.Create("run", &name, &handle);
  EXPECT_EQ(status.error, 5);
  EXPECT_EQ(status.path, folder.string());
  EXPECT_EQ(status.reason, "the journal folder is a link or junction, which is not followed");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  std::vector<std::string> names;
  EXPECT_EQ(store.List(&names).error, 5);
  std::string bytes;
  EXPECT_EQ(store.Read("run.journal", &bytes).error, 5);
  EXPECT_EQ(store.Probe().reason, status.reason);

  // A folder link named as a journal file is not read or removed. (A
  // folder of its own: Wine does not remove a link to a folder as Windows
  // does.)
  fs::path second = tmp.path / "second";
  WindowsJournalStore other{second.string()};
  std::string run;
  ASSERT_TRUE(other.Create("run", &run, &handle).ok());
  ASSERT_TRUE(other.Close(handle).ok());
  ASSERT_TRUE(MakeFolderLink(second / "linked.journal", elsewhere));
  status = other.Read("linked.journal", &bytes);
  EXPECT_EQ(status.error, 5);
  EXPECT_EQ(status.reason, "the journal file is a link, which is not followed");
  EXPECT_EQ(other.Remove("linked.journal").error, 5);
  EXPECT_TRUE(fs::exists(elsewhere));
}

// Every entry below root.
std::vector<std::string> EntriesBelow(const fs::path& root) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    entries.push_back(entry.path().string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

struct ProbeCase {
  const char* name;
  std::function<void(const fs::path& folder)> prepare;  // folder is tmp/state/sifter
};

// The probe answers as Create then does (error, reason and, where Create
// names the folder or a folder above it, the path), and makes nothing.
TEST(WindowsJournalStoreProbeTest, ForeseesWhatCreateGivesAndMakesNothing) {
  const ProbeCase cases[] = {
      {"NothingThere", [](const fs::path&) {}},
      {"AFolderAboveOnly",
       [](const fs::path& folder) { fs::create_directories(folder.parent_path()); }},
      {"TheFolder", [](const fs::path& folder) { fs::create_directories(folder); }},
      {"ALink",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path() / "elsewhere");
         ASSERT_TRUE(MakeFolderLink(folder, folder.parent_path() / "elsewhere"));
       }},
      {"AFileAbove",
       [](const fs::path& folder) { std::ofstream(folder.parent_path()) << "a file"; }},
      {"AFileInItsPlace",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path());
         std::ofstream(folder) << "a file";
       }},
  };
  int refused = 0;
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp;
    fs::path folder = tmp.path / "state" / "sifter";
    c.prepare(folder);
    WindowsJournalStore store(folder.string());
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
  }
  EXPECT_EQ(refused, 3);
}

}  // namespace
}  // namespace platform

namespace testsupport {
using WindowsJournalStoreWorld = HostJournalWorld<platform::WindowsJournalStore>;
INSTANTIATE_TYPED_TEST_SUITE_P(WindowsJournalStoreContract, JournalStoreContract,
                               WindowsJournalStoreWorld);
// The wrappers that mean to forward everything are the store they wrap.
using WrapperWorld = WrappedJournalWorld<platform::JournalStoreWrapper, WindowsJournalStoreWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(JournalStoreWrapperContract, JournalStoreContract, WrapperWorld);
using FaultWorld = WrappedJournalWorld<FaultJournalStore, WindowsJournalStoreWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(FaultJournalStoreContract, JournalStoreContract, FaultWorld);
}  // namespace testsupport
