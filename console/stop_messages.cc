#include "console/stop_messages.h"

#include "console/colour.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "support/text.h"

namespace console {

void StopWithoutSystemPaths() {
  platform::ScreenWrite(
      "* Fatal Error: SYSPATHS.CFG not found!\r\n"
      "\r\n"
      "This program must be run from your \\VBBS directory, or your \r\n"
      "\\VBBS directory must be in your Path.\r\n");
  platform::EndRun({0, platform::EndCause::kNoSystemPaths});
}

void StopWithoutUserFile() {
  WriteCodedLine("\0036*** \003UError\0032:\0030 USERFILE Not Found!");
  platform::EndRun({0, platform::EndCause::kNoUserFile});
}

// The argument may be as long as a text can be, so the message is cut to
// one.
void StopOnBadOption(const std::string& argument) {
  WriteCodedLine(
      support::LeftText("\0036*** \003UERROR\0032: \0030Parameter format incorrect - " + argument,
                        static_cast<int>(support::kMaxText)));
  platform::EndRun({0, platform::EndCause::kBadOption});
}

}  // namespace console
