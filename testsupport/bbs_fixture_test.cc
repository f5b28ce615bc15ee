/*
 * Tests the fixture builder and the report text helpers, mostly against literal sizes, offsets and
 * strings, so that a wrong shared constant cannot hide on both sides of a comparison. The fixture
 * tests cover writing to disk, path mapping, seeding and the purge replayed by ExpectedBytes. The
 * report tests check user lines and runtime error lines character by character.
 */
#include "testsupport/bbs_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/drive_sandbox.h"
#include "testsupport/report_text.h"
#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
namespace u = bbsfiles::user;

// Positions at which two equally long byte strings differ.
std::vector<size_t> Differences(const std::string& a, const std::string& b) {
  // Only the common length is compared, so the caller has to check first that the sizes match.
  std::vector<size_t> positions;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) positions.push_back(i);
  }
  return positions;
}

TEST(BbsFixtureTest, WritesEveryFileWhereTheDosDirectoriesMapOnTheHost) {
  TempDir tmp;
  BbsFixture bbs = MakeBbs(4);
  // The key stays the canonical name; only the file on the host gets lower case, as the checks
  // below show.
  bbs.hostNames["EMAIL.DAT"] = "email.dat";
  bbs.extraBytes["USERFILE.DAT"] = std::string(100, 'x');
  WriteBbs(bbs, tmp.path);

  fs::path c = tmp.path / "c";
  EXPECT_EQ(DriveCRoot(tmp.path), c);
  EXPECT_EQ(fs::file_size(c / "VBBS/SYSPATHS.CFG"), 360u);
  EXPECT_EQ(fs::file_size(c / "VBBS/DATA/USERFILE.DAT"), 4u * 1048 + 100);
  EXPECT_EQ(fs::file_size(c / "VBBS/MAIL/email.dat"), bbs.email.size() * 582);
  EXPECT_EQ(fs::file_size(c / "VBBS/MAIL/ONELINE.DAT"), bbs.oneline.size() * 582);
  EXPECT_EQ(fs::file_size(c / "VBBS/VOTE.CFG"), 3u * 546);
  EXPECT_EQ(fs::file_size(c / "VBBS/DATA/VOTE1.DAT"), 8u);
  // Four users give VOTE1.DAT 4 slots, or 8 bytes, and VOTE3.DAT half of them, or 4 bytes.
  EXPECT_EQ(fs::file_size(c / "VBBS/DATA/VOTE3.DAT"), 4u);
  EXPECT_TRUE(fs::exists(c / "VBBS/DATA/USERFILE.IDX"));
  EXPECT_FALSE(fs::exists(c / "VBBS/USERFILE.IDX"));
  EXPECT_EQ(HostPath(bbs, tmp.path, "EMAIL.DAT"), c / "VBBS/MAIL/email.dat");

  std::string paths = ReadBytes(c / "VBBS/SYSPATHS.CFG");
  // Each directory field is 40 bytes: 7 characters and 33 spaces here, 12 and 28 for the two
  // longer texts.
  EXPECT_EQ(paths.substr(0, 40), "C:\\VBBS" + std::string(33, ' '));
  EXPECT_EQ(paths.substr(80, 40), "C:\\VBBS\\DATA" + std::string(28, ' '));
  EXPECT_EQ(paths.substr(280, 40), "C:\\VBBS\\MAIL" + std::string(28, ' '));
  // Comparing whole trees with nobody purged also catches a file written in excess or in the wrong
  // place.
  EXPECT_EQ(ReadTree(tmp.path), ExpectedTree(bbs, tmp.path, {}));
}

