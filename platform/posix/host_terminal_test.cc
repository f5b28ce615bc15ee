#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/posix/host_terminal_testing.h"
#include "platform/process.h"

namespace platform {
namespace {

// A Ctrl-C that lands after the key read has tested the break flag but
// before it waits must still end the wait: the key may never come. The key
// comes only once the read has returned (or after 10 s, when the read
// missed the break and waits for it), so the read's answer alone tells the
// two apart, however slowly the machine runs.
TEST(ReadByteFromFdTest, ABreakJustBeforeTheWaitEndsIt) {
  StartHostTerminal();  // installs the break handlers
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::mutex mutex;
  std::condition_variable returned;
  bool readReturned = false;
  std::thread lateKey([&] {
    std::unique_lock<std::mutex> lock(mutex);
    returned.wait_for(lock, std::chrono::seconds(10), [&] { return readReturned; });
    ASSERT_EQ(write(fds[1], "y", 1), 1);
  });
  raise(SIGINT);
  int got = ReadByteFromFd(fds[0], -1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    readReturned = true;
  }
  returned.notify_one();
  EXPECT_EQ(got, kInterrupted);
  EXPECT_TRUE(BreakRequested());
  ClearBreak();
  lateKey.join();
  EXPECT_EQ(ReadByteFromFd(fds[0], 100), 'y') << "without a break the byte is read";
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
