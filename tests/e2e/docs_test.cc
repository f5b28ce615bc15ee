// The README and the manual pages say what the programs do: the keys that
// answer the question, the packages a Raspberry Pi needs, one DOSBox folder
// in every example, the version as the title writes it, and links that
// lead to files.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "testsupport/bbs_fixture.h"
#include "testsupport/report_text.h"

namespace {

namespace fs = std::filesystem;

std::string Source(const std::string& relative) {
  return testsupport::ReadBytes(fs::path(SIFTER_SOURCE_DIR) / relative);
}

const char* const kManualPages[] = {"docs/sifter.1", "docs/sifter-preview.1", "docs/sifter-undo.1",
                                    "docs/sifter-mkbbs.1"};

// The extended keys whose scan codes are those of Y (89: Shift+F6), y (121:
// Alt+2) and n (110: Alt+F7) answer the question, and the keys a sysop may
// try to leave it with are ignored: the README and sifter(1) say so.
TEST(DocsTest, TheKeysThatAnswerTheQuestionAreNamed) {
  const std::string readme = Source("README.md");
  for (const char* key :
       {"<kbd>Shift</kbd>+<kbd>F6</kbd>", "<kbd>Alt</kbd>+<kbd>2</kbd>",
        "<kbd>Alt</kbd>+<kbd>F7</kbd>", "<kbd>Q</kbd>", "<kbd>Esc</kbd>", "<kbd>Space</kbd>"}) {
    EXPECT_NE(readme.find(key), std::string::npos) << key;
  }
  const std::string page = Source("docs/sifter.1");
  for (const char* key : {"Shift+F6", "Alt+2", "Alt+F7", ".BR Q ,", ".B Esc", ".B Space"}) {
    EXPECT_NE(page.find(key), std::string::npos) << key;
  }
}

// The Pi's apt line installs every package the build needs
// (scripts/deps-build.txt, dpkg-dev among them) and those of the tests that
// run there.
TEST(DocsTest, ThePisAptLineHasEveryPackageTheBuildNeeds) {
  const std::string readme = Source("README.md");
  size_t pi = readme.find("### On a Raspberry Pi");
  ASSERT_NE(pi, std::string::npos);
  size_t line = readme.find("sudo apt install ", pi);
  ASSERT_NE(line, std::string::npos);
  std::istringstream words(readme.substr(line, readme.find('\n', line) - line));
  std::set<std::string> installed;
  for (std::string word; words >> word;) installed.insert(word);
  std::istringstream packages(Source("scripts/deps-build.txt"));
  for (std::string package; std::getline(packages, package);) {
    if (package.empty() || package[0] == '#') continue;
    EXPECT_EQ(installed.count(package), 1u) << package;
  }
  for (const char* package : {"libgtest-dev", "libgmock-dev", "libvterm-dev", "pkg-config"}) {
    EXPECT_EQ(installed.count(package), 1u) << package;
  }
}

// Every example names the same DOSBox drive: ~/dosbox/c, run from
// ~/dosbox/c/VBBS.
TEST(DocsTest, EveryExampleUsesTheSameDosboxFolder) {
  const std::regex drive(R"(SIFTER_DRIVE_C=(~/[^ \n"),*]*))");
  const std::regex folder(R"(cd (~/[^ \n"),*]*))");
  std::vector<std::string> files = {"README.md"};
  files.insert(files.end(), std::begin(kManualPages), std::end(kManualPages));
  for (const std::string& file : files) {
    const std::string text = Source(file);
    int found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), drive), end; it != end; ++it, ++found) {
      EXPECT_EQ((*it)[1].str(), "~/dosbox/c") << file;
    }
    for (std::sregex_iterator it(text.begin(), text.end(), folder), end; it != end; ++it) {
      EXPECT_EQ((*it)[1].str(), "~/dosbox/c/VBBS") << file;
    }
    if (file != "docs/sifter-mkbbs.1" && file != "docs/sifter-undo.1") {
      EXPECT_GT(found, 0) << file;
    }
  }
}

// The manual pages carry the version as the title writes it.
TEST(DocsTest, TheManualPagesCarryTheTitlesVersion) {
  const std::string title = testsupport::TitleScreen();
  size_t at = title.find("Sifter v");
  ASSERT_NE(at, std::string::npos);
  const std::string version = title.substr(at + 8, title.find(' ', at + 8) - at - 8);
  for (const char* page : kManualPages) {
    EXPECT_NE(Source(page).find("\"Sifter " + version + "\""), std::string::npos) << page;
  }
}

// The README's links lead to files of the repository (and the Windows zip
// keeps them where they lie here).
TEST(DocsTest, TheReadmesLinksLeadToFiles) {
  const std::string readme = Source("README.md");
  const std::regex link(R"(\]\(([^)#:]+)\))");
  int links = 0;
  for (std::sregex_iterator it(readme.begin(), readme.end(), link), end; it != end; ++it) {
    ++links;
    EXPECT_TRUE(fs::exists(fs::path(SIFTER_SOURCE_DIR) / (*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_GE(links, 4);
}

}  // namespace
