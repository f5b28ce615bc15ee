// Fuzzes a whole run: the input is decoded into a small BBS in memory (user
// records with fuzzed fields, mail and vote files of fuzzed sizes and owners,
// partial last records, sometimes a missing or read-only file), a command
// line and the operator's keys. After the run only the designed bytes may
// have changed: the five purge fields of logged users' records, the deleted
// mark of their mail, their vote slots (a vote file growing with zeros to
// reach one), the index and the log. A run whose options and files are all
// well-formed must also purge exactly the users that an independent reading
// of the selection rules picks, with the answers the keys give.
//
// Before it, on the same files: sifter-preview, and sifter's own pass with
// its purging handler on a read-only file layer. Neither may change a byte,
// and the preview must count the users the selection rules pick. After it:
// the same run with its journal kept, and sifter-undo of that journal,
// which must give every file back as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/ignored_words.h"
#include "app/options.h"
#include "app/preview.h"
#include "app/preview_warnings.h"
#include "app/run.h"
#include "bbsfiles/records.h"
#include "console/report.h"
#include "platform/hints.h"
#include "platform/read_only_env.h"
#include "platform/screen_testing.h"
#include "purge/purge_actions.h"
#include "purge/purge_pass.h"
#include "testsupport/fault_env.h"
#include "testsupport/memory_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/report_text.h"
#include "testsupport/run_stop.h"
#include "testsupport/scripted_holders.h"
#include "testsupport/test_screen.h"
#include "testsupport/undo_run.h"

namespace {

namespace u = bbsfiles::user;
namespace m = bbsfiles::mail;

// Names the failed check's line before aborting, for the crash report.
#define Check(condition) CheckAt(condition, __LINE__)
void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

const char* const kDataDirTexts[] = {"C:\\VBBS\\DATA", "c:\\vbbs\\data\\", "DATA",
                                     "..\\VBBS\\.\\DATA"};
const char* const kMailDirTexts[] = {"C:\\VBBS\\MAIL", "mail", "C:\\VBBS\\MAIL\\"};
const char* const kSystemDirTexts[] = {"C:\\VBBS", ".", "c:\\vbbs\\"};
const char* const kOptionalFiles[] = {"C:\\VBBS\\MAIL\\EMAIL.DAT", "C:\\VBBS\\MAIL\\ONELINE.DAT",
                                      "C:\\VBBS\\VOTE.CFG", "C:\\VBBS\\DATA\\VOTE1.DAT",
                                      "C:\\VBBS\\DATA\\VOTE2.DAT"};

// The options as the independent model reads them.
struct Options {
  bool prompt = false;
  int16_t maxSec = 254;
  int16_t minSec = 1;
  bool notCalled = false;  // the days test depends on the clock: no exact check
  int32_t uploadKLimit = -1;
  int32_t downloadKLimit = 2147483647;
  float postCallRatio = -1.0f;
  float upDownRatio = -1.0f;
  std::string flagLetters;
};

// A quarter-step ratio: exactly representable, so no rounding question.
std::string QuarterText(int32_t quarters) {
  std::string text = std::to_string(quarters / 4);
  if (quarters < 0 && quarters / 4 == 0) text = "-0";
  static const char* const kFractions[] = {"", ".25", ".5", ".75"};
  return text + kFractions[std::abs(quarters % 4)];
}

bool RatioAtMost(int32_t a, int32_t b, float limit) {
  return static_cast<long double>(a) / static_cast<long double>(b) <=
         static_cast<long double>(limit);
}

bool Selected(const bbsfiles::UserRecord& user, const Options& o) {
  const uint8_t* p = user.bytes.data();
  int16_t level = bbsfiles::GetS16(p + u::kSecurityLevel);
  if (level > o.maxSec || level < o.minSec) return false;
  int32_t up = bbsfiles::GetS32(p + u::kUploadK);
  int32_t down = bbsfiles::GetS32(p + u::kDownloadK);
  int32_t calls = bbsfiles::GetS32(p + u::kCallCount);
  int32_t posts = bbsfiles::GetS32(p + u::kPostCount);
  std::string flags(reinterpret_cast<const char*>(p + u::kFlags), u::kFlagsLength);
  if (up <= o.uploadKLimit || down >= o.downloadKLimit) return true;
  if (calls > 0 && RatioAtMost(posts, calls, o.postCallRatio)) return true;
  if (down > 0 && RatioAtMost(up, down, o.upDownRatio)) return true;
  for (char letter : o.flagLetters) {
    if (flags.find(letter) != std::string::npos) return true;
  }
  return false;
}

bbsfiles::UserRecord Purged(bbsfiles::UserRecord user) {
  uint8_t* p = user.bytes.data();
  std::fill(p + u::kHandle, p + u::kHandle + u::kHandleLength, ' ');
  std::fill(p + u::kFlags, p + u::kFlags + u::kFlagsLength, ' ');
  bbsfiles::PutU32(p + u::kClearedOnPurge, 0);
  bbsfiles::PutS16(p + u::kSecurityLevel, 0);
  bbsfiles::PutU16(p + u::kMarkedOnPurge, 1);
  return user;
}

std::string Bytes(const bbsfiles::UserRecord& user) {
  return std::string(user.bytes.begin(), user.bytes.end());
}

int32_t IntFor(FuzzedDataProvider& in, std::initializer_list<int32_t> specials) {
  if (!in.ConsumeBool()) return in.ConsumeIntegral<int32_t>();
  size_t pick = in.ConsumeIntegralInRange<size_t>(0, specials.size() - 1);
  return *(specials.begin() + pick);
}

struct Bbs {
  std::vector<bbsfiles::UserRecord> users;
  std::string userFile, email, oneline, voteCfg, sysPaths;
  std::vector<std::string> votes;  // VOTE1.DAT ... (more than the topics, sometimes)
  int32_t topics = 0;
  bool index = false;
  std::string dataDir, mailDir, systemDir;
};

std::string MailFile(FuzzedDataProvider& in, int32_t users, std::mt19937& random) {
  std::string bytes;
  int count = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < count; ++i) {
    std::string record(m::kSize, '\0');
    for (char& c : record) c = static_cast<char>(random());
    int32_t owner = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, users + 1)
                                     : in.ConsumeIntegral<int32_t>();
    bbsfiles::PutS32(reinterpret_cast<uint8_t*>(record.data()) + m::kUserNumber, owner);
    bytes += record;
  }
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    std::string tail(in.ConsumeIntegralInRange<size_t>(1, m::kSize - 1), '\0');
    if (tail.size() > 8) tail[4] = 1;  // looks like user 1's, but is no record
    bytes += tail;
  }
  return bytes;
}

