// sifter, then sifter-undo of its run, on random BBSs and a table of option
// sets: every file of the BBS is byte for byte what it was, apart from
// USERFILE.IDX, which either run may have deleted.
//
// The BBSs are random in everything the purge and the undo care about:
// security levels, counters and flags that the options select on, mail of
// purged and kept users (marked or not, of users who do not exist), vote
// files shorter than the user file or ending inside a slot, a partial last
// user record, a log of an earlier run or none, the user file in the
// current folder, the index in either folder, host names in another letter
// case. SIFTER_UNDO_ROUND_TRIP_BBS sets how many (40 by default, so that
// the suite stays quick; the full count is run by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

int BbsCount() {
  const char* value = std::getenv("SIFTER_UNDO_ROUND_TRIP_BBS");
  return value != nullptr && *value != '\0' ? std::atoi(value) : 40;
}

template <typename T>
T Pick(std::mt19937& random, std::initializer_list<T> values) {
  auto it = values.begin();
  std::advance(it, std::uniform_int_distribution<size_t>(0, values.size() - 1)(random));
  return *it;
}

BbsFixture RandomBbs(uint32_t seed, int32_t now) {
  std::mt19937 random(seed);
  int users = std::uniform_int_distribution<int>(0, 45)(random);
  BbsFixture bbs = MakeBbs(users, seed);
  for (FixtureUser& user : bbs.users) {
    user.securityLevel = Pick<int16_t>(random, {0, 1, 5, 10, 50, 100, 200, 254, 255, -3});
    user.uploadK = Pick<int32_t>(random, {-1, 0, 100, 5000, 90000});
    user.downloadK = Pick<int32_t>(random, {0, 10, 1000, 50000, 2147483647});
    user.callCount = Pick<int32_t>(random, {0, 1, 10, 300});
    user.postCount = Pick<int32_t>(random, {-1, 0, 5, 900});
    user.flags = Pick<std::string>(random, {"", "A", "B C", "xyz", "ZA"});
    user.lastCallTime = now - std::uniform_int_distribution<int32_t>(-86400, 800 * 86400)(random);
  }
  // More mail, some for users that are not there, some already marked.
  int extra = std::uniform_int_distribution<int>(0, 20)(random);
  for (int i = 0; i < extra; ++i) {
    int32_t owner = std::uniform_int_distribution<int32_t>(1, users + 2)(random);
    uint16_t mark = Pick<uint16_t>(random, {0, 0, 1, 2});
    (random() % 2 ? bbs.email : bbs.oneline).push_back(MakeMail(bbs, owner, mark));
  }
  int topics = std::uniform_int_distribution<int>(0, 4)(random);
  SetVoteTopics(bbs, topics);
  bbs.votes.resize(static_cast<size_t>(topics));
  for (auto& slots : bbs.votes) {
    slots.resize(std::uniform_int_distribution<size_t>(0, static_cast<size_t>(users) + 2)(random));
    for (uint16_t& slot : slots) slot = static_cast<uint16_t>(random() % 3 == 0 ? 0 : random());
  }
  if (topics >= 2 && random() % 3 == 0) bbs.extraBytes["VOTE2.DAT"] = "\x05";  // inside a slot
  if (random() % 4 == 0) bbs.extraBytes["USERFILE.DAT"] = std::string(100, 'p');
  if (random() % 2 == 0) bbs.oldLog = "the log of the run before\r\n   with two lines\r\n";
  bbs.userIndex = Pick(random, {IndexPlace::kNone, IndexPlace::kDataDir, IndexPlace::kCurrentDir,
                                IndexPlace::kBoth});
  bbs.userFileInCurrentDir = random() % 8 == 0;
  if (random() % 3 == 0) {
    bbs.hostNames["EMAIL.DAT"] = "email.dat";
    bbs.hostNames["VOTE1.DAT"] = "Vote1.dat";
    bbs.hostNames["SIFTER.LOG"] = "sifter.log";
  }
  return bbs;
}

struct OptionSet {
  std::vector<std::string> args;
  bool prompt = false;  // answers from the seed's random keys
};

const std::vector<OptionSet> kOptionSets = {
    {{}},
    {{"/NOTCALLED=0"}},
    {{"/NOTCALLED=365", "/MAXSEC=60"}},
    {{"/FLAG=AB"}},
    {{"/PCR=1.5", "/UDR=0.5"}},
    {{"/ULK=500", "/DLK=2000", "/MINSEC=0", "/MAXSEC=255"}},
    {{"/MINSEC=0", "/MAXSEC=0", "/ULK=2147483647"}},
    {{"/NOTCALLED=30", "/PROMPT"}, true},
};

