/*
 * Draws a bulletin board installation from a seeded random engine, turns it into the bytes of its
 * DOS files and works out what those files must hold after a purge. MakeBbs makes the data,
 * FileNames and FileBytes give names and contents, and WriteBbs puts them below a root directory.
 * ExpectedBytes replays the purge in memory on the same bytes, and ExpectedTree does so for the
 * whole tree. Writing and expecting share the same path and byte helpers, so a fixture must not
 * change between WriteBbs and the comparison. The random draws share one engine, so an added or
 * moved draw changes the values after it.
 */
#include "testsupport/bbs_fixture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "testsupport/drive_sandbox.h"

namespace testsupport {

namespace fs = std::filesystem;
using bbsfiles::PutS16;
using bbsfiles::PutS32;
using bbsfiles::PutText;
using bbsfiles::PutU16;
using bbsfiles::PutU32;

namespace {

// These canonical names are also the keys of hostNames, extraBytes and omitted; only HostName
// turns them into the name used on the host.
constexpr const char* kSysPaths = "SYSPATHS.CFG";
constexpr const char* kUserFile = "USERFILE.DAT";
constexpr const char* kUserIndex = "USERFILE.IDX";
constexpr const char* kEmail = "EMAIL.DAT";
constexpr const char* kOneline = "ONELINE.DAT";
constexpr const char* kVoteCfg = "VOTE.CFG";
constexpr const char* kLog = "SIFTER.LOG";

// Takes one draw per byte and keeps its low 8 bits, so the array's size decides how far the engine
// advances.
template <size_t N>
void FillRandom(std::array<uint8_t, N>& bytes, std::mt19937& random) {
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
}

std::string AsText(const uint8_t* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Both bounds are inclusive. The standard leaves the distribution's algorithm to the library, so
// one seed can give other values with another standard library.
int32_t Uniform(std::mt19937& random, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(random);
}

std::string VoteFileName(int32_t k) { return "VOTE" + std::to_string(k) + ".DAT"; }

// k when name is VOTE<k>.DAT, else 0.
int32_t VoteFileNumber(const std::string& name) {
  // Nine is the shortest valid length: "VOTE", one digit and ".DAT". Testing it first also keeps
  // size() - 4 from wrapping around on a very short name.
  if (name.size() < 9 || name.rfind("VOTE", 0) != 0 || name.substr(name.size() - 4) != ".DAT") {
    return 0;
  }
  std::string digits = name.substr(4, name.size() - 8);
  // A leading zero is refused so that each number has one name: VOTE3.DAT gives 3, but VOTE03.DAT
  // gives 0.
  if (digits.empty() || digits[0] == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c) != 0; })) {
    return 0;
  }
  return std::stoi(digits);
}

std::string UserFileBytes(const BbsFixture& bbs) {
  std::string bytes;
  for (const FixtureUser& user : bbs.users) bytes += UserBytes(user);
  return bytes;
}

std::string MailFileBytes(const std::vector<FixtureMail>& mails) {
  std::string bytes;
  for (const FixtureMail& mail : mails) bytes += MailBytes(mail);
  return bytes;
}

// Slot i lies at byte 2 * i with its low byte first, so the slots {5, 5} become 05 00 05 00.
std::string VoteBytes(const std::vector<uint16_t>& slots) {
  std::string bytes(slots.size() * bbsfiles::vote::kSlotSize, '\0');
  for (size_t i = 0; i < slots.size(); ++i) {
    PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + 2 * i, slots[i]);
  }
  return bytes;
}

// The bytes of a fixture file before extraBytes.
std::string RecordsOf(const BbsFixture& bbs, const std::string& name) {
  if (name == kSysPaths) {
    bbsfiles::SystemPaths paths = SystemPathsOf(bbs);
    return AsText(paths.bytes.data(), paths.bytes.size());
  }
  if (name == kUserFile) return UserFileBytes(bbs);
  if (name == kEmail) return MailFileBytes(bbs.email);
  if (name == kOneline) return MailFileBytes(bbs.oneline);
  if (name == kVoteCfg) return AsText(bbs.voteCfgRaw.data(), bbs.voteCfgRaw.size());
  // Without an old log this is empty rather than an error; FileNames leaves the log out in that
  // case.
  if (name == kLog) return bbs.oldLog.value_or("");
  if (name == kUserIndex) return "index of the user file\r\n";
  int32_t k = VoteFileNumber(name);
  // The test k >= 1 comes before the cast, so a name that is no vote file (0) goes on to the
  // throw, as does a number past the last vote file.
  if (k >= 1 && static_cast<size_t>(k) <= bbs.votes.size()) return VoteBytes(bbs.votes[k - 1]);
  throw std::invalid_argument("not a file of the fixture: " + name);
}

