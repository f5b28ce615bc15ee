/*
 * Exercises an in-memory set of DOS-style files, from single calls up to a whole program run. Each
 * test builds its own MemoryEnv, so no files carry over between tests. SetFile puts contents in
 * place and File reads them back without a handle, while Seek, Read and Write go through handles
 * that have to be closed again; OpenHandles shows whether that happened. At the end the shared
 * EnvContract suite is run on the same implementation.
 */
#include "testsupport/memory_env.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "bbsfiles/records.h"
#include "platform/screen_testing.h"
#include "testsupport/env_contract.h"
#include "testsupport/fault_env.h"

namespace testsupport {
namespace {

TEST(MemoryEnvTest, KeysAreFullUpperCasePathsFromTheFixedCurrentDirectory) {
  // The directory is given in lower case, yet the keys below must come out under C:\VBBS.
  MemoryEnv env('C', "vbbs");
  struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"userfile.dat", "C:\\VBBS\\USERFILE.DAT"},
      {".\\SYSPATHS.CFG", "C:\\VBBS\\SYSPATHS.CFG"},
      {"c:\\vbbs\\data\\..\\userfile.dat", "C:\\VBBS\\USERFILE.DAT"},
      {"C:\\VBBS\\DATA\\\\VOTE1.DAT", "C:\\VBBS\\DATA\\VOTE1.DAT"},
      {"\\EMAIL.DAT", "C:\\EMAIL.DAT"},
      {"C:DATA/x.dat", "C:\\VBBS\\DATA\\X.DAT"},
      {"d:file", "D:\\FILE"},
      {"\\..\\..\\A", "C:\\A"},
      {"C:\\\xe4\xc4.dat", "C:\\\xe4\xc4.DAT"},  // only a-z change case
  };
  for (const auto& c : cases) EXPECT_EQ(env.Key(c.path), c.key) << c.path;
  // The explicit length of 13 keeps the NUL inside the string: 8 bytes of path, the NUL and 4
  // more. The key has to end at the NUL.
  EXPECT_EQ(env.Key(std::string("C:\\A.DAT\0junk", 13)), "C:\\A.DAT");
}

TEST(MemoryEnvTest, FileServicesGiveTheHostLayersErrorNumbers) {
  MemoryEnv env;
  // No call here makes a directory; DATA must be found as one because files lie below it.
  env.SetFile("C:\\VBBS\\DATA\\A.DAT", "abc");
  env.SetFile("C:\\VBBS\\DATA\\RO.DAT", "ro");
  env.SetReadOnly("C:\\VBBS\\DATA\\RO.DAT", true);
  platform::FileHandle h = -1;
  bool dir = false;

  EXPECT_EQ(env.QueryAttributes("DATA", &dir), 0);
  EXPECT_TRUE(dir);
  EXPECT_EQ(env.QueryAttributes("data\\a.dat", &dir), 0);
  EXPECT_FALSE(dir);
  // A missing name in a directory that exists gives 2, and a missing directory gives 3.
  EXPECT_EQ(env.QueryAttributes("DATA\\B.DAT", &dir), 2);
  EXPECT_EQ(env.QueryAttributes("NODIR\\B.DAT", &dir), 3);
  EXPECT_EQ(env.OpenExisting("DATA\\B.DAT", &h), 2);
  EXPECT_EQ(env.OpenExisting("NODIR\\B.DAT", &h), 3);
  // Error 5 stands both for opening a directory as a file and for touching a read-only file.
  EXPECT_EQ(env.OpenExisting("DATA", &h), 5);
  EXPECT_EQ(env.OpenExisting("DATA\\RO.DAT", &h), 5);
  EXPECT_EQ(env.Create("DATA\\RO.DAT", &h), 5);
  EXPECT_EQ(env.Create("NODIR\\LOG", &h), 3);
  EXPECT_EQ(env.Delete("DATA\\RO.DAT"), 5);
  EXPECT_EQ(env.Delete("DATA\\B.DAT"), 2);
  // All the opens and creates above failed, so none may leave a handle behind.
  EXPECT_EQ(env.OpenHandles(), 0u);
}

