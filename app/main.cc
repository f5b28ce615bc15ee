// sifter: purges the users of a VBBS user file that match the operator's
// criteria.
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/journal_store.h"
#include "platform/screen.h"

int main(int argc, char** argv) {
  platform::ScreenStart();
  // The journal's folder as SIFTER_JOURNAL, XDG_STATE_HOME and HOME say.
  int code =
      app::RunSifter(std::vector<std::string>(argv + 1, argv + argc), platform::HostJournalStore());
  platform::ScreenFinish();
  return code;
}
