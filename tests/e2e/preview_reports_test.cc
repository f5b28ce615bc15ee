// sifter-preview's reports through the real programs: --json lists exactly
// the users sifter then purges, with their fields and reasons as the BBS
// holds them; --csv reads back with a standard CSV reader; --counts counts
// what a run of the preview with each value selects; sifter-undo --json
// lists the runs and whether each is undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "bbsfiles/records.h"
#include "support/clock_seconds.h"
#include "tests/e2e/sifter_e2e.h"
#include "tools/mkbbs/synthetic_bbs.h"

namespace e2e {
namespace {

using nlohmann::json;

constexpr int32_t kDay = 86400;

RunResult Preview(const Sandbox& box, const std::vector<std::string>& args) {
  return RunProgram({SIFTER_PREVIEW_PROGRAM, args, box.CurrentDir(), box.environment, {}});
}

json Parsed(const RunResult& run) {
  json document = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << "not JSON:\n" << run.out << run.err;
  return document;
}

std::vector<int32_t> UserNumbers(const json& document) {
  std::vector<int32_t> numbers;
  for (const json& user : document.at("users")) numbers.push_back(user.at("userNumber"));
  return numbers;
}

// Users whose every field the report must give as the BBS holds it.
BbsFixture ReportBbs(int32_t now) {
  BbsFixture bbs = NeutralBbs(6, 45, now);
  auto& u = bbs.users;
  // Code page 437 in the handle: 130 is é, 196 a box's line, 3 a heart.
  u[0].handle = "Ren\x82 \xC4 the \x03 Cat";
  u[0].securityLevel = 12;
  u[0].uploadK = 30;  // 30 K up in 1000 down: 0.03
  u[0].postCount = 1;
  u[0].callCount = 8;  // 0.125: 0.13, a half rounded away from zero
  u[0].flags = "QbA";
  u[0].lastOnText = "021095";
  u[0].lastCallTime = 792591715;  // 10 February 1995 at 08:30:15
  u[1].handle = "Smith, \"Bob\"";
  u[1].lastCallTime = now - 800 * kDay - kDay / 2;
  u[1].downloadK = 0;        // no up/down ratio
  u[1].callCount = 0;        // no post/call ratio
  u[2].securityLevel = 255;  // out of the range
  u[2].flags = "Q";
  u[3].handle = "Plain";
  u[3].flags = "Q";
  return bbs;
}

TEST(PreviewJsonTest, ListsWhomSifterPurgesWithTheirFieldsAndReasons) {
  int32_t now = support::ClockSeconds();
  Sandbox box;
  box.bbs = ReportBbs(now);
  box.Write();
  const std::vector<std::string> args = {"/NOTCALLED=730", "/FLAG=Q", "/udr=0.1", "/MAXSEC=70000",
                                         "/MAXSEC=254",    "/PROMTP", "--json"};

  // /PROMTP, which sifter ignores, ends the preview with 64.
  RunResult preview = Preview(box, args);
  ASSERT_EQ(preview.exitCode, 64) << preview.err;
  EXPECT_EQ(preview.err, "");
  json document = Parsed(preview);
  ASSERT_TRUE(document.is_object());

  EXPECT_EQ(document["program"], "sifter-preview");
  EXPECT_EQ(document["report"], "list");
  const json& options = document["options"];
  EXPECT_EQ(options["notCalledDays"], 730);
  EXPECT_EQ(options["maxSec"], 254);
  EXPECT_EQ(options["minSec"], 1);
  EXPECT_EQ(options["uploadKLimit"], -1);
  EXPECT_EQ(options["downloadKLimit"], 2147483647);
  EXPECT_EQ(options["flagLetters"], "Q");
  // The float nearest 0.1, as the ratios are compared with it.
  EXPECT_EQ(options["upDownRatio"].get<double>(), 0.100000001490116119384765625);
  EXPECT_EQ(options["postCallRatio"].get<double>(), -1.0);
  EXPECT_EQ(options["prompt"], false);
  EXPECT_EQ(document["ignoredWords"], json::parse(R"([{"word": "/PROMTP", "meant": "/PROMPT"}])"));
  EXPECT_EQ(document["optionWords"],
            json({"/NOTCALLED=730", "/FLAG=Q", "/udr=0.1", "/MAXSEC=70000", "/MAXSEC=254"}));
  EXPECT_EQ(document["records"], 6);
  EXPECT_EQ(document["selected"], 3);
  EXPECT_EQ(document["stops"], json::array());
  EXPECT_EQ(document["exitCode"], 64);
  // The screen's warnings: user 1 listed, a word ignored, an option given
  // twice (its first value wraps, but the later one is taken).
  EXPECT_EQ(document["warnings"],
            json({"the list holds user #1, the first record of the user file: on most BBSes the "
                  "sysop.",
                  "sifter ignores /PROMTP (perhaps /PROMPT was meant).",
                  "sifter takes the later /MAXSEC=254, not /MAXSEC=70000 (of an option given "
                  "twice, the later one wins)."}));
  // The command as the screen shows it, in rows that fit it.
  ASSERT_TRUE(document["command"].is_string());
  std::string command = document["command"];
  // A row that goes on ends in " \\" (in the command prompt's words " ^").
  for (const char* continued : {" \\\n ", " ^\n "}) {
    for (size_t at; (at = command.find(continued)) != std::string::npos;) command.erase(at, 4);
  }
  EXPECT_TRUE(command.ends_with(" /NOTCALLED=730 /FLAG=Q /udr=0.1 /MAXSEC=70000 /MAXSEC=254"))
      << command;

  std::set<std::string> files;
  for (const json& file : document["files"]) {
    files.insert(file["dosPath"].get<std::string>());
    EXPECT_TRUE(fs::exists(file["hostPath"].get<std::string>())) << file;
  }
  EXPECT_EQ(files, (std::set<std::string>{"C:\\VBBS\\SYSPATHS.CFG", "C:\\VBBS\\DATA\\USERFILE.DAT",
                                          "C:\\VBBS\\VOTE.CFG"}));

  ASSERT_EQ(UserNumbers(document), (std::vector<int32_t>{1, 2, 4}));
  const json& first = document["users"][0];
  EXPECT_EQ(first["handle"], "Ren\u00E9 \u2500 the \u2665 Cat");
  EXPECT_EQ(first["securityLevel"], 12);
  EXPECT_EQ(first["lastCall"], "1995-02-10T08:30:15");
  EXPECT_EQ(first["lastCallTime"], 792591715);
  EXPECT_EQ(first["lastOn"], "021095");
  EXPECT_EQ(first["postCallRatio"].get<double>(), 0.13);
  EXPECT_EQ(first["upDownRatio"].get<double>(), 0.03);
  EXPECT_EQ(first["flags"], "QbA");
  ASSERT_EQ(first["selectedBy"].size(), 3u);
  EXPECT_EQ(first["selectedBy"][0]["rule"], "notCalled");
  EXPECT_EQ(first["selectedBy"][0]["option"], "/NOTCALLED=");
  const int64_t days = (int64_t{now} - 792591715) / kDay;
  EXPECT_GE(first["selectedBy"][0]["days"].get<int64_t>(), days);
  EXPECT_LE(first["selectedBy"][0]["days"].get<int64_t>(), days + 1);
  EXPECT_EQ(first["selectedBy"][1]["rule"], "upDownRatio");
  EXPECT_EQ(first["selectedBy"][1]["text"], "/UDR: 0.03");
  EXPECT_EQ(first["selectedBy"][2]["rule"], "flags");
  EXPECT_EQ(first["selectedBy"][2]["letters"], "Q");
  const json& second = document["users"][1];
  EXPECT_EQ(second["handle"], "Smith, \"Bob\"");
  EXPECT_TRUE(second["postCallRatio"].is_null());
  EXPECT_TRUE(second["upDownRatio"].is_null());
  EXPECT_EQ(second["selectedBy"], json::parse(R"([{"rule": "notCalled", "option": "/NOTCALLED=",
                                                  "text": "/NOTCALLED: 800 days", "days": 800}])"));
  EXPECT_EQ(document["users"][2]["selectedBy"][0]["text"], "/FLAG: Q");