std::string HostName(const BbsFixture& bbs, const std::string& name) {
  auto it = bbs.hostNames.find(name);
  return it == bbs.hostNames.end() ? name : it->second;
}

// The DOS directory a file lies in.
std::string DirectoryOf(const BbsFixture& bbs, const std::string& name) {
  if (name == kSysPaths) return bbs.sysPathsDir.value_or(bbs.currentDir);
  if (name == kUserFile) return bbs.userFileInCurrentDir ? bbs.currentDir : bbs.dataDir;
  if (name == kEmail || name == kOneline) return bbs.mailDir;
  if (name == kVoteCfg) return bbs.systemDir;
  return bbs.dataDir;  // USERFILE.IDX, VOTE<k>.DAT, SIFTER.LOG
}

// Replays the purge on the record of user n, counted from 1, and leaves the other bytes of that
// record alone.
void PurgeUserBytes(std::string& file, int32_t n) {
  size_t offset = static_cast<size_t>(n - 1) * bbsfiles::user::kSize;
  // A number without a whole record changes nothing. With 4 records of 1048 bytes and 100 extra
  // bytes, user 5 would end at 5240, past the 4292 bytes there are. For n below 1 the wrapped
  // offset is never used.
  if (n < 1 || offset + bbsfiles::user::kSize > file.size()) return;
  uint8_t* record = reinterpret_cast<uint8_t*>(file.data()) + offset;
  // An empty text fills the whole field with spaces, so nothing of a longer old handle remains.
  PutText(record + bbsfiles::user::kHandle, bbsfiles::user::kHandleLength, "");
  PutText(record + bbsfiles::user::kFlags, bbsfiles::user::kFlagsLength, "");
  PutU32(record + bbsfiles::user::kClearedOnPurge, 0);
  PutS16(record + bbsfiles::user::kSecurityLevel, 0);
  PutU16(record + bbsfiles::user::kMarkedOnPurge, 1);
}

void MarkMailBytes(std::string& file, int32_t n) {
  // The division drops a partial record at the end, so bytes appended through extraBytes are never
  // read or marked as mail.
  size_t count = file.size() / bbsfiles::mail::kSize;
  for (size_t k = 0; k < count; ++k) {
    uint8_t* record = reinterpret_cast<uint8_t*>(file.data()) + k * bbsfiles::mail::kSize;
    if (bbsfiles::GetS32(record + bbsfiles::mail::kUserNumber) == n) {
      PutU16(record + bbsfiles::mail::kDeletedMark, 1);
    }
  }
}

// The slot of user n is the two bytes that end at 2n, so n must be at least 1. For n = 10 a file
// of 8 bytes grows to 20, and bytes 18 and 19 are the slot.
void ClearVoteBytes(std::string& file, int32_t n) {
  size_t end = static_cast<size_t>(n) * bbsfiles::vote::kSlotSize;
  if (file.size() < end) file.resize(end, '\0');
  PutU16(reinterpret_cast<uint8_t*>(file.data()) + end - 2, 0);
}

}  // namespace

