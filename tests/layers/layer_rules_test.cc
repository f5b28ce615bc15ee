/*
 * Runs the layer check over the real source tree, over small trees planted with known contents,
 * and over a copy of the real tree with bad lines added. Most tests take the same path: files are
 * written below a temporary folder, CheckTree walks it, and Described turns the violations into
 * text that is compared with the exact lines expected, so a change in wording, line number or
 * order fails here. Planted code is read as text and not compiled, so its names and headers need
 * not exist. The last test calls BlankCommentsAndLiterals directly.
 */
#include "tests/layers/layer_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace layers {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the violations and their number, so comparing the result with a list of
// strings checks both, and a mismatch prints readable messages instead of raw structs.
std::vector<std::string> Described(const std::vector<Violation>& violations) {
  std::vector<std::string> lines;
  for (const Violation& v : violations) lines.push_back(Describe(v));
  return lines;
}

// The real tree: every file keeps the rule. The counts show that the check
// read each layer (a wrong source folder would pass vacuously otherwise).
TEST(LayerRules, TheSourceTreeKeepsThem) {
  // SIFTER_SOURCE_DIR is a macro that the build must define as the path of the source root; the
  // layers are the folders directly below it.
  const TreeReport report = CheckTree(SIFTER_SOURCE_DIR);
  std::cout << "Checked below " << SIFTER_SOURCE_DIR << ":";
  for (const auto& [folder, count] : report.filesPerFolder) {
    std::cout << " " << folder << " " << count;
    // Counts of other folders, such as tests/, are printed but may be zero. A new layer has to be
    // added to this list as well, or its count is not checked.
    if (folder == "platform" || folder == "support" || folder == "bbsfiles" ||
        folder == "journal" || folder == "console" || folder == "purge" || folder == "undo" ||
        folder == "app" || folder == "tools") {
      EXPECT_GT(count, 0) << folder;
    }
  }
  std::cout << " (C++ files)\n";
  // ADD_FAILURE does not end the test, so one run lists all the violations and still prints their
  // total.
  for (const Violation& v : report.violations) ADD_FAILURE() << Describe(v);
  std::cout << report.violations.size() << " violations\n";
}

struct Case {
  const char* what;
  const char* file;
  const char* source;
  std::vector<std::string> expected;  // Describe() of each violation, in order
};

