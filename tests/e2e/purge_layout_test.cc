// A purge by the real program on files laid out by hand: every offset here
// is written as a number from the BBS's record tables, not taken from the
// program's own layout constants, so a wrong offset there shows as a wrong
// byte here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/sifter_e2e.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Bytes that no field of the test sets: different from their neighbours
// and from one record to the next, never a space, never a user number of
// this BBS.
std::string Pattern(size_t size, size_t record) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0x41 + (i * 7 + record * 13) % 61);
  return bytes;
}

void Put(std::string& bytes, size_t at, const std::string& field) {
  bytes.replace(at, field.size(), field);
}
std::string Le16(int32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string Le32(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
std::string Padded(const std::string& text, size_t size) {
  return text + std::string(size - text.size(), ' ');
}

// SYSPATHS.CFG: systemDir at 0, dataDir at 80, mailDir at 280, each 40
// bytes. The fields between name folders that do not exist, so a directory
// read from the wrong place finds no file.
std::string SystemPathsFile() {
  std::string bytes = Pattern(360, 0);
  for (size_t at = 40; at < 360; at += 40) Put(bytes, at, Padded("C:\\NOWHERE", 40));
  Put(bytes, 0, Padded("C:\\VBBS", 40));
  Put(bytes, 80, Padded("C:\\VBBS\\DATA", 40));
  Put(bytes, 280, Padded("C:\\VBBS\\MAIL", 40));
  return bytes;
}

struct User {
  std::string handle;
  std::string flags;
  int16_t securityLevel;
  int32_t callCount, uploadK, downloadK, postCount;
};

// USERFILE.DAT record of 1048 bytes: handle 0 (40), flags 343 (26),
// clearedOnPurge 369 (4), securityLevel 373 (2), lastOnText 375 (6),
// markedOnPurge 381 (2), callCount 385, uploadK 826, downloadK 834,
// postCount 838 and lastCallTime 914 (4 each).
std::string UserBytes(const User& user, size_t record) {
  std::string bytes = Pattern(1048, record);
  Put(bytes, 0, Padded(user.handle, 40));
  Put(bytes, 343, Padded(user.flags, 26));
  Put(bytes, 373, Le16(user.securityLevel));
  Put(bytes, 375, "010225");
  Put(bytes, 385, Le32(user.callCount));
  Put(bytes, 826, Le32(user.uploadK));
  Put(bytes, 834, Le32(user.downloadK));
  Put(bytes, 838, Le32(user.postCount));
  Put(bytes, 914, Le32(0x7FFF0000));  // a last call far ahead: /NOTCALLED passes it by
  return bytes;
}

// The record as a purge leaves it: handle and flags spaces, clearedOnPurge
// and securityLevel 0, markedOnPurge 1; every other byte as it was.
std::string PurgedBytes(std::string bytes) {
  Put(bytes, 0, std::string(40, ' '));
  Put(bytes, 343, std::string(26, ' '));
  Put(bytes, 369, Le32(0));
  Put(bytes, 373, Le16(0));
  Put(bytes, 381, Le16(1));
  return bytes;
}

// EMAIL.DAT / ONELINE.DAT record of 582 bytes: userNumber at 4 (4 bytes),
// deletedMark at 332 (2 bytes).
std::string MailBytes(int32_t userNumber, size_t record) {
  std::string bytes = Pattern(582, record);
  Put(bytes, 4, Le32(userNumber));
  return bytes;
}
std::string MarkedBytes(std::string bytes) {
  Put(bytes, 332, Le16(1));
  return bytes;
}

// Empty when equal, else the length or the first byte that differs.
std::string Difference(const std::string& actual, const std::string& expected) {
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size());
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return "byte " + std::to_string(i) + " is " +
             std::to_string(static_cast<uint8_t>(actual[i])) + ", expected " +
             std::to_string(static_cast<uint8_t>(expected[i]));
    }
  }
  return "";
}

