// sifter-mkbbs: the files it writes, read back field by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "support/clock_seconds.h"
#include "support/text.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::RunProgram;
using testsupport::RunResult;

// Runs from the system's temporary folder, not a test's own, so a relative DIR would land there.
// That is why callers pass absolute paths. The exit code is left to the caller, since some tests
// expect a failure.
RunResult Mkbbs(const std::vector<std::string>& args) {
  testsupport::RunRequest request;
  request.program = SIFTER_MKBBS_PROGRAM;
  request.args = args;
  request.workingDirectory = fs::temp_directory_path();
  return RunProgram(request);
}

// Splits the file by the size of the record's byte array: 62880 bytes at 1048 each give 60 user
// records. An empty file gives an empty vector. A length that is no multiple is reported, and the
// division then drops the partial tail, so the copies below stay inside the bytes read. EXPECT is
// used because ASSERT can't return from a function with a result.
template <typename Record>
std::vector<Record> ReadRecords(const fs::path& path) {
  const std::string bytes = ReadBytes(path);
  Record record;
  EXPECT_EQ(bytes.size() % record.bytes.size(), 0u) << path;
  std::vector<Record> records(bytes.size() / record.bytes.size());
  for (size_t i = 0; i < records.size(); ++i) {
    std::copy_n(bytes.data() + i * record.bytes.size(), record.bytes.size(),
                reinterpret_cast<char*>(records[i].bytes.data()));
  }
  return records;
}

std::string Trimmed(const std::string& text) { return support::TrimTrailing(text); }

// The seconds count of midnight on the day a MMDDYY text names (20YY).
int32_t MidnightOf(const std::string& lastOn) {
  // "122426" gives year 2000 + 26, month 12, day 24. The text must hold six digits, as std::stoi
  // throws on a part without any. The century is fixed, so a user of a 1996 BBS would be dated
  // 2096; the test with such dates compares the year's text instead.
  const platform::LocalDate date{2000 + std::stoi(lastOn.substr(4, 2)),
                                 std::stoi(lastOn.substr(0, 2)), std::stoi(lastOn.substr(2, 2))};
  return support::SecondsCount(date, {0, 0, 0, 0});
}

