// The texts Sifter must show and log for a fixture, built independently of
// the program from the documented column rules, for comparing whole outputs.
//
// Log texts are code page 437 bytes with CRLF line ends. Screen texts are
// the line form that Sifter writes when standard output is not a terminal:
// each screen line as UTF-8, with the spaces it was written with (the
// column header's last five, the one before an empty flag field), ended by
// "\n".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/bbs_fixture.h"

namespace testsupport {

// The candidate line of user n (also its log line), without a line end:
// "     #" and the user number in 6 columns, the first 25 handle bytes, the
// LastOn text, the security level in 4 columns, the post/call ratio in 5,
// the upload/download ratio in 8 (the upload count and ".00" when nothing
// was downloaded) and the flag letters.
std::string UserLineText(int32_t n, const FixtureUser& user);

// The log: the three title lines; then, for a run that reached the pass,
// the two header lines and the line of every purged user, in that order.
std::string TitleLog();
std::string PassLog(const BbsFixture& bbs, const std::vector<int32_t>& purged);

// Screen lines, each ended by "\n": the title; the column header; one line
// per listed candidate; the two closing lines.
std::string TitleScreen();
std::string HeaderScreen();
std::string CandidateScreen(const BbsFixture& bbs, int32_t n);
std::string ClosingScreen();
// A run without /PROMPT that lists exactly the given users and ends normally.
std::string PassScreen(const BbsFixture& bbs, const std::vector<int32_t>& listed);

// A text of the preview's summary as its screen lines: broken at spaces into
// rows of at most 79 columns, every row after the first indented by four,
// each row ended by "\n".
std::string SummaryRows(const std::string& text);

// The lines of text, each without its CR LF; text after the last line end
// is no line.
std::vector<std::string> CrLfLines(const std::string& text);
// The user numbers of a log's user lines ("     #" and the number), in the
// log's order.
std::vector<int32_t> LoggedUserNumbers(const std::string& log);

// The code page 437 bytes used by the report (ASCII, 196 and 251) as UTF-8.
std::string Utf8FromCp437(const std::string& text);
// Trailing spaces removed.
std::string TrimRight(const std::string& text);

// Whether line is the run-time error stop's line for number: "Runtime error "
// and the number in three digits, " at ", a location XXXX:XXXX in upper-case
// hexadecimal, "." and CR LF. HasRuntimeErrorLine: out holds such a line.
bool IsRuntimeErrorLine(const std::string& line, int number);
bool HasRuntimeErrorLine(const std::string& out, int number);

}  // namespace testsupport
