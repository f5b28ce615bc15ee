// sifter-undo: puts back what a sifter run purged, from the run's journal,
// wherever it still holds what sifter wrote.
#include <string>
#include <vector>

#include "app/undo.h"
#include "platform/host.h"
#include "platform/journal_store.h"

int main(int argc, char** argv) {
  app::UndoOutput output{[](const std::string& text) { platform::WriteHostOutput(text); },
                         [](const std::string& text) { platform::WriteHostErrorOutput(text); }};
  return app::RunUndo(std::vector<std::string>(argv + 1, argv + argc), platform::HostJournalStore(),
                      output);
}
