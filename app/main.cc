// sifter: purges the users of a VBBS user file that match the operator's
// criteria.
#include <string>
#include <vector>

#include "app/ignored_words.h"
#include "app/program_help.h"
#include "app/run.h"
#include "platform/hints.h"
#include "platform/journal_store.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Asked about itself, it answers before the screen starts or a file is
  // looked at.
  if (app::AnswerHelpRequest(args, app::SifterHelp())) return 0;
  platform::SetHintSource("sifter");
  platform::ScreenStart();
  // The journal's folder as SIFTER_JOURNAL, XDG_STATE_HOME and HOME say.
  int code = app::RunSifter(args, platform::HostJournalStore());
  // The run ignores them as designed; the sysop learns of them once the
  // screen is handed back.
  for (const std::string& hint : app::IgnoredWordHints(args)) platform::AddHint(hint);
  platform::ScreenFinish();
  return code;
}
