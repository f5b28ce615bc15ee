// What both host halves of ChildProcess share.
#include "testsupport/child_process.h"

#include <iostream>

namespace testsupport {

void ChildProcess::NoteTimeout(std::chrono::milliseconds patience) const {
  std::cerr << "ChildProcess: " << program_ << " was still running after " << patience.count()
            << " ms: killed\n";
}

}  // namespace testsupport