// One planted file each; the first cases keep the rule.
const std::vector<Case> kCases = {
    {"own layer and layers below",
     "purge/a.cc",
     "#include \"purge/b.h\"\n#include \"console/c.h\"\n#include \"platform/d.h\"\n"
     "#include <string>\n#include <cstdio>\n",
     {}},
    {"host words in comments, strings, raw strings and characters",
     "bbsfiles/a.cc",
     "// read(fd) and getenv(\"X\")\n"
     "/* write(1, ...);\n   #include <unistd.h> */\n"
     "const char* kText = \"open( stat( time(\";\n"
     "const char* kRaw = R\"x(isatty(0) \" signal()\" )x\";\n"
     "char c = '(';  char q = '\\'';  char d = '\"'; int n = 1'000'000;\n"
     "int after = n;\n",
     {}},
    {"member calls, other namespaces, declarations and plain words",
     "app/a.cc",
     "void F(Log& log, Env* env) {\n"
     "  log.write(\"x\");\n  env->open(\"y\");\n  bbsfiles::read(1);\n"
     "  platform::time();\n  int time = 0;\n  auto read = time + 1;\n}\n"
     "struct Reader { int read(char* to); };\n",
     {}},
    {"the journal and the undo among the layers below them",
     "undo/a.cc",
     "#include \"undo/b.h\"\n#include \"purge/c.h\"\n#include \"console/d.h\"\n"
     "#include \"journal/e.h\"\n#include \"bbsfiles/f.h\"\n",
     {}},
    {"an include from a layer above",
     "console/a.cc",
     "#include \"console/b.h\"\n\n#include \"purge/purge_pass.h\"\n",
     {"console/a.cc:3: layer order: purge/purge_pass.h is in purge/, above console/"}},
    {"the journal including the layers above it",
     "journal/a.cc",
     "#include \"journal/b.h\"\n#include \"console/report.h\"\n#include \"purge/c.h\"\n"
     "#include \"undo/restore.h\"\n",
     {"journal/a.cc:2: layer order: console/report.h is in console/, above journal/",
      "journal/a.cc:3: layer order: purge/c.h is in purge/, above journal/",
      "journal/a.cc:4: layer order: undo/restore.h is in undo/, above journal/"}},
    {"the purge including the undo and the programs",
     "purge/a.cc",
     "#include \"undo/restore.h\"\n#include \"app/run.h\"\n",
     {"purge/a.cc:1: layer order: undo/restore.h is in undo/, above purge/",
      "purge/a.cc:2: layer order: app/run.h is in app/, above purge/"}},
    {"the undo including the programs",
     "undo/a.cc",
     "#include \"app/undo.h\"\n",
     {"undo/a.cc:1: layer order: app/undo.h is in app/, above undo/"}},
    {"platform including the layer above it",
     "platform/posix/a.cc",
     "#include \"support/text.h\"\n",
     {"platform/posix/a.cc:1: layer order: support/text.h is in support/, above platform/"}},
    {"product code including test code",
     "tools/mkbbs/a.cc",
     "#include \"app/run.h\"\n#include \"testsupport/temp_dir.h\"\n",
     {"tools/mkbbs/a.cc:2: test code: testsupport/temp_dir.h is test code; tools/ is product "
      "code"}},
    {"a header without its folder",
     "support/a.cc",
     "#include \"text.h\"\n",
     {"support/a.cc:1: include path: \"text.h\" must be named by its path from the source root"}},
    {"host headers",
     "support/a.h",
     "#pragma once\n#include <unistd.h>\n#include <sys/stat.h>\n#include <ctime>\n"
     "#include <csignal>\n#include <windows.h>\n",
     {"support/a.h:2: host header: <unistd.h> is the host's; only platform/ may include it",
      "support/a.h:3: host header: <sys/stat.h> is the host's; only platform/ may include it",
      "support/a.h:4: host header: <ctime> is the host's; only platform/ may include it",
      "support/a.h:5: host header: <csignal> is the host's; only platform/ may include it",
      "support/a.h:6: host header: <windows.h> is the host's; only platform/ may include it"}},
    {"host calls, plain, std:: and ::",
     "purge/a.cc",
     "int F() {\n  const char* p = getenv(\"PATH\");\n  ::write(1, p, 1);\n"
     "  return std::time (nullptr) + isatty(0);\n}\n"
     "void G() { (void)read(0, 0, 0); if (x) tcsetattr(0, 0, 0); else signal(2, H); }\n",
     {"purge/a.cc:2: host call: getenv() is a host call; only platform/ may make it",
      "purge/a.cc:3: host call: write() is a host call; only platform/ may make it",
      "purge/a.cc:4: host call: time() is a host call; only platform/ may make it",
      "purge/a.cc:4: host call: isatty() is a host call; only platform/ may make it",
      "purge/a.cc:6: host call: read() is a host call; only platform/ may make it",
      "purge/a.cc:6: host call: tcsetattr() is a host call; only platform/ may make it",
      "purge/a.cc:6: host call: signal() is a host call; only platform/ may make it"}},
    {"host names and namespaces",
     "console/a.cc",
     "struct termios saved;\nstruct stat info;\nint e = errno;\n"
     "auto t = std::chrono::steady_clock::now();\nstd::cout << 1;\n",
     {"console/a.cc:1: host name: struct termios is the host's; use platform/",
      "console/a.cc:2: host name: struct stat is the host's; use platform/",
      "console/a.cc:3: host name: errno is the host's; only platform/ may use it",
      "console/a.cc:4: host name: std::chrono reaches the host; only platform/ may use it",
      "console/a.cc:5: host name: cout is the host's; only platform/ may use it"}},
    {"code after a comment and a string on the same line",
     "app/a.cc",
     "/* a */ int x = open(\"f\", 0); // read(\n",
     {"app/a.cc:1: host call: open() is a host call; only platform/ may make it"}},
    {"the host layer may use the host",
     "platform/posix/a.cc",
     "#include <unistd.h>\n#include <termios.h>\nint F() { return ::read(0, 0, 0) + getenv(\"X\") "
     "!= 0; }\n",
     {}},
    {"tools may use the host",
     "tools/mkbbs/a.cc",
     "#include <filesystem>\n#include <cstdio>\nint main() { std::fprintf(stderr, \"x\"); }\n",
     {}},
    {"tests may use anything",
     "tests/e2e/a_test.cc",
     "#include <unistd.h>\n#include \"testsupport/x.h\"\nint F() { return getenv(\"X\") != 0; }\n",
     {}},
    {"a unit's test beside it may use anything",
     "support/a_test.cc",
     "#include <sys/stat.h>\n#include \"app/run.h\"\n#include \"testsupport/x.h\"\n",
     {}},
    {"a file in no layer",
     "generator/a.cc",
     "int x;\n",
     {"generator/a.cc: no layer: the file lies in none of the folders platform, support, "
      "bbsfiles, journal, console, purge, undo, app, tools, testsupport, tests, fuzz, bench"}},
};

