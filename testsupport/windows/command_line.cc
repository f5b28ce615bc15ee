/*
 * Turns UTF-8 words and variables into the wide text that CreateProcessW reads, and decides
 * whether a failed start is repeated. CommandLine quotes each word by itself before joining them;
 * EnvironmentBlock merges, sorts and then terminates the entries. StartAgainAfter keeps no count
 * of its own: the caller loops, passes the attempt number and builds its handles anew.
 */
#include "testsupport/windows/command_line.h"

#include <windows.h>

#include <algorithm>
#include <iostream>

#include "platform/windows/wide_text.h"
#include "testsupport/run_program.h"

namespace testsupport {

namespace {

std::wstring Quoted(const std::wstring& word) {
  // An empty word must be quoted too, or it would vanish from the line and shift the arguments
  // after it.
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: n of them become 2n + 1, the last one escaping
    // the quote. One backslash and a quote thus come out as three backslashes and a quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

constexpr const char* kWindowsOwn[] = {"SystemRoot", "windir", "SystemDrive"};

}  // namespace

std::wstring CommandLine(const std::vector<std::string>& words) {
  std::wstring line;
  for (const std::string& word : words) {
    if (!line.empty()) line += L' ';
    line += Quoted(platform::Utf8ToWide(word));
  }
  return line;
}

std::wstring EnvironmentBlock(const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> all = environment;
  for (const char* name : kWindowsOwn) {
    wchar_t value[MAX_PATH];
    std::wstring wide = platform::Utf8ToWide(name);
    DWORD got = GetEnvironmentVariableW(wide.c_str(), value, MAX_PATH);
    // On success got is the length without the null; a value too long for the buffer gives the
    // size needed instead, and is left out.
    if (got > 0 && got < MAX_PATH && all.count(name) == 0) {
      all[name] = platform::WideToUtf8(std::wstring_view(value, got));
    }
  }
  std::vector<std::wstring> lines;
  for (const std::string& line : ChildEnvironment(all)) lines.push_back(platform::Utf8ToWide(line));
  // Windows keeps the block sorted by name, ignoring case.
  std::sort(lines.begin(), lines.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& line : lines) {
    block += line;
    block += L'\0';
  }
  // Each entry has its own null; this further one ends the block.
  block += L'\0';
  return block;
}

bool StartAgainAfter(unsigned long error, int attempt, const std::string& program,
                     const std::string& childSaid) {
  if (error != ERROR_INTERNAL_ERROR || attempt >= kStartAttempts) return false;
  std::cerr << "testsupport: CreateProcessW of " << program << " failed with " << error
            << " (Wine's internal error: the new process ended before it started), attempt "
            << attempt << " of " << kStartAttempts << "; starting it again";
  if (!childSaid.empty()) std::cerr << "; the child wrote: " << childSaid;
  std::cerr << "\n";
  std::cerr.flush();
  // Waits 100 ms after the first attempt and 400 ms after the fourth; the fifth has already
  // returned false above.
  Sleep(static_cast<DWORD>(100 * attempt));
  return true;
}

}  // namespace testsupport