TEST(BbsFixtureTest, InstallWritesMapsDriveCAndEntersTheCurrentDirectory) {
  DriveSandbox sandbox;
  BbsFixture bbs = MakeBbs(2);
  InstallBbs(bbs, sandbox);
  fs::path root = sandbox.root();
  EXPECT_EQ(ReadBytes(HostPath(bbs, root, "USERFILE.DAT")), FileBytes(bbs, "USERFILE.DAT"));
  const char* driveC = std::getenv("SIFTER_DRIVE_C");
  // Stops the test here, because building a path from a null pointer below is undefined.
  ASSERT_NE(driveC, nullptr);
  EXPECT_EQ(fs::path(driveC), DriveCRoot(root));
  EXPECT_EQ(fs::current_path(), HostDirectory(root, bbs.currentDir));
}

// The cases cover a Z: path that ignores the root, a trailing backslash, and a lower-case drive
// letter with a forward slash. The root /r need not exist.
TEST(BbsFixtureTest, ZDrivePathsAreHostPaths) {
  EXPECT_EQ(HostDirectory("/r", "Z:\\tmp\\a\\DATA"), HostRootOfZ() / "tmp/a/DATA");
  EXPECT_EQ(HostDirectory("/r", "C:\\VBBS\\DATA\\"), fs::path("/r/c/VBBS/DATA"));
  EXPECT_EQ(HostDirectory("/r", "d:/x"), fs::path("/r/d/x"));
}

TEST(BbsFixtureTest, SameSeedSameBytesOtherSeedOtherBytes) {
  EXPECT_EQ(FileBytes(MakeBbs(3, 7), "USERFILE.DAT"), FileBytes(MakeBbs(3, 7), "USERFILE.DAT"));
  EXPECT_NE(FileBytes(MakeBbs(3, 7), "USERFILE.DAT"), FileBytes(MakeBbs(3, 8), "USERFILE.DAT"));
}

TEST(BbsFixtureTest, PurgeChangesOnlyTheFiveFieldsOfThatRecord) {
  BbsFixture bbs = MakeBbs(5);
  // The fields are filled to their full length with values a purge replaces; a field that was
  // already blank would show no difference.
  bbs.users[2].handle = std::string(40, 'H');
  bbs.users[2].flags = std::string(26, 'F');
  bbs.users[2].securityLevel = 99;
  std::string before = FileBytes(bbs, "USERFILE.DAT");
  std::string after = ExpectedBytes(bbs, "USERFILE.DAT", {3});
  ASSERT_EQ(before.size(), after.size());
  for (size_t i : Differences(before, after)) {
    size_t offset = i - 2 * u::kSize;
    // User 3 is record 2, starting at byte 2096. The subtraction is unsigned, so a position before
    // the record wraps to a huge value and the one check below catches both sides.
    ASSERT_LT(i - 2 * u::kSize, u::kSize) << "byte " << i << " outside record 2";
    // The handle starts the record, so it needs no lower bound.
    bool inField = offset < u::kHandle + u::kHandleLength ||
                   (offset >= u::kFlags && offset < u::kFlags + u::kFlagsLength) ||
                   (offset >= u::kClearedOnPurge && offset < u::kClearedOnPurge + 4) ||
                   (offset >= u::kSecurityLevel && offset < u::kSecurityLevel + 2) ||
                   (offset >= u::kMarkedOnPurge && offset < u::kMarkedOnPurge + 2);
    EXPECT_TRUE(inField) << "offset " << offset;
  }
  std::string record = RecordBytes(after, u::kSize, 2);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(record.data());
  EXPECT_EQ(record.substr(0, 40), std::string(40, ' '));
  EXPECT_EQ(record.substr(u::kFlags, 26), std::string(26, ' '));
  EXPECT_EQ(bbsfiles::GetU32(p + u::kClearedOnPurge), 0u);
  EXPECT_EQ(bbsfiles::GetS16(p + u::kSecurityLevel), 0);
  EXPECT_EQ(bbsfiles::GetU16(p + u::kMarkedOnPurge), 1);
}