// Makes the missing parent folders first, since opening a stream does not create them. Binary mode
// writes the line ends just as given. The stream is a temporary, closed at the end of the
// statement, so the text is on disk before a following CheckTree reads it.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each case planted alone in a tree of its own, found by the tree walk.
TEST(LayerRules, PlantedViolationsAreNamedByFileLineAndRule) {
  for (const Case& c : kCases) {
    // Made anew for each case: in a shared tree, files planted by earlier cases would add their
    // violations to later ones.
    testsupport::TempDir tree;
    WriteFile(tree.path / c.file, c.source);
    // EXPECT lets the remaining cases run after a mismatch; `what` tells which case failed.
    EXPECT_EQ(Described(CheckTree(tree.path).violations), c.expected) << c.what;
  }
}

// The first product source of a folder, by name.
fs::path FirstSource(const fs::path& folder) {
  // Looks at the folder itself, not at its subfolders. A folder without such a source makes at(0)
  // throw, which fails the test rather than planting a line in nothing.
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Tests are passed over because they may use anything: a line planted in a *_test.cc would
    // give no violation. The size check drops a file named just ".cc".
    if (name.size() > 3 && name.ends_with(".cc") && !name.ends_with("_test.cc"))
      sources.push_back(entry.path());
  }
  // directory_iterator gives entries in no specified order; sorting makes the choice the same on
  // each run.
  std::sort(sources.begin(), sources.end());
  return sources.at(0);
}