// Every file below the tree's root, the data folder's index left out.
std::map<std::string, std::string> TreeWithoutIndex(const Sandbox& box) {
  auto tree = ReadTree(box.root());
  tree.erase(TreeKey(box.root(), box.Host("USERFILE.IDX")));
  return tree;
}

TEST(UndoRoundTripTest, SifterThenUndoGivesEveryFileBack) {
  const int bbsCount = BbsCount();
  std::mt19937 keys(77);
  int runs = 0;
  int purged = 0;
  int extended = 0;
  int stopped = 0;
  for (int b = 0; b < bbsCount; ++b) {
    for (size_t o = 0; o < kOptionSets.size(); ++o) {
      const OptionSet& options = kOptionSets[o];
      SCOPED_TRACE("BBS " + std::to_string(b) + ", options " + std::to_string(o));
      Sandbox box;
      // Many runs: the journal's syncs, which a power cut needs and this
      // test does not, would take most of its time.
      box.environment["SIFTER_JOURNAL_SYNC"] = "off";
      box.bbs = RandomBbs(1000 + static_cast<uint32_t>(b), static_cast<int32_t>(time(nullptr)));
      box.Write();
      auto before = TreeWithoutIndex(box);
      std::optional<std::string> answers;
      if (options.prompt) {
        answers.emplace();
        for (int i = 0; i < 80; ++i) answers->push_back("yYn\r"[keys() % 4]);
      }
      // Whatever the run ends with (an index only in the current folder
      // stops it with 2 at the end, the answers may run out), its journal
      // puts it back.
      RunResult sifter = box.Run(options.args, answers);
      if (sifter.exitCode != 0) ++stopped;
      std::vector<std::string> journals = box.JournalRuns();
      ASSERT_EQ(journals.size(), 1u);
      // A new log gets the name as sifter writes it.
      fs::path logPath = box.Host("SIFTER.LOG");
      if (!fs::exists(logPath)) logPath = HostDirectory(box.root(), box.bbs.dataDir) / "SIFTER.LOG";
      std::string log = fs::exists(logPath) ? ReadBytes(logPath) : "";
      int purgedHere = 0;
      for (size_t at = log.find("\r\n     #"); at != std::string::npos;
           at = log.find("\r\n     #", at + 1)) {
        ++purgedHere;
      }
      purged += purgedHere;
      // Standard error holds nothing but the hint of the stop at the index
      // and the summary of the run: the journal has nothing to complain of.
      if (sifter.exitCode == 2) {
        EXPECT_EQ(
            sifter.err.rfind("sifter: " + box.bbs.dataDir + "\\USERFILE.IDX, on the host ", 0), 0u)
            << sifter.err;
        std::string summary = purgedHere > 0 ? StoppedRunSummary(box, purgedHere) : "";
        EXPECT_TRUE(sifter.err.ends_with(summary)) << sifter.err;
        EXPECT_EQ(std::count(sifter.err.begin(), sifter.err.end(), '\n'),
                  1 + std::count(summary.begin(), summary.end(), '\n'))
            << sifter.err;
      } else if (sifter.exitCode == 255) {
        // The answers ran out at a question.
        EXPECT_EQ(sifter.err,
                  purgedHere > 0 ? StoppedRunSummary(box, purgedHere, "", "the break") : "");
      } else {
        EXPECT_EQ(sifter.err, EndedRunSummary(box, purgedHere));
      }
      for (int k = 1; k <= box.bbs.voteTopics; ++k) {
        std::string name = "VOTE" + std::to_string(k) + ".DAT";
        if (fs::file_size(box.Host(name)) > FileBytes(box.bbs, name).size()) ++extended;
      }

      RunResult undo = box.Undo({journals[0]});
      EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
      EXPECT_TRUE(SameTree(TreeWithoutIndex(box), before)) << undo.out;
      ++runs;
      if (HasFailure()) return;
    }
  }
  std::cout << "[ round    ] " << bbsCount << " BBSs x " << kOptionSets.size()
            << " option sets: " << runs << " runs of sifter and sifter-undo, " << purged
            << " users purged and restored, " << extended << " vote files extended and cut back, "
            << stopped << " runs that stopped early; every file as it was\n";
}

}  // namespace
}  // namespace e2e
