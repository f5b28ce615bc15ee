// The terminal on POSIX: the host.h calls for standard output and the
// keyboard, and the byte reader behind them.
#pragma once

namespace platform {

// Reads one byte from fd, waiting at most timeoutMs (below 0: without
// limit): the byte, or kEndOfInput, kTimedOut or kInterrupted (a signal woke
// the wait).
int ReadByteFromFd(int fd, int timeoutMs);

}  // namespace platform
