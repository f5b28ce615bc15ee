// sifter-preview: lists the users that sifter would purge with the same
// command line, and changes nothing.
#include <string>
#include <vector>

#include "app/preview_report.h"
#include "app/program_help.h"
#include "platform/hints.h"
#include "platform/journal_store.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (app::AnswerHelpRequest(args, app::PreviewHelp())) return 0;
  platform::SetHintSource("sifter-preview");
  // sifter's journal folder, as the same environment chooses it.
  return app::RunPreviewProgram(args, platform::HostJournalStore());
}
