// Hostile and odd input through the real program: user records with every
// field at its extremes, directory texts holding control bytes, byte 0,
// forty characters or trailing backslashes, a PATH far longer than a DOS
// text, file names cut at 79 characters, and files ending in a partial
// record. Each run must end with the designed result, byte for byte, and
// with nothing on standard error (where a sanitizer would report) but, at a
// stop, the hint that explains it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

const std::string kNul(1, '\0');

std::string ZForm(const fs::path& host) { return DosPathOf(host); }

// The expectations of a run that ends normally after purging `purged`.
void ExpectNormalRun(const Sandbox& box, const RunResult& run, const std::set<int32_t>& purged) {
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.err, EndedRunSummary(box, static_cast<int>(purged.size())));
  EXPECT_TRUE(run.out.ends_with(ClosingScreen())) << run.out;
  EXPECT_TRUE(box.TreeWithoutLog() == box.TreeAfterPass(purged));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, std::vector<int32_t>(purged.begin(), purged.end())));
}

TEST(BadInputTest, UserRecordsWithEveryFieldAtItsExtremes) {
  Sandbox box;
  box.bbs = MakeBbs(8, 81);
  auto& u = box.bbs.users;
  // 1: everything at the lowest value: selected by its upload count.
  u[0].securityLevel = -32768;
  u[0].callCount = u[0].uploadK = u[0].downloadK = u[0].postCount = INT32_MIN;
  u[0].lastCallTime = INT32_MIN;
  // 2: everything at the highest value: selected by its download count.
  u[1].securityLevel = 32767;
  u[1].callCount = u[1].uploadK = u[1].downloadK = u[1].postCount = INT32_MAX;
  u[1].lastCallTime = INT32_MAX;
  // 3: the lowest post count in one call: a ratio of -2147483648.
  u[2].securityLevel = -32768;
  u[2].postCount = INT32_MIN;
  u[2].callCount = 1;
  // 4: ratios at their extremes but never at most -1: not selected.
  u[3].securityLevel = 32767;
  u[3].postCount = 0;
  u[3].callCount = INT32_MAX;
  u[3].uploadK = 5;
  u[3].downloadK = INT32_MAX - 1;
  // 5: bytes 0, 3 and 255 in the shown texts, a colour code last of all.
  u[4].handle = "A" + kNul +
                "\x03"
                "B\xff\x03\x03\x03" +
                kNul + "\xff" + std::string(30, '\x03');
  u[4].lastOnText = "\x03" + kNul +
                    "\xff\x03"
                    "A\x03";
  u[4].flags = std::string(26, '\xff');
  u[4].uploadK = -1;
  // 6: all 255 and no download: no ratio; not selected.
  u[5].handle = std::string(40, '\xff');
  u[5].flags = std::string(26, '\x03');
  u[5].lastOnText = std::string(6, '\0');
  u[5].uploadK = INT32_MAX;
  u[5].downloadK = 0;
  u[5].callCount = 0;
  // 7: the lowest upload count against a negative download count.
  u[6].uploadK = INT32_MIN;
  u[6].downloadK = -1;
  u[6].postCount = INT32_MAX;
  u[6].callCount = -1;
  // 8: a negative upload count against downloads: a ratio of -0.33.
  u[7].uploadK = -1;
  u[7].downloadK = 3;
  box.Write();

  RunResult run = box.Run({"/MINSEC=-32768", "/MAXSEC=32767"});

  ExpectNormalRun(box, run, {1, 2, 3, 5, 7, 8});
}

// --- Directory texts ----------------------------------------------------------

struct DirCase {
  const char* name;
  std::function<void(BbsFixture&)> where;  // where the fixture's files lie
  // Directory texts written into SYSPATHS.CFG in place of the fixture's
  // (none: the fixture's own).
  std::function<void(BbsFixture&)> texts;
  int exitCode;
  std::set<std::string> untouched;  // files a normal purge would change but this one can't
};

class DirectoryTextTest : public testing::TestWithParam<DirCase> {};

