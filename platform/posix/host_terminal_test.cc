#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/posix/host_terminal_testing.h"
#include "platform/process.h"

namespace platform {
namespace {

// A Ctrl-C that lands after the key read has tested the break flag but
// before it waits must still end the wait: the key may never come.
TEST(ReadByteFromFdTest, ABreakJustBeforeTheWaitEndsIt) {
  StartHostTerminal();  // installs the break handlers
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::thread lateKey([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_EQ(write(fds[1], "y", 1), 1);
  });
  raise(SIGINT);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadByteFromFd(fds[0], -1), kInterrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(BreakRequested());
  ClearBreak();
  lateKey.join();
  EXPECT_EQ(ReadByteFromFd(fds[0], 100), 'y') << "without a break the byte is read";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
