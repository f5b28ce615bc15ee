/*
 * Keeps one process-wide choice of holder source, with the host's own as the fallback, and
 * recognises DOSBox programs by comparing lowered executable names.
 */
#include "platform/file_holders.h"

namespace platform {

namespace {

HolderSource* installed = nullptr;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string lowered;
  for (char c : text) lowered += Lower(c);
  return lowered;
}

}  // namespace

bool IsBufferingProgram(std::string_view program) {
  std::string name = Lowered(program);
  // "DOSBox-X.EXE" arrives here as "dosbox-x.exe", 12 characters, and is cut to the 8 of
  // "dosbox-x".
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  // The family's own builds, and whatever a fork calls itself after them.
  return name == "dosbox" || name.starts_with("dosbox-");
}

std::string HolderName(const FileHolder& holder) {
  return holder.program + " (process " + std::to_string(holder.pid) + ")";
}

HolderSource& CurrentHolderSource() {
  return installed != nullptr ? *installed : HostHolderSource();
}

void SetHolderSource(HolderSource* source) {
  // The host's source is stored as null, so restoring it gives back the state of a fresh start.
  installed = source == &HostHolderSource() ? nullptr : source;
}

}  // namespace platform