Bbs MakeBbs(FuzzedDataProvider& in) {
  Bbs bbs;
  std::mt19937 random(in.ConsumeIntegral<uint32_t>());
  bbs.dataDir = in.PickValueInArray(kDataDirTexts);
  bbs.mailDir = in.PickValueInArray(kMailDirTexts);
  bbs.systemDir = in.PickValueInArray(kSystemDirTexts);
  bbsfiles::SystemPaths paths;
  for (uint8_t& b : paths.bytes) b = static_cast<uint8_t>(random());
  bbsfiles::PutText(paths.bytes.data() + bbsfiles::syspaths::kSystemDir, 40, bbs.systemDir);
  bbsfiles::PutText(paths.bytes.data() + bbsfiles::syspaths::kDataDir, 40, bbs.dataDir);
  bbsfiles::PutText(paths.bytes.data() + bbsfiles::syspaths::kMailDir, 40, bbs.mailDir);
  bbs.sysPaths.assign(paths.bytes.begin(), paths.bytes.end());

  int32_t count = in.ConsumeIntegralInRange(0, 16);
  for (int32_t n = 1; n <= count; ++n) {
    bbsfiles::UserRecord user;
    for (uint8_t& b : user.bytes) b = static_cast<uint8_t>(random());
    uint8_t* p = user.bytes.data();
    std::string flags = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 26));
    bbsfiles::PutText(p + u::kFlags, u::kFlagsLength, flags);
    bbsfiles::PutS16(p + u::kSecurityLevel, in.ConsumeBool()
                                                ? in.ConsumeIntegralInRange<int16_t>(-2, 256)
                                                : in.ConsumeIntegral<int16_t>());
    bbsfiles::PutS32(p + u::kCallCount, IntFor(in, {0, 1, -1, 10, INT32_MIN, INT32_MAX}));
    bbsfiles::PutS32(p + u::kPostCount, IntFor(in, {0, 1, -1, 7, INT32_MIN, INT32_MAX}));
    bbsfiles::PutS32(p + u::kUploadK, IntFor(in, {0, -1, 1, 100, INT32_MIN, INT32_MAX}));
    bbsfiles::PutS32(p + u::kDownloadK, IntFor(in, {0, -1, 1, 100, INT32_MIN, INT32_MAX}));
    bbs.users.push_back(user);
    bbs.userFile += Bytes(user);
  }
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    bbs.userFile += std::string(in.ConsumeIntegralInRange<size_t>(1, u::kSize - 1), '\x01');
  }
  bbs.email = MailFile(in, count, random);
  bbs.oneline = MailFile(in, count, random);
  bbs.topics = in.ConsumeIntegralInRange(0, 3);
  bbs.voteCfg.assign(static_cast<size_t>(bbs.topics) * bbsfiles::vote::kTopicSize, 't');
  if (in.ConsumeBool()) bbs.voteCfg += std::string(in.ConsumeIntegralInRange(1, 545), 'p');
  int files = bbs.topics + (in.ConsumeBool() ? 1 : 0);  // sometimes one no topic owns
  for (int k = 1; k <= files; ++k) {
    // Any length, odd ones included: the last half slot is written over.
    bbs.votes.push_back(std::string(in.ConsumeIntegralInRange(0, 2 * count + 3), '\x5a'));
  }
  bbs.index = in.ConsumeBool();
  return bbs;
}

