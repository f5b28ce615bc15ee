/*
 * Turns the host's PATH into a semicolon-separated list in code page 437, with quotes removed and
 * elements that have no such form left out.
 */
#include <windows.h>

#include "platform/host.h"
#include "platform/windows/search_list_testing.h"
#include "platform/windows/wide_text.h"

namespace platform {

std::string SearchListFromHostPath(const wchar_t* pathValue) {
  if (pathValue == nullptr || *pathValue == L'\0') return "";
  std::wstring value = pathValue;
  std::string list;
  bool first = true;
  size_t start = 0;
  while (true) {
    size_t end = value.find(L';', start);
    std::wstring element = value.substr(start, end == std::wstring::npos ? end : end - start);
    std::wstring unquoted;
    for (wchar_t c : element) {
      if (c != L'"') unquoted += c;
    }
    std::string dos;
    // The flag changes with the first element kept, so a dropped one leaves no stray semicolon.
    if (WideToCp437(unquoted, &dos)) {
      if (!first) list += ';';
      // An empty element is written as the current directory: ";C:\X" becomes ".;C:\X".
      list += dos.empty() ? "." : dos;
      first = false;
    }
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return list;
}

std::string HostSearchList() {
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(L"PATH", value.data(), size);
  value.resize(got < size ? got : 0);
  return SearchListFromHostPath(value.c_str());
}

}  // namespace platform
