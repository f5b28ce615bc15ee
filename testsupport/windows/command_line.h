// What CreateProcessW needs to start a program as the tests start them: its
// command line and its environment block.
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

}  // namespace testsupport