// A command line; false when some argument's meaning is not modelled.
bool MakeArgs(FuzzedDataProvider& in, std::vector<std::string>& args, Options& o) {
  bool modelled = true;
  int count = in.ConsumeIntegralInRange(0, 5);
  for (int i = 0; i < count; ++i) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
        args.push_back(in.ConsumeBool() ? "/prompt" : "/PROMPT");
        o.prompt = true;
        break;
      case 1: {
        int16_t v = in.ConsumeIntegral<int16_t>();
        args.push_back("/MAXSEC=" + std::to_string(v));
        o.maxSec = v;
        break;
      }
      case 2: {
        int16_t v = in.ConsumeIntegralInRange<int16_t>(-5, 300);
        args.push_back("/minsec=" + std::to_string(v));
        o.minSec = v;
        break;
      }
      case 3: {
        int32_t v = IntFor(in, {0, -1, 100, INT32_MIN, INT32_MAX});
        args.push_back("/ULK=" + std::to_string(v));
        o.uploadKLimit = v;
        break;
      }
      case 4: {
        int32_t v = IntFor(in, {0, -1, 100, INT32_MIN, INT32_MAX});
        args.push_back("/DLK=" + std::to_string(v));
        o.downloadKLimit = v;
        break;
      }
      case 5: {
        int32_t q = in.ConsumeIntegralInRange(-8, 200);
        args.push_back("/PCR=" + QuarterText(q));
        o.postCallRatio = static_cast<float>(q) / 4.0f;
        break;
      }
      case 6: {
        int32_t q = in.ConsumeIntegralInRange(-8, 200);
        args.push_back("/UDR=" + QuarterText(q));
        o.upDownRatio = static_cast<float>(q) / 4.0f;
        break;
      }
      case 7: {
        std::string letters = in.ConsumeRandomLengthString(30);
        // Letters only: a word never holds a blank or control byte.
        letters.erase(std::remove_if(letters.begin(), letters.end(),
                                     [](char c) { return static_cast<uint8_t>(c) <= 32; }),
                      letters.end());
        args.push_back("/FLAG=" + letters);
        for (char& c : letters) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        while (!letters.empty() && letters.back() == ' ') letters.pop_back();
        o.flagLetters = letters.substr(0, 26);
        break;
      }
      case 8:
        args.push_back("/NOTCALLED=" + std::to_string(in.ConsumeIntegralInRange(-1, 30000)));
        o.notCalled = true;
        break;
      default:
        args.push_back(in.ConsumeRandomLengthString(24));
        modelled = false;
    }
  }
  return modelled;
}

std::vector<int32_t> LoggedUsers(const std::string& log) {
  std::vector<int32_t> users = testsupport::LoggedUserNumbers(log);
  Check(std::is_sorted(users.begin(), users.end()));
  Check(std::adjacent_find(users.begin(), users.end()) == users.end());
  return users;
}