// One BBS made with the default counts and shared by the suite's tests. They may only read it,
// because a change made by one would be seen by those that run after it.
class MkbbsDefaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<testsupport::TempDir>();
    // Only the date is given, so that the counts and the seed are the defaults under test.
    // UsersAreBelievableAndTheirDatesAgree builds its own "now" from the same day; change both
    // together.
    const RunResult run = Mkbbs({(dir_->path / "c").string(), "--now", "2026-12-24"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // Destroys the folder object when the suite ends instead of leaving it to the destruction of
  // static objects at program exit.
  static void TearDownTestSuite() { dir_.reset(); }
  static fs::path File(const std::string& relative) { return dir_->path / "c" / relative; }
  // Reads the file again at each call, so every test gets records of its own.
  static std::vector<bbsfiles::UserRecord> Users() {
    return ReadRecords<bbsfiles::UserRecord>(File("VBBS/DATA/USERFILE.DAT"));
  }
  static inline std::unique_ptr<testsupport::TempDir> dir_;
};

TEST_F(MkbbsDefaults, WritesEveryFileWithWholeRecordsOfTheDefaultCounts) {
  struct Expected {
    const char* file;
    size_t size;
  };
  // Sizes are written as count times record size: 60 users, 200 messages, 50 oneliners and 3
  // topics. A vote file has one 16-bit slot per user, hence 60 * 2 bytes.
  for (const Expected& e : std::vector<Expected>{{"VBBS/SYSPATHS.CFG", 360},
                                                 {"VBBS/DATA/USERFILE.DAT", 60 * 1048},
                                                 {"VBBS/MAIL/EMAIL.DAT", 200 * 582},
                                                 {"VBBS/MAIL/ONELINE.DAT", 50 * 582},
                                                 {"VBBS/VOTE.CFG", 3 * 546},
                                                 {"VBBS/DATA/VOTE1.DAT", 60 * 2},
                                                 {"VBBS/DATA/VOTE2.DAT", 60 * 2},
                                                 {"VBBS/DATA/VOTE3.DAT", 60 * 2}}) {
    // Must come before the size check, because fs::file_size throws for a missing file and the
    // failure would not name it as plainly.
    ASSERT_TRUE(fs::is_regular_file(File(e.file))) << e.file;
    EXPECT_EQ(fs::file_size(File(e.file)), e.size) << e.file;
  }
  // Vote files are numbered from 1, so three topics must end at VOTE3.DAT.
  EXPECT_FALSE(fs::exists(File("VBBS/DATA/VOTE4.DAT")));
  EXPECT_GT(fs::file_size(File("VBBS/DATA/USERFILE.IDX")), 0u);
}

TEST_F(MkbbsDefaults, SystemPathsNameTheDosFoldersPaddedWithSpaces) {
  const std::string bytes = ReadBytes(File("VBBS/SYSPATHS.CFG"));
  struct Field {
    size_t offset;
    std::string text;
  };
  for (const Field& f : std::vector<Field>{{bbsfiles::syspaths::kSystemDir, "C:\\VBBS"},
                                           {bbsfiles::syspaths::kDataDir, "C:\\VBBS\\DATA"},
                                           {bbsfiles::syspaths::kMailDir, "C:\\VBBS\\MAIL"}}) {
    std::string padded = f.text;
    // Each field is compared over its full 40 bytes: "C:\VBBS" has 7 characters, so 33 spaces must
    // follow. A terminating zero or leftover bytes would fail.
    padded.resize(40, ' ');
    EXPECT_EQ(bytes.substr(f.offset, 40), padded);
  }
  // The other fields hold DOS paths or spaces, never binary bytes.
  for (char c : bytes) EXPECT_TRUE(c >= ' ' && c <= '~');
}

TEST_F(MkbbsDefaults, UsersAreBelievableAndTheirDatesAgree) {
  const auto users = Users();
  // Fatal, because the next line reads the first record and the thresholds at the end are meant
  // for 60 users.
  ASSERT_EQ(users.size(), 60u);
  EXPECT_EQ(bbsfiles::SecurityLevel(users[0]), 255);
  const int32_t now = support::SecondsCount({2026, 12, 24}, {0, 0, 0, 0});
  std::set<std::string> handles;
  int purged = 0, inRange = 0, neverCalled = 0, leeches = 0, longGone = 0, recent = 0, flagged = 0;
  for (const auto& u : users) {
    const int16_t security = bbsfiles::SecurityLevel(u);
    const std::string lastOn = bbsfiles::LastOnText(u);
    // Checked before MidnightOf, where std::stoi would throw on text that is no number.
    ASSERT_EQ(lastOn.find_first_not_of("0123456789"), std::string::npos) << lastOn;
    const int32_t midnight = MidnightOf(lastOn);
    // The record holds the last call twice, as a date text and as a seconds count. The count must
    // fall within the 86400 seconds of the day the text names, and before midnight of the --now
    // day.
    EXPECT_GE(bbsfiles::LastCallTime(u), midnight) << lastOn;
    EXPECT_LT(bbsfiles::LastCallTime(u), midnight + 86400) << lastOn;
    EXPECT_LT(bbsfiles::LastCallTime(u), now);
    EXPECT_GE(bbsfiles::CallCount(u), 0);
    EXPECT_GE(bbsfiles::PostCount(u), 0);
    EXPECT_GE(bbsfiles::UploadK(u), 0);
    EXPECT_GE(bbsfiles::DownloadK(u), 0);
    // Level 0 marks a user purged earlier: handle and flags blank, purge mark set. Skipping the
    // rest keeps these records out of the tallies and their identical empty handles out of the
    // duplicate check.
    if (security == 0) {
      ++purged;
      EXPECT_EQ(Trimmed(bbsfiles::Handle(u)), "");
      EXPECT_EQ(Trimmed(bbsfiles::Flags(u)), "");
      EXPECT_EQ(bbsfiles::GetU16(u.bytes.data() + bbsfiles::user::kMarkedOnPurge), 1);
      continue;
    }
    const std::string handle = Trimmed(bbsfiles::Handle(u));
    EXPECT_FALSE(handle.empty());
    EXPECT_TRUE(handles.insert(handle).second) << "duplicate handle " << handle;
    EXPECT_EQ(bbsfiles::GetU16(u.bytes.data() + bbsfiles::user::kMarkedOnPurge), 0);
    // Each condition adds 0 or 1. The groups overlap, so one user may count in several and the
    // tallies need not add up to 60.
    inRange += security >= 10 && security <= 100;
    neverCalled += bbsfiles::CallCount(u) == 0;
    leeches += bbsfiles::UploadK(u) == 0 && bbsfiles::DownloadK(u) > 1000;
    longGone += bbsfiles::LastCallTime(u) < now - 730 * 86400;
    recent += bbsfiles::LastCallTime(u) > now - 60 * 86400;
    flagged += Trimmed(bbsfiles::Flags(u)) != "";
  }
  // Bounds rather than exact counts, which leaves the generator some room. User 1 with level 255
  // and at least one purged user lie outside 10 to 100, so inRange can reach 58 at most and must
  // reach 45.
  EXPECT_GE(purged, 1);
  EXPECT_LE(purged, 6);
  EXPECT_GE(inRange, 45);
  EXPECT_GE(neverCalled, 2);
  EXPECT_GE(leeches, 2);
  EXPECT_GE(longGone, 3);
  EXPECT_LE(longGone, 10);
  EXPECT_GE(recent, 15);
  EXPECT_GE(flagged, 20);
}

TEST_F(MkbbsDefaults, MailAndVotesBelongToExistingUsers) {
  const auto users = Users();
  for (const char* file : {"VBBS/MAIL/EMAIL.DAT", "VBBS/MAIL/ONELINE.DAT"}) {
    int deleted = 0;
    const auto mail = ReadRecords<bbsfiles::MailRecord>(File(file));
    for (const auto& m : mail) {
      const int32_t n = bbsfiles::MailUserNumber(m);
      // Fatal, because the number is used below as the index n - 1 into the 60 users.
      ASSERT_GE(n, 1) << file;
      ASSERT_LE(n, 60) << file;
      const uint16_t mark = bbsfiles::GetU16(m.bytes.data() + bbsfiles::mail::kDeletedMark);
      // With the mark limited to 0 or 1, the sum below is the number of deleted messages.
      EXPECT_LE(mark, 1);
      deleted += mark;
      // A user purged before has no live mail left.
      if (bbsfiles::SecurityLevel(users[n - 1]) == 0) {
        EXPECT_EQ(mark, 1) << file;
      }
    }
    // Fewer than a quarter may be deleted: at most 49 of 200 messages, or 12 of 50 oneliners. An
    // empty file fails too, since 0 is not less than 0.
    EXPECT_LT(deleted * 4, static_cast<int>(mail.size())) << file;
  }
  for (int k = 1; k <= 3; ++k) {
    const std::string slots = ReadBytes(File("VBBS/DATA/VOTE" + std::to_string(k) + ".DAT"));
    int votes = 0;
    // Slot n, at byte 2 * n, belongs to user n + 1, the same order as the user records. A zero
    // slot counts as no vote, and a purged user must have one.
    for (size_t n = 0; n < users.size(); ++n) {
      const uint16_t choice =
          bbsfiles::GetU16(reinterpret_cast<const uint8_t*>(slots.data()) + 2 * n);
      EXPECT_LE(choice, 10);
      votes += choice != 0;
      if (bbsfiles::SecurityLevel(users[n]) == 0) {
        EXPECT_EQ(choice, 0);
      }
    }
    EXPECT_GT(votes, 0);
  }
}

// Gives values both as a separate word and after an equals sign, so both spellings are covered. A
// count of 0 still writes EMAIL.DAT and VOTE.CFG, as empty files, but no numbered vote file.
TEST(Mkbbs, CountsFollowTheOptions) {
  testsupport::TempDir dir;
  const fs::path c = dir.path / "c";
  const RunResult run = Mkbbs({c.string(), "--users", "7", "--messages=0", "--oneliners", "3",
                               "--topics=0", "--seed", "9", "--now", "1996-06-15"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(fs::file_size(c / "VBBS/DATA/USERFILE.DAT"), 7u * 1048);
  EXPECT_EQ(fs::file_size(c / "VBBS/MAIL/EMAIL.DAT"), 0u);
  EXPECT_EQ(fs::file_size(c / "VBBS/MAIL/ONELINE.DAT"), 3u * 582);
  EXPECT_EQ(fs::file_size(c / "VBBS/VOTE.CFG"), 0u);
  EXPECT_FALSE(fs::exists(c / "VBBS/DATA/VOTE1.DAT"));
  // Dates before 2000 are stored with their two-digit year too.
  const auto users = ReadRecords<bbsfiles::UserRecord>(c / "VBBS/DATA/USERFILE.DAT");
  for (const auto& u : users) {
    const std::string year = bbsfiles::LastOnText(u).substr(4, 2);
    // Comparing as text works because both sides are two digits of the same century. The upper
    // bound is the year given with --now.
    EXPECT_TRUE(year >= "88" && year <= "96") << year;
  }
}

TEST(Mkbbs, FlaggedGivesExactlyThatManyUsersTheBenchmarkFlag) {
  testsupport::TempDir dir;
  // Both trees share every option but --flagged, so any difference between their records comes
  // from that option. The lambda returns a value, so it can only use EXPECT.
  const auto make = [&](const std::string& name, const std::vector<std::string>& more) {
    std::vector<std::string> args = {(dir.path / name).string(), "--users", "200", "--now",
                                     "2026-03-01"};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult run = Mkbbs(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ReadRecords<bbsfiles::UserRecord>(dir.path / name / "VBBS/DATA/USERFILE.DAT");
  };
  const auto plain = make("plain", {});
  const auto flagged = make("flagged", {"--flagged", "37"});
  ASSERT_EQ(flagged.size(), plain.size());
  int count = 0;
  for (size_t i = 0; i < flagged.size(); ++i) {
    const std::string flags = bbsfiles::Flags(flagged[i]);
    // Holds in both directions: a record without the flag must be identical in both trees, and one
    // with it must differ. A "!" already present in the plain tree would therefore fail as well.
    EXPECT_EQ(plain[i].bytes == flagged[i].bytes, flags.find('!') == std::string::npos) << i;
    if (flags.find('!') == std::string::npos) continue;
    ++count;
    // In the default security range, so that /FLAG=! selects each one.
    EXPECT_GE(bbsfiles::SecurityLevel(flagged[i]), 1) << i;
    EXPECT_LE(bbsfiles::SecurityLevel(flagged[i]), 254) << i;
    // The flag may only appear after the first 25 characters; the user's other flags keep their
    // places.
    EXPECT_EQ(flags.substr(0, 25), bbsfiles::Flags(plain[i]).substr(0, 25)) << i;
  }
  EXPECT_EQ(count, 37);
}

TEST(Mkbbs, SameOptionsGiveTheSameBytesAndOtherSeedsOrDatesOthers) {
  testsupport::TempDir dir;
  auto make = [&](const std::string& name, const std::string& seed, const std::string& now) {
    const RunResult run = Mkbbs({(dir.path / name).string(), "--seed", seed, "--now", now});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return testsupport::ReadTree(dir.path / name);
  };
  // The maps from ReadTree are compared whole, so a file missing or added in the second tree fails
  // as well as a changed byte.
  const auto first = make("a", "7", "2026-03-01");
  EXPECT_EQ(make("b", "7", "2026-03-01"), first);
  const auto otherSeed = make("c", "8", "2026-03-01");
  const auto otherDay = make("d", "7", "2026-03-02");
  EXPECT_NE(otherSeed.at("VBBS/DATA/USERFILE.DAT"), first.at("VBBS/DATA/USERFILE.DAT"));
  EXPECT_NE(otherSeed.at("VBBS/MAIL/EMAIL.DAT"), first.at("VBBS/MAIL/EMAIL.DAT"));
  EXPECT_NE(otherDay.at("VBBS/DATA/USERFILE.DAT"), first.at("VBBS/DATA/USERFILE.DAT"));
}

// Any non-zero exit code will do here, unlike for bad arguments, which must give 2. The tree must
// still hold its one entry, so nothing may be written before the refusal.
TEST(Mkbbs, RefusesANonEmptyFolderAndLeavesItAlone) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir.path / "keep.txt", "precious");
  const RunResult run = Mkbbs({dir.path.string()});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("not empty"), std::string::npos) << run.err;
  EXPECT_EQ(testsupport::ReadTree(dir.path).size(), 1u);
  EXPECT_EQ(ReadBytes(dir.path / "keep.txt"), "precious");
}

// Together with the test above this shows that content in the folder is what gets it refused, not
// its existence.
TEST(Mkbbs, WritesIntoAnExistingEmptyFolder) {
  testsupport::TempDir dir;
  const RunResult run = Mkbbs({dir.path.string(), "--users", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(fs::file_size(dir.path / "VBBS/DATA/USERFILE.DAT"), 2u * 1048);
}

TEST(Mkbbs, RejectsBadArgumentsWithoutWritingAnything) {
  testsupport::TempDir dir;
  const std::string target = (dir.path / "c").string();
  // No case may create the target, so every case starts without it and the check after each run
  // stays meaningful. The empty list covers a call without a folder, and "--seed" at the end an
  // option without its value.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {target, "--users", "0"},
      {target, "--users", "abc"},
      {target, "--messages", "-1"},
      {target, "--topics", "100"},
      {target, "--now", "2026-13-01"},
      {target, "--now", "yesterday"},
      {target, "--seed"},
      {target, "--users", "3", "--flagged", "3"},  // the sysop can't be flagged
      {target, "--frobnicate", "1"},
      {target, target + "2"},
  };
  for (const auto& args : cases) {
    const RunResult run = Mkbbs(args);
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.exitCode, 2) << shown;
    EXPECT_NE(run.err.find("sifter-mkbbs: "), std::string::npos) << shown << run.err;
    EXPECT_FALSE(fs::exists(target)) << shown;
  }
}

// A word that looks like an option or a DOS switch is never taken for a
// folder: /h and /? answer with the usage, -?, -V and /x are usage errors,
// and none of them makes a folder. A folder of such a name is written when
// named by its path, and the closing line starts with the preview.
TEST(Mkbbs, OptionsAndDosSwitchesAreNoFolders) {
  testsupport::TempDir dir;
  struct Case {
    const char* word;
    int exitCode;
  };
  for (const Case& c : {Case{"/h", 0}, Case{"/?", 0}, Case{"/H", 0}, Case{"-?", 2}, Case{"-V", 2},
                        Case{"-x", 2}, Case{"/x", 2}}) {
    // Runs in the test's own folder instead of through Mkbbs: a word wrongly taken for a relative
    // folder would appear in dir.path, where the emptiness check finds it.
    testsupport::RunRequest request{
        SIFTER_MKBBS_PROGRAM, {c.word, "--users", "2"}, dir.path, {}, {}, 60};
    const RunResult run = RunProgram(request);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.word << run.err;
    // Usage that was asked for goes to standard output with exit code 0; after an error it goes to
    // standard error.
    const std::string& usage = c.exitCode == 0 ? run.out : run.err;
    EXPECT_NE(usage.find("usage: sifter-mkbbs DIR"), std::string::npos) << c.word;
    EXPECT_NE(usage.find("give its path"), std::string::npos) << c.word;
    EXPECT_TRUE(fs::is_empty(dir.path)) << c.word;
    if (c.word[0] == '/') {
      // A word with a slash would name a folder at the root, outside dir.path. Requiring VBBS
      // inside it keeps an unrelated folder of that name on the machine from failing the test.
      EXPECT_FALSE(fs::exists(fs::path("/") / (c.word + 1)) &&
                   fs::exists(fs::path("/") / (c.word + 1) / "VBBS"))
          << c.word;
    }
  }
#ifdef _WIN32
  const std::string named = ".\\-x";
#else
  const std::string named = "./-x";
#endif
  testsupport::RunRequest request{
      SIFTER_MKBBS_PROGRAM, {named, "--users", "2"}, dir.path, {}, {}, 60};
  const RunResult run = RunProgram(request);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(fs::file_size(dir.path / "-x" / "VBBS" / "DATA" / "USERFILE.DAT"), 2u * 1048);
#ifdef _WIN32
  EXPECT_NE(
      run.out.find("\nTry: cd /d .\\-x\\VBBS && set \"SIFTER_DRIVE_C=..\" && sifter-preview "),
      std::string::npos)
      << run.out;
  // The first slash after "into " must be the one of "cd /d", so the folder is shown with
  // backslashes only.
  EXPECT_EQ(run.out.find('/', run.out.find("into ")), run.out.find("/d ")) << run.out;
#else
  // The drive is given as ".." because the command first changes into VBBS, whose parent is the
  // folder standing for drive C.
  EXPECT_NE(run.out.find("\nTry: cd ./-x/VBBS && SIFTER_DRIVE_C=.. sifter-preview "),
            std::string::npos)
      << run.out;
#endif
}

}  // namespace