// The number in the handle is the user's 1-based position, which is also the user number that mail
// records and vote slots refer to. Flags stay empty unless the caller sets them.
FixtureUser& AddUser(BbsFixture& bbs) {
  FixtureUser user;
  FillRandom(user.raw.bytes, bbs.random);
  int32_t n = static_cast<int32_t>(bbs.users.size()) + 1;
  user.handle = "Caller number " + std::to_string(n);
  user.securityLevel = static_cast<int16_t>(Uniform(bbs.random, 10, 100));
  // The fixed digits keep the text at six characters and its parts in range as month, day and
  // year: the draws 3, 5 and 4 give 031594.
  user.lastOnText = "0" + std::to_string(Uniform(bbs.random, 1, 9)) + "1" +
                    std::to_string(Uniform(bbs.random, 0, 9)) + "9" +
                    std::to_string(Uniform(bbs.random, 0, 9));
  // Calls start at 1, as downloaded K does below, so neither divisor of the two ratios in a report
  // line is zero.
  user.callCount = Uniform(bbs.random, 1, 500);
  user.postCount = Uniform(bbs.random, 0, 2000);
  user.uploadK = Uniform(bbs.random, 0, 90000);
  user.downloadK = Uniform(bbs.random, 1, 90000);
  user.lastCallTime = Uniform(bbs.random, 700000000, 800000000);
  // Setting the lowest bit rules out 0: a draw of 0 becomes 1 and 8 becomes 9.
  user.clearedOnPurge = static_cast<uint32_t>(bbs.random()) | 1u;
  user.markedOnPurge = static_cast<uint16_t>(Uniform(bbs.random, 2, 65535));
  bbs.users.push_back(user);
  // The reference points into the users vector, so adding another user can invalidate it.
  return bbs.users.back();
}

// Uses the fixture only for its random engine. The record joins no message file until the caller
// adds it to email or oneline.
FixtureMail MakeMail(BbsFixture& bbs, int32_t userNumber, uint16_t deletedMark) {
  FixtureMail mail;
  FillRandom(mail.raw.bytes, bbs.random);
  mail.userNumber = userNumber;
  mail.deletedMark = deletedMark;
  return mail;
}

// Keeps the topic count and the size of VOTE.CFG in step; 3 topics give 3 * 546 = 1638 bytes.
// ExpectedBytes relies on the count to decide which vote files a purge changes. The vote files
// themselves are left as they are.
void SetVoteTopics(BbsFixture& bbs, int32_t topics) {
  bbs.voteTopics = topics;
  bbs.voteCfgRaw.resize(static_cast<size_t>(topics) * bbsfiles::vote::kTopicSize);
  for (uint8_t& byte : bbs.voteCfgRaw) byte = static_cast<uint8_t>(bbs.random());
}

BbsFixture MakeBbs(int userCount, uint32_t seed) {
  BbsFixture bbs;
  // Seeding must come before the first draw, or the seed would not determine all of the contents.
  bbs.random.seed(seed);
  FillRandom(bbs.sysPathsRaw.bytes, bbs.random);
  for (int i = 0; i < userCount; ++i) AddUser(bbs);
  for (int32_t n = 1; n <= userCount; ++n) {
    int emails = Uniform(bbs.random, 0, 3);
    for (int i = 0; i < emails; ++i) {
      // One of the four equally likely draws marks the record as deleted beforehand, so a purge
      // also meets marks that are already set.
      bbs.email.push_back(MakeMail(bbs, n, Uniform(bbs.random, 0, 3) == 0 ? 1 : 0));
    }
    if (n % 2 == 1) bbs.oneline.push_back(MakeMail(bbs, n));
  }
  // Mail of nobody: user numbers that no record has.
  bbs.email.push_back(MakeMail(bbs, 0));
  bbs.email.push_back(MakeMail(bbs, -1));
  // User numbers run from 1 to userCount, so this one is free: 1004 for 4 users.
  bbs.oneline.push_back(MakeMail(bbs, userCount + 1000));
  // Shuffling spreads a user's records over the file, so code that expects mail sorted by user
  // number would be noticed.
  std::shuffle(bbs.email.begin(), bbs.email.end(), bbs.random);
  std::shuffle(bbs.oneline.begin(), bbs.oneline.end(), bbs.random);
  SetVoteTopics(bbs, 3);
  for (int k = 1; k <= 3; ++k) {
    // VOTE3.DAT gets half the slots, rounded down: 2 for 5 users. Purging a user from the upper
    // half then has to extend the file.
    std::vector<uint16_t> slots(k == 3 ? static_cast<size_t>(userCount / 2)
                                       : static_cast<size_t>(userCount));
    // Slots are never 0 here, so a cleared slot always differs from what was written.
    for (uint16_t& slot : slots) slot = static_cast<uint16_t>(Uniform(bbs.random, 1, 65535));
    bbs.votes.push_back(slots);
  }
  return bbs;
}