// True when now is the first bytes of written over the rest of old: a
// record write that came up short (or whole, or not at all).
bool IsCutWrite(const std::string& now, const std::string& old, const std::string& written) {
  size_t at = 0;
  while (at < now.size() && now[at] == written[at]) ++at;
  return now.compare(at, std::string::npos, old, at, std::string::npos) == 0;
}

// Whole records of a mail file: each unchanged or a logged owner's record
// with its mark set (the cut user's record possibly half written); a
// partial tail unchanged. Collects, per logged owner, whether each of its
// records is marked, in file order.
void CheckMail(const std::string& before, const std::optional<std::string>& after,
               const std::set<int32_t>& logged, std::optional<int32_t> cut,
               std::map<int32_t, std::vector<bool>>& marks) {
  if (!after) return;  // omitted
  Check(after->size() == before.size());
  size_t whole = before.size() / m::kSize * m::kSize;
  Check(after->compare(whole, std::string::npos, before, whole, std::string::npos) == 0);
  for (size_t at = 0; at < whole; at += m::kSize) {
    std::string old = before.substr(at, m::kSize);
    std::string now = after->substr(at, m::kSize);
    int32_t owner = bbsfiles::GetS32(reinterpret_cast<const uint8_t*>(old.data()) + m::kUserNumber);
    std::string marked = old;
    bbsfiles::PutU16(reinterpret_cast<uint8_t*>(marked.data()) + m::kDeletedMark, 1);
    bool isMarked = now == marked && logged.count(owner) != 0;
    Check(now == old || isMarked || (owner == cut && IsCutWrite(now, old, marked)));
    if (logged.count(owner) != 0) marks[owner].push_back(now == marked);
  }
}

// Only logged users' slots changed, to 0; a grown file ends at a logged
// user's slot, with zeros up to it.
void CheckVotes(const std::string& before, const std::string& after,
                const std::set<int32_t>& logged, std::optional<int32_t> cut) {
  Check(after.size() >= before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    bool inLoggedSlot = logged.count(static_cast<int32_t>(i / 2 + 1)) != 0;
    if (i < before.size() && after[i] == before[i]) continue;
    // Bytes past the old end read as zero, written or not.
    Check((inLoggedSlot || i >= before.size()) && after[i] == '\0');
  }
  if (after.size() > before.size()) {
    // A slot write cut after its first byte leaves the file one short.
    bool cutSlot = cut && after.size() == static_cast<size_t>(*cut) * 2 - 1;
    Check(cutSlot ||
          (after.size() % 2 == 0 && logged.count(static_cast<int32_t>(after.size() / 2)) != 0));
  }
}

void CheckVotesCleared(const std::string& after, const std::set<int32_t>& done) {
  for (int32_t n : done) {
    size_t at = static_cast<size_t>(n - 1) * 2;
    Check(after.size() >= at + 2 && after[at] == '\0' && after[at + 1] == '\0');
  }
}

size_t ModelSelectedCount(const Bbs& bbs, const Options& options) {
  size_t selected = 0;
  for (const bbsfiles::UserRecord& user : bbs.users) selected += Selected(user, options) ? 1 : 0;
  return selected;
}

// The preview on env: it changes nothing, asks nobody and, when the model
// knows the options, counts the users they select. A missing or read-only
// file (broken) is a stop it foresees: 2 or 5. Returns its exit code.
int CheckPreview(testsupport::MemoryEnv& env, const Bbs& bbs, const std::vector<std::string>& args,
                 const Options& options, bool modelled, bool broken) {
  const auto before = env.files();
  std::string screen;
  int code = testsupport::RunOnTestScreen(env, &screen, [&] { return app::RunPreview(args); });
  Check(env.files() == before);
  Check(env.OpenHandles() == 0);
  // A word sifter would ignore that looks like an option (a typo such as
  // /PROMTP) ends a preview with nothing else to stop it in 64.
  const bool mistyped = !app::IgnoredOptionLikeWords(args).empty();
  const bool listed = code == 0 || (mistyped && code == app::kIgnoredOptionExitCode);
  // A partial SYSPATHS.CFG is never made.
  Check(listed || code == 205 || code == 100 || (broken && (code == 2 || code == 5)));
  if (!modelled || options.notCalled) return code;
  Check(listed || broken);
  std::string count = std::to_string(ModelSelectedCount(bbs, options)) + " of " +
                      std::to_string(bbs.users.size()) + " users selected.\n";
  Check(screen.find(count) != std::string::npos);
  return code;
}

