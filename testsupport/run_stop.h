// Running code that may end the run, for tests: a stop is platform::EndRun,
// which throws platform::RunEnded; the test wants the exit code it carried,
// and often what the run showed and which file layer it used.
#pragma once

#include <string>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "testsupport/fault_env.h"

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

// What a body run on the screen model ended with and showed (the line form).
struct ExitAndScreen {
  int exitCode;  // as ExitCodeOf gives it
  std::string screen;
};

// ExitCodeOf(body) with the screen model started for body, no keys to read.
template <typename Body>
ExitAndScreen ExitAndScreenOf(Body body) {
  ExitAndScreen result;
  platform::ScreenStartForTesting(&result.screen, [] { return -1; });
  result.exitCode = ExitCodeOf(body);
  platform::ScreenFinish();
  return result;
}

// Runs body, which returns an exit code (app::RunSifter, say), with env as
// the file layer and the screen model writing its line form into *screen,
// with no keys to read; returns that code. The previous file layer is back
// afterwards.
template <typename Body>
int RunOnTestScreen(platform::Env& env, std::string* screen, Body body) {
  ScopedEnv scoped(env);
  platform::ScreenStartForTesting(screen, [] { return -1; });
  int code = body();
  platform::ScreenFinish();
  return code;
}

}  // namespace testsupport
