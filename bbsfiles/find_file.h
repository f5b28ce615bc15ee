// Finding the BBS's files: the directory-list search and DOS path expansion.
#pragma once

#include <string>
#include <vector>

namespace bbsfiles {

// Tries the bare name first, then each element of the ";"-separated list
// (element + "\" + name, no "\" added after ":" or "\"; an empty element is
// the root of the current drive). Returns the first candidate that exists
// and is not a directory, exactly as built, or "" when none does. Never
// fails.
std::string FindFile(const std::string& name, const std::string& directoryList);

// The candidates FindFile tries, in its order: the bare name, then one for
// each element of the list.
std::vector<std::string> SearchCandidates(const std::string& name,
                                          const std::string& directoryList);

// The full form of a DOS path: drive, root-based directory, no "." or ".."
// components, letters a-z upper-cased. Never fails.
std::string ExpandPath(const std::string& path);

}  // namespace bbsfiles