TEST_P(DirectoryTextTest, EndsWithTheDesignedResult) {
  const DirCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(5, 82);
  if (c.where) c.where(box.bbs);
  MakeCandidate(box.bbs.users[1]);
  MakeCandidate(box.bbs.users[4]);
  box.bbs.oldLog = "the log before\r\n";
  box.Write();
  if (c.texts) {
    BbsFixture named = box.bbs;
    c.texts(named);
    WriteBytes(box.Host("SYSPATHS.CFG"), FileBytes(named, "SYSPATHS.CFG"));
  }
  auto before = box.TreeWithoutLog();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  if (c.exitCode != 0) {
    // The one hint names the file whose open failed.
    EXPECT_TRUE(run.err.starts_with("sifter: C:\\")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(HasRuntimeErrorLine(run.out, c.exitCode)) << run.out;
    EXPECT_TRUE(box.TreeWithoutLog() == before);
    EXPECT_EQ(box.Log(), *box.bbs.oldLog);
    return;
  }
  EXPECT_EQ(run.err, EndedRunSummary(box, 2));
  auto expected = box.TreeAfterPass({2, 5});
  for (const std::string& name : c.untouched) {
    expected[TreeKey(box.root(), box.Host(name))] = before[TreeKey(box.root(), box.Host(name))];
  }
  expected[TreeKey(box.root(), box.Host("SYSPATHS.CFG"))] =
      before[TreeKey(box.root(), box.Host("SYSPATHS.CFG"))];
  EXPECT_TRUE(box.TreeWithoutLog() == expected);
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {2, 5}));
}

const DirCase kDirCases[] = {
#ifndef _WIN32
    // Control bytes are part of the name like any other byte.
    // (POSIX only: a Windows folder's name can't hold them.)
    DirCase{"ControlBytesInTheName",
            [](BbsFixture& b) {
              b.dataDir =
                  "C:\\VBBS\\D\x01\x07\x1b"
                  "TA";
              b.mailDir = "C:\\VBBS\\M\x7f\xff";
            },
            nullptr,
            0,
            {}},
#endif
    DirCase{"FortyCharactersWithoutABlank",
            [](BbsFixture& b) {
              b.dataDir = "C:\\VBBS\\DATA\\" + std::string(27, 'D');
              b.mailDir = "C:\\VBBS\\" + std::string(32, 'M');
              b.systemDir = "C:\\" + std::string(37, 'S');
            },
            nullptr,
            0,
            {}},
    DirCase{"TrailingBackslashes",
            nullptr,
            [](BbsFixture& b) {
              b.dataDir += "\\\\";
              b.mailDir += "\\\\\\";
              b.systemDir += "\\\\";
            },
            0,
            {}},
    // A byte 0 ends the name: the log's name is the data directory
    // itself, which can't be created over.
    DirCase{"ByteZeroInTheDataDirectory",
            nullptr,
            [](BbsFixture& b) { b.dataDir += kNul + "junk"; },
            5,
            {}},
    // Both message files' names end at the byte 0 in EMAIL.DAT: its
    // records are marked twice, ONELINE.DAT is never opened.
    DirCase{"ByteZeroInTheMailDirectory",
            nullptr,
            [](BbsFixture& b) { b.mailDir += "\\EMAIL.DAT" + kNul; },
            0,
            {"ONELINE.DAT"}}};

INSTANTIATE_TEST_SUITE_P(Texts, DirectoryTextTest, testing::ValuesIn(kDirCases),
                         [](const testing::TestParamInfo<DirCase>& info) {
                           return std::string(info.param.name);
                         });

// --- The search for SYSPATHS.CFG ---------------------------------------------

// The search list is "." + ";" + PATH in DOS form, and every element of
// PATH is searched, however long PATH is: a host's PATH is often longer than
// the 255 characters of a DOS text, and the folder at its end still counts.
TEST(BadInputTest, APathOfAnyLengthIsSearchedToItsEnd) {
  for (int beyond : {0, 1, 2000}) {
    SCOPED_TRACE(std::to_string(beyond) + " characters beyond 255");
    Sandbox box;
    box.bbs = MakeBbs(3, 83);
    box.bbs.sysPathsDir = "C:\\CFG";
    MakeCandidate(box.bbs.users[0]);
    box.Write();
    fs::path cfg = HostDirectory(box.root(), "C:\\CFG");
    std::string element = ZForm(cfg);
    // ".;" + "Z:\p" + filler + ";" + element, 255 + beyond characters in all;
    // the filler is cut into elements that each keep a name short of 79.
    size_t filler = 255 - 2 - 4 - 1 - element.size() + static_cast<size_t>(beyond);
    ASSERT_LT(element.size(), 200u);
    // "/p" is "Z:\p" in DOS form on POSIX; Windows takes the element as it is.
#ifdef _WIN32
    std::string elements = "Z:\\p";
#else
    std::string elements = "/p";
#endif
    for (size_t i = 0; i < filler; ++i) elements += i % 50 == 49 ? kPathListSeparator : 'q';
    box.environment["PATH"] = elements + kPathListSeparator + cfg.string();

    RunResult run = box.Run({});

    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.err, EndedRunSummary(box, 1));
    EXPECT_EQ(box.TreeWithoutLog(), box.TreeAfterPass({1}));
  }
}

