// The Windows build's sifter in the Windows console, read as a sysop sees
// it: Wine runs sifter.exe on a pseudo terminal, Wine's console host draws
// the console there as escape sequences, and libvterm reads them back as
// cells. The same BBS purged by this machine's own sifter on a terminal of
// the same size must show the same cells in the same colours at every
// question and at the end, and leave the same bytes in every file.
//
// This is a program of the build machine, built and run by the Windows
// build (cmake --preset windows); SIFTER_WINDOWS_SIFTER names its sifter.exe
// and SIFTER_WINE_RUN the Wine launcher (cmake/wine-run.sh).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/sifter_e2e.h"
#include "tests/e2e/vterm_screen.h"
#include "testsupport/posix/pty_child.h"

namespace {

using namespace std::chrono_literals;
using sifter_test::VtermScreen;

const std::string kQuestion = "     Delete this user? (Yes/No/Enter=Yes):";

std::string Required(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A child on a pseudo terminal with libvterm reading what it wrote.
struct Terminal : testsupport::PtyChild {
  VtermScreen term;
  Terminal() : testsupport::PtyChild(25, 80), term(25, 80) {
    onOutput = [this](std::string_view bytes) {
      term.Feed(bytes);
      return std::exchange(term.replies, std::string());
    };
  }
  bool CursorRowIsTheQuestion() const {
    return term.RowText(term.CursorRow()).starts_with(kQuestion);
  }
};

// A cell as the sysop sees it: the terminal's default colours are the
// console's light grey on black (Wine's console host writes the console's
// own colours as the terminal's defaults).
struct SeenCell {
  std::u32string text;
  int foreground;
  int background;
  bool operator==(const SeenCell&) const = default;
};

// The cells of rows 1 to lastRow (the whole screen unless told).
std::vector<SeenCell> Seen(const VtermScreen& term, int lastRow = 25) {
  std::vector<SeenCell> cells;
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= 80; ++column) {
      sifter_test::VtermCell cell = term.Cell(column, row);
      std::u32string text = cell.text.empty() ? U" " : cell.text;
      // A blank shows its background only.
      int foreground = text == U" " ? 0 : (cell.foreground < 0 ? 7 : cell.foreground);
      cells.push_back({text, foreground, cell.background < 0 ? 0 : cell.background});
    }
  }
  return cells;
}

// The first cells that differ, for the failure message.
std::string Differences(const std::vector<SeenCell>& a, const std::vector<SeenCell>& b) {
  std::string text;
  int shown = 0;
  if (a.size() != b.size()) {
    text +=
        "\n  " + std::to_string(a.size() / 80) + " rows against " + std::to_string(b.size() / 80);
  }
  for (size_t i = 0; i < a.size() && i < b.size() && shown < 8; ++i) {
    if (a[i] == b[i]) continue;
    ++shown;
    text += "\n  column " + std::to_string(i % 80 + 1) + ", row " + std::to_string(i / 80 + 1) +
            ": '" + VtermScreen::Utf8(a[i].text) + "' " + std::to_string(a[i].foreground) + "/" +
            std::to_string(a[i].background) + " against '" + VtermScreen::Utf8(b[i].text) + "' " +
            std::to_string(b[i].foreground) + "/" + std::to_string(b[i].background);
  }
  return text;
}

struct PurgeRun {
  std::vector<std::vector<SeenCell>> atQuestions;  // the screen at each question
  std::vector<SeenCell> atEnd;                     // the rows above the summary
  // The summary on standard error after the screen is handed back: its
  // first line, and the way back, which each host writes in its own shell's
  // words with the run's own name.
  std::string summary;
  std::string wayBack;
  int exitCode = -1;
  std::map<std::string, std::string> files;
  // sifter-undo last, run afterwards from the same folder.
  int undoExitCode = -1;
  std::map<std::string, std::string> undone;     // the files after it, USERFILE.IDX aside
  std::map<std::string, std::string> beforeRun;  // the files before the run, likewise
  std::string stalled;                           // the wait that ran out of patience, if one did
};

// Both hosts say the same of the run; the way back is the host's own:
// sifter-undo.exe with the command prompt's set of the journal's folder.
void ExpectTheSameSummary(const PurgeRun& native, const PurgeRun& windows) {
  EXPECT_NE(native.summary, "");
  EXPECT_EQ(windows.summary, native.summary);
  EXPECT_EQ(native.wayBack.find("sifter: to put "), 0u) << native.wayBack;
  EXPECT_EQ(windows.wayBack.find("sifter: to put "), 0u) << windows.wayBack;
  EXPECT_NE(windows.wayBack.find(": set \"SIFTER_JOURNAL="), std::string::npos) << windows.wayBack;
  EXPECT_NE(windows.wayBack.find("sifter-undo.exe "), std::string::npos) << windows.wayBack;
}

// Patience for each wait on the run: generous, as Wine on a loaded machine
// is slow; a wait that runs out says so in the run's `stalled`.
constexpr auto kPatience = 60s;