  // sifter with the words the report says it acts on purges exactly those.
  std::vector<std::string> words = document["optionWords"];
  RunResult sifter = box.Run(words);
  ASSERT_EQ(sifter.exitCode, 0) << sifter.out;
  EXPECT_EQ(LoggedUserNumbers(box.Log()), UserNumbers(document));
}

TEST(PreviewJsonTest, TheStopsSifterWouldMeetWithTheirLinesAndCodes) {
  Sandbox box;
  box.bbs = MakeBbs(4, 72);
  MakeCandidate(box.bbs.users[1]);
  box.bbs.omitted.insert("EMAIL.DAT");
  box.Write();

  RunResult missing = Preview(box, {"--json"});
  EXPECT_EQ(missing.exitCode, 2);
  json document = Parsed(missing);
  EXPECT_EQ(document["exitCode"], 2);
  ASSERT_EQ(document["stops"].size(), 1u) << document["stops"];
  const json& stop = document["stops"][0];
  EXPECT_EQ(stop["when"], "at its first purge");
  EXPECT_EQ(stop["line"], "Runtime error 002 at 1300:0010.");
  EXPECT_EQ(stop["exitCode"], 2);
  EXPECT_EQ(stop["dosPath"], "C:\\VBBS\\MAIL\\EMAIL.DAT");
  EXPECT_TRUE(document["command"].is_null());
  EXPECT_EQ(UserNumbers(document), (std::vector<int32_t>{2}));

  // The preview's own stop: the message sifter would show, its exit code.
  RunResult bad = Preview(box, {"/NOTCALLED=30", "--json", "/maxsec=abc"});
  EXPECT_EQ(bad.exitCode, 0);
  document = Parsed(bad);
  EXPECT_TRUE(document["options"].is_null());
  EXPECT_TRUE(document["records"].is_null());
  EXPECT_EQ(document["stops"], json::parse(R"([{"cause": "badOption",
      "line": "*** ERROR: Parameter format incorrect - /maxsec=abc", "exitCode": 0}])"));

