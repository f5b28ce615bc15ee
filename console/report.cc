#include "console/report.h"

#include <string>
#include <vector>

#include "bbsfiles/log_file.h"
#include "console/colour.h"
#include "console/report_testing.h"
#include "platform/screen.h"
#include "support/numbers.h"
#include "support/text.h"

namespace console {

namespace {

constexpr char kLineChar = '\xC4';   // code page 437 horizontal line
constexpr char kCheckMark = '\xFB';  // code page 437 square root, the check mark
constexpr size_t kHandleColumns = 25;

const std::string kTitleText = "   Sifter v1.02 - VBBS User Purger";
const std::string kHeaderText =
    "    UserNum Handle                    LastOn Sec  PCR  UD Ratio Flags     ";
const std::string kMakerLine = "\0037Sifter \0030is maintained by the Sifter developers.";
const std::string kThanksLine = "      \0030Thank you for using Sifter.";

// How many rows the last candidate line moved the cursor down, as the
// screen's cursor went: a handle's bytes 7, 8, 10 and 13 and its colour
// codes take no column, or move the cursor, like any other write. A line
// that wraps (80 columns or more) or holds a line feed gets the check mark
// in front of its first row, the one with the user number.
struct CandidateLineRows {
  int32_t rows = 1;
};
CandidateLineRows lastCandidateLine;

std::string RuleLine() { return "  " + support::RepeatChar(74, kLineChar); }

std::string UnderlineGroups() {
  std::string groups;
  for (int width : {7, 25, 6, 3, 5, 8, 10}) {
    if (!groups.empty()) groups += ' ';
    groups += support::RepeatChar(width, kLineChar);
  }
  return groups;
}

std::string PaddedIntText(int32_t value, int width) {
  std::string text = support::IntText(value);
  return text + support::RepeatChar(width - static_cast<int>(text.size()), ' ');
}

// The column texts shared by the candidate line and the log line.
struct CandidateTexts {
  std::string userNumber;
  std::string handle;
  std::string lastOn;
  std::string security;
  std::string postCall;
  std::string upDown;
  std::string flags;
};

std::string PostCallText(const bbsfiles::UserRecord& user) {
  int32_t calls = bbsfiles::CallCount(user);
  if (calls <= 0) return " 0.00";
  return support::FormatFixed(
      support::Extended(bbsfiles::PostCount(user)) / support::Extended(calls), 5, 2);
}

std::string UpDownText(const bbsfiles::UserRecord& user) {
  int32_t downloadK = bbsfiles::DownloadK(user);
  int32_t uploadK = bbsfiles::UploadK(user);
  if (downloadK <= 0) return support::FormatInt(uploadK, 5) + ".00";
  return support::FormatFixed(support::Extended(uploadK) / support::Extended(downloadK), 8, 2);
}

std::string FlagText(const bbsfiles::UserRecord& user) {
  std::string letters;
  for (char c : bbsfiles::Flags(user)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += c;
  }
  return letters;
}

CandidateTexts MakeCandidateTexts(int32_t userNumber, const bbsfiles::UserRecord& user) {
  return {PaddedIntText(userNumber, 6),
          support::LeftText(bbsfiles::Handle(user), kHandleColumns),
          bbsfiles::LastOnText(user),
          PaddedIntText(bbsfiles::SecurityLevel(user), 4),
          PostCallText(user),
          UpDownText(user),
          FlagText(user)};
}

// Where the cursor is, with the window's scrolls, so that the rows between
// two places can be told also when the window scrolled in between.
struct CursorPlace {
  int row;
  int scrolls;
};

CursorPlace CurrentPlace() { return {platform::ScreenWhereY(), platform::ScreenScrollCount()}; }

int32_t RowsBetween(CursorPlace from, CursorPlace to) {
  return (to.row - from.row) + (to.scrolls - from.scrolls);
}

}  // namespace

void ShowTitleOnScreen() {
  platform::ScreenClearWindow();
  WriteCodedLine("\0037" + RuleLine());
  WriteCodedLine("\003U" + kTitleText);
  WriteCodedLine("\0037" + RuleLine());
}

namespace {
std::vector<std::string> TitleLogLines() { return {RuleLine(), kTitleText, RuleLine()}; }

std::vector<std::string> ColumnHeaderLogLines() {
  return {kHeaderText, "    " + UnderlineGroups()};
}

std::string PurgedUserLine(int32_t userNumber, const bbsfiles::UserRecord& user) {
  CandidateTexts texts = MakeCandidateTexts(userNumber, user);
  return "     #" + texts.userNumber + texts.handle + " " + texts.lastOn + " " + texts.security +
         texts.postCall + " " + texts.upDown + " " + texts.flags;
}

std::string LogText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
}  // namespace

std::string TitleLogText() { return LogText(TitleLogLines()); }
std::string ColumnHeaderLogText() { return LogText(ColumnHeaderLogLines()); }
std::string PurgedUserLogText(int32_t userNumber, const bbsfiles::UserRecord& user) {
  return LogText({PurgedUserLine(userNumber, user)});
}

void LogTitle() {
  for (const std::string& line : TitleLogLines()) bbsfiles::LogWriteLine(line);
}

void ShowTitle() {
  ShowTitleOnScreen();
  LogTitle();
}

namespace {
void WriteColumnHeaderRows() {
  platform::ScreenGotoXY(1, 4);
  WriteCodedLine("    \003U" + kHeaderText.substr(4));
  WriteCoded("    \003-" + UnderlineGroups());
}

void OpenListWindow() {
  platform::ScreenGotoXY(1, 6);
  platform::ScreenSetWindow(1, 6, platform::kScreenColumns, platform::kScreenRows);
}
}  // namespace

void LogColumnHeader() {
  for (const std::string& line : ColumnHeaderLogLines()) bbsfiles::LogWriteLine(line);
}

// The log lines go between the two screen steps, so that a failed log write
// stops the run with the cursor still after the underline.
void ShowColumnHeader() {
  WriteColumnHeaderRows();
  LogColumnHeader();
  OpenListWindow();
}

void ShowColumnHeaderOnScreen() {
  WriteColumnHeaderRows();
  OpenListWindow();
}

// The plain parts (numbers, flag letters) go to the console directly, in the
// colour the code before them chose; the line end keeps light cyan.
void ShowCandidateLine(int32_t userNumber, const bbsfiles::UserRecord& user) {
  CandidateTexts texts = MakeCandidateTexts(userNumber, user);
  std::string numberPart = "     \0033#\003B" + texts.userNumber;
  std::string handlePart = "\003U" + texts.handle + " \0030" + texts.lastOn;
  std::string securityPart = " \0035" + texts.security + "\0036";
  CursorPlace start = CurrentPlace();

  WriteCoded(numberPart);
  WriteCoded(handlePart);
  WriteCoded(securityPart);
  platform::ScreenWrite(texts.postCall);
  WriteCoded(" \0032");
  platform::ScreenWrite(texts.upDown);
  WriteCoded(" \0031");
  platform::ScreenWrite(texts.flags);
  platform::ScreenWrite("\r\n");
  lastCandidateLine.rows = RowsBetween(start, CurrentPlace());
}

// Called at column 1 of the emptied prompt row, right below the line. For a
// line that took one row the mark goes on the row above; a line that took
// more gets it on its first row. The cursor ends at column 1 of the prompt
// row either way.
void MarkConfirmedLine() {
  int promptRow = platform::ScreenWhereY();
  int markRow = promptRow - lastCandidateLine.rows;
  platform::ScreenGotoXY(1, markRow < 1 ? 1 : markRow);
  WriteCodedLine(std::string("\0032") + kCheckMark);
  platform::ScreenGotoXY(1, promptRow);
}

// The line is written out of the log's buffer at once, so that it reaches
// the host before the user's records change.
void LogPurgedUser(int32_t userNumber, const bbsfiles::UserRecord& user) {
  bbsfiles::LogWriteLine(PurgedUserLine(userNumber, user));
  bbsfiles::LogFlush();
}

void ShowClosing() {
  platform::ScreenSetWindow(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::ScreenClearWindow();
  WriteCodedLine(kMakerLine);
  WriteCodedLine(kThanksLine);
}

}  // namespace console