TEST(PurgeLayout, PurgeChangesExactlyTheTabledBytes) {
  testsupport::TempDir tmp;
  const fs::path c = tmp.path / "c";
  const fs::path vbbs = c / "VBBS";
  fs::create_directories(vbbs / "DATA");
  fs::create_directories(vbbs / "MAIL");

  // User 2 matches /ULK=100 by its upload count, user 4 /PCR=0.5 by its
  // posts per call, user 5 /FLAG=Q by its last flag; users 1 and 3 match
  // nothing, user 6 is out of the security range.
  const std::vector<User> users = {
      {"Sysop", "ABCDEFGHIJKLMNOPRSTUVWXYZ", 255, 5000, 90000, 100, 900},
      {"Low Uploads", "A", 50, 10, 50, 1000, 10},
      {"Good Caller", "B", 50, 10, 5000, 1000, 10},
      {"Few Posts", "C", 50, 10, 5000, 1000, 1},
      {"Flagged", "DEFGHIJKLMNOPRSTUVWXYZ123Q", 50, 10, 5000, 1000, 10},
      {"Out Of Range", "Q", 0, 10, 50, 1000, 1},
  };
  std::string userFile;
  std::string expectedUsers;
  for (size_t i = 0; i < users.size(); ++i) {
    const std::string bytes = UserBytes(users[i], i);
    const bool purged = i == 1 || i == 3 || i == 4;
    userFile += bytes;
    expectedUsers += purged ? PurgedBytes(bytes) : bytes;
  }

  // Mail of users 2, 3, 5 and 6; the byte before userNumber and the
  // not-interpreted bytes hold other numbers.
  const std::vector<int32_t> emailOwners = {2, 3, 5, 6, 2};
  std::string email, expectedEmail;
  for (size_t k = 0; k < emailOwners.size(); ++k) {
    const std::string bytes = MailBytes(emailOwners[k], k);
    email += bytes;
    const bool mine = emailOwners[k] == 2 || emailOwners[k] == 5;
    expectedEmail += mine ? MarkedBytes(bytes) : bytes;
  }
  const std::string oneliners = MailBytes(4, 7) + MailBytes(1, 8);
  const std::string expectedOneliners = MarkedBytes(MailBytes(4, 7)) + MailBytes(1, 8);

  // Two topics: VOTE.CFG records of 546 bytes; VOTE<k>.DAT slots of 2 bytes,
  // slot n-1 for user n. VOTE2.DAT holds only four slots and grows.
  const std::string voteConfig = Pattern(2 * 546, 0);
  const std::string vote1 = Pattern(12, 1);
  const std::string vote2 = Pattern(8, 2);
  std::string expectedVote1 = vote1;
  for (size_t n : {2, 4, 5}) Put(expectedVote1, 2 * (n - 1), Le16(0));
  std::string expectedVote2 = vote2;
  Put(expectedVote2, 2, Le16(0));
  Put(expectedVote2, 6, Le16(0));
  // User 5's slot lies at the old end: the file grows by one slot.
  expectedVote2 += Le16(0);

  using testsupport::WriteBytes;
  WriteBytes(vbbs / "SYSPATHS.CFG", SystemPathsFile());
  WriteBytes(vbbs / "VOTE.CFG", voteConfig);
  WriteBytes(vbbs / "DATA/USERFILE.DAT", userFile);
  WriteBytes(vbbs / "DATA/USERFILE.IDX", "index");
  WriteBytes(vbbs / "DATA/VOTE1.DAT", vote1);
  WriteBytes(vbbs / "DATA/VOTE2.DAT", vote2);
  WriteBytes(vbbs / "MAIL/EMAIL.DAT", email);
  WriteBytes(vbbs / "MAIL/ONELINE.DAT", oneliners);

  testsupport::RunRequest request;
  request.program = SIFTER_PROGRAM;
  request.args = {"/ULK=100", "/PCR=0.5", "/FLAG=Q"};
  request.workingDirectory = vbbs;
  // The journal beside the BBS, never in the home folder of whoever runs
  // the tests.
  request.environment = {{"PATH", e2e::HostPathList("/usr/bin:/bin")},
                         {"SIFTER_DRIVE_C", c.string()},
                         {"SIFTER_JOURNAL", (tmp.path / "journal").string()}};
  const testsupport::RunResult run = testsupport::RunProgram(request);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  using testsupport::ReadBytes;
  EXPECT_EQ(Difference(ReadBytes(vbbs / "SYSPATHS.CFG"), SystemPathsFile()), "");
  EXPECT_EQ(Difference(ReadBytes(vbbs / "VOTE.CFG"), voteConfig), "");
  const std::string usersAfter = ReadBytes(vbbs / "DATA/USERFILE.DAT");
  ASSERT_EQ(usersAfter.size(), expectedUsers.size());
  for (size_t i = 0; i < users.size(); ++i) {
    EXPECT_EQ(Difference(usersAfter.substr(i * 1048, 1048), expectedUsers.substr(i * 1048, 1048)),
              "")
        << "user " << i + 1;
  }
  EXPECT_EQ(Difference(ReadBytes(vbbs / "MAIL/EMAIL.DAT"), expectedEmail), "") << "EMAIL.DAT";
  EXPECT_EQ(Difference(ReadBytes(vbbs / "MAIL/ONELINE.DAT"), expectedOneliners), "")
      << "ONELINE.DAT";
  EXPECT_EQ(Difference(ReadBytes(vbbs / "DATA/VOTE1.DAT"), expectedVote1), "") << "VOTE1.DAT";
  EXPECT_EQ(Difference(ReadBytes(vbbs / "DATA/VOTE2.DAT"), expectedVote2), "") << "VOTE2.DAT";
  EXPECT_FALSE(fs::exists(vbbs / "DATA/USERFILE.IDX"));
  // The log names the purged users, found by their handles at offset 0.
  const std::string log = ReadBytes(vbbs / "DATA/SIFTER.LOG");
  for (const char* handle : {"Low Uploads", "Few Posts", "Flagged"}) {
    EXPECT_NE(log.find(handle), std::string::npos) << handle << "\n" << log;
  }
  for (const char* handle : {"Sysop", "Good Caller", "Out Of Range"}) {
    EXPECT_EQ(log.find(handle), std::string::npos) << handle << "\n" << log;
  }
}

}  // namespace
