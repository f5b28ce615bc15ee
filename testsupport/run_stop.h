// Running code that may end the run, for tests: a stop is platform::EndRun,
// which throws platform::RunEnded; the test wants the exit code it carried.
#pragma once

#include "platform/process.h"

namespace testsupport {

// The exit code of a stop inside body, or -1 when body returned.
template <typename Body>
int ExitCodeOf(Body body) {
  try {
    body();
  } catch (const platform::RunEnded& ended) {
    return ended.exitCode;
  }
  return -1;
}

}  // namespace testsupport
