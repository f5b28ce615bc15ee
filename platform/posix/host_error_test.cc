/*
 * Feeds a table of errno values to DosErrorFromErrno and compares the DOS number that comes back
 * for each, with ENOENT listed twice because its result depends on directoryExists.
 */
#include "platform/posix/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(DosErrorFromErrnoTest, MapsEveryNamedErrorAndTheRestToGeneralFailure) {
  // EBUSY is paired with false to show that the flag leaves an unnamed errno at 162.
  struct Case {
    int hostError;
    bool directoryExists;
    int expected;
  } cases[] = {{ENOENT, true, 2},   {ENOENT, false, 3}, {ENOTDIR, true, 3}, {ENAMETOOLONG, true, 3},
               {EMFILE, true, 4},   {ENFILE, true, 4},  {EACCES, true, 5},  {EPERM, true, 5},
               {EISDIR, true, 5},   {EROFS, true, 5},   {ETXTBSY, true, 5}, {ENOSPC, true, 101},
               {EDQUOT, true, 101}, {EFBIG, true, 101}, {EIO, true, 162},   {ELOOP, true, 162},
               {EBADF, true, 162},  {EBUSY, false, 162}};
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.hostError, c.directoryExists), c.expected) << c.hostError;
  }
}

}  // namespace
}  // namespace platform
