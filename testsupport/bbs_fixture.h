// A VBBS installation described as plain data, written into a host
// directory tree as real files, and the bytes each file must hold after
// Sifter has purged a given set of users.
//
// Host layout below a root directory: DOS drive C: is root/c (so a run maps
// SIFTER_DRIVE_C=root/c, see DriveCRoot), "C:\VBBS\DATA" is root/c/VBBS/DATA;
// any other drive letter X: below Z: is root/x; Z: is the host root, so
// "Z:\tmp\sfx-1\DATA" is /tmp/sfx-1/DATA (on Windows, Z: is the host's own
// drive Z:, which is Wine's way to the host root).
//
// Every byte that Sifter does not interpret is filled from the fixture's
// seeded random engine when the record is made (MakeBbs, AddUser, AddMail),
// so a test that compares whole files sees any byte Sifter should not have
// touched. Files are named by their canonical DOS names ("USERFILE.DAT",
// "VOTE3.DAT", ...); hostNames can give a file another letter case on the
// host, extraBytes appends bytes after the last whole record (a partial
// record), and omitted leaves a file out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "testsupport/host_files.h"

namespace testsupport {

class DriveSandbox;

struct FixtureUser {
  std::string handle;  // at most 40 bytes, space-filled
  std::string flags;   // at most 26 bytes, space-filled
  int16_t securityLevel = 10;
  std::string lastOnText = "122595";  // 6 bytes
  int32_t callCount = 10;
  int32_t uploadK = 100;
  int32_t downloadK = 100;
  int32_t postCount = 5;
  int32_t lastCallTime = 0;
  uint32_t clearedOnPurge = 0;  // random, so the purge's 0 shows
  uint16_t markedOnPurge = 0;   // random but never 1, so the purge's 1 shows
  bbsfiles::UserRecord raw;     // the uninterpreted bytes (named fields are written over)
};

struct FixtureMail {
  int32_t userNumber = 0;
  uint16_t deletedMark = 0;
  bbsfiles::MailRecord raw;  // the uninterpreted bytes
};

enum class IndexPlace { kNone, kDataDir, kCurrentDir, kBoth };

struct BbsFixture {
  // Directory texts of SYSPATHS.CFG, as the sysop typed them.
  std::string systemDir = "C:\\VBBS";
  std::string dataDir = "C:\\VBBS\\DATA";
  std::string mailDir = "C:\\VBBS\\MAIL";
  bbsfiles::SystemPaths sysPathsRaw;  // the uninterpreted bytes
  // The directory Sifter is started in; SYSPATHS.CFG goes there unless
  // sysPathsDir names another directory (omit it to have none).
  std::string currentDir = "C:\\VBBS";
  std::optional<std::string> sysPathsDir;

  std::vector<FixtureUser> users;     // users[n-1] is user n
  bool userFileInCurrentDir = false;  // USERFILE.DAT in currentDir, not dataDir
  std::vector<FixtureMail> email;
  std::vector<FixtureMail> oneline;
  int32_t voteTopics = 0;                    // whole 546-byte records of VOTE.CFG
  std::vector<uint8_t> voteCfgRaw;           // their random bytes
  std::vector<std::vector<uint16_t>> votes;  // votes[k-1]: the slots of VOTE<k>.DAT
  IndexPlace userIndex = IndexPlace::kDataDir;
  std::optional<std::string> oldLog;  // a SIFTER.LOG left by an earlier run

  std::map<std::string, std::string> hostNames;   // canonical name -> name on the host
  std::map<std::string, std::string> extraBytes;  // canonical name -> bytes appended
  std::set<std::string> omitted;                  // canonical names not written

