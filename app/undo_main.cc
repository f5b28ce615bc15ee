// sifter-undo: puts back what a sifter run purged, from the run's journal,
// wherever it still holds what sifter wrote.
#include <string>
#include <vector>

#include "app/program_help.h"
#include "app/undo.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "platform/journal_store.h"
#include "platform/keyboard.h"

namespace {

// The question on standard error, one key for the answer: "y" is yes, any
// other key (Enter, "n", the break, the end of input) no. Without a
// terminal on standard input nobody is asked, and the answer is yes: a
// script is never held up (see UndoOutput::confirm).
bool AskOnTerminal(const std::string& question) {
  // Only now: until a question is asked, the break ends sifter-undo as any
  // program.
  if (!platform::StartHostTerminal().inputIsTerminal) return true;
  platform::WriteHostErrorOutput(question);
  bool yes = false;
  if (platform::StartRawKeyboard()) {
    int key = platform::ReadHostInput(-1);
    platform::RestoreKeyboardMode();
    yes = key == 'y' || key == 'Y';
  }
  platform::WriteHostErrorOutput(yes ? "y\n" : "n\n");
  return yes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Asked about itself, it answers before the journal or a file is looked at.
  if (app::AnswerHelpRequest(args, app::UndoHelp())) return 0;
  platform::SetHintSource("sifter-undo");
  app::UndoOutput output{[](const std::string& text) { platform::WriteHostOutput(text); },
                         [](const std::string& text) { platform::WriteHostErrorOutput(text); },
                         AskOnTerminal};
  int code = app::RunUndo(args, platform::HostJournalStore(), output);
  // No screen hands them out: a hint a lower layer left goes out here.
  for (const std::string& hint : platform::TakeHints()) output.err(hint + "\n");
  return code;
}