bbsfiles::UserRecord UserRecordOf(const FixtureUser& user) {
  bbsfiles::UserRecord record = user.raw;
  uint8_t* p = record.bytes.data();
  namespace u = bbsfiles::user;
  PutText(p + u::kHandle, u::kHandleLength, user.handle);
  PutText(p + u::kFlags, u::kFlagsLength, user.flags);
  PutU32(p + u::kClearedOnPurge, user.clearedOnPurge);
  PutS16(p + u::kSecurityLevel, user.securityLevel);
  PutText(p + u::kLastOnText, u::kLastOnTextLength, user.lastOnText);
  PutU16(p + u::kMarkedOnPurge, user.markedOnPurge);
  PutS32(p + u::kCallCount, user.callCount);
  PutS32(p + u::kUploadK, user.uploadK);
  PutS32(p + u::kDownloadK, user.downloadK);
  PutS32(p + u::kPostCount, user.postCount);
  PutS32(p + u::kLastCallTime, user.lastCallTime);
  return record;
}

std::string UserBytes(const FixtureUser& user) {
  bbsfiles::UserRecord record = UserRecordOf(user);
  return AsText(record.bytes.data(), record.bytes.size());
}

std::string MailBytes(const FixtureMail& mail) {
  bbsfiles::MailRecord record = MailRecordOf(mail);
  return AsText(record.bytes.data(), record.bytes.size());
}

// Only these three directory texts are written; the rest of the record keeps the random bytes from
// sysPathsRaw.
bbsfiles::SystemPaths SystemPathsOf(const BbsFixture& bbs) {
  bbsfiles::SystemPaths paths = bbs.sysPathsRaw;
  namespace s = bbsfiles::syspaths;
  PutText(paths.bytes.data() + s::kSystemDir, s::kDirLength, bbs.systemDir);
  PutText(paths.bytes.data() + s::kDataDir, s::kDirLength, bbs.dataDir);
  PutText(paths.bytes.data() + s::kMailDir, s::kDirLength, bbs.mailDir);
  return paths;
}

bbsfiles::MailRecord MailRecordOf(const FixtureMail& mail) {
  bbsfiles::MailRecord record = mail.raw;
  PutS32(record.bytes.data() + bbsfiles::mail::kUserNumber, mail.userNumber);
  PutU16(record.bytes.data() + bbsfiles::mail::kDeletedMark, mail.deletedMark);
  return record;
}

// WriteBbs and ExpectedTree handle USERFILE.IDX apart from this list, because it can lie in two
// directories at once; userIndex alone decides where it goes.
std::vector<std::string> FileNames(const BbsFixture& bbs) {
  std::vector<std::string> names{kSysPaths, kUserFile, kEmail, kOneline, kVoteCfg};
  for (size_t k = 1; k <= bbs.votes.size(); ++k) names.push_back(VoteFileName(int32_t(k)));
  if (bbs.oldLog) names.push_back(kLog);
  // Filtering comes last so that omitted can also drop vote files and the old log.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& name) { return bbs.omitted.count(name) != 0; }),
              names.end());
  return names;
}

std::string FileBytes(const BbsFixture& bbs, const std::string& name) {
  auto extra = bbs.extraBytes.find(name);
  return RecordsOf(bbs, name) + (extra == bbs.extraBytes.end() ? "" : extra->second);
}

std::string ExpectedBytes(const BbsFixture& bbs, const std::string& name,
                          const std::set<int32_t>& purged) {
  std::string bytes = FileBytes(bbs, name);
  int32_t k = VoteFileNumber(name);
  // The set is walked in ascending order, so a vote file grows step by step and earlier cleared
  // slots are kept.
  for (int32_t n : purged) {
    if (name == kUserFile) PurgeUserBytes(bytes, n);
    if (name == kEmail || name == kOneline) MarkMailBytes(bytes, n);
    // Vote files numbered above the topic count keep their bytes, even when the fixture has slots
    // for them.
    if (k >= 1 && k <= bbs.voteTopics) ClearVoteBytes(bytes, n);
  }
  return bytes;
}

fs::path DriveCRoot(const fs::path& root) { return root / "c"; }

// Works on the text alone and needs no existing directory. Only the drive letter is lowercased;
// the other parts keep their case, which matters on a case-sensitive host.
fs::path HostDirectory(const fs::path& root, const std::string& dosDir) {
  if (dosDir.size() < 2 || dosDir[1] != ':') {
    throw std::invalid_argument("a fixture directory needs a drive: " + dosDir);
  }
  char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(dosDir[0])));
  fs::path host = drive == 'z' ? HostRootOfZ() : root / std::string(1, drive);
  std::string component;
  // The added backslash completes the last component. Empty components are skipped, so
  // "C:\VBBS\DATA\" and "C:\VBBS\DATA" give the same path.
  for (char c : dosDir.substr(2) + "\\") {
    if (c == '\\' || c == '/') {
      if (!component.empty()) host /= component;
      component.clear();
    } else {
      component += c;
    }
  }
  return host;
}

