// What CreateProcessW needs to start a program as the tests start them: its
// command line and its environment block; and when to try a start again.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// The words joined into one command line, each quoted as the C runtime's
// argument parser takes it back apart (a word with blanks or quotes gets
// quotes, backslashes before a quote doubled).
std::wstring CommandLine(const std::vector<std::string>& words);

// The environment block of ChildEnvironment(environment), with the few
// variables Windows itself needs in every process (SystemRoot, windir)
// added from this process's own where environment does not set them.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& environment);

// Wine now and then fails a start on a loaded machine with
// ERROR_INTERNAL_ERROR (1359): the new process ended before any of the
// program ran (before it had told the Wine server that it started), so
// nothing of the program failed and no file was touched. A start that
// failed so is tried again, kStartAttempts times in all.
constexpr int kStartAttempts = 5;

// True when the start that failed with error on attempt (1 for the first)
// is to be tried again: then after a note on this process's standard error
// that names the program, the attempt and what the dead child wrote
// (childSaid), and a pause that grows with the attempts.
bool StartAgainAfter(unsigned long error, int attempt, const std::string& program,
                     const std::string& childSaid);

}  // namespace testsupport
