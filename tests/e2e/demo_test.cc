// The demo flow of scripts/demo.sh, run on the built programs without the
// build: a fresh demo BBS, sifter /PROMPT on it from C:\VBBS with answers on
// standard input, and what it leaves behind. Also makes the README's picture
// of the screen from a real run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "bbsfiles/records.h"
#include "platform/clock_testing.h"
#include "platform/screen_testing.h"
#include "support/clock_seconds.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/report_text.h"
#include "testsupport/run_program.h"
#include "testsupport/screen_svg.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_screen.h"
#include "tools/mkbbs/synthetic_bbs.h"

namespace {

namespace fs = std::filesystem;

// The demo's criteria, as scripts/demo.sh gives them.
const std::vector<std::string> kDemoCriteria = {"/NOTCALLED=730", "/MAXSEC=99", "/PROMPT"};

std::string IsoDate(const platform::LocalDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "text after the last line end";
  return testsupport::CrLfLines(text);
}

std::vector<bbsfiles::UserRecord> ReadUsers(const fs::path& path) {
  const std::string bytes = testsupport::ReadBytes(path);
  std::vector<bbsfiles::UserRecord> users(bytes.size() / bbsfiles::user::kSize);
  for (size_t i = 0; i < users.size(); ++i) {
    std::copy_n(bytes.data() + i * bbsfiles::user::kSize, bbsfiles::user::kSize,
                reinterpret_cast<char*>(users[i].bytes.data()));
  }
  return users;
}

TEST(Demo, NonInteractiveRunPurgesTheConfirmedUsersAndEndsWithZero) {
  testsupport::TempDir dir;
  const fs::path drive = dir.path / "c";
  testsupport::RunRequest make;
  make.program = SIFTER_MKBBS_PROGRAM;
  make.args = {drive.string(), "--now", IsoDate(platform::ReadLocalDate())};
  make.workingDirectory = dir.path;
  const auto made = testsupport::RunProgram(make);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto before = ReadUsers(drive / "VBBS/DATA/USERFILE.DAT");

  // Who the criteria select: levels 1 to 99, last call two years back.
  const int32_t cutOff = support::ClockSeconds() - 730 * 86400;
  std::vector<size_t> selected;
  for (size_t i = 0; i < before.size(); ++i) {
    const int16_t security = bbsfiles::SecurityLevel(before[i]);
    if (security >= 1 && security <= 99 && bbsfiles::LastCallTime(before[i]) <= cutOff) {
      selected.push_back(i);
    }
  }
  ASSERT_GE(selected.size(), 3u) << "the demo should show a handful of users";
  ASSERT_LE(selected.size(), 8u) << "the demo should show a handful of users";

  // Yes, no, then yes to all; more answers than questions.
  testsupport::RunRequest run;
  run.program = SIFTER_PROGRAM;
  run.args = kDemoCriteria;
  run.workingDirectory = drive / "VBBS";
  run.environment = {{"SIFTER_DRIVE_C", drive.string()},
                     {"SIFTER_JOURNAL", (dir.path / "journal").string()}};
  run.input = "yn" + std::string(20, 'y');
  const auto result = testsupport::RunProgram(run);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Delete this user?"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Thank you for using Sifter."), std::string::npos) << result.out;

  const auto log = CrLfLines(testsupport::ReadBytes(drive / "VBBS/DATA/SIFTER.LOG"));
  ASSERT_EQ(log.size(), 5 + selected.size() - 1);
  const auto after = ReadUsers(drive / "VBBS/DATA/USERFILE.DAT");
  size_t line = 5;
  for (size_t k = 0; k < selected.size(); ++k) {
    const size_t i = selected[k];
    if (k == 1) {  // answered no: untouched
      EXPECT_EQ(after[i].bytes, before[i].bytes);
      continue;
    }
    const std::string number = std::to_string(i + 1);
    EXPECT_EQ(log[line].substr(0, 12), "     #" + number + std::string(6 - number.size(), ' '));
    EXPECT_EQ(log[line].substr(12, 25), bbsfiles::Handle(before[i]).substr(0, 25));
    ++line;
    EXPECT_EQ(bbsfiles::SecurityLevel(after[i]), 0);
    EXPECT_EQ(bbsfiles::Handle(after[i]), std::string(40, ' '));
  }
  EXPECT_FALSE(fs::exists(drive / "VBBS/DATA/USERFILE.IDX"));
}

TEST(Demo, ScriptIsValidBash) {
  testsupport::RunRequest check;
  check.program = "/bin/bash";
  check.args = {"-n", std::string(SIFTER_SOURCE_DIR) + "/scripts/demo.sh"};
  check.workingDirectory = SIFTER_SOURCE_DIR;
  const auto result = testsupport::RunProgram(check);
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Runs sifter in this process on a larger demo BBS of June 1996 and draws
// the screen while the seventh question waits for its answer. The picture
// goes to the build folder; with SIFTER_UPDATE_DOCS=1 also to docs/screen.svg.
TEST(Demo, ScreenPictureOfARealRun) {
  testsupport::DriveSandbox sandbox;
  mkbbs::SyntheticBbsOptions options;
  options.users = 250;
  options.now = {1996, 6, 15};
  mkbbs::WriteSyntheticBbs(mkbbs::MakeSyntheticBbs(options), sandbox.Host("c"));
  sandbox.MapDrive('C', sandbox.Host("c"));
  sandbox.Enter(sandbox.Host("c/VBBS"));
  platform::SetClockForTesting(
      [] {
        return platform::LocalDate{1996, 6, 15};
      },
      [] {
        return platform::LocalTime{21, 30, 0, 0};
      });

  const std::string answers = "yynyyynyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy";
  size_t keyReads = 0;
  std::string svg;
  platform::ScreenStartForTesting(nullptr, [&, next = testsupport::KeysOf(answers)] {
    if (keyReads++ == 6) {
      // The list window is rows 6 to 25 of the screen, all 80 columns.
      svg = testsupport::ScreenSvg(platform::ScreenWhereX(), 5 + platform::ScreenWhereY());
    }
    return next();
  });
  const int code = app::RunSifter(kDemoCriteria);
  platform::SetClockForTesting({}, {});
  ASSERT_EQ(code, 0);
  ASSERT_GT(keyReads, 6u);

  EXPECT_NE(svg.find(">   Sifter v1.02 - VBBS User Purger"), std::string::npos);
  EXPECT_NE(svg.find("Delete this user? ("), std::string::npos);
  EXPECT_NE(svg.find("\xE2\x88\x9A"), std::string::npos) << "no check mark";
  testsupport::WriteBytes(fs::path(SIFTER_BINARY_DIR) / "screen.svg", svg);
  if (const char* update = std::getenv("SIFTER_UPDATE_DOCS");
      update && std::string(update) == "1") {
    testsupport::WriteBytes(fs::path(SIFTER_SOURCE_DIR) / "docs/screen.svg", svg);
  }
}

}  // namespace
