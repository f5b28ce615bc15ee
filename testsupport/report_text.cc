/*
 * Builds the texts expected for a fixture and takes real output apart for checks. UserLineText
 * gives the user line for both the log and the screen; the two part only at the end, where Lines
 * appends CR LF to the code page 437 bytes, while ScreenLines converts to UTF-8 and appends LF.
 * The other functions read logs and error output or break the summary into rows.
 */
#include "testsupport/report_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bbsfiles/records.h"

namespace testsupport {

namespace {

const char kLine = '\xC4';
const std::string kRule = "  " + std::string(74, kLine);
const std::string kTitle = "   Sifter v1.02 - VBBS User Purger";
const std::string kHeader =
    "    UserNum Handle                    LastOn Sec  PCR  UD Ratio Flags     ";

std::string Underline() {
  std::string line = "    ";
  // Column widths of kHeader, with one space between columns: 4 + 64 + 6 gaps = 74 bytes, as long
  // as the header itself.
  for (int width : {7, 25, 6, 3, 5, 8, 10}) {
    if (line.size() > 4) line += ' ';
    line += std::string(static_cast<size_t>(width), kLine);
  }
  return line;
}

// Pads but never cuts, so a text wider than its column pushes the rest of the line to the right.
// Field is the one that also cuts.
std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text += std::string(width - text.size(), ' ');
  return text;
}

std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text = std::string(width - text.size(), ' ') + text;
  return text;
}

// dividend / divisor rounded to two decimals, halves away from zero, on the
// exact quotient (the values used in tests are never near a tie); a
// negative quotient keeps its sign also when it rounds to 0.
std::string Ratio(int32_t dividend, int32_t divisor, size_t width) {
  int64_t a = std::llabs(dividend);
  // Adding half the divisor before dividing does the rounding in integers: 2 / 3 gives (400 + 3) /
  // 6 = 67, so "0.67". The divisor must be above 0, which UserLineText checks before each call.
  int64_t hundredths = (a * 200 + divisor) / (2 * static_cast<int64_t>(divisor));
  char text[40];
  // The sign is written apart because hundredths comes from the absolute value: -1 / 1000 gives 0
  // hundredths and prints "-0.00".
  std::snprintf(text, sizeof text, "%s%lld.%02lld", dividend < 0 ? "-" : "",
                static_cast<long long>(hundredths / 100), static_cast<long long>(hundredths % 100));
  return PadLeft(text, width);
}

std::string Field(const std::string& text, size_t length) {
  return text.size() >= length ? text.substr(0, length) : PadRight(text, length);
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string ScreenLines(const std::vector<std::string>& lines) {
  std::string text;
  // The line end is added after the conversion, since Utf8FromCp437 throws on control bytes.
  for (const std::string& line : lines) text += Utf8FromCp437(line) + "\n";
  return text;
}

}  // namespace

std::string UserLineText(int32_t n, const FixtureUser& user) {
  std::string flags;
  // Only letters among the first 26 bytes count. Field's padding spaces drop out here, so the
  // flags end the line without trailing blanks.
  for (char c : Field(user.flags, 26)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) flags += c;
  }
  std::string postCall = user.callCount > 0 ? Ratio(user.postCount, user.callCount, 5) : " 0.00";
  // Without downloads there is no quotient: 12 uploaded gives "   12.00", 5 columns and ".00", the
  // same 8 columns that Ratio fills.
  std::string upDown = user.downloadK > 0 ? Ratio(user.uploadK, user.downloadK, 8)
                                          : PadLeft(std::to_string(user.uploadK), 5) + ".00";
  return "     #" + PadRight(std::to_string(n), 6) + Field(user.handle, 40).substr(0, 25) + " " +
         Field(user.lastOnText, 6) + " " + PadRight(std::to_string(user.securityLevel), 4) +
         postCall + " " + upDown + " " + flags;
}