TEST(BbsFixtureTest, PurgeMarksEveryRecordOfThatUserAndExtendsShortVoteFiles) {
  BbsFixture bbs = MakeBbs(0);
  // Records 0 and 2 belong to user 7, the second already marked, with another user's record
  // between them that must stay as it was.
  bbs.email = {MakeMail(bbs, 7), MakeMail(bbs, 8), MakeMail(bbs, 7, 1)};
  bbs.votes = {{5, 5, 5, 5}};
  SetVoteTopics(bbs, 1);
  std::string mail = ExpectedBytes(bbs, "EMAIL.DAT", {7});
  for (size_t k : {0u, 2u}) {
    std::string record = RecordBytes(mail, 582, k);
    EXPECT_EQ(bbsfiles::GetU16(reinterpret_cast<const uint8_t*>(record.data()) + 332), 1);
  }
  EXPECT_EQ(RecordBytes(mail, 582, 1), RecordBytes(FileBytes(bbs, "EMAIL.DAT"), 582, 1));

  std::string vote = ExpectedBytes(bbs, "VOTE1.DAT", {10, 2});
  // User 2 clears bytes 2 and 3; user 10 needs bytes 18 and 19, so the 8 bytes grow to 20. The
  // explicit length 8 is needed because the literal contains zero bytes.
  EXPECT_EQ(vote, std::string("\5\0\0\0\5\0\5\0", 8) + std::string(12, '\0'));
  // A vote file beyond VOTE.CFG's topics is never written.
  SetVoteTopics(bbs, 0);
  EXPECT_EQ(ExpectedBytes(bbs, "VOTE1.DAT", {10}), FileBytes(bbs, "VOTE1.DAT"));
}

TEST(ReportTextTest, UserLinesFollowTheColumnRules) {
  FixtureUser user;
  user.handle = "Joe";
  user.lastOnText = "010295";
  user.securityLevel = 10;
  user.postCount = 20;
  user.callCount = 5;
  user.uploadK = 300;
  user.downloadK = 100;
  user.flags = " A  C 1";
  std::string handle = "Joe" + std::string(22, ' ');
  // The ratios are 20 posts / 5 calls = 4.00 and 300 / 100 = 3.00. The handle fills 25 columns,
  // and the spaces and the 1 in the flags are not printed.
  EXPECT_EQ(UserLineText(7, user), "     #7     " + handle + " 010295 10   4.00     3.00 AC");
  // With zero divisors, the post ratio prints as 0.00 while the transfer ratio prints the uploaded
  // amount itself, here -5.00.
  user.callCount = 0;
  user.downloadK = 0;
  user.uploadK = -5;
  user.securityLevel = -1000;
  EXPECT_EQ(UserLineText(123456, user), "     #123456" + handle + " 010295 -1000 0.00    -5.00 AC");
  // Values too wide for their column are printed whole and push the rest to the right: 250 / 2 =
  // 125.00 follows -1000 with no space between.
  user.uploadK = 123456;
  user.postCount = 250;
  user.callCount = 2;
  user.flags = "";
  EXPECT_EQ(UserLineText(1, user), "     #1     " + handle + " 010295 -1000125.00 123456.00 ");
}

// Each of the rejected lines breaks one rule: upper-case hex digits, a carriage return before the
// line feed, or a code padded to three digits.
TEST(ReportTextTest, RuntimeErrorLineForm) {
  EXPECT_TRUE(IsRuntimeErrorLine("Runtime error 002 at 0A1F:00B3.\r\n", 2));
  EXPECT_FALSE(IsRuntimeErrorLine("Runtime error 002 at 0a1f:00B3.\r\n", 2));
  EXPECT_FALSE(IsRuntimeErrorLine("Runtime error 002 at 0A1F:00B3.\n", 2));
  EXPECT_FALSE(IsRuntimeErrorLine("Runtime error 2 at 0A1F:00B3.\r\n", 2));
  EXPECT_TRUE(HasRuntimeErrorLine("text\nRuntime error 205 at 0000:FFFF.\r\n", 205));
  // Code 5 must not match the end of 205; the whole number has to agree.
  EXPECT_FALSE(HasRuntimeErrorLine("text\nRuntime error 205 at 0000:FFFF.\r\n", 5));
}

}  // namespace
}  // namespace testsupport