// The tree without USERFILE.IDX, which the undo does not bring back.
std::map<std::string, std::string> WithoutIndex(std::map<std::string, std::string> tree) {
  std::erase_if(tree, [](const auto& entry) { return entry.first.ends_with("USERFILE.IDX"); });
  return tree;
}

// Whether the screen holds nothing but what Wine itself wrote: blank rows,
// and rows of its own messages ("wine client error:...", "wine: ...").
// Sifter draws its title before anything else it does, so a run whose
// screen holds nothing else never ran.
bool NothingButWine(const VtermScreen& term) {
  for (int row = 1; row <= 25; ++row) {
    std::string text = term.RowText(row);
    if (text.find_first_not_of(' ') != std::string::npos && !text.starts_with("wine")) {
      return false;
    }
  }
  return true;
}

// Under load, Wine now and then ends a start before the program has run
// (its client loses its server): such a start of the Windows run is tried
// again, this many times in all, with a note on standard error.
constexpr int kWineStarts = 3;

PurgeRun PurgeOnce(const e2e::BbsFixture& bbs, bool windows, const std::vector<std::string>& args,
                   const std::string& answers, const std::string& last, int start);

// Runs sifter (the Windows one when windows) on a fresh copy of bbs with
// args, answering the questions with answers, and one key more (`last`) at
// the question after them when there is one.
PurgeRun Purge(const e2e::BbsFixture& bbs, bool windows, const std::vector<std::string>& args,
               const std::string& answers, const std::string& last = "") {
  return PurgeOnce(bbs, windows, args, answers, last, 1);
}

PurgeRun PurgeOnce(const e2e::BbsFixture& bbs, bool windows, const std::vector<std::string>& args,
                   const std::string& answers, const std::string& last, int start) {
  e2e::Sandbox box;
  box.bbs = bbs;
  box.Write();
  PurgeRun run;
  run.beforeRun = WithoutIndex(testsupport::ReadTree(box.root()));
  Terminal child;
  std::map<std::string, std::string> environment = box.environment;
  environment["PATH"] = "/usr/bin:/bin";
  // A terminal that shows UTF-8, as a sysop's does: Wine's console host writes
  // the console's characters in the locale's character set.
  environment["LANG"] = "C.UTF-8";
  if (windows) {
    std::vector<std::string> words = {Required("SIFTER_WINDOWS_SIFTER")};
    words.insert(words.end(), args.begin(), args.end());
    child.StartProgram(Required("SIFTER_WINE_RUN"), words, box.CurrentDir(), environment);
  } else {
    child.StartProgram(SIFTER_PROGRAM, args, box.CurrentDir(), environment);
  }
  std::string keys = answers + last;
  // A wait that runs out of patience (rather than seeing the run end) is
  // noted in run.stalled.
  auto waitFor = [&](const std::function<bool()>& done, const std::string& what) {
    auto start = std::chrono::steady_clock::now();
    if (child.WaitFor(done, kPatience)) return true;
    if (std::chrono::steady_clock::now() - start >= kPatience && run.stalled.empty()) {
      run.stalled = what + " within " + std::to_string(kPatience.count()) + " s";
    }
    return false;
  };
  for (size_t k = 0; k < keys.size(); ++k) {
    std::string number = std::to_string(k + 1);
    if (!waitFor([&] { return child.CursorRowIsTheQuestion(); }, "no question " + number)) break;
    // The question is whole once the cursor stands after it.
    waitFor([&] { return child.term.CursorColumn() == static_cast<int>(kQuestion.size()) + 2; },
            "question " + number + " not whole");
    run.atQuestions.push_back(Seen(child.term));
    child.Type(std::string(1, keys[k]));
    // The answer is taken once the question's row is cleared.
    int row = child.term.CursorRow();
    waitFor([&] { return !child.term.RowText(row).starts_with(kQuestion); },
            "answer " + number + " not taken");
  }
  run.exitCode = child.Wait(kPatience);
  if (!child.ended && run.stalled.empty()) {
    run.stalled = "no end within " + std::to_string(kPatience.count()) + " s";
  }
  if (windows && child.ended && run.exitCode != 0 && run.atQuestions.empty() &&
      NothingButWine(child.term) && start < kWineStarts) {
    std::fprintf(stderr,
                 "testsupport: Wine ended the start of sifter.exe before it drew anything "
                 "(exit %d); start %d of %d\n",
                 run.exitCode, start + 1, kWineStarts);
    return PurgeOnce(bbs, windows, args, answers, last, start + 1);
  }
  int summaryRow = 26;
  for (int row = 25; row >= 1; --row) {
    if (child.term.RowText(row).starts_with("sifter: purged ")) summaryRow = row;
  }
  run.atEnd = Seen(child.term, summaryRow - 1);
  if (summaryRow <= 25) {
    run.summary = child.term.RowText(summaryRow);
    for (int row = summaryRow + 1; row <= 25; ++row) run.wayBack += child.term.RowText(row);
  }
  run.files = testsupport::ReadTree(box.root());
  testsupport::RunResult undo =
      windows ? testsupport::RunProgram({Required("SIFTER_WINE_RUN"),
                                         {Required("SIFTER_WINDOWS_UNDO"), "last"},
                                         box.CurrentDir(),
                                         environment,
                                         {}})
              : testsupport::RunProgram(
                    {SIFTER_UNDO_PROGRAM, {"last"}, box.CurrentDir(), environment, {}});
  run.undoExitCode = undo.exitCode;
  run.undone = WithoutIndex(testsupport::ReadTree(box.root()));
  // The two runs' folders have other names: the files are named within them.
  return run;
}