std::string TitleLog() { return Lines({kRule, kTitle, kRule}, "\r\n"); }

std::string PassLog(const BbsFixture& bbs, const std::vector<int32_t>& purged) {
  std::vector<std::string> lines{kHeader, Underline()};
  // User numbers start at 1, so user n is element n - 1.
  for (int32_t n : purged) lines.push_back(UserLineText(n, bbs.users.at(n - 1)));
  return TitleLog() + Lines(lines, "\r\n");
}

std::string TitleScreen() { return ScreenLines({kRule, kTitle, kRule}); }
std::string HeaderScreen() { return ScreenLines({kHeader, Underline()}); }

std::string CandidateScreen(const BbsFixture& bbs, int32_t n) {
  return ScreenLines({UserLineText(n, bbs.users.at(n - 1))});
}

std::string ClosingScreen() {
  return ScreenLines(
      {"Sifter is maintained by the Sifter developers.", "      Thank you for using Sifter."});
}

std::string PassScreen(const BbsFixture& bbs, const std::vector<int32_t>& listed) {
  std::string text = TitleScreen() + HeaderScreen();
  for (int32_t n : listed) text += CandidateScreen(bbs, n);
  return text + ClosingScreen();
}

std::string Utf8FromCp437(const std::string& text) {
  std::string utf8;
  for (char c : text) {
    if (c == '\xC4') {
      utf8 += "\u2500";
    } else if (c == '\xFB') {
      utf8 += "\u221A";
    } else if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127) {
      utf8 += c;
    } else {
      // A byte with no mapping stops the test instead of slipping into an expected text
      // unconverted.
      throw std::invalid_argument("no glyph table for this byte in the tests");
    }
  }
  return utf8;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::vector<int32_t> LoggedUserNumbers(const std::string& log) {
  std::vector<int32_t> users;
  for (const std::string& line : CrLfLines(log)) {
    if (line.starts_with("     #")) {
      // The number starts after the 6 bytes of "     #", and strtol stops at the padding behind
      // it: "     #12    " gives 12.
      users.push_back(static_cast<int32_t>(std::strtol(line.c_str() + 6, nullptr, 10)));
    }
  }
  return users;
}

std::string TrimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  // A text of spaces only, or an empty one, has no last other character and gives "".
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

bool IsRuntimeErrorLine(const std::string& line, int number) {
  char start[32];
  std::snprintf(start, sizeof start, "Runtime error %03d at ", number);
  std::string prefix = start;
  // The prefix, XXXX:XXXX in upper-case hexadecimal, ".", CR and LF.
  if (line.size() != prefix.size() + 12 || line.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  std::string rest = line.substr(prefix.size());
  for (size_t i = 0; i < 9; ++i) {
    char c = rest[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    // Index 4 is the colon between the two groups of four digits; lower-case digits fail.
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return rest.substr(9) == ".\r\n";
}

bool HasRuntimeErrorLine(const std::string& out, int number) {
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // Each piece keeps its "\n", because IsRuntimeErrorLine compares the CR LF too. A last piece
    // without one runs to the end of out and can't match.
    end = end == std::string::npos ? out.size() : end + 1;
    if (IsRuntimeErrorLine(out.substr(start, end - start), number)) return true;
    start = end;
  }
  return false;
}

std::string SummaryRows(const std::string& text) {
  std::string rows;
  std::string row;
  size_t start = 0;
  // The test is <= so that an empty text still passes through once; the last word sets start to
  // size + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    // The 1 is the joining space: a row of 70 takes a word of 8 (79 in all), but a word of 9
    // starts a new row. A word is never split, however long.
    if (!row.empty() && row.size() + 1 + word.size() > 79) {
      rows += row + "\n";
      row = "    " + word;
    } else {
      row += row.empty() ? word : " " + word;
    }
    start = end + 1;
  }
  return rows + row + "\n";
}

}  // namespace testsupport
