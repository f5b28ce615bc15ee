// sifter-undo: puts back what a sifter run purged, from the run's journal,
// wherever it still holds what sifter wrote.
#include <string>
#include <vector>

#include "app/program_help.h"
#include "app/undo.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "platform/journal_store.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Asked about itself, it answers before the journal or a file is looked at.
  if (app::AnswerHelpRequest(args, app::UndoHelp())) return 0;
  platform::SetHintSource("sifter-undo");
  app::UndoOutput output{[](const std::string& text) { platform::WriteHostOutput(text); },
                         [](const std::string& text) { platform::WriteHostErrorOutput(text); }};
  int code = app::RunUndo(args, platform::HostJournalStore(), output);
  // No screen hands them out: a hint a lower layer left goes out here.
  for (const std::string& hint : platform::TakeHints()) output.err(hint + "\n");
  return code;
}