// The same walk on a copy of this tree, with three lines planted in real
// files: each is found, and nothing else.
TEST(LayerRules, PlantedInACopyOfTheTree) {
  testsupport::TempDir copy;
  // The lines are planted in the copy, so the real sources stay untouched. The folders that get a
  // planted line must be in this list, or FirstSource has nothing to open.
  for (const char* folder :
       {"platform", "support", "bbsfiles", "journal", "console", "purge", "undo", "app"}) {
    fs::copy(fs::path(SIFTER_SOURCE_DIR) / folder, copy.path / folder, fs::copy_options::recursive);
  }
  const fs::path console = FirstSource(copy.path / "console");
  const fs::path bbsfiles = FirstSource(copy.path / "bbsfiles");
  const fs::path journal = FirstSource(copy.path / "journal");
  const auto lineCount = [](const fs::path& path) {
    std::ifstream in(path);
    return static_cast<int>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  };
  // All three numbers are taken before anything is appended; counted afterwards, the planted
  // line's own newline would make each of them one too high.
  const int consoleLine = lineCount(console) + 1;
  const int bbsfilesLine = lineCount(bbsfiles) + 1;
  const int journalLine = lineCount(journal) + 1;
  // Append mode keeps the real code in front of the planted line, so the check has to get through
  // the whole file correctly to report it with the right number.
  std::ofstream(console, std::ios::app) << "#include \"app/run.h\"\n";
  std::ofstream(bbsfiles, std::ios::app) << "static bool Tty() { return isatty(1) != 0; }\n";
  std::ofstream(journal, std::ios::app) << "#include \"purge/purge_actions.h\"\n";
  // Violations name files relative to the root and with "/", so the expected names are built in
  // the same form on any host.
  const std::string consoleName = fs::relative(console, copy.path).generic_string();
  const std::string bbsfilesName = fs::relative(bbsfiles, copy.path).generic_string();
  const std::string journalName = fs::relative(journal, copy.path).generic_string();
  // The expected order is that of the folder names (bbsfiles, console, journal), not that of the
  // layers or of the planting. As the list must match in full, a violation already present in the
  // copied sources fails this test too.
  EXPECT_EQ(Described(CheckTree(copy.path).violations),
            (std::vector<std::string>{
                bbsfilesName + ":" + std::to_string(bbsfilesLine) +
                    ": host call: isatty() is a host call; only platform/ may make it",
                consoleName + ":" + std::to_string(consoleLine) +
                    ": layer order: app/run.h is in app/, above console/",
                journalName + ":" + std::to_string(journalLine) +
                    ": layer order: purge/purge_actions.h is in purge/, above journal/"}));
}

// The files in build/ and .git/ would each be reported if they were read: one calls getenv(), and
// both lie in folders that are no layer. The file in support/ keeps the rule and shows that the
// walk did run.
TEST(LayerRules, BuildFoldersAndHiddenFoldersAreNotRead) {
  testsupport::TempDir tree;
  // Empty on purpose: the file's presence is what marks a build folder, not its contents.
  WriteFile(tree.path / "build/CMakeCache.txt", "");
  WriteFile(tree.path / "build/CMakeFiles/x.cpp", "int x = getenv(\"X\") != 0;\n");
  WriteFile(tree.path / ".git/hook.c", "int y;\n");
  WriteFile(tree.path / "support/a.cc", "#include \"support/a.h\"\n");
  const TreeReport report = CheckTree(tree.path);
  EXPECT_EQ(Described(report.violations), std::vector<std::string>{});
  bool sawSupport = false;
  for (const auto& [folder, count] : report.filesPerFolder) {
    // Stays false when support is missing from the report, so an empty report cannot pass.
    if (folder == "support") sawSupport = count == 1;
    EXPECT_NE(folder, "build");
  }
  EXPECT_TRUE(sawSupport);
}

// The source holds the awkward cases: an escaped quote that does not end its string, an escaped
// character literal, a block comment over two lines, and a raw string whose inner )" does not
// close it because the delimiter q is missing.
TEST(LayerRules, BlankingKeepsLinesAndCode) {
  const std::string source = "a(\"x\\\"y\"); // c\nb('\\n'); /* d\ne */ f(R\"q(\n)\")q\");\n";
  const std::string blanked = BlankCommentsAndLiterals(source);
  EXPECT_EQ(blanked.size(), source.size());
  // Each blanked character becomes one space: "x\"y" is six characters with its quotes, so six
  // spaces stand between the brackets of a(). The raw string leaves four spaces, its own line end,
  // then five.
  EXPECT_EQ(blanked, "a(      );     \nb(    );     \n     f(    \n     );\n");
}

}  // namespace
}  // namespace layers
