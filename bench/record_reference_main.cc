// The record-at-a-time reference of the benchmark: the mail marking of a
// purge done with the literal file operations of one record at a time, a
// position and a read for every record of both mail files for every purged
// user, and a position and a write for each of the user's records.
//
//   sifter-bench-records USERFILE FLAG MAILFILE...
//
// The purged users are those whose flags field holds the character FLAG and
// whose security level lies in 1..254, as sifter /FLAG=<FLAG> selects them.
// The mail files are changed in place, as sifter changes them, so the two
// results can be compared byte for byte. Prints the seconds taken by the
// mail marking on one line.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kUserSize = 1048;
constexpr size_t kFlags = 343;
constexpr size_t kFlagsLength = 26;
constexpr size_t kSecurityLevel = 373;
constexpr size_t kMailSize = 582;
constexpr size_t kUserNumber = 4;
constexpr size_t kDeletedMark = 332;

int32_t S32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

std::vector<int32_t> SelectedUsers(const char* path, char flag) {
  std::vector<int32_t> users;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  std::array<uint8_t, kUserSize> record{};
  for (int32_t n = 1; read(fd, record.data(), kUserSize) == static_cast<ssize_t>(kUserSize); ++n) {
    const auto security =
        static_cast<int16_t>(record[kSecurityLevel] | record[kSecurityLevel + 1] << 8);
    if (security < 1 || security > 254) continue;
    if (std::memchr(record.data() + kFlags, flag, kFlagsLength) != nullptr) users.push_back(n);
  }
  close(fd);
  return users;
}

void MarkMail(const char* path, int32_t user) {
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail(path);
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size < 0) Fail(path);
  const auto count = static_cast<int32_t>(size / static_cast<off_t>(kMailSize));
  std::array<uint8_t, kMailSize> record{};
  for (int32_t k = 0; k < count; ++k) {
    const off_t at = static_cast<off_t>(k) * static_cast<off_t>(kMailSize);
    if (lseek(fd, at, SEEK_SET) < 0) Fail(path);
    if (read(fd, record.data(), kMailSize) != static_cast<ssize_t>(kMailSize)) Fail(path);
    if (S32(record.data() + kUserNumber) != user) continue;
    record[kDeletedMark] = 1;
    record[kDeletedMark + 1] = 0;
    if (lseek(fd, at, SEEK_SET) < 0) Fail(path);
    if (write(fd, record.data(), kMailSize) != static_cast<ssize_t>(kMailSize)) Fail(path);
  }
  if (close(fd) != 0) Fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strlen(argv[2]) != 1) {
    std::fputs("usage: sifter-bench-records USERFILE FLAG MAILFILE...\n", stderr);
    return 2;
  }
  const std::vector<int32_t> users = SelectedUsers(argv[1], argv[2][0]);
  const auto start = std::chrono::steady_clock::now();
  for (int32_t user : users) {
    for (int i = 3; i < argc; ++i) MarkMail(argv[i], user);
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", taken.count());
  std::fprintf(stderr, "%zu users\n", users.size());
  return 0;
}