// A name is cut at 79 characters: through a PATH element of 70 characters
// the search asks for "<element>\SYSPATHS", and that is the file it opens.
TEST(BadInputTest, NamesAreCutAt79Characters) {
  for (const char* fileName : {"SYSPATHS", "SYSPATHS.CFG"}) {
    SCOPED_TRACE(fileName);
    Sandbox box;
    box.bbs = MakeBbs(3, 84);
    box.bbs.omitted = {"SYSPATHS.CFG"};
    MakeCandidate(box.bbs.users[2]);
    box.Write();
    size_t rootForm = ZForm(box.root()).size() + 1;
    ASSERT_LT(rootForm, 60u);
    fs::path cfg = box.root() / std::string(70 - rootForm, 'p');
    ASSERT_EQ(ZForm(cfg).size(), 70u);
    fs::create_directories(cfg);
    WriteBytes(cfg / fileName, FileBytes(box.bbs, "SYSPATHS.CFG"));
    box.environment["PATH"] = cfg.string();

    RunResult run = box.Run({});

    EXPECT_EQ(run.exitCode, 0) << run.out;
    auto tree = box.TreeWithoutLog();
    tree.erase(TreeKey(box.root(), cfg / fileName));
    if (std::string(fileName) == "SYSPATHS") {
      EXPECT_EQ(run.err, EndedRunSummary(box, 1));
      EXPECT_TRUE(tree == box.TreeAfterPass({3}));
    } else {
      // The hint names the name the search really asked for.
      std::string cut = ZForm(cfg) + "\\SYSPATHS";
      EXPECT_EQ(run.err, "sifter: SYSPATHS.CFG, on the host " +
                             (box.CurrentDir() / "SYSPATHS.CFG").string() +
                             ": there is no such file in " + box.CurrentDir().string() +
                             "\nsifter: " + cut + ", on the host " + (cfg / "SYSPATHS").string() +
                             ": there is no such file in " + cfg.string() + "\n");
      EXPECT_TRUE(run.out.starts_with("* Fatal Error: SYSPATHS.CFG not found!")) << run.out;
      EXPECT_TRUE(tree == ExpectedTree(box.bbs, box.root(), {}));
    }
  }
}

// --- Partial last records --------------------------------------------------------

// Partial records at the ends of the message files are never read or
// changed, even when they hold a purged user's number where a record would;
// a vote file of odd length has its last half slot written over when that
// slot is a purged user's, and grows for a user beyond its end.
TEST(BadInputTest, PartialLastRecordsAndAnOddVoteFile) {
  Sandbox box;
  box.bbs = MakeBbs(6, 85);
  BbsFixture& bbs = box.bbs;
  MakeCandidate(bbs.users[2]);
  MakeCandidate(bbs.users[4]);
  std::string partial(581, '\0');
  partial[4] = 3;  // user 3's number where a record holds it
  partial[332] = 0x55;
  bbs.extraBytes["ONELINE.DAT"] = partial;
  bbs.extraBytes["EMAIL.DAT"] = partial.substr(0, 5);
  bbs.votes[0].resize(2);  // VOTE1.DAT: two slots and half of user 3's
  bbs.extraBytes["VOTE1.DAT"] = "\x77";
  bbs.votes[1].resize(3);  // VOTE2.DAT: user 3's whole slot, then a byte
  bbs.extraBytes["VOTE2.DAT"] = "\x66";
  box.Write();

  RunResult run = box.Run({});

  ExpectNormalRun(box, run, {3, 5});
  auto tree = box.TreeWithoutLog();
  std::string vote1 = tree[TreeKey(box.root(), box.Host("VOTE1.DAT"))];
  EXPECT_EQ(vote1.size(), 10u);
  EXPECT_EQ(vote1.substr(4), std::string(6, '\0'));
}

}  // namespace
}  // namespace e2e
