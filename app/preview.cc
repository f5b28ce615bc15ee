#include "app/preview.h"

#include "app/options.h"
#include "app/run.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/prompt.h"
#include "console/report.h"
#include "platform/process.h"
#include "platform/read_only_env.h"
#include "platform/screen.h"
#include "purge/purge_options.h"
#include "purge/purge_pass.h"
#include "support/text.h"

namespace app {

namespace {

struct PreviewCount {
  int32_t selected = 0;
  int32_t records = 0;
};

// A line end right after column 80 would leave an empty row behind it.
constexpr size_t kCommandColumns = 79;

bool IsPlainShellChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string("/=._,:+-").find(c) != std::string::npos;
}

// The purge pass as sifter walks it, with the prompt, the log line and the
// purge left out: the same records read, the same candidates shown.
PreviewCount ListCandidates(const bbsfiles::SystemPaths& paths,
                            const purge::PurgeOptions& options) {
  std::string found = purge::FindUserFile(paths);
  bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
  userFile.Open(bbsfiles::ExpandPath(found), bbsfiles::user::kSize);
  PreviewCount count;
  count.records = userFile.RecordCount();
  console::ShowColumnHeaderOnScreen();
  bbsfiles::UserRecord user;
  for (int32_t index = 0; index < count.records; ++index) {
    userFile.ReadRecord(index, user.bytes.data());
    if (!purge::IsPurgeCandidate(user, options)) continue;
    console::ShowCandidateLine(index + 1, user);
    console::SetCursorShape(5, 6, 7);
    ++count.selected;
  }
  userFile.Close();
  return count;
}

// Below the list, which stays on screen: the counts and, when anybody was
// selected, the command that purges them.
void ShowSummary(const PreviewCount& count, const std::vector<std::string>& args) {
  console::WriteCodedLine("");
  console::WriteCodedLine("\0030" + SelectedCountText(count.selected, count.records));
  if (count.selected == 0) return;
  platform::ScreenWrite("To purge them:\r\n");
  // Written directly: a word may be longer than a coded text can be.
  for (const std::string& line : PurgeCommandLines(args)) platform::ScreenWrite(line + "\r\n");
}

void RunPreviewSteps(const std::vector<std::string>& args) {
  const bbsfiles::SystemPaths paths = LoadSystemPaths();
  console::ShowTitleOnScreen();
  const purge::PurgeOptions options = ParseOptions(args);
  ShowSummary(ListCandidates(paths, options), args);
}

}  // namespace

std::string SelectedCountText(int32_t selected, int32_t records) {
  return support::IntText(selected) + " of " + support::IntText(records) + " users selected.";
}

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
