/*
 * Quotes one word for the shell that will read it, with ShellWord choosing between the two rules.
 * In both, an empty word is not plain, so it comes out as a pair of quotes instead of vanishing.
 */
#include "app/shell_words.h"

namespace app {

namespace {

bool IsPlainShellChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string("/=._,:+-").find(c) != std::string::npos;
}

std::string PosixWord(const std::string& word) {
  bool plain = !word.empty() && word[0] != '=';
  for (char c : word) {
    if (!IsPlainShellChar(c)) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  // The quote closes, an escaped one follows and a new quote opens: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string CmdWord(const std::string& word) {
  bool plain = !word.empty() && word[0] != '=';
  for (char c : word) {
    if (!IsPlainShellChar(c) && c != '\\') plain = false;
  }
  if (plain) return word;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Two backslashes before a double quote become five: four read back as two, the fifth escapes
    // the quote.
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Doubled so that the last one can't escape the closing quote.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

std::string ShellWord(const std::string& word, platform::HostShell shell) {
  return shell == platform::HostShell::kWindowsCmd ? CmdWord(word) : PosixWord(word);
}

}  // namespace app
