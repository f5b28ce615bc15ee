// The source tree's layer rule, as a check that a test runs.
//
// Layers, lowest first: platform < support < bbsfiles < journal < console <
// purge < undo < app < tools. A file may include headers of its own layer
// and of the layers below it, never one above, and product code (those
// layers) never includes test code (testsupport/, tests/, fuzz/, bench/).
// platform/ is the host layer, with all its subfolders: outside it and
// tools/, no product file may include a host header or use a host service
// (file, environment, terminal, signal, clock, process and standard stream
// calls and names); that is what lets a test replace the file system, the
// terminal or the clock. Test code (the folders above and every *_test.cc)
// may use anything.
//
// The check reads the code with comments and string and character literals
// blanked out, so a word in a comment or a message is never taken for a
// call. A host function counts as used when its name stands as a whole word
// before "(", unqualified, qualified by std:: or by :: alone; a member call
// (x.read(), p->write()) or a name qualified by another namespace is not a
// host call. Project headers are included by their path from the source
// root ("bbsfiles/records.h"), which names their layer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layers {

struct Violation {
  std::string file;  // relative to the source root, with "/"
  int line = 0;      // 1-based; 0 for a rule about the whole file
  std::string rule;
  std::string detail;
};

// "file:line: rule: detail" (without ":line" when line is 0).
std::string Describe(const Violation& violation);

// The code of a C++ source with comments, string literals (raw ones
// included) and character literals turned into spaces; line ends stay, so
// positions and line numbers are those of the source.
std::string BlankCommentsAndLiterals(const std::string& source);

// Checks one file, given its path relative to the source root.
std::vector<Violation> CheckFile(const std::string& relativePath, const std::string& source);

struct TreeReport {
  std::vector<Violation> violations;
  // C++ files checked in each top-level folder, for a report that shows
  // the check saw the tree.
  std::vector<std::pair<std::string, int>> filesPerFolder;
};

// Checks every C++ file below root. Folders holding a CMake build
// (CMakeCache.txt) and hidden folders are skipped; a C++ file in any other
// folder that is in no layer is a violation of its own.
TreeReport CheckTree(const std::filesystem::path& root);

}  // namespace layers
