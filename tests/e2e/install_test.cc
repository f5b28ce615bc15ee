// Installation: `cmake --install` puts the programs, the compressed manual
// pages and the package's copyright and changelog in place, and the manual
// pages are clean man(7) for groff that man reads straight from the
// repository.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs external tools as child processes and judges them by exit code and captured output. Tool
// names are first resolved to full paths through PATH, and a test whose main tool (cmake, groff or
// man) isn't found there is skipped, not failed. The install test fills a temporary prefix, so it
// needs a finished build folder: `cmake --install` copies and doesn't build. The other two tests
// read the manual pages straight from the source folder and need no install.
std::string HostPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

// The program's full name from PATH, or empty.
std::string FindOnPath(const std::string& name) {
  const std::string path = HostPath();
  // The bound is <= so that the step past the last element ends the loop: for "/a:/b" start goes
  // 0, 3, 6, and 6 is past the size of 5. An empty PATH gets one pass that finds nothing.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
    std::error_code error;
    // Empty elements, as in "/a::/b", are skipped and not taken as the current folder. With the
    // error code, a folder that can't be examined counts as no match instead of throwing.
    if (end > start && fs::is_regular_file(candidate, error)) return candidate.string();
    start = end + 1;
  }
  return "";
}

testsupport::RunResult RunTool(const std::string& program, const std::vector<std::string>& args) {
  testsupport::RunRequest request;
  request.program = program;
  request.args = args;
  request.workingDirectory = SIFTER_BINARY_DIR;
  // The tool gets the PATH it was found on, since some tools start others by name, as groff does
  // with troff.
  request.environment = {{"PATH", HostPath()}};
  request.timeoutSeconds = 120;
  return testsupport::RunProgram(request);
}

TEST(Install, PutsTheProgramsAndTheManualPagesUnderThePrefix) {
  const std::string cmake = FindOnPath("cmake");
  if (cmake.empty()) GTEST_SKIP() << "cmake is not on PATH";
  testsupport::TempDir prefix;
  const auto result =
      RunTool(cmake, {"--install", SIFTER_BINARY_DIR, "--prefix", prefix.path.string()});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

  std::vector<std::string> expected = {"bin/sifter",
                                       "bin/sifter-mkbbs",
                                       "bin/sifter-preview",
                                       "bin/sifter-undo",
                                       "share/man/man1/sifter.1.gz",
                                       "share/man/man1/sifter-mkbbs.1.gz",
                                       "share/man/man1/sifter-preview.1.gz",
                                       "share/man/man1/sifter-undo.1.gz",
                                       "share/doc/sifter/copyright",
                                       "share/doc/sifter/changelog.gz"};
  for (const auto& file : expected) {
    EXPECT_TRUE(fs::is_regular_file(prefix.path / file)) << file;
  }
  // Each manual page is its source, compressed.
  const std::string gzip = FindOnPath("gzip");
  for (const char* page : {"sifter.1", "sifter-mkbbs.1", "sifter-preview.1", "sifter-undo.1"}) {
    // -dc unpacks to standard output, so the page arrives in `out` and the installed file stays as
    // it is.
    const auto unpacked = RunTool(
        gzip, {"-dc", (prefix.path / "share/man/man1" / (std::string(page) + ".gz")).string()});
    EXPECT_EQ(unpacked.exitCode, 0) << page;
    // Binary mode keeps the line ends as stored, as the comparison is byte for byte.
    std::ifstream source(std::string(SIFTER_SOURCE_DIR) + "/docs/" + page, std::ios::binary);
    EXPECT_EQ(unpacked.out, std::string(std::istreambuf_iterator<char>(source), {})) << page;
  }
  // The installed programs run on their own.
  const auto help = RunTool((prefix.path / "bin/sifter-mkbbs").string(), {"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("usage: sifter-mkbbs DIR"), std::string::npos) << help.out;
  const auto undoHelp = RunTool((prefix.path / "bin/sifter-undo").string(), {"--help"});
  EXPECT_EQ(undoHelp.exitCode, 0) << undoHelp.err;
  EXPECT_NE(undoHelp.out.find("Usage: sifter-undo"), std::string::npos) << undoHelp.out;
}

TEST(Install, ManualPagesLintClean) {
  const std::string groff = FindOnPath("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  for (const char* page :
       {"docs/sifter.1", "docs/sifter-mkbbs.1", "docs/sifter-preview.1", "docs/sifter-undo.1"}) {
    const std::string file = std::string(SIFTER_SOURCE_DIR) + "/" + page;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    // -ww turns on all warnings and -z drops the formatted page, which leaves just the
    // diagnostics.
    const auto result = RunTool(groff, {"-man", "-ww", "-z", file});
    EXPECT_EQ(result.exitCode, 0) << page << "\n" << result.err;
    // groff can warn and still exit with 0, so standard error has to be empty as well.
    EXPECT_EQ(result.err, "") << page;
  }
}

// `man -l docs/PAGE` works from the repository: no page points elsewhere.
TEST(Install, ManReadsEveryPageFromTheRepository) {
  const std::string man = FindOnPath("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  for (const char* page :
       {"docs/sifter.1", "docs/sifter-mkbbs.1", "docs/sifter-preview.1", "docs/sifter-undo.1"}) {
    testsupport::RunRequest request;
    request.program = man;
    // -l takes the argument as a file, not a page name to look up; the relative path resolves
    // against the source folder set below.
    request.args = {"-l", page};
    request.workingDirectory = SIFTER_SOURCE_DIR;
    // cat as the pager keeps man from waiting for a key.
    request.environment = {{"PATH", HostPath()}, {"MANPAGER", "cat"}, {"PAGER", "cat"}};
    const auto result = testsupport::RunProgram(request);
    EXPECT_EQ(result.exitCode, 0) << page << result.err;
    EXPECT_EQ(result.err, "") << page;
    EXPECT_NE(result.out.find("NAME"), std::string::npos) << page << result.out;
  }
}

}  // namespace