fs::path HostPath(const BbsFixture& bbs, const fs::path& root, const std::string& name) {
  return HostDirectory(root, DirectoryOf(bbs, name)) / HostName(bbs, name);
}

fs::path CurrentDirIndexPath(const BbsFixture& bbs, const fs::path& root) {
  return HostDirectory(root, bbs.currentDir) / HostName(bbs, kUserIndex);
}

void WriteBbs(const BbsFixture& bbs, const fs::path& root) {
  // Directories must exist before the files, since opening a file for writing does not create
  // them. Several of these texts may name the same directory, which create_directories accepts.
  for (const std::string& dir : {bbs.systemDir, bbs.dataDir, bbs.mailDir, bbs.currentDir,
                                 bbs.sysPathsDir.value_or(bbs.currentDir)}) {
    fs::create_directories(HostDirectory(root, dir));
  }
  for (const std::string& name : FileNames(bbs)) {
    WriteBytes(HostPath(bbs, root, name), FileBytes(bbs, name));
  }
  std::string index = FileBytes(bbs, kUserIndex);
  if (bbs.userIndex == IndexPlace::kDataDir || bbs.userIndex == IndexPlace::kBoth) {
    WriteBytes(HostPath(bbs, root, kUserIndex), index);
  }
  if (bbs.userIndex == IndexPlace::kCurrentDir || bbs.userIndex == IndexPlace::kBoth) {
    WriteBytes(CurrentDirIndexPath(bbs, root), index);
  }
}

// The files are written first because that also creates the directory the sandbox then enters.
void InstallBbs(const BbsFixture& bbs, DriveSandbox& sandbox) {
  fs::path root = sandbox.root();
  WriteBbs(bbs, root);
  sandbox.MapDrive('C', DriveCRoot(root).string());
  sandbox.Enter(HostDirectory(root, bbs.currentDir).string());
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("can't read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode matters on Windows, where text mode would turn each random byte 0x0A into two bytes.
// Existing contents are replaced.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("can't write " + path.string());
}

std::string RecordBytes(const std::string& fileBytes, size_t recordSize, size_t k) {
  // A partial record counts as missing: in 8 bytes of 2-byte records, k = 3 gives the last two
  // bytes and k = 4 gives an empty string.
  if ((k + 1) * recordSize > fileBytes.size()) return "";
  return fileBytes.substr(k * recordSize, recordSize);
}

std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories get no entry, so an empty or surplus directory does not show when two trees are
    // compared.
    if (entry.is_regular_file()) tree[TreeKey(root, entry.path())] = ReadBytes(entry.path());
  }
  return tree;
}

std::string TreeKey(const fs::path& root, const fs::path& path) {
  // The path is compared as text without touching the disk, so root must be spelled as it is in
  // path. Forward slashes keep keys such as c/VBBS/VOTE.CFG the same on every host.
  return path.lexically_relative(root).generic_string();
}

// Computed without reading the disk, with the keys ReadTree would give, so the two maps can be
// compared directly.
std::map<std::string, std::string> ExpectedTree(const BbsFixture& bbs, const fs::path& root,
                                                const std::set<int32_t>& purged) {
  std::map<std::string, std::string> tree;
  for (const std::string& name : FileNames(bbs)) {
    tree[TreeKey(root, HostPath(bbs, root, name))] = ExpectedBytes(bbs, name, purged);
  }
  std::string index = FileBytes(bbs, kUserIndex);
  if (bbs.userIndex == IndexPlace::kDataDir || bbs.userIndex == IndexPlace::kBoth) {
    tree[TreeKey(root, HostPath(bbs, root, kUserIndex))] = index;
  }
  if (bbs.userIndex == IndexPlace::kCurrentDir || bbs.userIndex == IndexPlace::kBoth) {
    tree[TreeKey(root, CurrentDirIndexPath(bbs, root))] = index;
  }
  return tree;
}

}  // namespace testsupport