// Purges every candidate at once, without the log a run would have: its
// first change is a user record, or the index at the end.
class PurgeAllHandler : public purge::CandidateHandler {
 public:
  explicit PurgeAllHandler(const bbsfiles::SystemPaths& paths) : paths_(paths) {}
  void StartList(const std::string&, int32_t) override { console::ShowColumnHeaderOnScreen(); }
  Answer Confirm(int32_t, const bbsfiles::UserRecord&) override { return {true, false}; }
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override {
    purge::PurgeUser(paths_, userNumber, user, userFile);
  }
  void FinishList() override { purge::RemoveUserIndex(paths_); }

 private:
  bbsfiles::SystemPaths paths_;
};

// sifter's pass, told to purge every candidate, on a read-only layer over
// env: whatever it tries, the files stay as they are.
void CheckReadOnlyPurge(testsupport::MemoryEnv& env, const Bbs& bbs,
                        const std::vector<std::string>& args) {
  const auto before = env.files();
  bbsfiles::SystemPaths paths;
  std::copy(bbs.sysPaths.begin(), bbs.sysPaths.end(), paths.bytes.begin());
  platform::ReadOnlyEnv readOnly(env);
  std::string screen;
  int code = testsupport::RunOnTestScreen(readOnly, &screen, [&] {
    return testsupport::ExitCodeOf([&] {
      purge::PurgeOptions options = app::ParseOptions(args);
      PurgeAllHandler purging(paths);
      purge::RunPurgePass(paths, options, purging);
    });
  });
  Check(env.files() == before);
  // Each change is refused with 5; otherwise the pass found nothing to
  // change, or an option or a file stopped it first.
  Check(code == 5 || code == -1 || code == 0 || code == 205 || code == 100);
}