TEST(MemoryEnvTest, ReadsWritesAndExtendsInPlace) {
  MemoryEnv env;
  env.SetFile("V.DAT", "abcd");
  platform::FileHandle h = -1;
  ASSERT_EQ(env.OpenExisting("v.dat", &h), 0);
  char buffer[8] = {};
  size_t moved = 0;
  ASSERT_EQ(env.Seek(h, 2), 0);
  // Only two bytes follow offset 2, so a request for 8 succeeds with moved set to 2.
  ASSERT_EQ(env.Read(h, buffer, 8, &moved), 0);
  EXPECT_EQ(std::string(buffer, moved), "cd");
  // The seek goes two bytes past the end of the 4-byte file. Writing 2 bytes there makes the size
  // 6 + 2 = 8, and the gap at offsets 4 and 5 must read as zeros.
  ASSERT_EQ(env.Seek(h, 6), 0);
  ASSERT_EQ(env.Write(h, "xy", 2, &moved), 0);
  int32_t size = 0;
  ASSERT_EQ(env.FileSize(h, &size), 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(*env.File("V.DAT"), std::string("abcd\0\0xy", 8));
  EXPECT_EQ(env.Close(h), 0);
  EXPECT_NE(env.Close(h), 0);
  // Creating a name that exists empties the file.
  ASSERT_EQ(env.Create("V.DAT", &h), 0);
  EXPECT_EQ(*env.File("V.DAT"), "");
  EXPECT_EQ(env.Close(h), 0);
  EXPECT_EQ(env.Delete("V.DAT"), 0);
  EXPECT_FALSE(env.File("V.DAT").has_value());
}

// A whole run on files that exist only in memory: one user purged, mail
// marked, the vote slot cleared, the index deleted and every file closed.
TEST(MemoryEnvTest, CarriesAWholePurgeRun) {
  MemoryEnv env;
  bbsfiles::SystemPaths paths;
  paths.bytes.fill(' ');
  bbsfiles::PutText(paths.bytes.data() + bbsfiles::syspaths::kSystemDir, 40, "C:\\VBBS");
  bbsfiles::PutText(paths.bytes.data() + bbsfiles::syspaths::kDataDir, 40, "C:\\VBBS\\DATA");
  // This path is relative, so the mail files are set up below the current directory.
  bbsfiles::PutText(paths.bytes.data() + bbsfiles::syspaths::kMailDir, 40, "MAIL");
  env.SetFile("SYSPATHS.CFG", std::string(paths.bytes.begin(), paths.bytes.end()));
  bbsfiles::UserRecord user;
  user.bytes.fill('u');
  bbsfiles::PutS16(user.bytes.data() + bbsfiles::user::kSecurityLevel, 10);
  bbsfiles::PutS32(user.bytes.data() + bbsfiles::user::kUploadK, -1);
  std::string users(user.bytes.begin(), user.bytes.end());
  env.SetFile("DATA\\USERFILE.DAT", users);
  env.SetFile("DATA\\USERFILE.IDX", "idx");
  std::string mail(582, 'm');
  bbsfiles::PutS32(reinterpret_cast<uint8_t*>(mail.data()) + bbsfiles::mail::kUserNumber, 1);
  env.SetFile("MAIL\\EMAIL.DAT", mail);
  env.SetFile("MAIL\\ONELINE.DAT", "");
  env.SetFile("VOTE.CFG", std::string(546, 't'));
  env.SetFile("DATA\\VOTE1.DAT", "vv");

  int code;
  {
    // RunSifter isn't handed env, so this guard has to be alive across the call.
    ScopedEnv scoped(env);
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
    code = app::RunSifter({});
    platform::ScreenFinish();
  }

  EXPECT_EQ(code, 0);
  EXPECT_EQ(env.OpenHandles(), 0u);
  EXPECT_FALSE(env.File("DATA\\USERFILE.IDX").has_value());
  EXPECT_EQ(env.File("DATA\\USERFILE.DAT")->substr(0, 40), std::string(40, ' '));
  // These two bytes were 'm' before the run; the mark is the number 1, low byte first.
  EXPECT_EQ(env.File("MAIL\\EMAIL.DAT")->substr(332, 2), std::string("\x01\x00", 2));
  // The vote file keeps its length of two bytes and is zeroed, not cut short.
  EXPECT_EQ(*env.File("DATA\\VOTE1.DAT"), std::string(2, '\0'));
  EXPECT_NE(env.File("DATA\\SIFTER.LOG")->find("#1"), std::string::npos);
}

}  // namespace

// The file services' contract, in memory. MemoryEnv keeps no spelling of
// names of its own (every name upper-cased), so the contract's spelling
// cases are skipped for it.
INSTANTIATE_TYPED_TEST_SUITE_P(MemoryEnvContract, EnvContract, MemoryWorld);

}  // namespace testsupport
