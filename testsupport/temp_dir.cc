// The portable part of TempDir; each host half (testsupport/posix/,
// testsupport/windows/) makes the folder and removes trees its own way.
#include "testsupport/temp_dir.h"

namespace testsupport {

TempDir::~TempDir() { RemoveTree(path); }

}  // namespace testsupport
