/*
 * Checks C++ sources against the order of the tree's folders by reading their text, with no
 * compiler involved. CheckTree walks a root, gathers the source files and passes each one's text
 * to CheckFile, which finds the file's layer from the first part of its path. Product code then
 * has its comments and literals blanked, after which one pass judges the include lines and, in
 * folders under the host rule, a second judges a token stream for host calls and names. Both
 * passes append to one list of violations, and the line numbers in it hold because blanking never
 * removes a newline.
 */
#include "tests/layers/layer_rules.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace layers {

namespace {

namespace fs = std::filesystem;

struct Folder {
  const char* name;
  int rank;       // product layers, lowest first; -1 for test code
  bool hostRule;  // no host headers, calls or names
};

// platform/ is the host layer; journal/ (the journal's format and its
// writer) needs no more than the BBS's files, and stands below console/ so
// that it never writes to the screen; undo/ (putting a run back) stands above
// purge/, whose changes it undoes; tools/ (the programs beside sifter, such
// as the demo BBS maker) stands above app and writes host files as any host
// tool does.
const std::vector<Folder> kFolders = {
    {"platform", 0, false}, {"support", 1, true},       {"bbsfiles", 2, true}, {"journal", 3, true},
    {"console", 4, true},   {"purge", 5, true},         {"undo", 6, true},     {"app", 7, true},
    {"tools", 8, false},    {"testsupport", -1, false}, {"tests", -1, false},  {"fuzz", -1, false},
    {"bench", -1, false},
};

// The match is exact, and an empty name finds nothing, so callers can pass TopFolder's result for
// a path without a slash. The pointer is into kFolders, which never changes, so it stays good
// after the call.
const Folder* FindFolder(const std::string& name) {
  for (const Folder& folder : kFolders) {
    if (name == folder.name) return &folder;
  }
  return nullptr;
}

std::string LayerList() {
  std::string list;
  for (const Folder& folder : kFolders)
    list += (list.empty() ? "" : ", ") + std::string(folder.name);
  return list;
}

// Splits at whitespace. The literals of a list are joined before the split, so each line but the
// last must end in a space: without it, "lseek" and "lseek64" in kHostFunctions would fuse into
// one word that matches nothing.
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// Host services, as functions.
const std::set<std::string> kHostFunctions = Words(
    // files and folders
    "open openat creat close read write pread pwrite pread64 pwrite64 readv writev lseek "
    "lseek64 stat fstat lstat fstatat access unlink unlinkat mkdir rmdir chdir getcwd opendir "
    "readdir closedir fsync ftruncate truncate dup dup2 pipe "
    // standard streams
    "fopen freopen fdopen fclose fread fwrite fputs fputc puts putchar printf fprintf getchar "
    "fgets fgetc fflush perror "
    // environment and terminal
    "getenv secure_getenv setenv unsetenv putenv isatty ttyname tcgetattr tcsetattr tcgetpgrp "
    "cfmakeraw ioctl "
    // signals and processes
    "signal sigaction sigprocmask pthread_sigmask sigemptyset sigaddset kill raise fork execv "
    "execve execvp waitpid system popen exit _exit quick_exit abort atexit "
    // the clock
    "time clock clock_gettime gettimeofday localtime localtime_r gmtime gmtime_r mktime strftime "
    "ctime asctime nanosleep sleep usleep poll select");

// Host names that are no call: types, variables and constants.
const std::set<std::string> kHostNames = Words(
    "termios winsize environ errno sig_atomic_t sigset_t timespec timeval stdin stdout stderr "
    "cin cout cerr clog fstream ifstream ofstream STDIN_FILENO STDOUT_FILENO STDERR_FILENO");

// Host structures named with "struct" (struct stat, struct tm, ...).
const std::set<std::string> kHostStructs =
    Words("stat tm termios sigaction dirent timespec timeval winsize");

// Host namespaces of the standard library, as in std::filesystem::path.
const std::set<std::string> kHostNamespaces = Words("filesystem chrono this_thread");

// Compared with the whole header name. A header that is not listed, such as <cstdio>, passes here,
// and a printf call made through it is found by CheckHostUse instead.
const std::set<std::string> kHostHeaders = Words(
    "unistd.h fcntl.h termios.h signal.h csignal ctime time.h windows.h dirent.h poll.h pty.h "
    "pwd.h utime.h io.h direct.h conio.h dos.h errno.h cerrno filesystem fstream iostream "
    "chrono thread");
const std::vector<std::string> kHostHeaderFolders = {"sys/", "linux/", "asm/"};

// Words before a name in "(...)" that make it a call rather than a
// declaration of something that happens to bear a host name.
const std::set<std::string> kCallKeywords =
    Words("return throw co_return co_await else do case and or not");

bool IsHostHeader(const std::string& header) {
  if (kHostHeaders.count(header) != 0) return true;
  // rfind from position 0 matches at the start of the name only: "sys/stat.h" is a host header by
  // its folder, "my/sys/stat.h" is not.
  return std::any_of(kHostHeaderFolders.begin(), kHostHeaderFolders.end(),
                     [&](const std::string& folder) { return header.rfind(folder, 0) == 0; });
}

bool IsIdentifierChar(char c) {
  // The cast matters for bytes above 127, which may be negative as char; std::isalnum is undefined
  // for those.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string TopFolder(const std::string& path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool IsTestFile(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  const std::string name = path.substr(path.rfind('/') + 1);
  for (const char* ending : {"_test.cc", "_test.h"}) {
    const std::string e = ending;
    // The size test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the ending.
    if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  return false;
}

// The prefix of a string literal: letters right before the quote that form
// one of the literal prefixes (R, u8R, L, ...).
std::string LiteralPrefix(const std::string& s, size_t quote) {
  size_t start = quote;
  while (start > 0 && IsIdentifierChar(s[start - 1])) --start;
  return s.substr(start, quote - start);
}

// Takes the whole run of identifier characters before the quote, so a macro that merely ends in R,
// as in BAR"x", is not taken for a raw string.
bool IsRawPrefix(const std::string& prefix) {
  return prefix == "R" || prefix == "LR" || prefix == "uR" || prefix == "UR" || prefix == "u8R";
}

// A quote inside a number is a digit separator (1'000), not a literal.
bool IsDigitSeparator(const std::string& s, size_t quote) {
  size_t start = quote;
  while (start > 0 &&
         (IsIdentifierChar(s[start - 1]) || s[start - 1] == '.' || s[start - 1] == '\'')) {
    --start;
  }
  // In 1'000'000 the walk back from the second quote passes the first and stops at the leading 1,
  // and a 0 follows, so it is a separator. In u8'a' the run starts with u, so the quote opens a
  // literal.
  return start < quote && std::isdigit(static_cast<unsigned char>(s[start])) != 0 &&
         quote + 1 < s.size() && IsIdentifierChar(s[quote + 1]);
}

// Keywords count as identifiers here; numbers and punctuation do not. Lines count from 1.
struct Token {
  std::string text;
  int line;
  bool identifier;
};

// Expects text from BlankCommentsAndLiterals; otherwise words inside comments and strings would
// come out as identifiers.
std::vector<Token> Tokens(const std::string& code) {
  std::vector<Token> tokens;
  int line = 1;
  for (size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
    } else if (IsIdentifierChar(c)) {
      size_t end = i;
      // A number runs on through its digit separators and decimal point.
      const bool number = std::isdigit(static_cast<unsigned char>(c)) != 0;
      while (end < code.size() &&
             (IsIdentifierChar(code[end]) || (number && (code[end] == '.' || code[end] == '\'')))) {
        ++end;
      }
      tokens.push_back({code.substr(i, end - i), line, !number});
      i = end;
    } else if (code.compare(i, 2, "::") == 0 || code.compare(i, 2, "->") == 0) {
      // Kept as one token so that ReachOf can tell how a name is reached by looking at the single
      // token before it.
      tokens.push_back({code.substr(i, 2), line, false});
      i += 2;
    } else {
      tokens.push_back({std::string(1, c), line, false});
      ++i;
    }
  }
  return tokens;
}

// How the name at tokens[k] is reached: a member of something, a name of
// some other namespace, or the host's own (unqualified, std:: or ::).
enum class Reach { kMember, kOtherNamespace, kHost };

// Looks back at most two tokens. A plain getenv and std::getenv are both the host's, file.close is
// a member, and log::write belongs to another namespace.
Reach ReachOf(const std::vector<Token>& tokens, size_t k) {
  if (k == 0) return Reach::kHost;
  const std::string& before = tokens[k - 1].text;
  if (before == "." || before == "->") return Reach::kMember;
  if (before == "::") {
    if (k >= 2 && tokens[k - 2].identifier && tokens[k - 2].text != "std")
      return Reach::kOtherNamespace;
  }
  return Reach::kHost;
}

// Two identifiers in a row read as a type and a name, so "void close(" declares something, while
// "return close(" is a call because return is one of kCallKeywords.
bool IsDeclaredName(const std::vector<Token>& tokens, size_t k) {
  return k > 0 && tokens[k - 1].identifier && kCallKeywords.count(tokens[k - 1].text) == 0;
}

void CheckHostUse(const std::string& file, const std::string& code,
                  std::vector<Violation>& violations) {
  const std::vector<Token> tokens = Tokens(code);
  for (size_t k = 0; k < tokens.size(); ++k) {
    const Token& token = tokens[k];
    if (!token.identifier) continue;
    const bool calls = k + 1 < tokens.size() && tokens[k + 1].text == "(";
    // Tested before the reach of the name, since here the word struct itself marks the host's
    // type. This catches names such as stat and tm, which are not in kHostNames.
    if (token.text == "struct" && k + 1 < tokens.size() &&
        kHostStructs.count(tokens[k + 1].text) != 0) {
      violations.push_back({file, token.line, "host name",
                            "struct " + tokens[k + 1].text + " is the host's; use platform/"});
      // Steps over the structure's name; termios is also in kHostNames and would be reported a
      // second time.
      ++k;
      continue;
    }
    const Reach reach = ReachOf(tokens, k);
    if (reach != Reach::kHost) continue;
    // Function names count only before "(", so a variable called time or read passes.
    if (calls && kHostFunctions.count(token.text) != 0 && !IsDeclaredName(tokens, k)) {
      violations.push_back({file, token.line, "host call",
                            token.text + "() is a host call; only platform/ may make it"});
    } else if (kHostNames.count(token.text) != 0) {
      violations.push_back({file, token.line, "host name",
                            token.text + " is the host's; only platform/ may use it"});
    } else if (kHostNamespaces.count(token.text) != 0 && k >= 2 && tokens[k - 1].text == "::" &&
               tokens[k - 2].text == "std") {
      // Needs std:: right before it, so a project's own name such as chrono is left alone.
      violations.push_back({file, token.line, "host name",
                            "std::" + token.text + " reaches the host; only platform/ may use it"});
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void CheckIncludes(const std::string& file, const Folder& folder, const std::string& source,
                   const std::string& code, std::vector<Violation>& violations) {
  static const std::regex kDirective(R"(^\s*#\s*include\b)");
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
  const std::vector<std::string> sourceLines = Lines(source);
  const std::vector<std::string> codeLines = Lines(code);
  // Index i means the same line in both texts because blanking keeps the newlines.
  for (size_t i = 0; i < codeLines.size() && i < sourceLines.size(); ++i) {
    // The blanked line tells whether the directive is code; the source line
    // still holds the quoted name.
    if (!std::regex_search(codeLines[i], kDirective)) continue;
    std::smatch match;
    // An include that names its header through a macro has neither quotes nor brackets, and is
    // passed over.
    if (!std::regex_search(sourceLines[i], match, kInclude)) continue;
    const int line = static_cast<int>(i + 1);
    const bool quoted = match[1] == "\"";
    const std::string header = match[2];
    const Folder* target = FindFolder(TopFolder(header));
    // The header's first folder is none of ours. In quotes that is a path not given from the
    // source root; in angle brackets it is a system or library header, where just the host rule
    // applies.
    if (target == nullptr) {
      if (quoted) {
        violations.push_back({file, line, "include path",
                              "\"" + header + "\" must be named by its path from the source root"});
      } else if (folder.hostRule && IsHostHeader(header)) {
        violations.push_back({file, line, "host header",
                              "<" + header + "> is the host's; only platform/ may include it"});
      }
      continue;
    }
    // Test code is asked about first: its rank of -1 is below each product layer and would pass
    // the comparison of ranks. That comparison allows an equal or lower rank, so undo/ (6) may
    // include purge/ (5), but not the other way round.
    if (target->rank < 0) {
      violations.push_back({file, line, "test code",
                            header + " is test code; " + folder.name + "/ is product code"});
    } else if (target->rank > folder.rank) {
      violations.push_back({file, line, "layer order",
                            header + " is in " + target->name + "/, above " + folder.name + "/"});
    }
  }
}

bool IsCppFile(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h",   ".hh",  ".hpp", ".hxx", ".cc",
                                                    ".cpp", ".cxx", ".c",   ".inc", ".ipp"};
  return kExtensions.count(path.extension().string()) != 0;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file ends the whole check with an exception, rather than being counted as a file
  // without violations.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string Describe(const Violation& v) {
  return v.file + (v.line > 0 ? ":" + std::to_string(v.line) : "") + ": " + v.rule + ": " +
         v.detail;
}

// The result has the length of the input, with newlines where they were. The scan reads s and
// writes to out, so what is already blanked cannot affect how the rest is read.
std::string BlankCommentsAndLiterals(const std::string& s) {
  std::string out = s;
  const auto blank = [&out](size_t from, size_t to) {
    for (size_t i = from; i < to && i < out.size(); ++i) {
      if (out[i] != '\n') out[i] = ' ';
    }
  };
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      size_t end = i;
      // A backslash at the end of the line carries the comment on.
      while (end < s.size() && !(s[end] == '\n' && (end == 0 || s[end - 1] != '\\'))) ++end;
      blank(i, end);
      i = end;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t close = s.find("*/", i + 2);
      const size_t end = close == std::string::npos ? s.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == '"' && IsRawPrefix(LiteralPrefix(s, i))) {
      const size_t open = s.find('(', i);
      // For R"x(a"b)x" the closing text is )x", so the quote after a does not end the literal.
      const std::string closing =
          open == std::string::npos ? "" : ")" + s.substr(i + 1, open - i - 1) + "\"";
      const size_t close = closing.empty() ? std::string::npos : s.find(closing, open);
      const size_t end = close == std::string::npos ? s.size() : close + closing.size();
      // The scan has already passed the prefix as ordinary characters, so blanking reaches back
      // over it; otherwise the R would be left as an identifier.
      blank(i - LiteralPrefix(s, i).size(), end);
      i = end;
    } else if (c == '"' || (c == '\'' && !IsDigitSeparator(s, i))) {
      size_t end = i + 1;
      while (end < s.size() && s[end] != c && s[end] != '\n') end += s[end] == '\\' ? 2 : 1;
      // Takes in the closing quote. An escape at the very end of the text can carry end past it,
      // hence the limit. A literal left open stops at its newline, which blank keeps, so the
      // damage is confined to one line.
      end = std::min(end + 1, s.size());
      blank(i, end);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<Violation> CheckFile(const std::string& relativePath, const std::string& source) {
  const Folder* folder = FindFolder(TopFolder(relativePath));
  if (folder == nullptr) {
    return {{relativePath, 0, "no layer", "the file lies in none of the folders " + LayerList()}};
  }
  // The folder is looked up before this, so a test file outside the known folders is still
  // reported.
  if (folder->rank < 0 || IsTestFile(relativePath)) return {};
  std::vector<Violation> violations;
  const std::string code = BlankCommentsAndLiterals(source);
  CheckIncludes(relativePath, *folder, source, code, violations);
  if (folder->hostRule) CheckHostUse(relativePath, code, violations);
  // The two passes each append in line order; sorting merges them, and being stable it keeps an
  // include violation ahead of a host one on the same line.
  std::stable_sort(violations.begin(), violations.end(),
                   [](const Violation& a, const Violation& b) { return a.line < b.line; });
  return violations;
}

TreeReport CheckTree(const fs::path& root) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      // Hidden folders and CMake build trees are not entered, so generated sources are not judged.
      // The root itself is not tested this way.
      if (path.filename().string().rfind('.', 0) == 0 || fs::exists(path / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    if (it->is_regular_file() && IsCppFile(path)) {
      // The generic form has "/" on Windows too, which TopFolder relies on.
      files.push_back(fs::relative(path, root).generic_string());
    }
  }
  // Directory iteration has no set order; sorting makes the report the same from run to run.
  std::sort(files.begin(), files.end());
  TreeReport report;
  std::map<std::string, int> counts;
  for (const std::string& file : files) {
    const std::string top = TopFolder(file);
    ++counts[top.empty() ? "." : top];
    for (Violation& v : CheckFile(file, ReadFile(root / file))) {
      report.violations.push_back(std::move(v));
    }
  }
  for (const Folder& folder : kFolders) {
    // Indexing creates a missing entry as 0, so a known folder without files is still listed.
    // Erasing it leaves just the unknown folders, and "." for files at the root, for the loop
    // below.
    report.filesPerFolder.emplace_back(folder.name, counts[folder.name]);
    counts.erase(folder.name);
  }
  for (const auto& [name, count] : counts) report.filesPerFolder.emplace_back(name, count);
  return report;
}

}  // namespace layers