  std::mt19937 random;
};

// A BBS of userCount ordinary users, none of them selected by Sifter's
// default options (security 10-100, every counter non-negative and below
// 2147483647, positive ratios), mail for most of them in both message files
// (some records already marked deleted, some for user numbers that do not
// exist), three voting topics (VOTE3.DAT holding only half the slots) and
// USERFILE.IDX in the data directory.
BbsFixture MakeBbs(int userCount, uint32_t seed = 1);

// Appends a user with random uninterpreted bytes and returns it.
FixtureUser& AddUser(BbsFixture& bbs);
// A mail record for userNumber with random uninterpreted bytes.
FixtureMail MakeMail(BbsFixture& bbs, int32_t userNumber, uint16_t deletedMark = 0);
// Sets the number of VOTE.CFG records (random bytes).
void SetVoteTopics(BbsFixture& bbs, int32_t topics);

// The record bytes of one user, SYSPATHS.CFG and one mail record: the
// uninterpreted bytes (raw) with every named field written over them. This
// is the one builder of user and mail records for tests that merely need
// them; a test of the record layout itself writes its bytes at literal
// offsets instead, as this builder uses the program's offset constants.
bbsfiles::UserRecord UserRecordOf(const FixtureUser& user);
bbsfiles::SystemPaths SystemPathsOf(const BbsFixture& bbs);
bbsfiles::MailRecord MailRecordOf(const FixtureMail& mail);
// The same records as the bytes of a file.
std::string UserBytes(const FixtureUser& user);
std::string MailBytes(const FixtureMail& mail);

// The canonical names of every file the fixture describes, SIFTER.LOG
// (when oldLog is set) and USERFILE.IDX (once per place) included.
std::vector<std::string> FileNames(const BbsFixture& bbs);

// The bytes of a file as WriteBbs writes it (extraBytes included).
std::string FileBytes(const BbsFixture& bbs, const std::string& name);

// The bytes the file must hold after Sifter purged exactly the given user
// numbers: USERFILE.DAT with the five purge fields of those records changed;
// EMAIL.DAT and ONELINE.DAT with deletedMark 1 on every record of those
// users; VOTE<k>.DAT for k = 1 to voteTopics with slot n-1 set to 0, the
// file extended to 2n bytes where it was shorter. The bytes between a vote
// file's old end and a slot written past it are not written by Sifter; on a
// Linux file system they read as zero, and that is what this expects. Other
// files, and every file when purged is empty, keep their written bytes.
std::string ExpectedBytes(const BbsFixture& bbs, const std::string& name,
                          const std::set<int32_t>& purged);

// Host paths. HostDirectory maps a DOS directory text (drive letter
// required) to the host by the layout above (Z: is HostRootOfZ(), and
// DosPathOf writes a host path back as a DOS path: testsupport/host_files.h).
std::filesystem::path DriveCRoot(const std::filesystem::path& root);
std::filesystem::path HostDirectory(const std::filesystem::path& root, const std::string& dosDir);
// Where WriteBbs puts the file (its host name included). USERFILE.IDX is
// the data directory's; CurrentDirIndexPath gives the other one.
std::filesystem::path HostPath(const BbsFixture& bbs, const std::filesystem::path& root,
                               const std::string& name);
std::filesystem::path CurrentDirIndexPath(const BbsFixture& bbs, const std::filesystem::path& root);

// Creates the directories (system, data, mail, current, SYSPATHS.CFG's) and
// writes every file not omitted.
void WriteBbs(const BbsFixture& bbs, const std::filesystem::path& root);

// For a run inside the test process: writes bbs into sandbox.root(), maps
// drive C the way the layout above expects and enters the fixture's current
// directory.
void InstallBbs(const BbsFixture& bbs, DriveSandbox& sandbox);

// Readers. ReadBytes throws when the file can't be read.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// Record k (0-based) of recordSize bytes; empty when the file is shorter.
std::string RecordBytes(const std::string& fileBytes, size_t recordSize, size_t k);
// Every regular file below root, keyed by its path relative to root.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& root);
// The key of a host path in ReadTree's map.
std::string TreeKey(const std::filesystem::path& root, const std::filesystem::path& path);

// ReadTree as it must be after Sifter purged exactly the given users, from
// a tree in which WriteBbs wrote the fixture: every fixture file with its
// ExpectedBytes. Files other than the fixture's (SIFTER.LOG when no oldLog)
// are not in it; USERFILE.IDX is in it as written.
std::map<std::string, std::string> ExpectedTree(const BbsFixture& bbs,
                                                const std::filesystem::path& root,
                                                const std::set<int32_t>& purged);

}  // namespace testsupport
