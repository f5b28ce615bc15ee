// Test entry to the terminal on POSIX: the byte reader behind the keyboard.
#pragma once

namespace platform {

// Reads one byte from fd, waiting at most timeoutMs (below 0: without
// limit): the byte, or kEndOfInput, kTimedOut or kInterrupted (a signal woke
// the wait).
int ReadByteFromFd(int fd, int timeoutMs);

}  // namespace platform
