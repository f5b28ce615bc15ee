#include "console/neighbour_stop.h"

#include "console/colour.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "support/text.h"

namespace console {

namespace {

constexpr size_t kColumns = 79;
constexpr const char* kIndent = "    ";

// The words of text in lines of at most kColumns, the first after first,
// the others after kIndent; a word wider than a line keeps one of its own.
void AddWrapped(std::vector<std::string>& lines, const std::string& first,
                const std::string& text) {
  std::string line = first;
  bool empty = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!empty && line.size() + 1 + word.size() > kColumns) {
      lines.push_back(line);
      line = kIndent;
      empty = true;
    }
    line += (empty ? "" : " ") + word;
    empty = false;
  }
  if (!empty) lines.push_back(line);
}

std::string Users(int32_t count) {
  return count == 1 ? "The user" : "The " + support::IntText(count) + " users";
}

// What the stop leaves: which changes were made and which were not.
std::string WhatIsLeft(const NeighbourStop& stop) {
  std::string user = "#" + support::IntText(stop.userNumber);
  switch (stop.when) {
    case NeighbourStop::When::kStart:
      return "Nothing was changed.";
    case NeighbourStop::When::kBeforeUser:
      if (stop.purged == 0)
        return "No user was purged; " + user + " and the users after it were not.";
      return Users(stop.purged) + " purged before " + user +
             (stop.purged == 1 ? " stays" : " stay") + " purged; " + user +
             " and the users after it were not.";
    case NeighbourStop::When::kBeforeIndex:
      return "Every purge was made; USERFILE.IDX was not deleted.";
  }
  return "";
}

}  // namespace

std::string NeighbourHolding(const NeighbourStop& stop) {
  return stop.program + " (process " + std::to_string(stop.pid) + ") has " + stop.file + " open.";
}

std::vector<std::string> NeighbourAdvice(const NeighbourStop& stop) {
  std::vector<std::string> lines;
  AddWrapped(lines, kIndent,
             "DOSBox keeps its own copy of a file that a DOS program holds open, and writes it "
             "back later over what " +
                 stop.rerun + " changes. " + WhatIsLeft(stop));
  AddWrapped(lines, kIndent,
             "Quit the BBS to the DOS prompt or close DOSBox, then run " + stop.rerun + " again.");
  return lines;
}

std::vector<std::string> NeighbourStopLines(const NeighbourStop& stop) {
  std::vector<std::string> lines;
  AddWrapped(lines, "*** Stop: ", NeighbourHolding(stop));
  for (const std::string& line : NeighbourAdvice(stop)) lines.push_back(line);
  return lines;
}

void ShowNeighbourStop(const NeighbourStop& stop) {
  std::vector<std::string> lines = NeighbourStopLines(stop);
  // The label as sifter's own messages have theirs; the rest as written,
  // since a file's name may hold any byte.
  const std::string label = "*** Stop:";
  WriteCoded("\0036*** \003UStop\0032:\0030");
  platform::ScreenWrite(lines.front().substr(label.size()) + "\r\n");
  for (size_t i = 1; i < lines.size(); ++i) platform::ScreenWrite(lines[i] + "\r\n");
}

void StopForNeighbour(const NeighbourStop& stop) {
  ShowNeighbourStop(stop);
  platform::EndRun({kNeighbourExitCode, platform::EndCause::kNeighbour});
}

}  // namespace console
