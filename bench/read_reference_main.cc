// The read limit of the benchmark: the time to read the given files from
// first byte to last, `passes` times over, with large reads and nothing else.
//
//   sifter-bench-read PASSES FILE...
//
// Prints the seconds taken, for all passes together, on one line.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kReadSize = 1 << 20;

// Reads one file to its end; false when it can't.
bool ReadWhole(const char* path, std::vector<char>& buffer, unsigned long long& total) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    total += static_cast<unsigned long long>(n);
  }
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: sifter-bench-read PASSES FILE...\n", stderr);
    return 2;
  }
  const long passes = std::strtol(argv[1], nullptr, 10);
  std::vector<char> buffer(kReadSize);
  unsigned long long total = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long pass = 0; pass < passes; ++pass) {
    for (int i = 2; i < argc; ++i) {
      if (!ReadWhole(argv[i], buffer, total)) {
        std::perror(argv[i]);
        return 1;
      }
    }
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", taken.count());
  std::fprintf(stderr, "read %llu bytes\n", total);
  return 0;
}
