#include "app/preview_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <memory>
#include <string_view>

#include "app/counts_chart.h"
#include "app/files_read_env.h"
#include "app/ignored_words.h"
#include "app/options.h"
#include "app/preview.h"
#include "app/preview_warnings.h"
#include "app/run.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "console/colour.h"
#include "console/report.h"
#include "console/stop_messages.h"
#include "platform/env.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "platform/read_only_env.h"
#include "platform/screen.h"
#include "purge/purge_pass.h"
#include "support/clock_seconds.h"
#include "support/extended.h"

namespace app {

namespace {

const std::vector<int32_t> kDayValues = {30, 90, 180, 365, 730, 1095, 1825};
const std::vector<int32_t> kUploadValues = {0, 10, 100, 1000, 10000};
const std::vector<int32_t> kDownloadValues = {1000, 10000, 100000, 1000000};
const std::vector<std::string> kPostCallValues = {"0", "0.01", "0.1", "0.5", "1"};
const std::vector<std::string> kUpDownValues = {"0", "0.01", "0.05", "0.1", "0.5"};
// How many round values stand around a value given: at most two on either
// side, four in all.
constexpr size_t kAround = 4;

// 0, then 1, 2 and 5 times the powers of ten, as far as 32 bits go.
std::vector<int64_t> RoundWholeNumbers() {
  std::vector<int64_t> numbers = {0};
  for (int64_t power = 1; power <= 1000000000; power *= 10) {
    for (int64_t step : {1, 2, 5}) {
      if (step * power <= INT32_MAX) numbers.push_back(step * power);
    }
  }
  return numbers;
}

// 0, then 1, 2 and 5 times the powers of ten from a thousandth to a
// thousand, as texts.
const std::vector<std::string> kRoundRatios = {
    "0", "0.001", "0.002", "0.005", "0.01", "0.02", "0.05", "0.1", "0.2", "0.5",
    "1", "2",     "5",     "10",    "20",   "50",   "100",  "200", "500", "1000"};

// The ratio option's value as sifter reads the text.
float RatioOf(const std::string& text) { return ParseOptions({"/PCR=" + text}).postCallRatio; }

// The shortest text that reads back as the float.
std::string FloatText(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Of round, the kAround values nearest given on either side (two below and
// two above, the other side making up for one that has fewer), and given
// itself, in order.
template <typename T>
std::vector<T> Around(const std::vector<T>& round, T given) {
  std::vector<T> below, above;
  for (T value : round) {
    if (value < given) below.push_back(value);
    if (value > given) above.push_back(value);
  }
  std::reverse(below.begin(), below.end());  // nearest first
  size_t fromBelow = std::min(below.size(), kAround / 2);
  size_t fromAbove = std::min(above.size(), kAround - fromBelow);
  fromBelow = std::min(below.size(), kAround - fromAbove);
  std::vector<T> chosen(below.begin(), below.begin() + static_cast<long>(fromBelow));
  chosen.insert(chosen.end(), above.begin(), above.begin() + static_cast<long>(fromAbove));
  chosen.push_back(given);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

CountSection WholeSection(const std::string& option, const std::string& title, Criterion criterion,
                          const std::vector<int32_t>& values, std::optional<int32_t> given) {
  CountSection section{option, title, criterion, {}};
  std::vector<int64_t> all(values.begin(), values.end());
  if (given) {
    std::vector<int64_t> round = RoundWholeNumbers();
    all = criterion == Criterion::kDays ? all : Around<int64_t>(round, *given);
    if (std::find(all.begin(), all.end(), *given) == all.end()) all.push_back(*given);
    std::sort(all.begin(), all.end());
  }
  for (int64_t value : all) {
    CountRow row;
    row.value = std::to_string(value);
    row.whole = static_cast<int32_t>(value);
    row.given = given && value == *given;
    section.rows.push_back(row);
  }
  return section;
}

CountSection RatioSection(const std::string& option, const std::string& title, Criterion criterion,
                          const std::vector<std::string>& values, std::optional<float> given) {
  CountSection section{option, title, criterion, {}};
  std::vector<std::pair<float, std::string>> all;
  if (given) {
    std::vector<float> round;
    for (const std::string& text : kRoundRatios) round.push_back(RatioOf(text));
    for (float value : Around<float>(round, *given)) {
      std::string text = value == *given ? FloatText(*given) : "";
      for (const std::string& candidate : kRoundRatios) {
        if (text.empty() && RatioOf(candidate) == value) text = candidate;
      }
      all.push_back({value, text});
    }
  } else {
    for (const std::string& text : values) all.push_back({RatioOf(text), text});
  }
  for (const auto& [value, text] : all) {
    CountRow row;
    row.value = text;
    row.ratio = value;
    row.given = given && value == *given;
    section.rows.push_back(row);
  }
  return section;
}

// Whether a rule other than the criterion matched.
bool OthersMatch(unsigned matched, Criterion criterion) {
  return (matched & ~(1u << static_cast<unsigned>(criterion))) != 0;
}

// A flag character that a /FLAG= value can hold: no blank or control byte
// (the command line splits there), no lower-case letter (it is upper-cased).
constexpr bool CanBeAsked(uint8_t c) { return c > 32 && !(c >= 'a' && c <= 'z'); }

// The characters that CanBeAsked, as a 256-bit set.
constexpr std::array<uint64_t, 4> kAskable = [] {
  std::array<uint64_t, 4> set{};
  for (int b = 0; b < 256; ++b) {
    if (CanBeAsked(static_cast<uint8_t>(b))) set[b >> 6] |= uint64_t{1} << (b & 63);
  }
  return set;
}();

// The counts of the flag characters, one slot per byte, made into rows
// once the walk has seen every user.
struct FlagTally {
  std::array<int32_t, 256> holders{};   // users in the range holding it
  std::array<int32_t, 256> alone{};     // of them, not selected by the others' defaults
  std::array<int32_t, 256> combined{};  // of them, not selected by the other options given
  std::array<int32_t, 256> sysop{};     // of those, sysop users
  int32_t othersDefault = 0;            // users the others' defaults select
  int32_t othersGiven = 0;              // users the other options given select
  int32_t othersGivenSysop = 0;
};

namespace field = bbsfiles::user;

// What the counts read of the user records: not the whole records but the
// run of each one's bytes from the flags to the last call, 575 of its 1048
// bytes, by a field read (on a POSIX host straight from a mapping of the
// file; elsewhere from whole records read 256 KiB at a time, as a block
// read would). Copying the whole records out would cost more than all the
// counting.
class CountedFields {
 public:
  static constexpr size_t kOffset = field::kFlags;
  static constexpr size_t kSize = field::kLastCallTime + 4 - kOffset;

  explicit CountedFields(size_t records)
      : bytes_(std::make_unique_for_overwrite<uint8_t[]>(records * kSize)) {}

  // Reads the fields of records first .. first+count-1 and returns how many
  // records came whole; a failed read stops the run as reading the first of
  // them would.
  int32_t Read(bbsfiles::RecordFile& file, int32_t first, int32_t count) {
    bbsfiles::FieldsRead read =
        bbsfiles::ReadRecordFields(file, first, count, kOffset, kSize, bytes_.get());
    if (read.error != 0) {
      bbsfiles::RuntimeErrorStop(read.error, file.role, bbsfiles::FileStep::kRead);
    }
    return read.records;
  }

  // A user's fields by their offsets in the record.
  class User {
   public:
    explicit User(const uint8_t* bytes) : bytes_(bytes) {}
    int16_t S16(size_t offset) const { return bbsfiles::GetS16(bytes_ + (offset - kOffset)); }
    int32_t S32(size_t offset) const { return bbsfiles::GetS32(bytes_ + (offset - kOffset)); }
    std::string_view Text(size_t offset, size_t length) const {
      return std::string_view(reinterpret_cast<const char*>(bytes_ + (offset - kOffset)), length);
    }

   private:
    const uint8_t* bytes_;
  };

  User Of(int32_t i) const { return User(bytes_.get() + static_cast<size_t>(i) * kSize); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

// Every field the counts read lies in the run.
constexpr bool InRun(size_t offset, size_t size) {
  return offset >= CountedFields::kOffset &&
         offset + size <= CountedFields::kOffset + CountedFields::kSize;
}
static_assert(InRun(field::kFlags, field::kFlagsLength) && InRun(field::kSecurityLevel, 2) &&
              InRun(field::kCallCount, 4) && InRun(field::kUploadK, 4) &&
              InRun(field::kDownloadK, 4) && InRun(field::kPostCount, 4) &&
              InRun(field::kLastCallTime, 4));

class Counter {
 public:
  explicit Counter(const purge::PurgeOptions& options)
      : options_(options), sections_(CountSections(options)) {
    rangeOnly_.minSec = options.minSec;
    rangeOnly_.maxSec = options.maxSec;
    for (const CountSection& section : sections_) {
      std::vector<support::Extended>& limits = ratioLimits_.emplace_back();
      for (const CountRow& row : section.rows) limits.push_back(purge::RatioLimit(row.ratio));
    }
  }

  // Records of the user file as one block read them, the first being user
  // firstUser: the fields are read in place, as bbsfiles::UserRecord's
  // would be. Every days test of the block is made at the seconds count
  // clock. Each row's test runs over the block's users in the range in one
  // loop, so that the test is chosen once per row, not once per user.
  void CountBlock(int32_t firstUser, const CountedFields& fields, int32_t count, int32_t clock) {
    size_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
      const CountedFields::User user = fields.Of(i);
      const int32_t userNumber = firstUser + i;
      ++counts_.records;
      const int16_t level = user.S16(field::kSecurityLevel);
      if (!purge::InSecurityRange(level, options_)) continue;
      ++counts_.inRange;
      if (userNumber == 1) counts_.userOneInRange = true;
      if (level == 255) ++counts_.level255InRange;
      const Record record = RecordOf(user);
      block_.lastCallTime[n] = record.lastCallTime;
      block_.uploadK[n] = record.uploadK;
      block_.downloadK[n] = record.downloadK;
      block_.hasPostCall[n] = record.hasPostCall;
      block_.hasUpDown[n] = record.hasUpDown;
      block_.postCall[n] = record.postCall;
      block_.upDown[n] = record.upDown;
      block_.flags[n] = record.flags;
      block_.sysop[n] = userNumber == 1 || level == 255;
      block_.givenBits[n] = MatchedBits(record, options_, clock);
      block_.defaultBits[n] = MatchedBits(record, rangeOnly_, clock);
      ++n;
    }
    block_.count = n;
    for (size_t s = 0; s < sections_.size(); ++s) {
      CountSection& section = sections_[s];
      for (size_t r = 0; r < section.rows.size(); ++r) {
        CountRowOf(section.criterion, section.rows[r], ratioLimits_[s][r], block_, clock);
      }
      if (section.criterion == Criterion::kFlags) {
        for (size_t i = 0; i < n; ++i) TallyFlags(block_, i);
      }
    }
  }

  Counts Finish() {
    for (CountSection& section : sections_) {
      if (section.criterion == Criterion::kFlags) AddFlagRows(section);
    }
    counts_.sections = sections_;
    return counts_;
  }

 private:
  // What the tests of the rows read of a record, each ratio divided once
  // for all the limits it is compared with.
  struct Record {
    int32_t lastCallTime;
    int32_t uploadK;
    int32_t downloadK;
    bool hasPostCall;            // at least one call
    bool hasUpDown;              // at least one K down
    support::Extended postCall;  // posts per call, when hasPostCall
    support::Extended upDown;    // K up per K down, when hasUpDown
    std::string_view flags;      // the 26 bytes, in the block read
  };

  // The rules of options that the record matches, one bit per criterion:
  // the tests purge::MatchRules makes, with the ratios divided once.
  static uint8_t MatchedBits(const Record& record, const purge::PurgeOptions& options,
                             int32_t clock) {
    bool flags = false;
    for (char letter : options.flagLetters) flags = flags || purge::FlagMatch(record.flags, letter);
    auto bit = [](bool match, Criterion criterion) {
      return static_cast<uint8_t>(match ? 1u << static_cast<unsigned>(criterion) : 0u);
    };
    return bit(purge::UploadsMatch(record.uploadK, options.uploadKLimit), Criterion::kUploads) |
           bit(purge::DownloadsMatch(record.downloadK, options.downloadKLimit),
               Criterion::kDownloads) |
           bit(purge::NotCalledMatch(clock, options.notCalledDays, record.lastCallTime),
               Criterion::kDays) |
           bit(record.hasPostCall && purge::RatioAtMost(record.postCall, options.postCallRatio),
               Criterion::kPostCallRatio) |
           bit(record.hasUpDown && purge::RatioAtMost(record.upDown, options.upDownRatio),
               Criterion::kUpDownRatio) |
           bit(flags, Criterion::kFlags);
  }

  static Record RecordOf(const CountedFields::User& user) {
    Record record{user.S32(field::kLastCallTime),
                  user.S32(field::kUploadK),
                  user.S32(field::kDownloadK),
                  false,
                  false,
                  support::Extended(),
                  support::Extended(),
                  user.Text(field::kFlags, field::kFlagsLength)};
    int32_t calls = user.S32(field::kCallCount);
    if (calls > 0) {
      record.hasPostCall = true;
      record.postCall = purge::CountsRatio(user.S32(field::kPostCount), calls);
    }
    if (record.downloadK > 0) {
      record.hasUpDown = true;
      record.upDown = purge::CountsRatio(record.uploadK, record.downloadK);
    }
    return record;
  }

  // The users in the range of a block, each field in an array of its own,
  // so that a row's test over them runs as one tight loop.
  struct Block {
    static constexpr size_t kMax = purge::kUserBlockRecords;
    size_t count = 0;
    std::array<int32_t, kMax> lastCallTime, uploadK, downloadK;
    std::array<uint8_t, kMax> hasPostCall, hasUpDown;
    std::array<support::Extended, kMax> postCall, upDown;
    std::array<std::string_view, kMax> flags;
    std::array<uint8_t, kMax> sysop;
    std::array<uint8_t, kMax> givenBits;    // the rules the options given select it by
    std::array<uint8_t, kMax> defaultBits;  // the rules the defaults select it by
  };

  // Adds to the row the users its own test (match, of a user's index)
  // selects, alone (or selected by another rule at its default) and
  // combined (or by another rule at the option given).
  template <typename RowMatch>
  static void AddToRow(Criterion criterion, CountRow& row, const Block& block, RowMatch match) {
    const auto others = static_cast<uint8_t>(~(1u << static_cast<unsigned>(criterion)));
    // Summed here and added once, and without a branch: the tests'
    // outcomes follow the data, and a mispredicted branch costs more than
    // the test.
    int32_t alone = 0, combined = 0, sysop = 0;
    for (size_t i = 0; i < block.count; ++i) {
      const bool othersDefault = (block.defaultBits[i] & others) != 0;
      const bool othersGiven = (block.givenBits[i] & others) != 0;
      const bool matched = match(i);
      alone += matched | othersDefault;
      combined += matched | othersGiven;
      sysop += (matched | othersGiven) & block.sysop[i];
    }
    row.alone += alone;
    row.combined += combined;
    row.sysop += sysop;
  }

  static void CountRowOf(Criterion criterion, CountRow& row, const support::Extended& limit,
                         const Block& block, int32_t clock) {
    const int32_t whole = row.whole;
    switch (criterion) {
      case Criterion::kDays:
        return AddToRow(criterion, row, block, [&](size_t i) {
          return purge::NotCalledMatch(clock, whole, block.lastCallTime[i]);
        });
      case Criterion::kUploads:
        return AddToRow(criterion, row, block,
                        [&](size_t i) { return purge::UploadsMatch(block.uploadK[i], whole); });
      case Criterion::kDownloads:
        return AddToRow(criterion, row, block,
                        [&](size_t i) { return purge::DownloadsMatch(block.downloadK[i], whole); });
      case Criterion::kPostCallRatio:
        return AddToRow(criterion, row, block, [&](size_t i) {
          return block.hasPostCall[i] & purge::RatioAtMost(block.postCall[i], limit);
        });
      case Criterion::kUpDownRatio:
        return AddToRow(criterion, row, block, [&](size_t i) {
          return block.hasUpDown[i] & purge::RatioAtMost(block.upDown[i], limit);
        });
      case Criterion::kFlags:
        return AddToRow(criterion, row, block, [&](size_t i) {
          for (char letter : row.value) {
            if (purge::FlagMatch(block.flags[i], letter)) return true;
          }
          return false;
        });
    }
  }

  void TallyFlags(const Block& block, size_t i) {
    const bool othersDefault = OthersMatch(block.defaultBits[i], Criterion::kFlags);
    const bool othersGiven = OthersMatch(block.givenBits[i], Criterion::kFlags);
    const bool sysop = block.sysop[i];
    flags_.othersDefault += othersDefault;
    flags_.othersGiven += othersGiven;
    flags_.othersGivenSysop += othersGiven && sysop;
    // The characters the user holds as a 256-bit set, then each character
    // once. The set's four words are four variables, each byte going into
    // all four by a select: a word in memory would make each byte wait for
    // the last one's store.
    uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    for (char c : block.flags[i]) {
      const auto b = static_cast<uint8_t>(c);
      const uint64_t bit = uint64_t{1} << (b & 63);
      const unsigned word = b >> 6;
      w0 |= word == 0 ? bit : 0;
      w1 |= word == 1 ? bit : 0;
      w2 |= word == 2 ? bit : 0;
      w3 |= word == 3 ? bit : 0;
    }
    const std::array<uint64_t, 4> held = {w0, w1, w2, w3};
    for (size_t word = 0; word < held.size(); ++word) {
      for (uint64_t bits = held[word] & kAskable[word]; bits != 0; bits &= bits - 1) {
        size_t b = word * 64 + static_cast<size_t>(std::countr_zero(bits));
        ++flags_.holders[b];
        flags_.alone[b] += !othersDefault;
        flags_.combined[b] += !othersGiven;
        flags_.sysop[b] += !othersGiven && sysop;
      }
    }
  }

  void AddFlagRows(CountSection& section) const {
    for (int b = 0; b < 256; ++b) {
      if (flags_.holders[b] == 0) continue;
      CountRow row;
      row.value = std::string(1, static_cast<char>(b));
      row.alone = flags_.othersDefault + flags_.alone[b];
      row.combined = flags_.othersGiven + flags_.combined[b];
      row.sysop = flags_.othersGivenSysop + flags_.sysop[b];
      section.rows.push_back(row);
    }
  }

  purge::PurgeOptions options_;
  purge::PurgeOptions rangeOnly_;
  std::vector<CountSection> sections_;
  // Each row's ratio limit in its exact value, made once for every record.
  std::vector<std::vector<support::Extended>> ratioLimits_;
  FlagTally flags_;
  Counts counts_;
  Block block_;
};

}  // namespace

std::vector<CountSection> CountSections(const purge::PurgeOptions& options) {
  const purge::PurgeOptions defaults;
  auto givenInt = [](int32_t value, int32_t byDefault) {
    return value != byDefault ? std::optional<int32_t>(value) : std::nullopt;
  };
  auto givenRatio = [](float value, float byDefault) {
    return value != byDefault ? std::optional<float>(value) : std::nullopt;
  };
  std::vector<CountSection> sections;
  sections.push_back(WholeSection(
      "/NOTCALLED=", "Days since the last call", Criterion::kDays, kDayValues,
      options.notCalledDays >= 0 ? std::optional<int32_t>(options.notCalledDays) : std::nullopt));
  sections.push_back(WholeSection("/ULK=", "Kilobytes uploaded, at most", Criterion::kUploads,
                                  kUploadValues,
                                  givenInt(options.uploadKLimit, defaults.uploadKLimit)));
  sections.push_back(WholeSection("/DLK=", "Kilobytes downloaded, at least", Criterion::kDownloads,
                                  kDownloadValues,
                                  givenInt(options.downloadKLimit, defaults.downloadKLimit)));
  sections.push_back(RatioSection("/PCR=", "Posts per call, at most", Criterion::kPostCallRatio,
                                  kPostCallValues,
                                  givenRatio(options.postCallRatio, defaults.postCallRatio)));
  sections.push_back(RatioSection("/UDR=", "Upload/download ratio, at most",
                                  Criterion::kUpDownRatio, kUpDownValues,
                                  givenRatio(options.upDownRatio, defaults.upDownRatio)));
  CountSection flags{"/FLAG=", "Flags, any of", Criterion::kFlags, {}};
  if (!options.flagLetters.empty()) {
    CountRow given;
    given.value = options.flagLetters;
    given.given = true;
    flags.rows.push_back(given);
  }
  sections.push_back(flags);
  return sections;
}

Counts CountThresholds(const bbsfiles::SystemPaths& paths, const purge::PurgeOptions& options) {
  // The user file as the pass finds it: the current directory, then dataDir.
  std::string found = bbsfiles::FindFile("USERFILE.DAT", bbsfiles::DataDirText(paths));
  if (found.empty()) {
    bbsfiles::HintAboutSearch("USERFILE.DAT", bbsfiles::DataDirText(paths));
    console::StopWithoutUserFile();
  }
  bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
  userFile.Open(bbsfiles::ExpandPath(found), bbsfiles::user::kSize);
  int32_t userCount = userFile.RecordCount();
  Counter counter(options);
  CountedFields fields(static_cast<size_t>(purge::kUserBlockRecords));
  for (int32_t first = 0; first < userCount; first += purge::kUserBlockRecords) {
    int32_t count = std::min(purge::kUserBlockRecords, userCount - first);
    int32_t got = fields.Read(userFile, first, count);
    // One reading of the clock for the records read together: the pass
    // reads it for each record in the range, but a walk of the whole file
    // takes milliseconds, and reading it 20,000 times would cost more than
    // the counting. A second that ends within the walk moves a count no more
    // than it moves between two runs of the preview.
    const int32_t clock = support::ClockSeconds();
    counter.CountBlock(first + 1, fields, got, clock);
    if (got < count) {
      bbsfiles::RuntimeErrorStop(100, bbsfiles::FileRole::kUserFile, bbsfiles::FileStep::kRead);
    }
  }
  userFile.Close();
  return counter.Finish();
}

namespace {

// The counts run's steps, as sifter's run would go up to its pass: the
// preview's stops are sifter's.
void RunCountsSteps(CountsReport& report) {
  PreviewReport& preview = report.preview;
  const bbsfiles::SystemPaths paths = LoadSystemPaths();
  console::ShowTitleOnScreen();
  const purge::PurgeOptions options = ParseOptions(preview.args);
  preview.findings.options = options;
  report.counts = CountThresholds(paths, options);
  report.counted = true;
  ShowCounts(report.counts, options);
  console::WriteCodedLine("");
  preview.findings.warnings = CommandLineWarnings(preview.args, support::ClockSeconds());
  ShowWarnings(preview.findings.warnings);
  std::string ignored = IgnoredOptionExitText(preview.args);
  if (!ignored.empty()) ShowWrapped(ignored);
}

// Reads only, as the preview does.
int RunCounts(CountsReport& report) {
  platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
  platform::ScopedEnv scoped(readOnly);
  try {
    ResetRunState();
    RunCountsSteps(report);
    return IgnoredOptionLikeWords(report.preview.args).empty() ? 0 : kIgnoredOptionExitCode;
  } catch (const platform::RunEnded& ended) {
    report.preview.findings.ended = ended;
    return ended.exitCode;
  }
}

}  // namespace

CountsReport RunCountsReport(const std::vector<std::string>& args) {
  CountsReport report;
  report.preview.args = args;
  FilesReadEnv files(platform::CurrentEnv());
  platform::ScopedEnv scoped(files);
  platform::ScreenStartInto(&report.preview.screen);
  report.preview.exitCode = RunCounts(report);
  platform::ScreenFinish();
  report.preview.files = files.files();
  report.preview.hints = platform::TakeHints();
  return report;
}

int RunCountsProgram(const PreviewRequest& request) {
  if (request.json || request.csv) {
    CountsReport report = RunCountsReport(request.args);
    if (request.json) {
      platform::WriteHostOutput(CountsJson(report));
      return report.preview.exitCode;
    }
    // The CSV holds the counts alone: a stop, and the hints, go to
    // standard error.
    platform::WriteHostOutput(CountsCsv(report.counts));
    for (const std::string& warning : report.preview.findings.warnings) {
      platform::WriteHostErrorOutput("sifter-preview: warning: " + warning + "\n");
    }
    if (report.preview.exitCode == kIgnoredOptionExitCode) {
      platform::WriteHostErrorOutput(IgnoredOptionExitText(request.args) + "\n");
    }
    if (report.preview.findings.ended) {
      platform::WriteHostErrorOutput("sifter-preview: " + OwnStopLine(report.preview) + "\n");
    }
    for (const std::string& hint : report.preview.hints) {
      platform::WriteHostErrorOutput(hint + "\n");
    }
    return report.preview.exitCode;
  }
  platform::ScreenStartAsLines();
  CountsReport report;
  report.preview.args = request.args;
  int code = RunCounts(report);
  platform::ScreenFinish();
  return code;
}

std::string CountsCsv(const Counts& counts) {
  std::string csv = "Option,Value,Given,Alone,Combined,Sysop\r\n";
  for (const CountSection& section : counts.sections) {
    for (const CountRow& row : section.rows) {
      csv += section.option + "," + CsvField(Utf8OfCp437(row.value)) + "," +
             (row.given ? "yes" : "no") + "," + std::to_string(row.alone) + "," +
             std::to_string(row.combined) + "," + std::to_string(row.sysop) + "\r\n";
    }
  }
  return csv;
}

}  // namespace app
