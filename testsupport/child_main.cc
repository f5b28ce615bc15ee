// sifter-test-child: a program for the tests of the process starter on a
// host without a POSIX shell (Windows).
//
//   sifter-test-child echo ARG   writes the working directory, a line end,
//                                $FOO, a blank and ARG, a line end, then
//                                standard input as it comes; "oops" and a
//                                line end to standard error; exit code 3
//   sifter-test-child sleep      sleeps for 30 seconds
//   sifter-test-child console    writes "no console" or "a console" and a
//                                line end: whether it has one (Windows)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

// Standard input and output carry bytes as they are on both hosts: every
// program of the Windows build has them in binary mode
// (platform/windows/binary_stdio.cc).
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "echo") == 0) {
    const char* foo = std::getenv("FOO");
    std::printf("%s\n%s %s\n", std::filesystem::current_path().string().c_str(),
                foo != nullptr ? foo : "", argv[2]);
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      std::fwrite(buffer, 1, got, stdout);
    }
    std::fflush(stdout);
    std::fputs("oops\n", stderr);
    return 3;
  }
  if (argc >= 2 && std::strcmp(argv[1], "console") == 0) {
#ifdef _WIN32
    DWORD process = 0;
    bool console = GetConsoleProcessList(&process, 1) != 0;
#else
    bool console = false;
#endif
    std::printf("%s\n", console ? "a console" : "no console");
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  return 2;
}