// The same run with its journal kept, the same failure injected at the
// same count of operations (it may land elsewhere, with the journal's own
// reads among them): whatever the run did, sifter-undo of its journal gives
// every file back, the index apart.
template <typename Run>
void CheckUndo(testsupport::MemoryEnv& env, platform::Env& faulty,
               const std::map<std::string, std::string>& before, Run run) {
  testsupport::MemoryJournalStore journal;
  run(faulty, journal);
  std::vector<std::string> runs = testsupport::RunIds(journal);
  auto withoutIndex = [](std::map<std::string, std::string> files) {
    files.erase("C:\\VBBS\\DATA\\USERFILE.IDX");
    return files;
  };
  // A stop leaves the run's files open, as designed; the undo closes its own.
  size_t leftOpen = env.OpenHandles();
  if (!runs.empty()) {
    Check(runs.size() == 1);
    testsupport::ScopedEnv scoped(env);
    testsupport::UndoResult undo = testsupport::RunUndoInProcess({runs[0]}, &journal);
    Check(undo.exitCode == 0);
  }
  Check(withoutIndex(env.files()) == withoutIndex(before));
  Check(env.OpenHandles() == leftOpen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Bbs bbs = MakeBbs(in);
  std::vector<std::string> args;
  Options options;
  bool modelled = MakeArgs(in, args, options);

  // The BBS is in memory, where no other process can hold its files.
  testsupport::ScriptedHolders nobody;
  platform::ScopedHolderSource noNeighbours(nobody);
  testsupport::MemoryEnv env('C', "VBBS");
  env.AddDirectory("C:\\VBBS\\DATA");
  env.AddDirectory("C:\\VBBS\\MAIL");
  env.SetFile("C:\\VBBS\\SYSPATHS.CFG", bbs.sysPaths);
  env.SetFile("C:\\VBBS\\DATA\\USERFILE.DAT", bbs.userFile);
  env.SetFile("C:\\VBBS\\MAIL\\EMAIL.DAT", bbs.email);
  env.SetFile("C:\\VBBS\\MAIL\\ONELINE.DAT", bbs.oneline);
  env.SetFile("C:\\VBBS\\VOTE.CFG", bbs.voteCfg);
  for (size_t k = 1; k <= bbs.votes.size(); ++k) {
    env.SetFile("C:\\VBBS\\DATA\\VOTE" + std::to_string(k) + ".DAT", bbs.votes[k - 1]);
  }
  if (bbs.index) env.SetFile("C:\\VBBS\\DATA\\USERFILE.IDX", "idx");
  // Now and then a file the purge needs is missing or read-only.
  bool broken = false;
  // (7, not 0: an input used up gives 0s, and should mostly run whole.)
  if (in.ConsumeIntegralInRange(0, 7) == 7) {
    std::string victim = in.PickValueInArray(kOptionalFiles);
    if (env.File(victim)) {
      broken = true;
      if (in.ConsumeBool()) {
        env.SetReadOnly(victim, true);
      } else {
        env.SetFile(victim + ".OLD", *env.File(victim));
        env.Delete(victim);
      }
    }
  }
  // The files before the run, for the same run with its journal kept.
  testsupport::MemoryEnv journaled = env;
  // Now and then one file operation fails or comes up short (a disk
  // filling, a drive going away), at any point of the run.
  testsupport::FaultEnv faulty(env);
  testsupport::FaultEnv journaledFaulty(journaled);
  bool injected = false;
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 6: {
      int k = in.ConsumeIntegralInRange(1, 600);
      faulty.FailOperation(testsupport::FileOp::kAny, k, 152);
      journaledFaulty.FailOperation(testsupport::FileOp::kAny, k, 152);
      injected = true;
      break;
    }
    case 7: {
      int k = in.ConsumeIntegralInRange(1, 600);
      size_t bytes = in.ConsumeIntegralInRange<size_t>(0, u::kSize - 1);
      faulty.ShortenOperation(testsupport::FileOp::kAny, k, bytes);
      journaledFaulty.ShortenOperation(testsupport::FileOp::kAny, k, bytes);
      injected = true;
      break;
    }
  }
  std::string keys = in.ConsumeRemainingBytesAsString();
  const auto before = env.files();
  int previewCode = CheckPreview(env, bbs, args, options, modelled, broken);
  CheckReadOnlyPurge(env, bbs, args);

  auto runSifter = [&](platform::Env& files, platform::JournalStore* journal) {
    testsupport::ScopedEnv scoped(files);
    platform::ScreenStartForTesting(nullptr, testsupport::KeysOf(keys));
    int result = app::RunSifter(args, journal);
    platform::ScreenFinish();
    platform::TakeHints();
    return result;
  };
  int code = runSifter(faulty, nullptr);
  CheckUndo(
      journaled, journaledFaulty, before,
      [&](platform::Env& files, platform::JournalStore& journal) { runSifter(files, &journal); });

  // The log and what it says was purged. Only a failure while SYSPATHS.CFG
  // is found and read, or of the log's creation, leaves no log, and then
  // nothing else changed.
  auto log = env.File("C:\\VBBS\\DATA\\SIFTER.LOG");
  if (!log) {
    Check(injected && code != 255);
    auto files = env.files();
    Check(files == before);
    return 0;
  }
  std::vector<int32_t> loggedList = LoggedUsers(*log);
  std::set<int32_t> logged(loggedList.begin(), loggedList.end());
  // What the preview foresaw is what the run came to, unless a fault came
  // up that only trying shows, or the operator's answers kept the run from
  // its first purge: a stop of the run was foreseen, and a run that purged
  // and ended normally had nothing to foresee.
  // (The preview's 64 for a mistyped option stands for sifter's 0.)
  if (previewCode == app::kIgnoredOptionExitCode && !app::IgnoredOptionLikeWords(args).empty()) {
    previewCode = 0;
  }
  if (!injected && !options.notCalled && code != 255 && (code != 0 || !logged.empty())) {
    Check(previewCode == code);
  }
  for (int32_t n : logged) Check(n >= 1 && n <= static_cast<int32_t>(bbs.users.size()));
  // A break comes only at a console write or key read, so only a run-time
  // error can leave the last logged user's purge unfinished.
  bool complete = code == 0 || code == 255;
  // The user whose purge a run-time error cut short, if any: its record or
  // one of its mail records or slots may be half written.
  std::optional<int32_t> cut;
  if (!complete && injected && !loggedList.empty()) cut = loggedList.back();

  // USERFILE.DAT: every logged user's record purged, nothing else changed.
  std::string users = *env.File("C:\\VBBS\\DATA\\USERFILE.DAT");
  Check(users.size() == bbs.userFile.size());
  Check(users.compare(bbs.users.size() * u::kSize, std::string::npos, bbs.userFile,
                      bbs.users.size() * u::kSize, std::string::npos) == 0);
  for (size_t i = 0; i < bbs.users.size(); ++i) {
    std::string now = users.substr(i * u::kSize, u::kSize);
    std::string old = Bytes(bbs.users[i]);
    std::string purged = Bytes(Purged(bbs.users[i]));
    int32_t n = static_cast<int32_t>(i + 1);
    if (n == cut) {
      Check(IsCutWrite(now, old, purged));
    } else {
      Check(logged.count(n) != 0 ? now == purged : now == old);
    }
  }

  // Mail: marks only on logged users' records; complete for all but a
  // last user cut short, whose marked records come first in file order.
  std::map<int32_t, std::vector<bool>> marks;
  CheckMail(bbs.email, env.File("C:\\VBBS\\MAIL\\EMAIL.DAT"), logged, cut, marks);
  CheckMail(bbs.oneline, env.File("C:\\VBBS\\MAIL\\ONELINE.DAT"), logged, cut, marks);
  for (const auto& [owner, marked] : marks) {
    bool last = owner == loggedList.back();
    if (!last || complete) {
      Check(std::all_of(marked.begin(), marked.end(), [](bool b) { return b; }));
    } else {
      Check(std::is_sorted(marked.begin(), marked.end(), std::greater<bool>()));
    }
  }

  // Vote files of the topics: only logged users' slots, set to 0. Files
  // beyond the topics, SYSPATHS.CFG and VOTE.CFG never change.
  std::set<int32_t> allButLast = logged;
  if (!complete && !loggedList.empty()) allButLast.erase(loggedList.back());
  for (size_t k = 1; k <= bbs.votes.size(); ++k) {
    auto now = env.File("C:\\VBBS\\DATA\\VOTE" + std::to_string(k) + ".DAT");
    if (!now) continue;
    if (static_cast<int32_t>(k) > bbs.topics) {
      Check(*now == bbs.votes[k - 1]);
    } else {
      CheckVotes(bbs.votes[k - 1], *now, logged, cut);
      CheckVotesCleared(*now, allButLast);
    }
  }
  for (const auto& [key, bytes] : env.files()) {
    if (key == "C:\\VBBS\\DATA\\SIFTER.LOG") continue;
    bool dataFile = key.ends_with("USERFILE.DAT") || key.ends_with("EMAIL.DAT") ||
                    key.ends_with("ONELINE.DAT") || key.find("\\VOTE") != std::string::npos;
    Check(before.count(key) != 0);  // no file is created but the log
    if (!dataFile || key.ends_with("VOTE.CFG") || key.ends_with(".OLD")) {
      Check(bytes == before.at(key));
    }
  }
  bool indexThere = env.File("C:\\VBBS\\DATA\\USERFILE.IDX").has_value();
  // A malformed option ends the run with 0 before the pass, the header
  // lines unwritten.
  bool headerLogged = std::count(log->begin(), log->end(), '\n') >= 5;
  bool passEnded = code == 0 && headerLogged;
  if (injected) {
    // A failed search keeps the index; a failed close of the log comes
    // after its removal.
    Check(indexThere || !bbs.index || headerLogged);
  } else {
    Check(indexThere == (bbs.index && !passEnded));
  }

  // A run with every file in place and every option understood ends by the
  // model: the selected users, asked in turn when prompting, are purged.
  if (!broken && !injected && modelled && !options.notCalled) {
    std::vector<int32_t> expected;
    size_t key = 0;
    int expectedCode = 0;
    for (size_t i = 0; i < bbs.users.size() && expectedCode == 0; ++i) {
      if (!Selected(bbs.users[i], options)) continue;
      char answer = 'Y';
      if (options.prompt) {
        answer = 0;
        while (answer == 0 && key < keys.size()) {
          char c = static_cast<char>(std::toupper(static_cast<uint8_t>(keys[key++])));
          if (c == 'Y' || c == '\r') answer = 'Y';
          if (c == 'N') answer = 'N';
        }
        if (answer == 0) expectedCode = 255;
      }
      if (answer == 'Y') expected.push_back(static_cast<int32_t>(i + 1));
    }
    Check(code == expectedCode);
    Check(loggedList == expected);
  } else {
    Check(code == 0 || code == 255 || code == 2 || code == 5 || code == 205 ||
          (injected && (code == 152 || code == 100 || code == 101)));
  }
  return 0;
}