  box.bbs.omitted.insert("USERFILE.DAT");
  Sandbox noUsers;
  noUsers.bbs = MakeBbs(2, 73);
  noUsers.bbs.omitted.insert("USERFILE.DAT");
  noUsers.Write();
  document = Parsed(Preview(noUsers, {"--json"}));
  ASSERT_EQ(document["stops"].size(), 1u);
  EXPECT_EQ(document["stops"][0]["line"], "*** Error: USERFILE Not Found!");
  EXPECT_FALSE(document["hints"].empty()) << "where it looked";
}

#ifndef _WIN32
// POSIX only: the reader is the build machine's Python.

// The program's full name from PATH, or empty.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::error_code error;
    if (!folder.empty() && fs::is_regular_file(fs::path(folder) / name, error)) {
      return (fs::path(folder) / name).string();
    }
  }
  return "";
}

// The environment a tool of this machine runs in: this test's PATH and
// HOME (a Python may be a shim that needs them).
std::map<std::string, std::string> ToolEnvironment() {
  std::map<std::string, std::string> environment;
  for (const char* name : {"PATH", "HOME", "PYENV_ROOT"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  return environment;
}

// The CSV read back by Python's csv module, when there is a Python.
// The CSV holds the users alone: the warnings, and why the exit code is 64,
// go to standard error.
TEST(PreviewCsvTest, WarningsGoToStandardErrorWithTheExitCode) {
  Sandbox box;
  box.bbs = ReportBbs(support::ClockSeconds());
  box.Write();
  RunResult csv = Preview(box, {"/NOTCALLED=730", "/PROMTP", "--csv"});
  EXPECT_EQ(csv.exitCode, 64) << csv.err;
  EXPECT_TRUE(csv.out.starts_with("User number,Handle,")) << csv.out;
  EXPECT_EQ(csv.err,
            "sifter-preview: warning: the list holds user #1, the first record of the user file: "
            "on most BBSes the sysop.\n"
            "sifter-preview: warning: sifter ignores /PROMTP (perhaps /PROMPT was meant).\n"
            "sifter-preview ends with exit code 64, as sifter would ignore "
            "/PROMTP: mend the command line, then preview again.\n");
}

TEST(PreviewCsvTest, AStandardReaderReadsItBack) {
  const std::string python = FindOnPath("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed: the CSV is not read back";
  int32_t now = support::ClockSeconds();
  Sandbox box;
  box.bbs = ReportBbs(now);
  box.Write();
  RunResult csv = Preview(box, {"/NOTCALLED=730", "/FLAG=Q", "/UDR=0.1", "--csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // Every row ends with CR LF, the quoted handle's quotes doubled.
  EXPECT_NE(csv.out.find("\r\n2,\"Smith, \"\"Bob\"\"\",50,"), std::string::npos) << csv.out;
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'),
            std::count(csv.out.begin(), csv.out.end(), '\r'));

  TempDir dir;
  WriteBytes(dir.path / "list.csv", csv.out);
  // Each row as a line of its fields joined by a tab, for the comparison.
  RunResult read = RunProgram(
      {python,
       {"-c",
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.reader(f, strict=True))\n"
        "sys.stdout.buffer.write(''.join('\\t'.join(r) + '\\n' for r in rows).encode())\n",
        (dir.path / "list.csv").string()},
       dir.path,
       ToolEnvironment(),
       {},
       20});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  std::vector<std::string> rows;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u) << read.out;
  EXPECT_EQ(rows[0],
            "User number\tHandle\tSecurity level\tLast call\tLastOn\tCalls\tPosts\tUploaded KB\t"
            "Downloaded KB\tPosts per call\tUpload/download ratio\tFlags\tSelected by");
  EXPECT_EQ(rows[1].substr(0, rows[1].find("\t/NOTCALLED")),
            "1\tRen\u00E9 \u2500 the \u2665 Cat\t12\t1995-02-10 08:30:15\t021095\t8\t1\t30\t1000\t"
            "0.13\t0.03\tQbA");
  EXPECT_TRUE(rows[1].ends_with("/UDR: 0.03; /FLAG: Q")) << rows[1];
  EXPECT_EQ(rows[2], "2\tSmith, \"Bob\"\t50\t" + rows[2].substr(rows[2].find("\t50\t") + 4));
  EXPECT_TRUE(rows[2].ends_with("\t0\t10\t5000\t0\t\t\t\t/NOTCALLED: 800 days")) << rows[2];
  EXPECT_TRUE(rows[3].starts_with("4\tPlain\t50\t")) << rows[3];
}

#endif

// --- The counts --------------------------------------------------------------

// A made-up BBS of a few thousand users as sifter-mkbbs makes it, each last
// call moved to half a day past whole days before now, so that the seconds
// the runs take move nobody across a cut-off.
fs::path WriteCountsBbs(const fs::path& root, int32_t now) {
  mkbbs::SyntheticBbsOptions options;
  options.users = 3000;
  std::time_t today = std::time(nullptr);
  std::tm local = *std::localtime(&today);
  options.now = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  mkbbs::SyntheticBbs bbs = mkbbs::MakeSyntheticBbs(options);
  for (bbsfiles::UserRecord& user : bbs.users) {
    uint8_t* field = user.bytes.data() + bbsfiles::user::kLastCallTime;
    int64_t back = int64_t{now} - bbsfiles::GetS32(field);
    int64_t days = back >= 0 ? back / kDay : 0;
    bbsfiles::PutS32(field, static_cast<int32_t>(now - days * kDay - kDay / 2));
  }
  fs::create_directories(root / "c");
  mkbbs::WriteSyntheticBbs(bbs, (root / "c").string());
  return root / "c";
}

RunResult PreviewIn(const fs::path& drive, const fs::path& journal,
                    const std::vector<std::string>& args) {
  return RunProgram({SIFTER_PREVIEW_PROGRAM,
                     args,
                     drive / "VBBS",
                     RunEnvironment(drive.parent_path(), journal),
                     {},
                     60});
}

// Each row's numbers against a run of sifter-preview with its value: with
// the security range alone (alone), and with every option given, the
// row's value last so that it takes the criterion's place (combined); the
// sysop's number against the run's users 1 and of level 255.
TEST(PreviewCountsTest, EveryRowIsWhatARunWithItsValueLists) {
  TempDir dir;
  const int32_t now = support::ClockSeconds();
  const fs::path drive = WriteCountsBbs(dir.path, now);
  const std::vector<std::string> options = {"/MAXSEC=255", "/NOTCALLED=400", "/ULK=3", "/DLK=30000",
                                            "/PCR=0.05",   "/UDR=0.02",      "/FLAG=Q"};
  std::vector<std::string> countsArgs = options;
  countsArgs.push_back("--counts");
  countsArgs.push_back("--json");
  RunResult counted = PreviewIn(drive, dir.path / "journal", countsArgs);
  ASSERT_EQ(counted.exitCode, 0) << counted.err;
  json counts = Parsed(counted);
  ASSERT_EQ(counts["report"], "counts");
  EXPECT_EQ(counts["records"], 3000);
  EXPECT_EQ(counts["userOneInRange"], true);
  ASSERT_EQ(counts["criteria"].size(), 6u);

  int rows = 0;
  int sysopRows = 0;
  for (const json& criterion : counts["criteria"]) {
    int flagRows = 0;
    for (const json& row : criterion["rows"]) {
#ifdef _WIN32
      // Under Wine each run takes a good part of a second: the flags given
      // and the first few characters stand for the rest.
      if (criterion["option"] == "/FLAG=" && ++flagRows > 4) continue;
#endif
      (void)flagRows;
      const std::string word = row["word"];
      SCOPED_TRACE(word);
      json alone = Parsed(
          PreviewIn(drive, dir.path / "journal", {"/MINSEC=1", "/MAXSEC=255", word, "--json"}));
      EXPECT_EQ(row["alone"], alone["selected"]);
      std::vector<std::string> args = options;
      args.push_back(word);
      args.push_back("--json");
      json combined = Parsed(PreviewIn(drive, dir.path / "journal", args));
      EXPECT_EQ(row["combined"], combined["selected"]);
      int sysop = 0;
      for (const json& user : combined["users"]) {
        sysop += user["userNumber"] == 1 || user["securityLevel"] == 255;
      }
      EXPECT_EQ(row["sysop"], sysop);
      sysopRows += sysop > 0;
      ++rows;
    }
  }
  // Days 8, K up and down 5 each, the ratios 5 each, the flags given and a
  // row per flag character of the mix: letters and digits.
#ifndef _WIN32
  EXPECT_GE(rows, 8 + 5 + 5 + 5 + 5 + 1 + 26);
  EXPECT_GE(sysopRows, 26) << "the sysop holds every letter";
#endif
  EXPECT_GT(sysopRows, 0);
}

// Without a terminal the chart is plain text: no escape sequence, no row
// wider than 79 columns, each row's numbers those of the JSON.
TEST(PreviewCountsTest, TheChartWithoutATerminalIsPlain) {
  Sandbox box;
  box.bbs = ReportBbs(support::ClockSeconds());
  box.Write();
  RunResult chart = Preview(box, {"--counts", "/NOTCALLED=730", "/PROMTP"});
  ASSERT_EQ(chart.exitCode, 64) << chart.err;
  EXPECT_EQ(chart.out.find('\x1b'), std::string::npos);
  EXPECT_TRUE(chart.out.starts_with(TitleScreen())) << chart.out;
  std::istringstream lines(chart.out);
  for (std::string line; std::getline(lines, line);) {
    size_t columns = 0;
    for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, 79u) << line;
  }
  EXPECT_NE(chart.out.find("\n5 of 6 users lie in the security range 1 to 254.\n"),
            std::string::npos)
      << chart.out;
  EXPECT_NE(chart.out.find("Days since the last call (/NOTCALLED=)"), std::string::npos);
  // The value given, marked.
  size_t marked = chart.out.find("\n\u25BA ");
  ASSERT_NE(marked, std::string::npos) << chart.out;
  EXPECT_NE(chart.out.substr(marked, chart.out.find('\n', marked + 1) - marked).find(" 730 "),
            std::string::npos)
      << chart.out;
  EXPECT_NE(chart.out.find("\nIn the range: user 1 (the sysop column counts them).\n"),
            std::string::npos);
  EXPECT_NE(chart.out.find("*** Warning: sifter ignores /PROMTP (perhaps /PROMPT was meant).\n"
                           "sifter-preview ends with exit code 64, as sifter would ignore /PROMTP: "
                           "mend the\n    command line, then preview again.\n"),
            std::string::npos)
      << chart.out;

  // The same rows as CSV: users 1 and 2 lie 730 days back, user 1 among
  // the sysop's.
  RunResult csv = Preview(box, {"--counts", "--csv", "/NOTCALLED=730"});
  EXPECT_EQ(csv.exitCode, 0);
  EXPECT_TRUE(csv.out.starts_with("Option,Value,Given,Alone,Combined,Sysop\r\n")) << csv.out;
  EXPECT_NE(csv.out.find("\r\n/NOTCALLED=,730,yes,2,2,1\r\n"), std::string::npos) << csv.out;

  // Each row of the days ends with its two numbers, those of the JSON.
  json document = Parsed(Preview(box, {"--counts", "/NOTCALLED=730", "--json"}));
  for (const json& row : document["criteria"][0]["rows"]) {
    const std::string label = std::to_string(row["value"].get<int>());
    size_t at = chart.out.find(std::string(6 - label.size(), ' ') + label + " ");
    ASSERT_NE(at, std::string::npos) << label;
    std::istringstream words(chart.out.substr(at, chart.out.find('\n', at) - at));
    std::vector<std::string> tokens;
    for (std::string token; words >> token;) tokens.push_back(token);
    // User 1 lies in the range: the sysop's column comes last.
    ASSERT_GE(tokens.size(), 4u);
    EXPECT_EQ(tokens[tokens.size() - 3], std::to_string(row["alone"].get<int>())) << label;
    EXPECT_EQ(tokens[tokens.size() - 2], std::to_string(row["combined"].get<int>())) << label;
    EXPECT_EQ(tokens.back(), std::to_string(row["sysop"].get<int>())) << label;
  }
}

// --- sifter-undo --json ------------------------------------------------------

TEST(UndoJsonTest, TheRunsWithTheirUsersAndWhetherEachIsUndone) {
  Sandbox box;
  box.bbs = MakeBbs(5, 74);
  box.bbs.users[1].handle = "Caf\x82 Owner";
  MakeCandidate(box.bbs.users[1]);
  MakeCandidate(box.bbs.users[3]);
  box.Write();
  RunResult empty = box.Undo({"--json"});
  ASSERT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(Parsed(empty)["runs"], json::array());

  ASSERT_EQ(box.Run({"/ULK=-1"}).exitCode, 0);
  RunResult listed = box.Undo({"--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  json document = Parsed(listed);
  EXPECT_EQ(document["program"], "sifter-undo");
  ASSERT_EQ(document["runs"].size(), 1u);
  json run = document["runs"][0];
  EXPECT_EQ(run["id"], box.JournalRuns().at(0));
  EXPECT_EQ(run["folder"], box.CurrentDir().string());
  EXPECT_EQ(run["command"], "sifter /ULK=-1");
  EXPECT_EQ(run["arguments"], json({"/ULK=-1"}));
  EXPECT_EQ(run["usersPurged"], json::parse(R"([{"userNumber": 2, "handle": "Caf\u00e9 Owner"},
                                                {"userNumber": 4, "handle": "Caller number 4"}])"));
  EXPECT_EQ(run["ended"], json::parse(R"({"normally": true, "text": "ended normally",
                                          "exitCode": 0})"));
  EXPECT_EQ(run["undone"], false);
  EXPECT_GT(run["dryRun"]["wouldRestore"].get<int>(), 0);
  EXPECT_EQ(run["undoRecords"], json::array());

  ASSERT_EQ(box.Undo({"last"}).exitCode, 0);
  run = Parsed(box.Undo({"--json"}))["runs"][0];
  EXPECT_EQ(run["undone"], true) << run;
  EXPECT_EQ(run["dryRun"]["wouldRestore"], 0);
  // What sifter-undo recorded of it: the whole run, not forced.
  ASSERT_EQ(run["undoRecords"].size(), 1u) << run;
  EXPECT_EQ(run["undoRecords"][0]["userNumber"], nullptr);
  EXPECT_EQ(run["undoRecords"][0]["forced"], false);
  EXPECT_EQ(run["undoRecords"][0]["time"].get<std::string>().size(), 19u);

  RunResult misuse = box.Undo({"--json", "last"});
  EXPECT_EQ(misuse.exitCode, 1);
  EXPECT_NE(misuse.err.find("--json goes with the list alone"), std::string::npos) << misuse.err;
}

}  // namespace
}  // namespace e2e
