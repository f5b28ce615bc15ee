#include "app/preview.h"

#include "app/options.h"
#include "app/preview_testing.h"
#include "app/run.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/report.h"
#include "platform/process.h"
#include "platform/read_only_env.h"
#include "platform/screen.h"
#include "purge/counting_handler.h"
#include "purge/purge_options.h"
#include "purge/purge_pass.h"
#include "support/text.h"

namespace app {

namespace {

// A line end right after column 80 would leave an empty row behind it.
constexpr size_t kCommandColumns = 79;

bool IsPlainShellChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string("/=._,:+-").find(c) != std::string::npos;
}

// The summary's first line: "N of M users selected." (M is the user file's
// record count).
std::string SelectedCountText(int32_t selected, int32_t records) {
  return support::IntText(selected) + " of " + support::IntText(records) + " users selected.";
}

// Below the list, which stays on screen: the counts and, when anybody was
// selected, the command that purges them.
void ShowSummary(const purge::CountingHandler& count, const std::vector<std::string>& args) {
  console::WriteCodedLine("");
  console::WriteCodedLine("\0030" + SelectedCountText(count.selected(), count.records()));
  if (count.selected() == 0) return;
  platform::ScreenWrite("To purge them:\r\n");
  // Written directly: a word may be longer than a coded text can be.
  for (const std::string& line : PurgeCommandLines(args)) platform::ScreenWrite(line + "\r\n");
}

void RunPreviewSteps(const std::vector<std::string>& args) {
  const bbsfiles::SystemPaths paths = LoadSystemPaths();
  console::ShowTitleOnScreen();
  const purge::PurgeOptions options = ParseOptions(args);
  // sifter's own pass over the user file, with candidates counted instead of
  // asked about and purged.
  purge::CountingHandler counting;
  purge::RunPurgePass(paths, options, counting);
  ShowSummary(counting, args);
}

}  // namespace

std::string ShellWord(const std::string& word) {
  bool plain = !word.empty() && word[0] != '=';
  for (char c : word) {
    if (!IsPlainShellChar(c)) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> PurgeCommandLines(const std::vector<std::string>& args) {
  std::vector<std::string> lines = {"sifter"};
  for (const std::string& word : CommandLineWords(args)) {
    std::string shown = ShellWord(word);
    // Room is kept for the " \" that would end this line if another follows.
    bool fresh = lines.back() == " ";
    if (!fresh && lines.back().size() + 1 + shown.size() + 2 > kCommandColumns) {
      lines.back() += " \\";
      lines.push_back(" ");
    }
    lines.back() += " " + shown;
  }
  return lines;
}

int RunPreview(const std::vector<std::string>& args) {
  // Every file operation of the preview goes through a layer that can't
  // change a byte, whatever the steps below ask of it.
  platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
  platform::ScopedEnv scoped(readOnly);
  try {
    ResetRunState();
    RunPreviewSteps(args);
    return 0;
  } catch (const platform::RunEnded& ended) {
    return ended.exitCode;
  }
}

}  // namespace app
