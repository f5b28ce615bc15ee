#include "bbsfiles/find_file.h"

#include <vector>

#include "bbsfiles/record_file.h"
#include "platform/env.h"

namespace bbsfiles {

namespace {
// A hit is a path that exists and is not a directory; hidden, system and
// read-only files count.
bool IsHit(const std::string& candidate) {
  bool isDirectory = false;
  return platform::CurrentEnv().QueryAttributes(CutFileName(candidate), &isDirectory) == 0 &&
         !isDirectory;
}

std::string Candidate(const std::string& element, const std::string& name) {
  if (!element.empty() && (element.back() == ':' || element.back() == '\\')) return element + name;
  return element + "\\" + name;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperLetters(std::string text) {
  for (char& c : text) c = UpperLetter(c);
  return text;
}

// The components of a root-based path (its leading separator left out),
// with "." dropped and ".." taking the component before it, never the root.
std::vector<std::string> Components(const std::string& rooted) {
  std::vector<std::string> kept;
  size_t start = 1;
  while (start <= rooted.size()) {
    size_t end = start;
    while (end < rooted.size() && !IsSeparator(rooted[end])) ++end;
    std::string part = rooted.substr(start, end - start);
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (part != ".") {
      kept.push_back(UpperLetters(part));
    }
    start = end + 1;
  }
  return kept;
}
}  // namespace

std::vector<std::string> SearchCandidates(const std::string& name,
                                          const std::string& directoryList) {
  std::vector<std::string> candidates = {name};
  size_t start = 0;
  while (start < directoryList.size()) {
    size_t end = directoryList.find(';', start);
    if (end == std::string::npos) end = directoryList.size();
    candidates.push_back(Candidate(directoryList.substr(start, end - start), name));
    start = end + 1;
  }
  return candidates;
}

// The candidates are built as they are tried: a hit early in a long list
// builds no more of them.
std::string FindFile(const std::string& name, const std::string& directoryList) {
  if (IsHit(name)) return name;
  size_t start = 0;
  while (start < directoryList.size()) {
    size_t end = directoryList.find(';', start);
    if (end == std::string::npos) end = directoryList.size();
    std::string candidate = Candidate(directoryList.substr(start, end - start), name);
    if (IsHit(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

std::string ExpandPath(const std::string& path) {
  platform::Env& env = platform::CurrentEnv();
  char drive = env.CurrentDrive();
  std::string rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    drive = UpperLetter(path[0]);
    rest = path.substr(2);
  }
  if (rest.empty() || !IsSeparator(rest[0])) {
    std::string directory;
    if (env.CurrentDirectory(drive, &directory) && !directory.empty()) {
      rest = "\\" + directory + (rest.empty() ? "" : "\\") + rest;
    } else {
      rest = "\\" + rest;
    }
  }
  std::string full(1, drive);
  full += ':';
  for (const std::string& part : Components(rest)) full += "\\" + part;
  if (full.size() == 2) full += '\\';
  return full;
}

}  // namespace bbsfiles
