/*
 * Turns the host's PATH into a DOS directory list: HostSearchList reads the variable on each call,
 * SearchListFromHostPath splits it, and DosElement rewrites each piece it keeps.
 */
#include <cstdlib>

#include "platform/host.h"
#include "platform/posix/search_list_testing.h"

namespace platform {

namespace {

std::string DosElement(const std::string& element) {
  if (element.empty()) return ".";
  std::string dos = element[0] == '/' ? "Z:" : "";
  for (char c : element) dos += c == '/' ? '\\' : c;
  return dos;
}

}  // namespace

std::string SearchListFromHostPath(const char* pathValue) {
  if (pathValue == nullptr || *pathValue == '\0') return "";
  std::string list;
  bool first = true;
  std::string value = pathValue;
  size_t start = 0;
  while (true) {
    size_t end = value.find(':', start);
    // After a trailing ":" start equals the value's size, where substr still gives "", so "/bin:"
    // ends with "." as its last element.
    std::string element = value.substr(start, end == std::string::npos ? end : end - start);
    if (element.find(';') == std::string::npos) {
      if (!first) list += ';';
      list += DosElement(element);
      first = false;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return list;
}

std::string HostSearchList() { return SearchListFromHostPath(std::getenv("PATH")); }

}  // namespace platform