e2e::BbsFixture TestBbs() {
  e2e::BbsFixture bbs = e2e::MakeBbs(40, 1501);
  for (int n : {2, 5, 6, 9, 13, 17, 18, 21, 22, 25, 29, 33, 34, 37, 38, 40}) {
    e2e::MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
  }
  bbs.users[4].handle = std::string(
      "Caf\x82 \x03"
      "4Br\x81"
      "ck\x9b");  // code page 437 and a colour code
  bbs.users[8].flags = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return bbs;
}

class WineConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (Required("SIFTER_WINDOWS_SIFTER").empty() || Required("SIFTER_WINE_RUN").empty()) {
      FAIL() << "SIFTER_WINDOWS_SIFTER and SIFTER_WINE_RUN must name the Windows build's "
                "sifter.exe and its Wine launcher";
    }
  }
};

TEST_F(WineConsoleTest, APurgeShowsTheSameCellsAndColoursAndLeavesTheSameFiles) {
  e2e::BbsFixture bbs = TestBbs();
  // Yes, no, Enter (yes), then yes to the rest: the list window scrolls.
  std::string answers = "yn\ry";
  answers += std::string(12, 'y');
  PurgeRun native = Purge(bbs, false, {"/PROMPT"}, answers);
  PurgeRun windows = Purge(bbs, true, {"/PROMPT"}, answers);
  EXPECT_EQ(native.stalled, "");
  EXPECT_EQ(windows.stalled, "");

  EXPECT_EQ(native.exitCode, 0);
  EXPECT_EQ(windows.exitCode, native.exitCode);
  ASSERT_EQ(native.atQuestions.size(), answers.size());
  ASSERT_EQ(windows.atQuestions.size(), native.atQuestions.size());
  for (size_t i = 0; i < native.atQuestions.size(); ++i) {
    EXPECT_TRUE(windows.atQuestions[i] == native.atQuestions[i])
        << "at question " << i + 1 << ":"
        << Differences(windows.atQuestions[i], native.atQuestions[i]);
  }
  EXPECT_TRUE(windows.atEnd == native.atEnd)
      << "at the end:" << Differences(windows.atEnd, native.atEnd);
  ExpectTheSameSummary(native, windows);
  EXPECT_EQ(windows.files, native.files);
}

TEST_F(WineConsoleTest, CtrlCAtTheQuestionEndsTheRunWith255) {
  e2e::BbsFixture bbs = TestBbs();
  PurgeRun native = Purge(bbs, false, {"/PROMPT"}, "y", "\x03");
  PurgeRun windows = Purge(bbs, true, {"/PROMPT"}, "y", "\x03");
  EXPECT_EQ(native.stalled, "");
  EXPECT_EQ(windows.stalled, "");

  EXPECT_EQ(native.exitCode, 255);
  EXPECT_EQ(windows.exitCode, 255);
  EXPECT_TRUE(windows.atEnd == native.atEnd) << Differences(windows.atEnd, native.atEnd);
  ExpectTheSameSummary(native, windows);
  EXPECT_EQ(windows.files, native.files);
  // The run cut short by the break is undone by its journal on both.
  EXPECT_NE(windows.files, windows.beforeRun);
  EXPECT_EQ(native.undoExitCode, 0);
  EXPECT_EQ(windows.undoExitCode, 0);
  EXPECT_TRUE(native.undone == native.beforeRun);
  EXPECT_TRUE(windows.undone == windows.beforeRun);
}

TEST_F(WineConsoleTest, WithoutPromptTheListScrollsAlike) {
  e2e::BbsFixture bbs = TestBbs();
  PurgeRun native = Purge(bbs, false, {"/FLAG=Q"}, "");
  PurgeRun windows = Purge(bbs, true, {"/FLAG=Q"}, "");
  EXPECT_EQ(native.stalled, "");
  EXPECT_EQ(windows.stalled, "");

  EXPECT_EQ(native.exitCode, 0);
  EXPECT_EQ(windows.exitCode, 0);
  EXPECT_TRUE(windows.atEnd == native.atEnd) << Differences(windows.atEnd, native.atEnd);
  ExpectTheSameSummary(native, windows);
  EXPECT_EQ(windows.files, native.files);
}

}  // namespace
